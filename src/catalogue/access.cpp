// Text forms of names: code page 437 (the form DOS archivers stored), UTF-8
// (the internal form here), and the escaped form in which names with control
// characters are shown.
#include <glib.h>

#include <array>
#include <cstdint>

#include "catalogue/fileid.h"

namespace orvane {
namespace {

// Unicode code points of the bytes 0x80 to 0xFF of code page 437.
constexpr std::array<std::uint16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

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

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) out += ch;
        else AppendUtf8(out, kCp437High[c - 0x80]);
    }
    return out;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
    out.clear();
    if (!IsValidUtf8(utf8)) return false;
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        const gunichar cp = g_utf8_get_char(p);
        p = g_utf8_next_char(p);
        if (cp < 0x80) { out += static_cast<char>(cp); continue; }
        bool found = false;
        for (std::size_t i = 0; i < kCp437High.size(); ++i) {
            if (kCp437High[i] == cp) {
                out += static_cast<char>(0x80 + i);
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes) {
    // Plain ASCII is by far the common case; check it without glib.
    std::size_t i = 0;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80 && bytes[i] != 0) ++i;
    if (i == bytes.size()) return true;
    // glib stops at a NUL byte: a name holding one is not valid text.
    return g_utf8_validate(bytes.data() + i, static_cast<gssize>(bytes.size() - i), nullptr) != 0;
}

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
