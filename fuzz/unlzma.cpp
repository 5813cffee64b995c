// Fuzz target: ZIP's LZMA (method 14) on arbitrary bytes (see
// zipmethod_fuzz.h); the top bit of the third byte is the end-marker flag.
#include "codecs/lzma.h"
#include "zipmethod_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    const bool endMarker = size >= 3 && (data[2] & 0x80) != 0;
    return orvane::fuzz::CheckMethod(data, size, [endMarker](ByteSource& in, ByteSink& out, std::uint64_t want) {
        return UnlzmaZip(in, out, want, endMarker, nullptr);
    });
}
