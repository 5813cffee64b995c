// Deflate64 (ZIP method 9, PKWARE's "enhanced deflating"): deflate with a
// 64 KiB history, length symbol 285 carrying 16 extra bits on a base of 3
// (matches up to 65,538 bytes), and distance symbols 30 and 31 (with 14
// extra bits each) reaching back 64 KiB. 7-Zip and PKZIP write it.
//
// The decoder is our inflate, built a second time for these codes; its
// work area is the inflater's, so one Inflater serves both methods.
#pragma once

#include "codecs/inflate.h"

namespace orvane::codecs {

// Decodes one Deflate64 stream with the inflater's work area; the contract
// is Inflater::run's (output limit, result, statuses).
Status Inflate64(Inflater& inflater, ByteSource& in, ByteSink& out, std::uint64_t outputLimit,
                 DecodeResult* result);
// The same with a work area of its own.
Status Inflate64(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result);

}  // namespace orvane::codecs
