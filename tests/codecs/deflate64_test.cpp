// Deflate64: the members 7-Zip wrote, and streams built here for what 7-Zip
// never writes (length symbol 285 with its 16 extra bits). Each built
// stream is also one that deflate's own codes would read differently, so
// the tests fail if the decoder falls back to deflate's tables.
#include "codecs/deflate64.h"
#include "codecs/memio.h"

#include "methods_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace orvane::codecs {
namespace {

using testing::Bytes;

// Bits least significant first; Huffman codes most significant first.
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
    BitBuilder& code(unsigned value, unsigned n) {
        for (unsigned i = n; i-- > 0;) put((value >> i) & 1, 1);
        return *this;
    }
    // Symbols of the fixed Huffman code.
    BitBuilder& literal(unsigned byte) { return byte < 144 ? code(0x30 + byte, 8) : code(0x190 + byte - 144, 9); }
    BitBuilder& lengthSymbol(unsigned sym) {
        return sym < 280 ? code(sym - 256, 7) : code(0xC0 + sym - 280, 8);
    }
    BitBuilder& endOfBlock() { return code(0, 7); }
    BitBuilder& distanceSymbol(unsigned sym) { return code(sym, 5); }
    // A stored block of `data`, not the last.
    BitBuilder& stored(const Bytes& data) {
        put(0, 1).put(0, 2);
        count_ = (count_ + 7) / 8 * 8;
        const unsigned n = static_cast<unsigned>(data.size());
        bytes.push_back(static_cast<std::uint8_t>(n));
        bytes.push_back(static_cast<std::uint8_t>(n >> 8));
        bytes.push_back(static_cast<std::uint8_t>(~n));
        bytes.push_back(static_cast<std::uint8_t>(~n >> 8));
        bytes.insert(bytes.end(), data.begin(), data.end());
        count_ += 32 + 8 * n;
        return *this;
    }
    Bytes bytes;

private:
    unsigned count_ = 0;
};

struct Outcome {
    Status status;
    Bytes out;
};

Outcome Decode64(const Bytes& in, std::uint64_t limit = 1u << 26, std::size_t step = 0) {
    VectorSink out;
    Status st;
    if (step) {
        testing::TrickleSource src(in, step);
        st = Inflate64(src, out, limit, nullptr);
    } else {
        SpanSource src(in);
        st = Inflate64(src, out, limit, nullptr);
    }
    return {st, std::move(out.bytes)};
}

Outcome DecodeDeflate(const Bytes& in) {
    SpanSource src(in);
    VectorSink out;
    const Status st = InflateOwn(src, out, 1u << 26, nullptr);
    return {st, std::move(out.bytes)};
}

// A fixed block: one literal, then `matches` times a match of `length`
// (symbol 285 with length - 3 in 16 extra bits) at distance 1, then
// `tail` literals 'z'.
Bytes LongMatches(unsigned length, unsigned matches, unsigned tail) {
    BitBuilder b;
    b.put(1, 1).put(1, 2).literal('a');
    for (unsigned i = 0; i < matches; ++i) b.lengthSymbol(285).put(length - 3, 16).distanceSymbol(0);
    for (unsigned i = 0; i < tail; ++i) b.literal('z');
    b.endOfBlock();
    return b.bytes;
}

Bytes Expected(unsigned length, unsigned matches, unsigned tail) {
    Bytes out(1 + std::size_t{length} * matches, 'a');
    out.insert(out.end(), tail, 'z');
    return out;
}

