// What the zip engine takes from the compressor besides the bytes: stored
// instead of deflated for small incompressible files, stored blocks inside a
// deflate stream for large ones, the flag bits of the level, the text
// attribute, and the refusal of a level outside 1 to 9.
#include "codecs/deflate.h"
#include "codecs/memio.h"

#include "methods_support.h"
#include "ref_inflate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane::codecs {
namespace {

using testing::Bytes;

struct Backend {
    const char* name;
    DeflateResult (*deflate)(ByteSource&, ByteSink&, const DeflateOptions&);
};

class DeflateDecisions : public ::testing::TestWithParam<Backend> {
protected:
    DeflateResult run(const Bytes& input, int level, Bytes* out = nullptr) {
        SpanSource src(input);
        VectorSink sink;
        DeflateResult r = GetParam().deflate(src, sink, {level});
        if (out) *out = std::move(sink.bytes);
        return r;
    }
};

TEST_P(DeflateDecisions, HundredRandomBytesAreStored) {
    const Bytes input = testing::RandomInput(100, 42);
    Bytes out;
    const DeflateResult r = run(input, 5, &out);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.method, 0);
    EXPECT_EQ(r.outputSize, 100u);
    EXPECT_EQ(out, input);
    EXPECT_EQ(r.flags, 0);
}

TEST_P(DeflateDecisions, SmallCompressibleFileIsDeflated) {
    const Bytes input = testing::TextInput(100, 42);
    const DeflateResult r = run(input, 5);
    EXPECT_EQ(r.method, 8);
    EXPECT_LT(r.outputSize, 100u);
}

TEST_P(DeflateDecisions, EmptyInputIsStoredEmpty) {
    Bytes out;
    const DeflateResult r = run({}, 6, &out);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.method, 0);
    EXPECT_EQ(r.inputSize, 0u);
    EXPECT_EQ(r.outputSize, 0u);
    EXPECT_TRUE(out.empty());
}

TEST_P(DeflateDecisions, LargeIncompressibleFileStaysDeflatedInStoredBlocks) {
    const Bytes input = testing::RandomInput(300000, 5);
    for (int level : {1, 6, 9}) {
        Bytes out;
        const DeflateResult r = run(input, level, &out);
        ASSERT_EQ(r.method, 8) << level;
        const auto ref = testing::RefInflate(out);
        ASSERT_TRUE(ref.ok) << ref.error;
        EXPECT_TRUE(ref.out == input);
        ASSERT_GT(ref.blockTypes.size(), 1u);
        EXPECT_TRUE(std::all_of(ref.blockTypes.begin(), ref.blockTypes.end(), [](int t) { return t == 0; }))
            << "level " << level;
        // Stored blocks cost 5 bytes each, nothing more.
        EXPECT_LE(r.outputSize, input.size() + 5 * ref.blockTypes.size());
    }
}

TEST_P(DeflateDecisions, FlagBitsPerLevel) {
    const Bytes input = testing::TextInput(20000, 1);
    const std::uint16_t expected[10] = {0, 4, 0, 0, 0, 0, 0, 0, 0, 2};
    for (int level = 1; level <= 9; ++level) {
        const DeflateResult r = run(input, level);
        EXPECT_EQ(r.method, 8);
        EXPECT_EQ(r.flags, expected[level]) << "level " << level;
        EXPECT_EQ(DeflateFlagBits(level), expected[level]);
    }
}

TEST_P(DeflateDecisions, TextAttribute) {
    EXPECT_TRUE(run(testing::TextInput(50000, 2), 6).text);
    for (const auto& m : testing::ReadZipMembers("zip/stored.zip"))
        if (m.name == "docs/manual.txt") {
            EXPECT_TRUE(run(m.data, 6).text);
        }
    // Many bytes above 127: binary.
    Bytes high = testing::TextInput(50000, 3);
    for (std::size_t i = 0; i < high.size(); i += 3) high[i] = static_cast<std::uint8_t>(0x80 | high[i]);
    EXPECT_FALSE(run(high, 6).text);
    EXPECT_FALSE(run(testing::RandomInput(50000, 3), 6).text);
}

TEST(DeflateText, TheQuarterRule) {
    // Text while the bytes 0-6 and 128-255 are at most a quarter of 7-127.
    std::uint64_t counts[256] = {};
    counts['a'] = 400;
    counts[0x80] = 100;
    EXPECT_TRUE(LooksLikeText(counts));
    counts[0x05] = 1;
    EXPECT_FALSE(LooksLikeText(counts));
    counts[0x07] = 4;  // bell and friends count as text
    EXPECT_TRUE(LooksLikeText(counts));
    std::uint64_t none[256] = {};
    EXPECT_TRUE(LooksLikeText(none));
}

TEST_P(DeflateDecisions, BadPackLevel) {
    for (int level : {-1, 0, 10, 99}) {
        const Bytes input = testing::TextInput(1000, 1);
        SpanSource src(input);
        VectorSink out;
        const DeflateResult r = GetParam().deflate(src, out, {level});
        EXPECT_EQ(r.status, Status::BadLevel) << level;
        EXPECT_TRUE(out.bytes.empty());
        EXPECT_EQ(src.position(), 0u);  // nothing was read
    }
    EXPECT_STREQ(StatusName(Status::BadLevel), "bad pack level");
}

INSTANTIATE_TEST_SUITE_P(Backends, DeflateDecisions,
                         ::testing::Values(Backend{"own", DeflateOwn}, Backend{"zlib", DeflateZlib}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(DeflateDecisionsOwn, StoredWholeOnlyWhenOneBlockHoldsTheFile) {
    // 20,000 random bytes fit one block: stored whole. 100,000 do not: the
    // stream keeps method 8 even though each block is stored.
    const Bytes small = testing::RandomInput(20000, 1);
    SpanSource a(small);
    VectorSink sa;
    EXPECT_EQ(DeflateOwn(a, sa, {6}).method, 0);
    const Bytes big = testing::RandomInput(100000, 1);
    SpanSource b(big);
    VectorSink sb;
    EXPECT_EQ(DeflateOwn(b, sb, {6}).method, 8);
}

TEST(DeflateDecisionsOwn, StaysCloseToZlib) {
    // Not a benchmark: a guard that the block decisions keep us near zlib
    // (bench/ measures the real figures on a large corpus).
    Bytes input;
    for (const auto& m : testing::ReadZipMembers("zip/stored.zip")) input.insert(input.end(), m.data.begin(), m.data.end());
    const Bytes text = testing::TextInput(300000, 9);
    input.insert(input.end(), text.begin(), text.end());
    for (int level : {6, 9}) {
        SpanSource src(input);
        CountingSink out;
        const DeflateResult r = DeflateOwn(src, out, {level});
        const std::size_t zlib = testing::ZlibDeflateRaw(input, level).size();
        EXPECT_LE(static_cast<double>(r.outputSize), zlib * 1.005) << "level " << level;
    }
}

}  // namespace
}  // namespace orvane::codecs
