// Benchmark of the compression methods against zlib and libdeflate, side by
// side in one run. For each corpus file: decompression of zlib -6's stream
// by our inflate, zlib and libdeflate (MB/s of output, every decoder writing
// into memory), then compression by us and zlib at levels 1, 6 and 9 (MB/s
// of input, compressed size, ratios to zlib), with libdeflate at the same
// levels as the speed mark. Each figure is the best of five runs, the
// contenders taking turns.
#include "codecs/deflate.h"
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace orvane::codecs;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Best times of the contenders, run in turn kRuns times, so that a busy
// machine slows all of them alike.
template <typename... F>
std::vector<double> BestOf(F&&... fs) {
    std::vector<double> best(sizeof...(fs), 1e30);
    for (int i = 0; i < kRuns; ++i) {
        std::size_t k = 0;
        (
            [&] {
                const auto t0 = Clock::now();
                fs();
                best[k] = std::min(best[k], Seconds(t0));
                ++k;
            }(),
            ...);
    }
    return best;
}

// Output into a buffer, as the whole-buffer decoders do.
class BufferSink final : public ByteSink {
public:
    explicit BufferSink(Bytes& buf) : buf_(buf) {}
    bool write(const std::uint8_t* p, std::size_t n) override {
        if (n > buf_.size() - pos_) return false;
        std::memcpy(buf_.data() + pos_, p, n);
        pos_ += n;
        return true;
    }
    std::size_t size() const { return pos_; }

private:
    Bytes& buf_;
    std::size_t pos_ = 0;
};

Bytes ZlibCompress(const Bytes& in, int level) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, in.size()));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool ZlibInflate(const Bytes& in, Bytes& out) {
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

struct Totals {
    double bytes = 0;
    double inflateTime[3] = {};           // own, zlib, libdeflate
    double deflateTime[3][3] = {};        // own/zlib/libdeflate x level 1/6/9
    double deflateSize[3][3] = {};
};

void Report(const char* name, const Totals& t) {
    const double mb = t.bytes / 1e6;
    std::printf("\n== %s (%.1f MB)\n", name, mb);
    std::printf("inflate MB/s:  own %7.1f   zlib %7.1f   libdeflate %7.1f   own/zlib %.2f  own/libdeflate %.2f\n",
                mb / t.inflateTime[0], mb / t.inflateTime[1], mb / t.inflateTime[2],
                t.inflateTime[1] / t.inflateTime[0], t.inflateTime[2] / t.inflateTime[0]);
    const int levels[3] = {1, 6, 9};
    for (int l = 0; l < 3; ++l) {
        std::printf("deflate -%d:    own %7.1f MB/s %12.0f B   zlib %7.1f MB/s %12.0f B   size own/zlib %.4f  speed own/zlib %.2f\n",
                    levels[l], mb / t.deflateTime[0][l], t.deflateSize[0][l], mb / t.deflateTime[1][l],
                    t.deflateSize[1][l], t.deflateSize[0][l] / t.deflateSize[1][l],
                    t.deflateTime[1][l] / t.deflateTime[0][l]);
        std::printf("libdeflate -%d:        %7.1f MB/s %12.0f B   size own/libdeflate %.4f  speed own/libdeflate %.2f\n",
                    levels[l], mb / t.deflateTime[2][l], t.deflateSize[2][l], t.deflateSize[0][l] / t.deflateSize[2][l],
                    t.deflateTime[2][l] / t.deflateTime[0][l]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s corpus-file...\n", argv[0]);
        return 2;
    }
    Totals all;
    auto* ld = libdeflate_alloc_decompressor();
    libdeflate_compressor* lc[3] = {libdeflate_alloc_compressor(1), libdeflate_alloc_compressor(6),
                                    libdeflate_alloc_compressor(9)};
    int status = 0;
    for (int a = 1; a < argc; ++a) {
        std::ifstream f(argv[a], std::ios::binary);
        const Bytes data((std::istreambuf_iterator<char>(f)), {});
        if (data.empty()) continue;
        Totals t;
        t.bytes = static_cast<double>(data.size());

        const Bytes z6 = ZlibCompress(data, 6);
        Bytes out(data.size());
        Bytes lout(libdeflate_deflate_compress_bound(lc[0], data.size()));
        const auto inflateTimes = BestOf(
            [&] {
                SpanSource src(z6);
                BufferSink sink(out);
                if (InflateOwn(src, sink, data.size(), nullptr) != Status::Ok || sink.size() != data.size()) status = 1;
            },
            [&] {
                if (!ZlibInflate(z6, out)) status = 1;
            },
            [&] {
                std::size_t got = 0;
                if (libdeflate_deflate_decompress(ld, z6.data(), z6.size(), out.data(), out.size(), &got) !=
                    LIBDEFLATE_SUCCESS)
                    status = 1;
            });
        for (int i = 0; i < 3; ++i) t.inflateTime[i] = inflateTimes[static_cast<std::size_t>(i)];
        if (out != data) status = 1;

        const int levels[3] = {1, 6, 9};
        for (int l = 0; l < 3; ++l) {
            Bytes mine, theirs;
            std::size_t lsize = 0;
            auto own = [&] {
                SpanSource src(data);
                VectorSink sink;
                sink.bytes.reserve(data.size() / 2);
                if (DeflateOwn(src, sink, {levels[l]}).status != Status::Ok) status = 1;
                mine = std::move(sink.bytes);
            };
            auto zlib = [&] { theirs = ZlibCompress(data, levels[l]); };
            auto libdeflate = [&] {
                lsize = libdeflate_deflate_compress(lc[l], data.data(), data.size(), lout.data(), lout.size());
            };
            const auto times = BestOf(own, zlib, libdeflate);
            t.deflateSize[0][l] = static_cast<double>(mine.size());
            t.deflateSize[1][l] = static_cast<double>(theirs.size());
            t.deflateSize[2][l] = static_cast<double>(lsize);
            for (int b = 0; b < 3; ++b) t.deflateTime[b][l] = times[static_cast<std::size_t>(b)];
            // Our output must decode, by zlib and by libdeflate.
            Bytes back(data.size());
            if (!ZlibInflate(mine, back) || back != data) status = 1;
            std::size_t got = 0;
            if (libdeflate_deflate_decompress(ld, mine.data(), mine.size(), back.data(), back.size(), &got) !=
                    LIBDEFLATE_SUCCESS ||
                got != data.size() || back != data)
                status = 1;
        }

        Report(argv[a], t);
        all.bytes += t.bytes;
        for (int i = 0; i < 3; ++i) all.inflateTime[i] += t.inflateTime[i];
        for (int b = 0; b < 3; ++b)
            for (int l = 0; l < 3; ++l) {
                all.deflateTime[b][l] += t.deflateTime[b][l];
                all.deflateSize[b][l] += t.deflateSize[b][l];
            }
    }
    Report("all", all);
    libdeflate_free_decompressor(ld);
    for (auto* c : lc) libdeflate_free_compressor(c);
    if (status) std::printf("\nFAILED: a round trip did not match\n");
    return status;
}
