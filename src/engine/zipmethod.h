// The compression methods as the zip engine uses them: the CRC-32 and the
// deflate compressor with its whole-file stored fallback, flag bits and text
// test.
#pragma once

#include <cstdint>
#include <span>

#include "engine/methods.h"

namespace orvane::zip {

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> data);

struct DeflateOutcome {
    methods::Status status = methods::Status::Ok;
    bool badLevel = false;         // a level outside 1 to 9
    std::uint16_t method = 8;      // 0 when the whole file went out stored
    std::uint16_t flagBits = 0;    // 4 for level 1, 2 for level 9
    bool text = false;             // internal attribute bit 0
};

// Compresses the whole source into the sink at the level (1 to 9).
DeflateOutcome DeflateStream(methods::ByteSource& in, methods::ByteSink& out, int level);

}  // namespace orvane::zip
