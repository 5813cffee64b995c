// Fuzz target: the LZH and LArc decoders. The first byte picks the method,
// the next three the announced size.
#include "codecs/lzh.h"
#include "codecs/memio.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    if (size < 4) return 0;
    static constexpr LzhMethod kMethods[] = {LzhMethod::Lh1, LzhMethod::Lh4, LzhMethod::Lh5, LzhMethod::Lh6,
                                             LzhMethod::Lh7, LzhMethod::Lzs, LzhMethod::Lz5};
    const LzhMethod method = kMethods[data[0] % 7];
    const std::uint64_t want = (data[1] | (data[2] << 8) | (data[3] << 16)) & 0x3FFFFF;
    SpanSource src({data + 4, size - 4});
    CountingSink out;
    DecodeResult r;
    const Status st = DecodeLzh(method, src, out, want, &r);
    if (out.count > want || r.produced != out.count || r.consumed > size - 4) std::abort();
    if (st == Status::Ok && out.count != want) std::abort();
    return 0;
}
