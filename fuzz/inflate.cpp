// Fuzz target: inflate on arbitrary bytes. The decoder must end (any
// status), stay within the output limit, and agree with itself when the
// same input arrives a few bytes at a time.
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include <cstdlib>
#include <span>

namespace {

class Trickle final : public orvane::codecs::ByteSource {
public:
    explicit Trickle(std::span<const std::uint8_t> d) : d_(d) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        n = std::min<std::size_t>({n, 7, d_.size() - pos_});
        std::copy_n(d_.data() + pos_, n, buf);
        pos_ += n;
        return n;
    }

private:
    std::span<const std::uint8_t> d_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    constexpr std::uint64_t kLimit = 1u << 22;
    SpanSource whole({data, size});
    VectorSink a;
    InflateResult ra;
    const Status sa = InflateOwn(whole, a, kLimit, &ra);
    if (a.bytes.size() > kLimit || ra.consumed > size) std::abort();
    Trickle bits({data, size});
    VectorSink b;
    InflateResult rb;
    const Status sb = InflateOwn(bits, b, kLimit, &rb);
    if ((sa == Status::Ok) != (sb == Status::Ok)) std::abort();
    if (sa == Status::Ok && (a.bytes != b.bytes || ra.consumed != rb.consumed)) std::abort();
    return 0;
}
