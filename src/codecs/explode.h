// Explode: the decoder of ZIP method 6 (imploded).
#pragma once

#include "codecs/codecs.h"

namespace orvane::codecs {

// flags is the entry's general-purpose flag word: bit 1 selects the 8 KiB
// window (else 4 KiB), bit 2 three Shannon-Fano trees (else two). Decodes
// exactly size bytes; running out of input first is Status::Truncated.
Status Explode(ByteSource& in, ByteSink& out, std::uint16_t flags, std::uint64_t size, DecodeResult* result);

}  // namespace orvane::codecs
