// Fuzz target: our deflate on arbitrary bytes. The first byte picks the
// level and how many bytes the source hands over at a time; the rest is the
// input. The stream must decode back exactly (by our inflate and by
// libdeflate), and the same input read in other pieces must give the same
// bytes.
#include "codecs/deflate.h"
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <span>

namespace {

class Pieces final : public orvane::codecs::ByteSource {
public:
    Pieces(std::span<const std::uint8_t> d, std::size_t step) : d_(d), step_(step) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        n = std::min({n, step_, d_.size() - pos_});
        std::copy_n(d_.data() + pos_, n, buf);
        pos_ += n;
        return n;
    }

private:
    std::span<const std::uint8_t> d_;
    std::size_t step_;
    std::size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane::codecs;
    if (size == 0) return 0;
    const int level = 1 + data[0] % 9;
    const std::size_t steps[4] = {1, 7, 4096, 1u << 20};
    const std::span<const std::uint8_t> input(data + 1, size - 1);

    SpanSource whole(input);
    VectorSink a;
    const DeflateResult ra = DeflateOwn(whole, a, {level});
    if (ra.status != Status::Ok || ra.inputSize != input.size()) std::abort();
    if (ra.method == 0) {
        if (!std::equal(a.bytes.begin(), a.bytes.end(), input.begin(), input.end())) std::abort();
    } else {
        SpanSource back(a.bytes);
        VectorSink out;
        if (InflateOwn(back, out, input.size(), nullptr) != Status::Ok) std::abort();
        if (!std::equal(out.bytes.begin(), out.bytes.end(), input.begin(), input.end())) std::abort();
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        std::vector<std::uint8_t> again(input.size());
        std::size_t got = 0;
        const auto r = libdeflate_deflate_decompress(d, a.bytes.data(), a.bytes.size(), again.data(), again.size(), &got);
        libdeflate_free_decompressor(d);
        if (r != LIBDEFLATE_SUCCESS || got != input.size() ||
            !std::equal(again.begin(), again.end(), input.begin(), input.end()))
            std::abort();
    }
    Pieces bits(input, steps[(data[0] / 9) % 4]);
    VectorSink b;
    DeflateOwn(bits, b, {level});
    if (a.bytes != b.bytes) std::abort();
    return 0;
}
