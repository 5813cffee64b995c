// File identifiers: splitting a path into directory, name and extension,
// building it again, and making its directory absolute.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "catalogue/fileid.h"

namespace orvane {

void ParseFileId(std::string_view path, FileId& id) {
    id = FileId{};
    // No drive letters here: "c:x" is an ordinary relative name.
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view last = path.substr(nameStart);
    // A leading "." belongs to the name (".profile" has no extension).
    const std::size_t dot = last.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        id.has_extension = true;
        id.extension = std::string(last.substr(dot + 1));
        id.name = std::string(last.substr(0, dot));
    } else {
        id.name = std::string(last);
    }
    if (nameStart == 0) return;
    std::string_view dir = path.substr(0, nameStart);
    // Drop the separator before the name, but keep a root that is only "/".
    if (dir.size() > 1) dir.remove_suffix(1);
    id.directory = std::string(dir);
}

std::string BuildPath(const FileId& id, bool withDirectory) {
    std::string out;
    if (withDirectory && !id.directory.empty()) {
        out = id.directory;
        if (out.back() != '/') out += '/';
    }
    out += id.name;
    // "name." is a file of its own here, so the flag, not the text, decides.
    if (id.has_extension || !id.extension.empty()) {
        out += '.';
        out += id.extension;
    }
    return out;
}

std::string CurrentDirectoryOf(char /*drive*/) {
    std::vector<char> buf(PATH_MAX + 1);
    if (!::getcwd(buf.data(), buf.size())) return "/";
    return std::string(buf.data());
}

bool NormaliseFileId(FileId& id, bool strict) {
    std::vector<std::string_view> parts;
    std::string base;
    const std::string& dir = id.directory;
    if (dir.empty() || dir[0] != '/') base = CurrentDirectoryOf(id.drive);

    auto push = [&](std::string_view text) -> bool {
        std::size_t i = 0;
        bool first = true;
        while (i <= text.size()) {
            std::size_t j = text.find('/', i);
            if (j == std::string_view::npos) j = text.size();
            std::string_view c = text.substr(i, j - i);
            if (c.empty()) {
                // A leading "/" and a final "/" make empty pieces too.
                if (strict && !first && j < text.size()) return false;
            } else if (c == "..") {
                if (parts.empty()) {
                    if (strict) return false;
                } else {
                    parts.pop_back();
                }
            } else if (c != ".") {
                parts.push_back(c);
            }
            first = false;
            i = j + 1;
        }
        return true;
    };
    // The current directory is taken as it is; only the given part is checked.
    if (!base.empty()) {
        bool saved = strict;
        strict = false;
        push(base);
        strict = saved;
    }
    if (!push(dir)) return false;

    std::string out;
    for (std::string_view c : parts) {
        out += '/';
        out += c;
    }
    if (out.empty()) out = "/";
    if (strict && out.size() >= PATH_MAX) return false;
    id.directory = std::move(out);
    return true;
}

bool IsValidFileName(const FileId& id) {
    // stat, never open: opening a FIFO would block, and an absent file is valid.
    const std::string path = BuildPath(id, true);
    if (path.find('\0') != std::string::npos) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return true;
    return errno != ENAMETOOLONG && errno != EILSEQ && errno != EINVAL;
}

bool IsPlainName(std::string_view text, bool allowSeparators) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20) return false;
        if (allowSeparators && (c == '/' || c == '.')) continue;
        if (std::strchr("*?.\"/\\[]:|<>+=;,", c)) return false;
    }
    return true;
}

}  // namespace orvane
