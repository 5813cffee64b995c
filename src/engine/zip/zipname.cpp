// Names: the archive name the engine gives a disk file, how an old member's
// name reads as UTF-8, and how a new name is stored.
#include <string>
#include <string_view>
#include <vector>

#include "engine/zip/zipentry.h"
#include "formats/cp437.h"
#include "formats/dosname.h"
#include "formats/utf8.h"
#include "formats/zip.h"

namespace orvane::zip {

using namespace formats;   // the ZIP records

namespace {

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Resolves "." and ".." components by the name alone: "./a/./b" is "a/b",
// "a/../b" is "b", and a ".." with nothing before it is dropped, so that no
// stored name climbs out of the directory it is extracted into.
std::string CleanComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    bool trailing = !path.empty() && path.back() == '/';
    while (pos < path.size()) {
        std::size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view comp = path.substr(pos, slash - pos);
        if (comp == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!comp.empty() && comp != ".") {
            parts.push_back(comp);
        }
        pos = slash + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    if (trailing && !out.empty()) out += '/';
    return out;
}

}  // namespace

std::string_view BaseName(std::string_view name) {
    std::string_view body = name;
    if (!body.empty() && body.back() == '/') body.remove_suffix(1);
    std::size_t slash = body.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string ArchiveName(const ZipRun& run, std::string_view diskName) {
    std::string n(diskName);
    const ZipJob& job = run.job;
    if (!job.storePaths && job.recurse && run.baseDirSet && !run.baseDir.empty()) {
        std::string prefix = run.baseDir;
        if (prefix.back() != '/') prefix += '/';
        if (n.compare(0, prefix.size(), prefix) == 0) n.erase(0, prefix.size());
    }
    // Only leading "/" are taken off disk names: there are no drives or
    // servers in front of a path here.
    std::size_t lead = n.find_first_not_of('/');
    n.erase(0, lead == std::string::npos ? n.size() : lead);
    for (char& c : n)
        if (c == '\\') c = '/';
    n = CleanComponents(n);
    if (!job.storePaths && !job.recurse) {
        std::size_t slash = n.rfind('/');
        if (slash != std::string::npos) n.erase(0, slash + 1);
    }
    if (job.dosNames) {
        // DOS ignores one trailing dot; a Linux name keeps it.
        if (!n.empty() && n.back() == '.') n.pop_back();
        n = DosPath83(n);
    }
    return n;
}

std::string MemberNameUtf8(std::string_view raw, std::uint16_t flags, std::uint16_t versionMadeBy,
                           std::span<const std::uint8_t> extra) {
    // Inside member names "\" separates directories as "/" does.
    std::string name = ZipMemberName(raw, extra, flags, versionMadeBy);
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

StoredName EncodeName(std::string_view utf8) {
    StoredName out;
    if (IsAscii(utf8)) {
        out.bytes = std::string(utf8);
        return out;
    }
    if (!IsValidUtf8(utf8)) {
        // A disk name that is not UTF-8: keep its bytes; a Unix reader
        // recreates exactly this name.
        out.bytes = std::string(utf8);
        return out;
    }
    std::string cp;
    if (Utf8ToCp437(utf8, cp)) {
        // Code page 437 for the name field, and the UTF-8 form in a Unicode
        // path field: readers on this platform take the name from there.
        out.bytes = cp;
        out.extra = ZipUnicodePathBlock(cp, utf8);
        return out;
    }
    out.bytes = std::string(utf8);
    out.utf8 = true;
    return out;
}

}  // namespace orvane::zip
