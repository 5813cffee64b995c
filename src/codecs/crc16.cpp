/*
 * Computes a reflected CRC-16 one byte at a time from a 256-entry table built at compile time.
 */
#include "codecs/crc16.h"

#include <array>

namespace orvane::codecs {

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

}  // namespace

std::uint16_t Crc16(std::uint16_t crc, std::span<const std::uint8_t> data) {
    unsigned c = crc;
    // Table entries and c >> 8 both fit in 16 bits, so c does too and the final cast loses
    // nothing.
    for (std::uint8_t b : data) c = kTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return static_cast<std::uint16_t>(c);
}

}  // namespace orvane::codecs
