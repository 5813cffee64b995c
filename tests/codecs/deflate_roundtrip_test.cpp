// Our compressor's output decodes back exactly, by our inflate, zlib's and
// libdeflate's, for every kind of input at every level and at awkward sizes,
// and the same input always gives the same bytes.
#include "codecs/crc32.h"
#include "codecs/deflate.h"
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include "methods_support.h"
#include "ref_inflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <memory>

namespace orvane::codecs {
namespace {

using testing::Bytes;

struct Backend {
    const char* name;
    DeflateResult (*deflate)(ByteSource&, ByteSink&, const DeflateOptions&);
};

class DeflateRoundTrip : public ::testing::TestWithParam<Backend> {};

// libdeflate's whole-buffer decoder, told the exact size to expect.
bool LibdeflateDecodes(const Bytes& stream, const Bytes& expected) {
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    Bytes out(expected.size());
    std::size_t got = 0;
    return libdeflate_deflate_decompress(d.get(), stream.data(), stream.size(), out.data(), out.size(), &got) ==
               LIBDEFLATE_SUCCESS &&
           got == expected.size() && out == expected;
}

void CheckRoundTrip(const Backend& backend, const Bytes& input, int level, const std::string& what) {
    SpanSource src(input);
    VectorSink out;
    const DeflateResult r = backend.deflate(src, out, {level});
    ASSERT_EQ(r.status, Status::Ok) << what;
    ASSERT_EQ(r.inputSize, input.size()) << what;
    ASSERT_EQ(r.outputSize, out.bytes.size()) << what;
    ASSERT_EQ(r.crc32, Crc32Table(0, input)) << what;
    if (r.method == 0) {
        ASSERT_TRUE(out.bytes == input) << what;
        return;
    }
    ASSERT_EQ(r.method, 8) << what;
    const auto zlib = testing::ZlibInflateRaw(out.bytes, input.size() + 1);
    ASSERT_TRUE(zlib.has_value()) << what;
    ASSERT_TRUE(*zlib == input) << what;
    ASSERT_TRUE(LibdeflateDecodes(out.bytes, input)) << what;
    SpanSource back(out.bytes);
    VectorSink again;
    InflateResult ir;
    ASSERT_EQ(InflateOwn(back, again, input.size(), &ir), Status::Ok) << what;
    ASSERT_TRUE(again.bytes == input) << what;
    ASSERT_EQ(ir.consumed, out.bytes.size()) << what;
}

TEST_P(DeflateRoundTrip, EveryKindAtEveryLevel) {
    for (const auto& kind : testing::kInputKinds)
        for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                                 std::size_t{258}, std::size_t{32767}, std::size_t{32768}, std::size_t{65536 + 300},
                                 std::size_t{300000}})
            for (int level = 1; level <= 9; ++level) {
                const Bytes input = kind.make(size, static_cast<std::uint32_t>(size + level));
                CheckRoundTrip(GetParam(), input, level,
                               std::string(kind.name) + " size " + std::to_string(size) + " level " + std::to_string(level));
            }
}

TEST_P(DeflateRoundTrip, FixtureFilesAndMixedContent) {
    // Real text and binaries from the fixtures, and a file that changes
    // character halfway (so the block choice matters).
    Bytes mixed;
    for (const auto& m : testing::ReadZipMembers("zip/stored.zip")) mixed.insert(mixed.end(), m.data.begin(), m.data.end());
    const Bytes bin = testing::BinaryInput(200000, 3);
    mixed.insert(mixed.end(), bin.begin(), bin.end());
    const Bytes text = testing::TextInput(200000, 4);
    mixed.insert(mixed.end(), text.begin(), text.end());
    for (int level = 1; level <= 9; ++level) CheckRoundTrip(GetParam(), mixed, level, "mixed level " + std::to_string(level));
}

