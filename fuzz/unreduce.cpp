// Fuzz target: unreduce. The first byte picks the factor (1 to 4) and the
// next three the announced size.
#include "codecs/memio.h"
#include "codecs/unreduce.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    if (size < 4) return 0;
    const int factor = 1 + (data[0] & 3);
    const std::uint64_t want = (data[1] | (data[2] << 8) | (data[3] << 16)) & 0x3FFFFF;
    SpanSource src({data + 4, size - 4});
    CountingSink out;
    DecodeResult r;
    const Status st = Unreduce(src, out, factor, want, &r);
    if (out.count > want || r.produced != out.count) std::abort();
    if (st == Status::Ok && out.count != want) std::abort();
    return 0;
}
