// CRC-32. The fast path is libdeflate's, which folds with PCLMULQDQ (or the
// ARM equivalent) and falls back to slicing tables elsewhere; it is several
// times faster than any table method, and the engines run it over every byte
// they extract or add. The table form stays as the plain definition.
#include "codecs/crc32.h"

#include <libdeflate.h>

#include <array>

namespace orvane::codecs {

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
    return libdeflate_crc32(crc, data.data(), data.size());
}

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32Table(std::uint32_t crc, std::span<const std::uint8_t> data) {
    crc = ~crc;
    for (std::uint8_t byte : data) crc = kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace orvane::codecs
