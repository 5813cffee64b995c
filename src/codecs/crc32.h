// The CRC-32 of ZIP (and gzip): reflected polynomial 0xEDB88320, register
// preset to all ones and complemented at the end. Values chain like zlib's:
// start from 0 and feed the previous result back in.
#pragma once

#include <cstdint>
#include <span>

namespace orvane::codecs {

// The fast form (carry-less multiplication where the processor has it).
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> data);

// A byte at a time from a 256-entry table: slow, obviously right, used to
// check the fast one.
std::uint32_t Crc32Table(std::uint32_t crc, std::span<const std::uint8_t> data);

}  // namespace orvane::codecs
