#include "formats/utf8.h"

#include <cstddef>

namespace orvane {
namespace {

// Decodes the sequence at `i`, advancing `i` past it; false when it is not
// well-formed. The caller has made sure `i` is inside `s`.
bool DecodeOne(std::string_view s, std::size_t& i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return lead != 0;
    }
    std::size_t length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; min = 0x80; cp = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; min = 0x800; cp = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; min = 0x10000; cp = lead & 0x07; }
    else return false;   // a continuation byte, C0/C1 (always overlong) or F5..FF
    if (s.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    // Plain ASCII is by far the common case.
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80 && bytes[i] != 0) ++i;
    char32_t cp;
    while (i < bytes.size())
        if (!DecodeOne(bytes, i, cp)) return false;
    return true;
}

}  // namespace orvane
