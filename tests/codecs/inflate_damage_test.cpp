// Damaged streams: cut short anywhere, bits flipped, garbage, and streams
// built to break each rule of the format. The decoder must end with an
// error (never success with wrong data), agree with zlib and with the plain
// reference decoder on what is valid, and never crash or run away.
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include "methods_support.h"
#include "ref_inflate.h"

#include <gtest/gtest.h>

#include <random>

namespace orvane::codecs {
namespace {

using testing::Bytes;

struct Outcome {
    Status status;
    Bytes out;
};

Outcome Decode(const Bytes& in, std::uint64_t limit = 1u << 26) {
    SpanSource src(in);
    VectorSink out;
    const Status st = InflateOwn(src, out, limit, nullptr);
    return {st, std::move(out.bytes)};
}

// Writes bits least significant first, as deflate does.
class BitBuilder {
public:
    BitBuilder& put(unsigned value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            if (count_ % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<std::uint8_t>(1u << (count_ % 8));
            ++count_;
        }
        return *this;
    }
    // A Huffman code is sent most significant bit first.
    BitBuilder& code(unsigned value, unsigned n) {
        for (unsigned i = n; i-- > 0;) put((value >> i) & 1, 1);
        return *this;
    }
    Bytes bytes;

private:
    unsigned count_ = 0;
};

TEST(InflateDamage, EveryCutOfAStreamFails) {
    for (const auto& kind : testing::kInputKinds) {
        const Bytes input = kind.make(20000, 2);
        for (int level : {0, 1, 6, 9}) {
            const Bytes stream = testing::ZlibDeflateRaw(input, level);
            for (std::size_t cut = 0; cut < stream.size(); cut += (cut < 64 || stream.size() - cut < 64) ? 1 : 37) {
                const Outcome o = Decode(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)));
                ASSERT_TRUE(o.status == Status::Truncated || o.status == Status::DataError)
                    << kind.name << " level " << level << " cut " << cut << ": " << StatusName(o.status);
                // What came out before the cut is a prefix of the original.
                ASSERT_LE(o.out.size(), input.size());
                ASSERT_TRUE(std::equal(o.out.begin(), o.out.end(), input.begin())) << "cut " << cut;
            }
        }
    }
}

TEST(InflateDamage, FlippedBitsAgreeWithZlibAndTheReference) {
    std::mt19937 rng(1234);
    int valid = 0, invalid = 0;
    for (const auto& kind : testing::kInputKinds)
        for (int level : {1, 6, 9}) {
            const Bytes stream = testing::ZlibDeflateRaw(kind.make(3000, 4), level);
            for (int trial = 0; trial < 300; ++trial) {
                Bytes bad = stream;
                for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips)
                    bad[rng() % bad.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                const Outcome o = Decode(bad);
                const auto zlib = testing::ZlibInflateRaw(bad);
                const auto ref = testing::RefInflate(bad, 1u << 26);
                ASSERT_EQ(o.status == Status::Ok, zlib.has_value()) << "trial " << trial << ": " << StatusName(o.status);
                ASSERT_EQ(o.status == Status::Ok, ref.ok) << "trial " << trial << ": " << ref.error;
                if (o.status == Status::Ok) {
                    ASSERT_TRUE(o.out == *zlib);
                    ASSERT_TRUE(o.out == ref.out);
                    ++valid;
                } else {
                    ++invalid;
                }
            }
        }
    EXPECT_GT(invalid, 0);
}

TEST(InflateDamage, RandomGarbageNeverSucceedsWronglyNorHangs) {
    std::mt19937 rng(99);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes junk(1 + rng() % 600);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        // Mostly-zero and mostly-one inputs reach the odd corners too.
        if (trial % 3 == 1) for (auto& b : junk) b &= static_cast<std::uint8_t>(rng());
        if (trial % 3 == 2) for (auto& b : junk) b |= static_cast<std::uint8_t>(rng());
        const Outcome o = Decode(junk);
        const auto ref = testing::RefInflate(junk, 1u << 26);
        ASSERT_EQ(o.status == Status::Ok, ref.ok) << "trial " << trial << ": " << StatusName(o.status) << " / " << ref.error;
        if (ref.ok) {
            ASSERT_TRUE(o.out == ref.out);
        }
    }
}

