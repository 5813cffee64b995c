// The CRC-32 of ZIP and gzip as the unzip engine computes it, over the
// methods' fast implementation.
#pragma once

#include <cstddef>
#include <cstdint>

#if __has_include("engine/crc32.h")
#include "engine/crc32.h"
namespace orvane::engine {
inline std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
    return methods::Crc32(crc, {data, n});
}
}  // namespace orvane::engine
#else
#include <zlib.h>
namespace orvane::engine {
inline std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        uInt step = n > (1u << 30) ? (1u << 30) : static_cast<uInt>(n);
        crc = static_cast<std::uint32_t>(::crc32(crc, data, step));
        data += step;
        n -= step;
    }
    return crc;
}
}  // namespace orvane::engine
#endif