TEST(Deflate64, MembersSevenZipWrote) {
    int checked = 0;
    for (const char* archive : {"zip/7z-deflate64.zip", "zip/7z-deflate64-long.zip"}) {
        for (const auto& m : testing::ReadZipMembers(archive)) {
            if (m.method != 9) continue;
            SCOPED_TRACE(m.name);
            for (std::size_t step : {std::size_t{0}, std::size_t{1}, std::size_t{4093}}) {
                const Outcome o = Decode64(m.data, m.size, step);
                ASSERT_EQ(o.status, Status::Ok) << StatusName(o.status) << " step " << step;
                ASSERT_EQ(o.out.size(), m.size);
                EXPECT_EQ(crc32(0, o.out.data(), static_cast<uInt>(o.out.size())), m.crc);
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, 6);
}

TEST(Deflate64, DistancesBeyond32KiBAreDeflate64s) {
    // The member whose matches reach 40,000 bytes back: deflate's codes
    // have no such distance, so the plain decoder must refuse it.
    for (const auto& m : testing::ReadZipMembers("zip/7z-deflate64-long.zip")) {
        if (m.name != "repeat40k.bin") continue;
        EXPECT_EQ(DecodeDeflate(m.data).status, Status::DataError);
        EXPECT_EQ(Decode64(m.data, m.size).status, Status::Ok);
    }
}

TEST(Deflate64, LengthSymbol285TakesSixteenExtraBits) {
    struct Case {
        unsigned length, matches, tail;
    };
    // Short and long matches; many long ones in a row cross the output
    // chunk and slide the 64 KiB history; the literals after them bring the
    // fast loop back in.
    const Case cases[] = {{3, 1, 0}, {258, 1, 0}, {259, 1, 40}, {1000, 3, 200},
                          {65538, 1, 0}, {65538, 20, 500}, {40000, 7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " x " << c.matches);
        const Bytes stream = LongMatches(c.length, c.matches, c.tail);
        for (std::size_t step : {std::size_t{0}, std::size_t{3}}) {
            const Outcome o = Decode64(stream, 1u << 26, step);
            ASSERT_EQ(o.status, Status::Ok) << StatusName(o.status);
            EXPECT_TRUE(o.out == Expected(c.length, c.matches, c.tail));
        }
        // Deflate reads symbol 285 as 258 with no extra bits.
        const Outcome plain = DecodeDeflate(stream);
        EXPECT_FALSE(plain.status == Status::Ok && plain.out == Expected(c.length, c.matches, c.tail));
    }
}

TEST(Deflate64, DistanceSymbols30And31) {
    // 50,000 bytes of history, then matches 32,769 + x and 49,153 + x back.
    const Bytes history = testing::RandomInput(50000, 3);
    struct Case {
        unsigned sym, extra;
    };
    for (const Case c : {Case{30, 0}, Case{30, 16383}, Case{31, 0}, Case{31, 845}}) {
        const unsigned distance = (c.sym == 30 ? 32769 : 49153) + c.extra;
        BitBuilder b;
        b.stored(history);
        b.put(1, 1).put(1, 2).lengthSymbol(265).put(1, 1).distanceSymbol(c.sym).put(c.extra, 14).endOfBlock();
        Bytes want = history;
        for (unsigned i = 0; i < 12; ++i) want.push_back(want[want.size() - distance]);
        const Outcome o = Decode64(b.bytes);
        ASSERT_EQ(o.status, Status::Ok) << c.sym << " " << c.extra;
        EXPECT_TRUE(o.out == want) << c.sym << " " << c.extra;
        EXPECT_EQ(DecodeDeflate(b.bytes).status, Status::DataError) << "deflate has no symbol " << c.sym;
    }
    // A distance past the start of the output is damage in both formats.
    BitBuilder b;
    b.stored(Bytes(100, 'x'));
    b.put(1, 1).put(1, 2).lengthSymbol(257).distanceSymbol(31).put(0, 14).endOfBlock();
    EXPECT_EQ(Decode64(b.bytes).status, Status::DataError);
}

TEST(Deflate64, OutputNeverPassesTheLimit) {
    const Bytes stream = LongMatches(65538, 4, 10);
    for (std::uint64_t limit : {0ull, 1ull, 1000ull, 65538ull, 65539ull, 200000ull}) {
        const Outcome o = Decode64(stream, limit);
        EXPECT_EQ(o.status, Status::OutputLimit) << limit;
        EXPECT_LE(o.out.size(), limit);
    }
    EXPECT_EQ(Decode64(stream, 4 * 65538 + 11).status, Status::Ok);
}

TEST(Deflate64, DamageEndsWithAnError) {
    for (const auto& m : testing::ReadZipMembers("zip/7z-deflate64.zip")) {
        if (m.method != 9 || m.data.size() < 64) continue;
        SCOPED_TRACE(m.name);
        // Cut short anywhere: never success.
        for (std::size_t cut = 0; cut < m.data.size(); cut += 97) {
            const Outcome o = Decode64(Bytes(m.data.begin(), m.data.begin() + static_cast<std::ptrdiff_t>(cut)),
                                       m.size);
            EXPECT_NE(o.status, Status::Ok) << cut;
        }
        // A flipped byte: an error, or output that the CRC tells apart.
        for (std::size_t at = 0; at < m.data.size(); at += 131) {
            Bytes bad = m.data;
            bad[at] ^= 0x5A;
            const Outcome o = Decode64(bad, m.size);
            EXPECT_LE(o.out.size(), m.size);
            if (o.status == Status::Ok && o.out.size() == m.size) {
                EXPECT_NE(crc32(0, o.out.data(), static_cast<uInt>(o.out.size())), m.crc) << at;
            }
        }
    }
}

// One work area serves deflate and Deflate64 streams in turn: the fixed
// tables are rebuilt for each format.
TEST(Deflate64, OneInflaterForBothFormats) {
    Inflater inflater;
    const Bytes d64 = LongMatches(1000, 2, 5);
    // Runs of one byte: deflate's fixed code with many length symbols 285.
    const Bytes text(5000, 'q');
    const Bytes deflated = testing::ZlibDeflateRaw(text, 6, 15, 8, Z_FIXED);
    for (int round = 0; round < 3; ++round) {
        SpanSource a(d64);
        VectorSink outA;
        ASSERT_EQ(Inflate64(inflater, a, outA, 1u << 20, nullptr), Status::Ok);
        EXPECT_TRUE(outA.bytes == Expected(1000, 2, 5));
        SpanSource b(deflated);
        VectorSink outB;
        ASSERT_EQ(inflater.run(b, outB, 1u << 20, nullptr), Status::Ok);
        EXPECT_TRUE(outB.bytes == text);
    }
}

}  // namespace
}  // namespace orvane::codecs
