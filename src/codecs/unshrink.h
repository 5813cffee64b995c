// Unshrink: the decoder of ZIP method 1 (PKZIP's LZW with partial clearing).
#pragma once

#include "codecs/codecs.h"

namespace orvane::codecs {

// Decodes until the compressed data runs out. The stream does not say how
// long it is, so outputLimit (the member's size) is what stops a bomb:
// producing more gives Status::OutputLimit.
Status Unshrink(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result);

}  // namespace orvane::codecs
