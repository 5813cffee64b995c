// Fuzz target: unshrink on arbitrary bytes, with an output limit.
#include "codecs/memio.h"
#include "codecs/unshrink.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    constexpr std::uint64_t kLimit = 1u << 22;
    SpanSource src({data, size});
    CountingSink out;
    DecodeResult r;
    Unshrink(src, out, kLimit, &r);
    if (out.count > kLimit || r.produced != out.count || r.consumed > size) std::abort();
    return 0;
}
