// Fuzz target: zstd (method 93) on arbitrary bytes (see zipmethod_fuzz.h).
#include "codecs/zstd.h"
#include "zipmethod_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    return orvane::fuzz::CheckMethod(data, size, [](ByteSource& in, ByteSink& out, std::uint64_t want) {
        return Unzstd(in, out, want, nullptr);
    });
}
