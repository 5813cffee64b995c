#include "codecs/xz.h"

#include "codecs/lzma_stream.h"

namespace orvane::codecs {

Status Unxz(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result) {
    StreamPump pump(in, out, outputLimit);
    LzmaStream stream;
    // Joined streams are one member's data; a check type this liblzma does
    // not know is damage, not a reason to skip the check silently.
    const lzma_ret rc = lzma_stream_decoder(&stream.get(), kXzMemoryLimit,
                                            LZMA_CONCATENATED | LZMA_TELL_UNSUPPORTED_CHECK);
    Status st = rc == LZMA_OK ? stream.pump(pump) : LzmaFailure(rc);
    pump.report(result);
    return st;
}

}  // namespace orvane::codecs
