// LZMA as ZIP stores it (method 14): a 4-byte header (the LZMA SDK version
// that wrote it, two bytes, and the size of the properties, two bytes,
// always 5), the 5 properties bytes (lc/lp/pb in one byte, the dictionary
// size in four), then the raw LZMA stream. General-purpose flag bit 1 says
// the stream ends with an end marker; otherwise it ends after the member's
// size. Decoded with liblzma.
#pragma once

#include "codecs/codecs.h"

#include <cstdint>

namespace orvane::codecs {

// `size` is the member's uncompressed size: the output limit, and without
// `endMarker` also the stream's end (an end marker found just there is
// taken as well: some writers do not set the flag). With `endMarker` the
// marker ends the stream, and one that would produce more than `size` ends
// with Status::OutputLimit. A header that is not LZMA's, or damage, is
// Status::DataError. result may be null.
Status UnlzmaZip(ByteSource& in, ByteSink& out, std::uint64_t size, bool endMarker, DecodeResult* result);

// ZIP's flag bit for the end marker.
inline constexpr std::uint16_t kZipLzmaEndMarkerFlag = 0x0002;

}  // namespace orvane::codecs