TEST(InflateDamage, EachRuleOfTheFormat) {
    struct Case {
        const char* what;
        Bytes stream;
    };
    std::vector<Case> cases;
    cases.push_back({"block type 3", BitBuilder().put(1, 1).put(3, 2).bytes});
    cases.push_back({"stored length check", BitBuilder().put(1, 1).put(0, 2).put(5, 5).put(4, 16).put(0x1234, 16).bytes});
    // Fixed block: literal 'a' (code 0x30 + 'a', 8 bits) then a match at
    // distance 2 with only one byte of history.
    cases.push_back({"distance beyond the output",
                     BitBuilder().put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(1, 7).code(1, 5).code(0, 7).bytes});
    // Fixed block: distance codes 30 and 31 do not exist.
    cases.push_back({"distance code 30",
                     BitBuilder().put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(1, 7).code(30, 5).code(0, 7).bytes});
    // Fixed block: length codes 286 and 287 do not exist (8-bit codes 0xC6, 0xC7).
    cases.push_back({"length code 286", BitBuilder().put(1, 1).put(1, 2).code(0x30 + 'a', 8).code(0xC6, 8).code(0, 7).bytes});
    // Dynamic headers.
    cases.push_back({"too many literal/length codes", BitBuilder().put(1, 1).put(2, 2).put(30, 5).put(0, 5).put(15, 4).bytes});
    cases.push_back({"too many distance codes", BitBuilder().put(1, 1).put(2, 2).put(0, 5).put(30, 5).put(15, 4).bytes});
    {
        // Code-length code with every one of the 19 lengths at 1: over-subscribed.
        BitBuilder b;
        b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(15, 4);
        for (int i = 0; i < 19; ++i) b.put(1, 3);
        cases.push_back({"over-subscribed code-length code", b.bytes});
    }
    {
        // Code-length code with a single code of one bit: incomplete.
        BitBuilder b;
        b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(0, 4).put(0, 3).put(0, 3).put(0, 3).put(1, 3);
        cases.push_back({"incomplete code-length code", b.bytes});
    }
    {
        // Code-length code: symbols 16 and 0 at two bits, 18 and 1 too
        // (order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1 15); the first
        // code length sent is a repeat of nothing.
        BitBuilder b;
        b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(15, 4);
        const unsigned lens[19] = {2, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
        for (unsigned l : lens) b.put(l, 3);
        // Canonical codes by symbol: 0 -> 00, 1 -> 01, 16 -> 10, 18 -> 11.
        b.code(2, 2).put(0, 2);
        cases.push_back({"repeat with no previous length", b.bytes});
    }
    {
        // Lengths for 257 literal/length codes and 1 distance code where the
        // end-of-block code (256) gets length 0.
        BitBuilder b;
        b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(15, 4);
        const unsigned lens[19] = {2, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
        for (unsigned l : lens) b.put(l, 3);
        // 256 x length 1 via "1" then repeats, then 0 for code 256, 0 for the distance.
        b.code(1, 2);                                   // literal 0 has length 1
        for (int i = 0; i < 51; ++i) b.code(2, 2).put(3, 2);  // 51 x 6 more = 306: too many
        cases.push_back({"repeat past the end of the lengths", b.bytes});
    }
    for (const auto& c : cases) {
        const Outcome o = Decode(c.stream);
        EXPECT_EQ(o.status == Status::DataError || o.status == Status::Truncated, true) << c.what << ": " << StatusName(o.status);
        EXPECT_NE(o.status, Status::Ok) << c.what;
        EXPECT_FALSE(testing::RefInflate(c.stream).ok) << c.what;
        EXPECT_FALSE(testing::ZlibInflateRaw(c.stream).has_value()) << c.what;
    }
    // And the distance case in particular must be a data error, not a cut.
    EXPECT_EQ(Decode(cases[2].stream).status, Status::DataError);
}

TEST(InflateDamage, AcceptedIncompleteCodesAsZlibDoes) {
    // A block of literals only, with no distance codes at all, and one with
    // a single distance code of one bit: both are valid streams (zlib takes them).
    for (unsigned distLen : {0u, 1u}) {
        BitBuilder b;
        b.put(1, 1).put(2, 2).put(0, 5).put(0, 5).put(14, 4);  // 257 lit/len, 1 dist, 18 code-length codes
        // Code-length code: 1 -> "0", 8 -> "10"... keep it simple: lengths
        // for symbols 0 (len 2), 1 (len 2), 8 (len 2), 18 (len 2).
        const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        unsigned pl[19] = {};
        pl[0] = 2, pl[1] = 2, pl[8] = 2, pl[18] = 2;
        for (int i = 0; i < 18; ++i) b.put(pl[order[i]], 3);
        // Canonical: 0 -> 00, 1 -> 01, 8 -> 10, 18 -> 11.
        // Literals 0..255 of length 8, then 256 of length 8 (complete: 257 > 256? no:
        // 256 codes of 8 bits fill the code; use 255 literals + end of block).
        for (int i = 0; i < 255; ++i) b.code(2, 2);     // literals 0..254: 8 bits
        b.code(0, 2);                                   // literal 255: 0
        b.code(2, 2);                                   // 256: 8 bits
        b.code(distLen ? 1 : 0, 2);                     // the distance code
        // Data: literal 'A' (65) then end of block. With 256 codes of 8 bits over
        // symbols 0..254 and 256, the canonical code of symbol s < 255 is s, and 256 is 255.
        b.code(65, 8).code(255, 8);
        const Outcome o = Decode(b.bytes);
        const auto ref = testing::RefInflate(b.bytes);
        const auto zlib = testing::ZlibInflateRaw(b.bytes);
        ASSERT_TRUE(zlib.has_value()) << distLen;
        EXPECT_EQ(o.status, Status::Ok) << distLen;
        EXPECT_TRUE(ref.ok) << ref.error;
        EXPECT_EQ(o.out, Bytes{65});
    }
}

}  // namespace
}  // namespace orvane::codecs