TEST_P(DeflateRoundTrip, SourceGivingFewBytesAtATime) {
    const Bytes input = testing::TextInput(150000, 6);
    for (int level : {1, 6, 9}) {
        testing::TrickleSource src(input, 1000);
        VectorSink out;
        const DeflateResult r = GetParam().deflate(src, out, {level});
        ASSERT_EQ(r.status, Status::Ok);
        ASSERT_EQ(r.inputSize, input.size());
        const auto back = testing::ZlibInflateRaw(out.bytes, input.size() + 1);
        ASSERT_TRUE(back && *back == input) << level;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DeflateRoundTrip,
                         ::testing::Values(Backend{"own", DeflateOwn}, Backend{"zlib", DeflateZlib}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DeflateRoundTripOwn, LongRunsAndFarMatches) {
    Bytes input(5u << 20, 0);  // 5 MB of zeros: blocks of matches only
    const Bytes r = testing::RandomInput(40000, 1);
    input.insert(input.end(), r.begin(), r.end());
    input.insert(input.end(), r.begin(), r.end());  // repeats 40,000 bytes back: beyond the window
    input.insert(input.end(), r.begin() + 20000, r.end());  // 20,000 back: within it
    for (int level : {1, 4, 9}) CheckRoundTrip({"own", DeflateOwn}, input, level, "runs level " + std::to_string(level));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(DeflateRoundTripOwn, MatchesReachTheWholeWindowAndNoFurther) {
    // A random piece repeated exactly 32,768 bytes after its start, between
    // text: the only way to shrink the repeat is the farthest distance
    // deflate allows. One byte farther, it must go out as literals.
    const Bytes piece = testing::RandomInput(200, 7);
    const Bytes head = testing::TextInput(1000, 8), tail = testing::TextInput(1000, 9);
    const Bytes atWindow = Concat({head, piece, testing::TextInput(32768 - 200, 10), piece, tail});
    const Bytes pastWindow = Concat({head, piece, testing::TextInput(32769 - 200, 10), piece, tail});
    for (int level = 1; level <= 9; ++level) {
        const std::string what = "level " + std::to_string(level);
        for (const Bytes* input : {&atWindow, &pastWindow}) {
            SpanSource src(*input);
            VectorSink out;
            ASSERT_EQ(DeflateOwn(src, out, {level}).method, 8) << what;
            const auto ref = testing::RefInflate(out.bytes);
            ASSERT_TRUE(ref.ok) << what << ": " << ref.error;
            ASSERT_TRUE(ref.out == *input) << what;
            ASSERT_TRUE(LibdeflateDecodes(out.bytes, *input)) << what;
            if (input == &atWindow)
                EXPECT_EQ(ref.maxDistance, 32768u) << what;
            else
                EXPECT_LE(ref.maxDistance, 32768u) << what;
        }
    }
}

TEST(DeflateRoundTripOwn, LongestMatches) {
    // Runs of one byte and of short periods: matches of 258 bytes, the
    // longest deflate has (length code 285, no extra bits).
    const Bytes zeros(100000, 0);
    Bytes periodic;
    for (std::size_t i = 0; i < 70000; ++i) periodic.push_back(static_cast<std::uint8_t>("abcdefg"[i % 7]));
    const Bytes* inputs[] = {&zeros, &periodic};
    for (const Bytes* input : inputs)
        for (int level = 1; level <= 9; ++level) {
            SpanSource src(*input);
            VectorSink out;
            DeflateOwn(src, out, {level});
            const auto ref = testing::RefInflate(out.bytes);
            ASSERT_TRUE(ref.ok) << ref.error;
            ASSERT_TRUE(ref.out == *input) << level;
            EXPECT_GT(ref.longestMatches, input->size() / 258 / 2) << level;
            CheckRoundTrip({"own", DeflateOwn}, *input, level, "runs level " + std::to_string(level));
        }
}

TEST(DeflateRoundTripOwn, InputBufferEdges) {
    // The compressor keeps a buffer of 256 KiB and drops old input from it
    // when it fills: sizes around one and two buffers, read in pieces that
    // do not divide them, with repeats that cross the point where it slides.
    const std::size_t kBuf = 256 * 1024;
    for (std::size_t size : {kBuf - 1, kBuf, kBuf + 1, 2 * kBuf + 7})
        for (std::size_t piece : {std::size_t{777}, std::size_t{32768}, std::size_t{100000}})
            for (int level : {1, 2, 4, 6, 9}) {
                const std::string what = "size " + std::to_string(size) + " piece " + std::to_string(piece) +
                                         " level " + std::to_string(level);
                Bytes input = testing::TextInput(size, static_cast<std::uint32_t>(size + piece));
                // A random stretch repeated 20,000 bytes later, straddling the first slide.
                const Bytes r = testing::RandomInput(6000, 3);
                std::copy(r.begin(), r.end(), input.begin() + static_cast<long>(kBuf - 30000));
                std::copy(r.begin(), r.end(), input.begin() + static_cast<long>(kBuf - 10000));
                testing::TrickleSource src(input, piece);
                VectorSink out;
                const DeflateResult res = DeflateOwn(src, out, {level});
                ASSERT_EQ(res.status, Status::Ok) << what;
                ASSERT_EQ(res.inputSize, input.size()) << what;
                ASSERT_EQ(res.crc32, Crc32Table(0, input)) << what;
                ASSERT_TRUE(LibdeflateDecodes(out.bytes, input)) << what;
                const auto zlib = testing::ZlibInflateRaw(out.bytes, input.size() + 1);
                ASSERT_TRUE(zlib && *zlib == input) << what;
            }
}

TEST(DeflateRoundTripOwn, SameInputSameBytes) {
    // Whatever the compressor did before (a larger file of other bytes left
    // its buffer and tables full), the same input gives the same stream,
    // however the source hands it over.
    const Bytes input = Concat({testing::TextInput(90000, 1), testing::BinaryInput(50000, 2),
                                testing::RandomInput(3000, 3), testing::TextInput(400000, 4)});
    const Bytes other = testing::RandomInput(700000, 5);
    for (int level = 1; level <= 9; ++level) {
        auto once = [&](Deflater& d, std::size_t piece) {
            testing::TrickleSource src(input, piece);
            VectorSink out;
            d.run(src, out, {level});
            return out.bytes;
        };
        Deflater fresh;
        const Bytes first = once(fresh, input.size());
        Deflater used;
        SpanSource o(other);
        CountingSink ignore;
        used.run(o, ignore, {level});
        EXPECT_TRUE(once(used, 4096) == first) << "level " << level;
        EXPECT_TRUE(once(fresh, 1234) == first) << "level " << level;
    }
}

TEST(DeflateRoundTripOwn, OneDeflaterForManyFiles) {
    Deflater deflater;
    for (int i = 0; i < 12; ++i) {
        const Bytes input = testing::kInputKinds[i % 4].make(static_cast<std::size_t>(3000 * i * i), static_cast<std::uint32_t>(i));
        SpanSource src(input);
        VectorSink out;
        const DeflateResult r = deflater.run(src, out, {1 + i % 9});
        ASSERT_EQ(r.status, Status::Ok);
        const Bytes back = r.method == 0 ? out.bytes : testing::ZlibInflateRaw(out.bytes).value_or(Bytes{1});
        ASSERT_TRUE(back == input) << i;
    }
}

TEST(DeflateRoundTripOwn, RefusingSinkIsReported) {
    const Bytes input = testing::TextInput(2000000, 3);
    SpanSource src(input);
    testing::FailingSink sink(10000);
    EXPECT_EQ(DeflateOwn(src, sink, {6}).status, Status::SinkError);
}

}  // namespace
}  // namespace orvane::codecs
