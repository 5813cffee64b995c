// Stand-in for the catalogue's name conversions until orvane_catalogue
// provides them: code page 437 <-> UTF-8 and the 8.3 rule.
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/fileid.h"

namespace orvane {

namespace {

constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

void PutUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool NextUtf8(std::string_view s, std::size_t& i, char32_t& c) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 9;
    if (n == 9 || i + n >= s.size() + (n == 0 ? 1 : 0) || (n && i + n > s.size() - 1)) return false;
    c = n == 0 ? b : (b & (0x3F >> n));
    for (std::size_t k = 1; k <= n; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return false;
        c = (c << 6) | (t & 0x3F);
    }
    if ((n == 1 && c < 0x80) || (n == 2 && c < 0x800) || (n == 3 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
        return false;
    i += n + 1;
    return true;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) PutUtf8(out, b < 0x80 ? b : kHigh[b - 0x80]);
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    char32_t c;
    while (i < bytes.size())
        if (!NextUtf8(bytes, i, c)) return false;
    return true;
}

bool Utf8ToCp437(std::string_view utf8, std::string& out) {
    out.clear();
    std::size_t i = 0;
    char32_t c;
    while (i < utf8.size()) {
        if (!NextUtf8(utf8, i, c)) return false;
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        bool found = false;
        for (int k = 0; k < 128; ++k)
            if (kHigh[k] == c) {
                out += static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

std::string DosName83(std::string_view component) {
    std::size_t dot = component.rfind('.');
    std::string_view name = dot == std::string_view::npos ? component : component.substr(0, dot);
    std::string out;
    for (char c : name) {
        if (out.size() == 8) break;
        if (c != '.' && c != ' ') out += c;
    }
    if (dot != std::string_view::npos) {
        out += '.';
        int n = 0;
        for (char c : component.substr(dot + 1)) {
            if (n == 3) break;
            if (c != ' ') {
                out += c;
                ++n;
            }
        }
    }
    for (char& c : out) {
        if (std::string_view("+,;<=>[]|").find(c) != std::string_view::npos) c = '_';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace orvane
