/*
 * Splits stored member names at either slash and rebuilds a relative path from the components that
 * survive a filter. Dropped components are not resolved: "a/../b" becomes "a/b", not "b".
 * Selection works on the stored name, not on the path derived from it.
 */
#include "engine/unzip/unzip_path.h"

#include <climits>

#include "engine/unzip/zip_records.h"

namespace orvane::engine {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// One path component at a time, "/" and "\" both separating.
template <typename F>
void ForEachComponent(std::string_view path, F&& f) {
    std::size_t start = 0;
    // The loop goes one step past the end so that the last component is delivered too: "a//b"
    // gives "a", "" and "b".
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            f(path.substr(start, i - start));
            start = i + 1;
        }
    }
}

}  // namespace

bool IsDirectoryName(std::string_view name) { return !name.empty() && IsSeparator(name.back()); }

std::string_view BaseName(std::string_view name) {
    std::size_t cut = name.find_last_of("/\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

std::optional<std::string> MemberOutputPath(std::string_view name, bool usePaths) {
    // A drive prefix belongs to another system's file tree; drop it as a
    // leading "/" is dropped.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.remove_prefix(2);

    std::string_view file = BaseName(name);
    // Tested before the walk, which would drop the last part of "a/.." and leave "a" as the file.
    if (file.empty() || file == "." || file == "..") return std::nullopt;

    std::string out;
    bool bad = false;
    auto add = [&](std::string_view c) {
        if (c.empty() || c == "." || c == "..") return;
        // The walk cannot stop early, so the flag refuses the whole name afterwards.
        if (c.find('\0') != std::string_view::npos || c.size() > NAME_MAX) bad = true;
        if (!out.empty()) out += '/';
        out += c;
    };
    if (usePaths)
        ForEachComponent(name, add);
    else
        add(file);
    if (bad || out.empty() || out.size() >= PATH_MAX) return std::nullopt;
    return out;
}

bool MemberSelected(std::string_view name, const std::vector<std::string>& wanted) {
    if (wanted.empty()) return true;
    for (const std::string& w : wanted)
        if (SameStoredName(name, w)) return true;
    return false;
}

}  // namespace orvane::engine
