// Unreduce ("expand"): the decoder of ZIP methods 2 to 5 (reduced with
// compression factor 1 to 4).
#pragma once

#include "codecs/codecs.h"

namespace orvane::codecs {

// factor is the method minus 1 (1 to 4). Decodes exactly size bytes: the
// stream has no end marker. Running out of input first is Status::Truncated.
Status Unreduce(ByteSource& in, ByteSink& out, int factor, std::uint64_t size, DecodeResult* result);

}  // namespace orvane::codecs
