// The LZH and LArc decoders on the members of the tests/data/lzh archives
// (checked against the CRC-16 their headers record), cut short, damaged,
// with a smaller output limit, and on random bytes; and the CRC-16 itself.
#include "codecs/crc16.h"
#include "codecs/lzh.h"
#include "codecs/memio.h"
#include "formats/lzh_header.h"

#include "methods_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>

namespace orvane::codecs {
namespace {

using testing::Bytes;

struct Member {
    std::string where;   // archive: name
    LzhMethod method;
    std::uint64_t size;
    std::uint16_t crc;
    Bytes data;
};

// The compressed members of every archive under tests/data/lzh, read with
// the header reader the engine uses.
std::vector<Member> CompressedMembers() {
    std::vector<Member> out;
    std::vector<std::filesystem::path> archives;
    for (const auto& e : std::filesystem::directory_iterator(std::string(ORVANE_TEST_DATA) + "/lzh"))
        if (e.path().extension() == ".lzh") archives.push_back(e.path());
    std::sort(archives.begin(), archives.end());
    for (const std::filesystem::path& path : archives) {
        const std::string name = path.stem().string();
        const Bytes file = testing::ReadFileBytes(path);
        std::size_t pos = 0;
        for (std::uint64_t at = 0;;) {
            pos = static_cast<std::size_t>(at);
            LzhReadFn read = [&](std::span<std::uint8_t> buf) {
                const std::size_t n = pos < file.size() ? std::min(buf.size(), file.size() - pos) : 0;
                if (n) std::memcpy(buf.data(), file.data() + pos, n);
                pos += n;
                return n;
            };
            LzhHeaderFields f;
            if (ReadLzhHeaderFields(read, f) != LzhHeaderRead::Member) break;
            const std::uint64_t data = at + f.headerBytes;
            at = data + f.packed;
            if (at > file.size()) break;
            const std::optional<LzhMethod> m = LzhMethodFromId(std::string_view(f.method, 5));
            if (!m) continue;
            out.push_back({name + ": " + f.path, *m, f.size, f.crc,
                           Bytes(file.begin() + static_cast<std::ptrdiff_t>(data),
                                 file.begin() + static_cast<std::ptrdiff_t>(at))});
        }
    }
    return out;
}

TEST(LzhCrc16, KnownValues) {
    const std::string check = "123456789";
    EXPECT_EQ(Crc16(0, {reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0xBB3D);
    EXPECT_EQ(Crc16(0, {}), 0);
    // Chained in two parts it gives the same value as in one.
    const auto* p = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(Crc16(Crc16(0, {p, 4}), {p + 4, 5}), 0xBB3D);
}

TEST(LzhMethods, IdsMapToMethods) {
    EXPECT_EQ(LzhMethodFromId("-lh5-"), LzhMethod::Lh5);
    EXPECT_EQ(LzhMethodFromId("-lh1-"), LzhMethod::Lh1);
    EXPECT_EQ(LzhMethodFromId("-lz5-"), LzhMethod::Lz5);
    for (const char* none : {"-lh0-", "-lz4-", "-lhd-", "-lh2-", "-lh8-", "-pm2-", "lh5", ""})
        EXPECT_FALSE(LzhMethodFromId(none)) << none;
}

TEST(LzhDecode, EveryFixtureMemberMatchesItsCrc) {
    const std::vector<Member> members = CompressedMembers();
    std::set<LzhMethod> seen;
    for (const Member& m : members) {
        SCOPED_TRACE(m.where);
        SpanSource src(m.data);
        VectorSink out;
        DecodeResult r;
        EXPECT_EQ(DecodeLzh(m.method, src, out, m.size, &r), Status::Ok);
        EXPECT_EQ(out.bytes.size(), m.size);
        EXPECT_EQ(r.produced, m.size);
        EXPECT_LE(r.consumed, m.data.size());
        EXPECT_EQ(Crc16(0, out.bytes), m.crc);
        seen.insert(m.method);
    }
    EXPECT_EQ(seen, (std::set<LzhMethod>{LzhMethod::Lh1, LzhMethod::Lh4, LzhMethod::Lh5, LzhMethod::Lh6,
                                         LzhMethod::Lh7, LzhMethod::Lzs, LzhMethod::Lz5}));
}

// Cut anywhere, a stream ends Truncated (or, where the cut leaves a code
// that cannot be one, DataError) with at most the bytes it announced; the
// bytes it did write are the right ones.
TEST(LzhDecode, CutStreamsStopAndNeverOverrun) {
    for (const Member& m : CompressedMembers()) {
        SCOPED_TRACE(m.where);
        SpanSource whole(m.data);
        VectorSink ref;
        ASSERT_EQ(DecodeLzh(m.method, whole, ref, m.size, nullptr), Status::Ok);
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, m.data.size() / 3, m.data.size() / 2,
                                m.data.size() > 2 ? m.data.size() - 2 : 0}) {
            if (cut >= m.data.size()) continue;
            SpanSource src(std::span<const std::uint8_t>(m.data.data(), cut));
            VectorSink out;
            const Status st = DecodeLzh(m.method, src, out, m.size, nullptr);
            EXPECT_TRUE(st == Status::Truncated || st == Status::DataError) << cut << " " << StatusName(st);
            EXPECT_LT(out.bytes.size(), m.size);
            // Bytes decoded before the cut are right up to the last few the
            // padding may have produced.
            const std::size_t safe = out.bytes.size() > 300 ? out.bytes.size() - 300 : 0;
            EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.begin() + static_cast<std::ptrdiff_t>(safe),
                                   ref.bytes.begin()));
        }
    }
}

