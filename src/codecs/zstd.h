// Zstandard (ZIP method 93): one or more zstd frames (skippable frames
// stepped over), decoded with libzstd.
#pragma once

#include "codecs/codecs.h"

#include <cstdint>

namespace orvane::codecs {

// Frames that need a window above 2^kZstdWindowLogMax bytes (128 MiB, the
// library's default) are refused as Status::DataError rather than decoded.
// Output stops at outputLimit (Status::OutputLimit beyond it). result may be
// null.
Status Unzstd(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result);

inline constexpr int kZstdWindowLogMax = 27;

}  // namespace orvane::codecs
