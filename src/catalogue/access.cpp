// Text forms of names: code page 437 (the form DOS archivers stored), UTF-8
// (the internal form here), and the escaped form in which names with control
// characters are shown.
#include <cstdint>

#include "catalogue/fileid.h"

namespace orvane {
namespace {

// C0 controls and DEL as single bytes; the C1 controls U+0080..U+009F arrive
// as the two-byte sequences C2 80..C2 9F.
bool NeedsEscape(std::string_view s, std::size_t i, std::size_t& length) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) { length = 1; return true; }
    if (c == 0xC2 && i + 1 < s.size()) {
        const auto d = static_cast<unsigned char>(s[i + 1]);
        if (d >= 0x80 && d <= 0x9F) { length = 2; return true; }
    }
    return false;
}

}  // namespace

void AppendEscapedControls(std::string& out, std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 0;
        if (!NeedsEscape(name, i, length)) { ++i; continue; }
        out.append(name.substr(start, i - start));
        // A C1 control is shown by its code point, as the C0 ones are.
        const auto value = length == 1 ? static_cast<unsigned char>(name[i])
                                       : static_cast<unsigned char>(name[i + 1]);
        out += "\\x";
        out += kHex[value >> 4];
        out += kHex[value & 15];
        i += length;
        start = i;
    }
    out.append(name.substr(start));
}

std::string EscapeControls(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    AppendEscapedControls(out, name);
    return out;
}

std::string ToInternal(std::string_view text) {
    return IsValidUtf8(text) ? std::string(text) : Cp437ToUtf8(text);
}

std::string ToDisplay(std::string_view text) { return ToInternal(text); }

}  // namespace orvane