// A limit below the real size yields exactly the limit's worth, the start
// of the real output.
TEST(LzhDecode, OutputLimitIsExact) {
    for (const Member& m : CompressedMembers()) {
        if (m.size < 100) continue;
        SCOPED_TRACE(m.where);
        SpanSource whole(m.data);
        VectorSink ref;
        ASSERT_EQ(DecodeLzh(m.method, whole, ref, m.size, nullptr), Status::Ok);
        const std::uint64_t limit = m.size / 2 + 1;
        SpanSource src(m.data);
        VectorSink out;
        EXPECT_EQ(DecodeLzh(m.method, src, out, limit, nullptr), Status::Ok);
        ASSERT_EQ(out.bytes.size(), limit);
        EXPECT_TRUE(std::equal(out.bytes.begin(), out.bytes.end(), ref.bytes.begin()));
    }
}

// Damaged or random input: any status, never more than the limit, never a
// fault (the sanitizer build shows an index out of range).
TEST(LzhDecode, DamagedAndRandomInputStaysBounded) {
    std::mt19937 rng(1234);
    const std::vector<Member> members = CompressedMembers();
    for (const Member& m : members) {
        SCOPED_TRACE(m.where);
        for (int round = 0; round < 8; ++round) {
            Bytes bad = m.data;
            for (int k = 0; k < 4 && !bad.empty(); ++k) bad[rng() % bad.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            SpanSource src(bad);
            CountingSink out;
            DecodeResult r;
            DecodeLzh(m.method, src, out, m.size, &r);
            EXPECT_LE(out.count, m.size);
            EXPECT_EQ(r.produced, out.count);
        }
    }
    for (LzhMethod method : {LzhMethod::Lh1, LzhMethod::Lh4, LzhMethod::Lh5, LzhMethod::Lh6, LzhMethod::Lh7,
                             LzhMethod::Lzs, LzhMethod::Lz5})
        for (int round = 0; round < 20; ++round) {
            Bytes noise(1 + rng() % 3000);
            for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
            SpanSource src(noise);
            CountingSink out;
            DecodeLzh(method, src, out, 1 << 20, nullptr);
            EXPECT_LE(out.count, 1u << 20);
        }
}

// Streams built by hand: codes that the format cannot hold are DataError.
TEST(LzhDecode, InvalidBlockCodesAreErrors) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Most significant bit first: a block size, then the code-length code's
    // count in five bits.
    const Case cases[] = {
        // A block of zero symbols cannot start a stream.
        {"empty block", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        // 31 code-length codes where there are 19.
        {"too many length codes", {0x00, 0x10, 0xF8, 0x00, 0x00, 0x00}},
        // The single code-length code 25 does not exist (count 0, value 25).
        {"single code out of range", {0x00, 0x10, 0x06, 0x40, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpanSource src(c.bytes);
        VectorSink out;
        EXPECT_EQ(DecodeLzh(LzhMethod::Lh5, src, out, 100, nullptr), Status::DataError);
        EXPECT_TRUE(out.bytes.empty());
    }
}

// -lz5- starts from LArc's preset ring: a match at ring place 13 * 'A'
// gives 13 "A" bytes, at 3328 + 'a' the rising values from 'a'.
TEST(LzhDecode, Lz5PresetRing) {
    const unsigned placeA = 13 * 'A', placeRise = 3328 + 'a';
    const Bytes stream = {0x00,   // two matches
                          static_cast<std::uint8_t>(placeA & 0xFF),
                          static_cast<std::uint8_t>(((placeA >> 4) & 0xF0) | (13 - 3)),
                          static_cast<std::uint8_t>(placeRise & 0xFF),
                          static_cast<std::uint8_t>(((placeRise >> 4) & 0xF0) | (5 - 3))};
    SpanSource src(stream);
    VectorSink out;
    EXPECT_EQ(DecodeLzh(LzhMethod::Lz5, src, out, 18, nullptr), Status::Ok);
    EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.end()), std::string(13, 'A') + "abcde");
}

}  // namespace
}  // namespace orvane::codecs
