// What the fuzz targets of the ZIP methods other archivers write check:
// the first three bytes are the member's announced size (up to 4 MiB), the
// rest its data. The decoder must end (any status) with no more output than
// the size allows, and end the same way when the data arrives a few bytes
// at a time.
#pragma once

#include "codecs/memio.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace orvane::fuzz {

class Trickle final : public codecs::ByteSource {
public:
    explicit Trickle(std::span<const std::uint8_t> d) : d_(d) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        n = std::min<std::size_t>({n, 5, d_.size() - pos_});
        std::copy_n(d_.data() + pos_, n, buf);
        pos_ += n;
        return n;
    }

private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

// decode(source, sink, size) -> Status
template <typename Decode>
int CheckMethod(const std::uint8_t* data, std::size_t size, Decode decode) {
    using namespace orvane::codecs;
    if (size < 3) return 0;
    const std::uint64_t want = (data[0] | (data[1] << 8) | (data[2] << 16)) & 0x3FFFFF;
    const std::span<const std::uint8_t> member(data + 3, size - 3);
    SpanSource whole(member);
    VectorSink a;
    const Status sa = decode(whole, a, want);
    if (a.bytes.size() > want) std::abort();
    Trickle bits(member);
    VectorSink b;
    const Status sb = decode(bits, b, want);
    if (sa != sb || a.bytes != b.bytes) std::abort();
    return 0;
}

}  // namespace orvane::fuzz
