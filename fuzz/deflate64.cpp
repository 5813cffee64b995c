// Fuzz target: Deflate64 (method 9) on arbitrary bytes (see zipmethod_fuzz.h).
#include "codecs/deflate64.h"
#include "zipmethod_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    return orvane::fuzz::CheckMethod(data, size, [](ByteSource& in, ByteSink& out, std::uint64_t want) {
        return Inflate64(in, out, want, nullptr);
    });
}
