// Fuzz target: bzip2 (method 12) on arbitrary bytes (see zipmethod_fuzz.h).
#include "codecs/bzip2.h"
#include "zipmethod_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    return orvane::fuzz::CheckMethod(data, size, [](ByteSource& in, ByteSink& out, std::uint64_t want) {
        return Bunzip2(in, out, want, nullptr);
    });
}
