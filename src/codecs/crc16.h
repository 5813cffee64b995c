// The CRC-16 of ARC and LHA archives: reflected polynomial 0xA001 (x^16 +
// x^15 + x^2 + 1), register preset to zero, no final complement. Values
// chain: feed the previous result back in.
#pragma once

#include <cstdint>
#include <span>

namespace orvane::codecs {

std::uint16_t Crc16(std::uint16_t crc, std::span<const std::uint8_t> data);

}  // namespace orvane::codecs
