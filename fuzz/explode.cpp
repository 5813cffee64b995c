// Fuzz target: explode. The first byte picks the flag bits (window size and
// tree count) and the next four the announced size.
#include "codecs/explode.h"
#include "codecs/memio.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    if (size < 5) return 0;
    const std::uint16_t flags = static_cast<std::uint16_t>(data[0] & 6);
    const std::uint64_t want = (data[1] | (data[2] << 8) | (data[3] << 16)) & 0x3FFFFF;
    SpanSource src({data + 4, size - 4});
    CountingSink out;
    DecodeResult r;
    const Status st = Explode(src, out, flags, want, &r);
    if (out.count > want || r.produced != out.count) std::abort();
    if (st == Status::Ok && out.count != want) std::abort();
    return 0;
}
