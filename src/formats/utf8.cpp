// The UTF-8 test, written out here rather than borrowed from a library so
// that the formats depend on nothing but the standard library.
#include "formats/utf8.h"

#include <cstddef>
#include <cstdint>

namespace orvane {

bool IsValidUtf8(std::string_view bytes) {
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<std::uint8_t>(bytes[i]);
        if (c < 0x80) {
            if (c == 0) return false;
            ++i;
            continue;
        }
        std::size_t length;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) { length = 2; cp = c & 0x1Fu; }
        else if ((c & 0xF0) == 0xE0) { length = 3; cp = c & 0x0Fu; }
        else if ((c & 0xF8) == 0xF0) { length = 4; cp = c & 0x07u; }
        else return false;
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto d = static_cast<std::uint8_t>(bytes[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // The shortest form only; UTF-16 surrogates and values past Unicode
        // are not characters.
        if ((length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}  // namespace orvane
