// xz (ZIP method 95): one .xz stream (or several joined), decoded with
// liblzma, integrity checks included.
#pragma once

#include "codecs/codecs.h"

#include <cstdint>

namespace orvane::codecs {

// The decoder's memory is capped at kXzMemoryLimit; a stream that needs
// more is refused as Status::DataError rather than decoded. Output stops at
// outputLimit (Status::OutputLimit beyond it). result may be null.
Status Unxz(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result);

// Enough for every preset of xz (-9e needs 65 MiB) with room to spare.
inline constexpr std::uint64_t kXzMemoryLimit = std::uint64_t{512} << 20;

}  // namespace orvane::codecs
