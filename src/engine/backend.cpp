// The deflate and inflate the engines call: our own, or zlib's when the
// build was configured with ORVANE_DEFLATE_BACKEND=zlib.
#include "engine/deflate.h"
#include "engine/inflate.h"

namespace orvane::methods {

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

}  // namespace orvane::methods
