// Our compressor's output decodes back exactly, by our inflate and by
// zlib's, for every kind of input at every level and at awkward sizes.
#include "codecs/crc32.h"
#include "codecs/deflate.h"
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include "methods_support.h"
#include "ref_inflate.h"

#include <gtest/gtest.h>

namespace orvane::codecs {
namespace {

using testing::Bytes;

struct Backend {
    const char* name;
    DeflateResult (*deflate)(ByteSource&, ByteSink&, const DeflateOptions&);
};

class DeflateRoundTrip : public ::testing::TestWithParam<Backend> {};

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
