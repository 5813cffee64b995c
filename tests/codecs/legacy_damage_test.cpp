// Explode and unreduce on hand-built and damaged data: trees that do not
// describe exactly 256 or 64 codes, over-subscribed trees, follower sets and
// indexes out of range, distances that reach before the start of the output
// (which read as zeros), and random bytes.
#include "codecs/explode.h"
#include "codecs/memio.h"
#include "codecs/unreduce.h"

#include "methods_support.h"

#include <gtest/gtest.h>

#include <random>

namespace orvane::codecs {
namespace {

using testing::Bytes;

class Bits {
public:
    Bits& put(unsigned v, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            if (count_ % 8 == 0) bytes.push_back(0);
            if ((v >> i) & 1) bytes.back() |= static_cast<std::uint8_t>(1u << (count_ % 8));
            ++count_;
        }
        return *this;
    }
    // A Shannon-Fano code: most significant bit first, every bit inverted.
    Bits& sf(unsigned canonical, unsigned n) {
        for (unsigned i = n; i-- > 0;) put(~(canonical >> i) & 1, 1);
        return *this;
    }
    Bytes bytes;

private:
    std::size_t count_ = 0;
};

// A tree of 64 codes of six bits each, as four runs of sixteen.
void FlatTree(Bits& b) {
    b.put(3, 8);
    for (int i = 0; i < 4; ++i) b.put(0xF5, 8);
}

Status RunExplode(const Bytes& data, std::uint16_t flags, std::uint64_t size, Bytes* out = nullptr) {
    SpanSource src(data);
    VectorSink sink;
    const Status st = Explode(src, sink, flags, size, nullptr);
    if (out) *out = sink.bytes;
    return st;
}

TEST(ExplodeDamage, MatchBeforeTheStartReadsZerosThenALiteral) {
    Bits b;
    FlatTree(b);  // lengths
    FlatTree(b);  // distances
    // Match: low distance bits 9, high 0 -> distance 10; length code 1 -> 1 + 2.
    b.put(0, 1).put(9, 6).sf(0, 6).sf(1, 6);
    b.put(1, 1).put('A', 8);
    // Match of the last four bytes (distance 4, length code 2 -> 4).
    b.put(0, 1).put(3, 6).sf(0, 6).sf(2, 6);
    Bytes out;
    EXPECT_EQ(RunExplode(b.bytes, 0, 8, &out), Status::Ok);
    EXPECT_EQ(out, (Bytes{0, 0, 0, 'A', 0, 0, 0, 'A'}));
    // Asking for more than the data holds: cut short.
    EXPECT_EQ(RunExplode(b.bytes, 0, 100), Status::Truncated);
}

TEST(ExplodeDamage, TreesMustDescribeExactlyTheirCodes) {
    auto withLengthTree = [](std::initializer_list<unsigned> treeBytes) {
        Bits b;
        for (unsigned v : treeBytes) b.put(v, 8);
        FlatTree(b);
        b.put(1, 1).put('x', 8);
        return b.bytes;
    };
    // 63 and 65 codes.
    EXPECT_EQ(RunExplode(withLengthTree({3, 0xF5, 0xF5, 0xF5, 0xE5}), 0, 1), Status::DataError);
    EXPECT_EQ(RunExplode(withLengthTree({4, 0xF5, 0xF5, 0xF5, 0xF5, 0x05}), 0, 1), Status::DataError);
    // 64 codes of one bit: over-subscribed.
    EXPECT_EQ(RunExplode(withLengthTree({3, 0xF0, 0xF0, 0xF0, 0xF0}), 0, 1), Status::DataError);
    // The good tree decodes.
    Bytes out;
    EXPECT_EQ(RunExplode(withLengthTree({3, 0xF5, 0xF5, 0xF5, 0xF5}), 0, 1, &out), Status::Ok);
    EXPECT_EQ(out, Bytes{'x'});
    // A literal tree is expected with flag bit 2: the same data is then short of codes.
    EXPECT_NE(RunExplode(withLengthTree({3, 0xF5, 0xF5, 0xF5, 0xF5}), 4, 1), Status::Ok);
}

TEST(ExplodeDamage, RandomBytesStayWithinTheSize) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes junk(rng() % 2000);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        SpanSource src(junk);
        CountingSink out;
        const std::uint64_t size = rng() % 100000;
        const Status st = Explode(src, out, static_cast<std::uint16_t>(rng() & 6), size, nullptr);
        ASSERT_LE(out.count, size);
        if (st == Status::Ok) {
            ASSERT_EQ(out.count, size);
        }
    }
}

