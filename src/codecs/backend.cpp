// The deflate and inflate the engines call: our own, or zlib's when the
// build was configured with ORVANE_DEFLATE_BACKEND=zlib.
#include "codecs/deflate.h"
#include "codecs/inflate.h"

namespace orvane::codecs {

#if ORVANE_BACKEND_ZLIB
Status Inflate(ByteSource& in, ByteSink& out, std::uint64_t limit, InflateResult* result) {
    return InflateZlib(in, out, limit, result);
}
DeflateResult Deflate(ByteSource& in, ByteSink& out, const DeflateOptions& options) {
    return DeflateZlib(in, out, options);
}
#else
Status Inflate(ByteSource& in, ByteSink& out, std::uint64_t limit, InflateResult* result) {
    return InflateOwn(in, out, limit, result);
}
DeflateResult Deflate(ByteSource& in, ByteSink& out, const DeflateOptions& options) {
    return DeflateOwn(in, out, options);
}
#endif

}  // namespace orvane::codecs
