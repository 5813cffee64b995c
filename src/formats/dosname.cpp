/*
 * Shortens names to the DOS 8.3 form. A path is cut at its slashes, each ordinary component is
 * split at its last dot, and both halves go through one filter that drops, maps and counts
 * characters. The functions keep no state.
 */
#include "formats/dosname.h"

#include <cstring>

namespace orvane {
namespace {

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The zero test is needed because strchr also matches the string's own terminator.
char ShortChar(unsigned char c) {
    if (c != 0 && std::strchr("+,;<=>[]|", c)) return '_';
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return static_cast<char>(c);
}

// Appends up to `count` characters of `from`, leaving out blanks (and dots
// when asked), never stopping inside a UTF-8 sequence.
void Take(std::string_view from, std::size_t count, bool dropDots, std::string& out) {
    std::size_t taken = 0;
    for (char ch : from) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || (dropDots && c == '.')) continue;
        // Only a byte that starts a character is counted, so the continuation bytes of the last
        // one taken still follow it out.
        if (!IsContinuationByte(c)) {
            if (taken == count) break;
            ++taken;
        }
        out += ShortChar(c);
    }
}

}  // namespace

std::string DosName83(std::string_view component) {
    // "archive.tar.gz" splits into "archive.tar" and "gz" and gives "ARCHIVET.GZ".
    const std::size_t dot = component.rfind('.');
    const std::string_view base = dot == std::string_view::npos ? component : component.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{}
                                                               : component.substr(dot + 1);
    std::string out;
    Take(base, 8, true, out);
    std::string e;
    Take(ext, 3, false, e);
    if (!e.empty()) {
        out += '.';
        out += e;
    }
    return out;
}

std::string DosPath83(std::string_view path) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t slash = path.find('/', pos);
        const std::string_view comp = path.substr(pos, slash == std::string_view::npos ? slash : slash - pos);
        // DosName83 would turn "." and ".." into nothing, since it drops dots from the base.
        if (comp.empty() || comp == "." || comp == "..")
            out += comp;
        else
            out += DosName83(comp);
        if (slash == std::string_view::npos) break;
        out += '/';
        pos = slash + 1;
    }
    return out;
}

}  // namespace orvane
