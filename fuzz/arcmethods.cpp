// Fuzzes ARC's methods: the first byte picks the method (1 to 9), the rest
// is the member's data. Output is checked against its count, the limit and
// the CRC-16 the decoder reports, then dropped.
#include <cstdint>
#include <cstdlib>

#include "codecs/arc.h"
#include "codecs/memio.h"

namespace {

class CheckingSink final : public orvane::codecs::ByteSink {
public:
    bool write(const std::uint8_t* data, std::size_t n) override {
        crc = orvane::codecs::Crc16(crc, std::span<const std::uint8_t>(data, n));
        count += n;
        return true;
    }
    std::uint16_t crc = 0;
    std::uint64_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    if (size == 0) return 0;
    constexpr std::uint64_t kLimit = 1 << 22;
    const auto method = static_cast<std::uint8_t>(1 + data[0] % 9);
    SpanSource source(std::span<const std::uint8_t>(data + 1, size - 1));
    CheckingSink sink;
    ArcResult result;
    ArcDecode(method, source, sink, kLimit, &result);
    if (sink.count != result.produced || sink.count > kLimit || sink.crc != result.crc) std::abort();
    return 0;
}
