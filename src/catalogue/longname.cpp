// Long and short (8.3) names. This platform has no alternate short names:
// ShortPath is the identity, and the 8.3 rule serves only where DOS names are
// asked for explicitly.
#include <cctype>
#include <cstring>

#include "catalogue/fileid.h"
#include "platform/progkind.h"

namespace orvane {
namespace {

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

bool IsShortNameChar(unsigned char c) {
    if (c >= 0x80) return true;
    if (std::isalnum(c)) return true;
    return c != 0 && std::strchr("!#$%&()-^_`{}~@", c) != nullptr;
}

}  // namespace

bool IsShortName(std::string_view path) {
    std::size_t part = 0;      // characters in the current part
    std::size_t limit = 8;     // 8 before the first ".", 3 after any "."
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\') {
            part = 0;
            limit = 8;
            continue;
        }
        if (c == '.') {
            part = 0;
            limit = 3;
            continue;
        }
        if (!IsShortNameChar(c)) return false;
        // A character above 0x7F counts once, not once per UTF-8 byte.
        if (IsContinuationByte(c)) continue;
        if (++part > limit) return false;
    }
    return true;
}

std::string ShortPath(std::string_view path) { return std::string(path); }

std::string LongFileName(std::string_view path) {
    FileId id;
    ParseFileId(path, id);
    if (!NormaliseFileId(id, false)) return std::string(path);
    return BuildPath(id, true);
}

std::string NameForExternal(std::string_view program, std::string_view path) {
    std::string name = ShortPath(path);
    if (WantsDosTreatment(program)) {
        // Only the file part matters: a DOS program adds its default
        // extension to a name without one, whatever the directories hold.
        const std::size_t slash = name.rfind('/');
        const std::string_view file = std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
        if (file.find('.') == std::string_view::npos) name += '.';
        return name;
    }
    if (name.find(' ') != std::string::npos) return "\"" + name + "\"";
    return name;
}

}  // namespace orvane
