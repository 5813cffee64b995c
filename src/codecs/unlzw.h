// The LZW decoder of the Unix compress program (.Z files).
//
//   UnlzwResult r;
//   Status s = Unlzw(source, sink, limit, &r);   // r.text names a failure
#pragma once

#include <cstdint>

#include "codecs/codecs.h"

namespace orvane::codecs {

// produced: bytes given to the sink; consumed: bytes taken from the source,
// the flags byte included (the whole source: the format has no end marker).
struct UnlzwResult : DecodeResult {
    // The decoder's own text for a failure ("unknown flags", "compressed
    // with too many bits", "corrupt input.", "insufficient memory"); null
    // on success and for sink and limit stops.
    const char* text = nullptr;
};

// Decodes compress data. The source starts at the flags byte, the one after
// the two signature bytes 1F 9D: bit 7 block mode, bits 5 and 6 reserved,
// bits 0 to 4 the largest code width (at most 16). Output beyond `limit`
// bytes stops the decoder with Status::OutputLimit after exactly `limit`
// bytes. The format has no end marker and no check value: the stream ends
// where the source ends.
Status Unlzw(ByteSource& source, ByteSink& sink, std::uint64_t limit, UnlzwResult* result);

}  // namespace orvane::codecs
