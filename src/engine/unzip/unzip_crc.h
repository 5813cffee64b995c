// The CRC-32 of ZIP and gzip as the unzip engine computes it, over the
// methods' fast implementation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/crc32.h"

namespace orvane::engine {

inline std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
    return codecs::Crc32(crc, {data, n});
}

}  // namespace orvane::engine