Status RunUnreduce(const Bytes& data, int factor, std::uint64_t size, Bytes* out = nullptr) {
    SpanSource src(data);
    VectorSink sink;
    const Status st = Unreduce(src, sink, factor, size, nullptr);
    if (out) *out = sink.bytes;
    return st;
}

TEST(UnreduceDamage, EscapesAndDistancesBeforeTheStart) {
    // No follower sets: every byte is a plain 8-bit value.
    Bits b;
    for (int j = 0; j < 256; ++j) b.put(0, 6);
    // 'A', DLE 0 (a literal 144), then DLE with V = 0x01 (factor 2: length
    // 1 + 3 = 4, distance high bits 0) and C = 9 -> distance 10: zeros.
    for (unsigned c : {0x41u, 144u, 0u, 144u, 0x01u, 9u}) b.put(c, 8);
    Bytes out;
    EXPECT_EQ(RunUnreduce(b.bytes, 2, 6, &out), Status::Ok);
    EXPECT_EQ(out, (Bytes{'A', 144, 0, 0, 0, 0}));
    // Factor 1, length field all ones: the length continues in the next byte.
    Bits c;
    for (int j = 0; j < 256; ++j) c.put(0, 6);
    for (unsigned v : {0x42u, 144u, 0x7Fu, 2u, 0u}) c.put(v, 8);  // length 127 + 2 + 3, distance 1
    EXPECT_EQ(RunUnreduce(c.bytes, 1, 133, &out), Status::Ok);
    EXPECT_EQ(out, Bytes(133, 0x42));
}

TEST(UnreduceDamage, FollowerSetsAndIndexesAreChecked) {
    // A follower set of 33 for byte 255 (sent first).
    Bits big;
    big.put(33, 6);
    for (int i = 0; i < 33; ++i) big.put(i, 8);
    for (int j = 0; j < 255; ++j) big.put(0, 6);
    EXPECT_EQ(RunUnreduce(big.bytes, 1, 1), Status::DataError);
    // Byte 0 (the start) has three followers; an index of 3 is out of range.
    Bits idx;
    for (int j = 255; j >= 1; --j) idx.put(0, 6);
    idx.put(3, 6).put('a', 8).put('b', 8).put('c', 8);
    Bits good = idx;
    idx.put(0, 1).put(3, 2);
    EXPECT_EQ(RunUnreduce(idx.bytes, 1, 1), Status::DataError);
    good.put(0, 1).put(2, 2);  // index 2: 'c'
    Bytes out;
    EXPECT_EQ(RunUnreduce(good.bytes, 1, 1, &out), Status::Ok);
    EXPECT_EQ(out, Bytes{'c'});
}

TEST(UnreduceDamage, RandomBytesStayWithinTheSize) {
    std::mt19937 rng(4);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes junk(rng() % 3000);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        SpanSource src(junk);
        CountingSink out;
        const std::uint64_t size = rng() % 100000;
        const Status st = Unreduce(src, out, 1 + static_cast<int>(rng() % 4), size, nullptr);
        ASSERT_LE(out.count, size);
        if (st == Status::Ok) {
            ASSERT_EQ(out.count, size);
        }
    }
}

}  // namespace
}  // namespace orvane::codecs
