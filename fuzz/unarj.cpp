// Fuzz target: the ARJ methods. The first byte picks the method (1 to 4)
// and, in its high bit, whether the data is garbled; the next three the
// announced size.
#include "codecs/arj.h"
#include "codecs/memio.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    if (size < 4) return 0;
    const unsigned method = 1 + (data[0] & 3);
    const bool garbled = (data[0] & 0x80) != 0;
    const std::uint64_t want = (data[1] | (data[2] << 8) | (data[3] << 16)) & 0x3FFFFF;
    static const std::uint8_t kPassword[] = {'p', 'w'};
    SpanSource src({data + 4, size - 4});
    ArjUngarble plain(src,
                      garbled ? std::span<const std::uint8_t>(kPassword) : std::span<const std::uint8_t>(),
                      0x5A);
    CountingSink out;
    DecodeResult r;
    const Status st = ArjDecode(method, plain, out, want, &r);
    if (out.count > want || r.produced != out.count) std::abort();
    if (st == Status::Ok && out.count != want) std::abort();
    if (r.consumed > size - 4) std::abort();
    return 0;
}
