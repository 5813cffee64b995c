// Fuzzes the compress (.Z) decoder: the input is the data after the two
// signature bytes. Output is counted, not kept, and bounded.
#include <cstdint>
#include <cstdlib>

#include "codecs/memio.h"
#include "codecs/unlzw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    constexpr std::uint64_t kLimit = 1 << 24;
    SpanSource source(std::span<const std::uint8_t>(data, size));
    CountingSink sink;
    UnlzwResult result;
    Status s = Unlzw(source, sink, kLimit, &result);
    if (sink.count != result.produced || sink.count > kLimit) std::abort();
    if (s == Status::DataError && !result.text) std::abort();
    return 0;
}
