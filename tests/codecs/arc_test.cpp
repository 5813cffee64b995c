// ARC's methods: every member of the ARC fixtures decodes to its recorded
// size and CRCs, the run-length and squeeze stages follow ARC's reading of
// the edge cases, and damaged data stops cleanly within the limit.
#include "codecs/arc.h"
#include "codecs/crc32.h"
#include "codecs/memio.h"
#include "formats/arc_header.h"

#include "methods_support.h"
#include "support/testdata.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orvane::codecs {
namespace {

using testing::Bytes;

// One archive member with its data still packed. The archive path is kept because the manifest
// lookup needs it together with the name.
struct Member {
    std::string archive;
    ArcHeaderFields h;
    Bytes data;
};

// The members of one fixture, read with the header reader the engine uses.
std::vector<Member> MembersOf(const std::string& archive) {
    const Bytes a = testing::ReadFileBytes(testing::DataPath(archive));
    std::vector<Member> out;
    std::size_t at = 0;
    for (;;) {
        // A fresh member each time round, so no header field carries over from the one before.
        Member m{archive, {}, {}};
        // The span is capped at what remains of the file, so a header near the end is passed short
        // rather than read beyond the buffer.
        const ArcHeaderRead r =
            ReadArcHeaderFields(std::span<const std::uint8_t>(a).subspan(at, std::min(a.size() - at, kArcHeaderSize)), m.h);
        if (r == ArcHeaderRead::End) break;
        // A result other than End or Member fails the test, and the loop then stops, since without
        // a header there is no size to step over.
        EXPECT_EQ(r, ArcHeaderRead::Member) << archive << " at " << at;
        if (r != ArcHeaderRead::Member) break;
        const std::size_t data = at + m.h.headerBytes;
        EXPECT_LE(data + m.h.packed, a.size());
        m.data.assign(a.begin() + static_cast<std::ptrdiff_t>(data),
                      a.begin() + static_cast<std::ptrdiff_t>(data + m.h.packed));
        // Headers and data follow one another directly, so the next header begins where this
        // packed data ends.
        at = data + m.h.packed;
        out.push_back(std::move(m));
    }
    return out;
}

// Between them these must cover methods 1 to 9, or the count closing EveryFixtureMemberDecodes
// fails.
const char* const kFixtures[] = {"arc/stored.arc",      "arc/several.arc", "arc/squashed.arc",
                                 "arc/big.arc",         "arc/mixed.arc",   "arc/mixed-squashed.arc",
                                 "arc/old-crunched.arc"};

// Unpacks into a fresh sink and hands over its bytes whatever the status, so callers can also
// check what came out before an error. Earlier contents of out are replaced.
Status Decode(std::uint8_t method, const Bytes& data, std::uint64_t limit, Bytes& out, ArcResult* r = nullptr) {
    SpanSource src(data);
    VectorSink sink;
    Status st = ArcDecode(method, src, sink, limit, r);
    out = std::move(sink.bytes);
    return st;
}

TEST(ArcMethods, TheCrcIsArcsCrc16) {
    const std::string check = "123456789";
    // 0xBB3D is the published check value of CRC-16/ARC, which starts from zero.
    EXPECT_EQ(Crc16(0, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())), 0xBB3D);
    EXPECT_EQ(Crc16(0, std::span<const std::uint8_t>()), 0);
}

TEST(ArcMethods, EveryFixtureMemberDecodes) {
    std::map<int, int> perMethod;
    for (const char* archive : kFixtures) {
        for (const Member& m : MembersOf(archive)) {
            SCOPED_TRACE(m.archive + ": " + m.h.rawName + " method " + std::to_string(m.h.method));
            Bytes out;
            ArcResult r;
            // The limit is exactly the recorded size, so this also shows that output just reaching
            // the limit is Ok and not OutputLimit.
            ASSERT_EQ(Decode(m.h.method, m.data, m.h.size, out, &r), Status::Ok);
            EXPECT_EQ(out.size(), m.h.size);
            EXPECT_EQ(r.produced, m.h.size);
            EXPECT_EQ(r.crc, m.h.crc);
            EXPECT_EQ(r.crc, Crc16(0, std::span<const std::uint8_t>(out.data(), out.size())));
            // The manifest gives a second record of the size and a CRC-32, so the result doesn't
            // rest on the header's CRC-16 alone.
            const auto manifest = testing::ManifestLookup(m.archive, m.h.rawName);
            ASSERT_TRUE(manifest.has_value());
            EXPECT_EQ(manifest->size, m.h.size);
            ASSERT_TRUE(manifest->crc.has_value());
            EXPECT_EQ(Crc32(0, out), *manifest->crc);
            ++perMethod[m.h.method];
        }
    }
    // Every method is met at least once.
    for (int method = 1; method <= 9; ++method) EXPECT_GT(perMethod[method], 0) << "method " << method;
}

TEST(ArcMethods, RunLengthCases) {
    // Packed bytes go through method 3. The count after 0x90 includes the byte already written:
    // 'a', 0x90, 4 writes 'a' once and adds three more, and a count of 255 adds 254.
    struct Case {
        const char* what;
        Bytes packed;
        Bytes want;
    } cases[] = {
        {"plain bytes", {'a', 'b', 'c'}, {'a', 'b', 'c'}},
        {"a run counts the byte before", {'a', 0x90, 4, 'b'}, {'a', 'a', 'a', 'a', 'b'}},
        {"a count of one adds nothing", {'a', 0x90, 1}, {'a'}},
        {"marker and zero is the marker", {'a', 0x90, 0, 'b'}, {'a', 0x90, 'b'}},
        // A repeat after 0x90 0 copies the byte before the marker, as ARC reads it.
        {"the marker is never repeated", {'a', 0x90, 0, 0x90, 3}, {'a', 0x90, 'a', 'a'}},
        {"a marker at the end is dropped", {'a', 0x90}, {'a'}},
        {"the longest run", {'z', 0x90, 255}, Bytes(255, 'z')},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_EQ(Decode(3, c.packed, 1000, out), Status::Ok) << c.what;
        EXPECT_EQ(out, c.want) << c.what;
    }
}

TEST(ArcMethods, SqueezeTreesAreChecked) {
    // Writes the low 16 bits, low byte first, so negative values come out in two's complement: -66
    // becomes BE FF.
    auto le16 = [](Bytes& b, int v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    // One node: bit 0 is 'A', bit 1 the end.
    Bytes good;
    // The tree is a node count, then two children per node. A negative child is a leaf holding
    // -(symbol + 1), so 'A' (65) is stored as -66 and the end mark (256) as -257.
    le16(good, 1);
    le16(good, -('A' + 1));
    le16(good, -(256 + 1));
    // Bits are taken from the lowest up: 0, 0, 1.
    good.push_back(0b00000100);   // A, A, end
    Bytes out;
    EXPECT_EQ(Decode(4, good, 100, out), Status::Ok);
    EXPECT_EQ(out, (Bytes{'A', 'A'}));

    // A count of zero is a valid empty member, unlike input without even a count, which is
    // Truncated below.
    Bytes empty;
    le16(empty, 0);
    EXPECT_EQ(Decode(4, empty, 100, out), Status::Ok);
    EXPECT_TRUE(out.empty());

    struct Case {
        const char* what;
        Bytes data;
        Status want;
    };
    Bytes tooMany, badChild, badLeaf, cutTree;
    // 256 byte values and the end mark make 257 leaves, which a binary tree joins with 256 nodes.
    // No nodes follow here, yet DataError is expected rather than Truncated, so the count must be
    // judged first.
    le16(tooMany, 257);
    le16(badChild, 1);
    le16(badChild, 1);   // node 1 of a one-node tree
    le16(badChild, -1);
    le16(badLeaf, 1);
    le16(badLeaf, -258);   // symbol 257
    le16(badLeaf, -1);
    // Two nodes need four children, but one follows. Child 1 is a valid index here, so the missing
    // bytes are the only damage.
    le16(cutTree, 2);
    le16(cutTree, 1);
    const Case cases[] = {
        {"more nodes than a tree can have", tooMany, Status::DataError},
        {"a child past the nodes", badChild, Status::DataError},
        {"a leaf past the end mark", badLeaf, Status::DataError},
        {"the tree is cut", cutTree, Status::Truncated},
        {"nothing at all", {}, Status::Truncated},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(4, c.data, 100, out), c.want) << c.what;
}

TEST(ArcMethods, BadStartsAreRefused) {
    Bytes out;
    // Method 8 names its 12 bits first.
    EXPECT_EQ(Decode(8, Bytes{13, 0, 0}, 100, out), Status::DataError);
    EXPECT_EQ(Decode(8, Bytes{}, 100, out), Status::Truncated);
    // A hashed code stream must start with the slot of a single byte: of
    // the 4096 first codes, the 3840 that name no such slot are refused.
    for (std::uint8_t method : {5, 6, 7}) {
        int refused = 0;
        for (unsigned code = 0; code < 4096; ++code) {
            // Packs the 12-bit code high bits first: 0xABC becomes AB C0.
            Bytes one{static_cast<std::uint8_t>(code >> 4), static_cast<std::uint8_t>((code & 15) << 4)};
            // The comparison adds 0 or 1. Codes not refused may return another status, which isn't
            // checked.
            refused += Decode(method, one, 100, out) == Status::DataError;
        }
        EXPECT_EQ(refused, 4096 - 256) << "method " << int(method);
    }
    // Numbers on both sides of the range 1 to 9, with data present so that the refusal can't come
    // from empty input.
    for (std::uint8_t method : {0, 10, 11, 20, 255}) EXPECT_EQ(Decode(method, Bytes{1, 2, 3}, 100, out), Status::DataError);
}

TEST(ArcMethods, OutputStopsAtTheLimit) {
    for (const char* archive : kFixtures) {
        for (const Member& m : MembersOf(archive)) {
            // Two is the smallest size whose half leaves a byte to compare.
            if (m.h.size < 2) continue;
            SCOPED_TRACE(m.archive + ": " + m.h.rawName);
            Bytes full, cut;
            ASSERT_EQ(Decode(m.h.method, m.data, m.h.size, full), Status::Ok);
            const std::uint64_t limit = m.h.size / 2;
            EXPECT_EQ(Decode(m.h.method, m.data, limit, cut), Status::OutputLimit);
            // Must hold before the comparison below, which reads as many bytes from full as cut
            // has.
            ASSERT_EQ(cut.size(), limit);
            EXPECT_TRUE(std::equal(cut.begin(), cut.end(), full.begin()));
        }
    }
}

TEST(ArcMethods, DamagedDataStopsCleanly) {
    // A fixed seed repeats the same damage on each run.
    std::uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The lowest bits of such a generator repeat after a few steps, so they are dropped.
        return seed >> 8;
    };
    for (const char* archive : kFixtures) {
        for (const Member& m : MembersOf(archive)) {
            // An empty member has no byte to damage, and the remainder by its size below would
            // divide by zero.
            if (m.data.empty()) continue;
            SCOPED_TRACE(m.archive + ": " + m.h.rawName);
            // Every cut and some flipped bytes: nothing past the limit, and
            // the CRC reported is that of the bytes given out.
            for (std::size_t n = 0; n < m.data.size(); n += 1 + m.data.size() / 40) {
                // Members under 40 bytes are cut at each length; one of 1000 bytes moves in steps
                // of 26, giving 39 cuts.
                Bytes cut(m.data.begin(), m.data.begin() + static_cast<std::ptrdiff_t>(n));
                Bytes out;
                ArcResult r;
                Decode(m.h.method, cut, m.h.size, out, &r);
                EXPECT_LE(out.size(), m.h.size);
                EXPECT_EQ(r.crc, Crc16(0, std::span<const std::uint8_t>(out.data(), out.size())));
            }
            for (int round = 0; round < 20; ++round) {
                Bytes bad = m.data;
                // The mask is 1 to 255, never 0, so the chosen byte really changes.
                bad[next() % bad.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
                Bytes out;
                ArcResult r;
                Decode(m.h.method, bad, m.h.size, out, &r);
                EXPECT_LE(out.size(), m.h.size);
                EXPECT_EQ(r.produced, out.size());
                EXPECT_EQ(r.crc, Crc16(0, std::span<const std::uint8_t>(out.data(), out.size())));
            }
        }
    }
}

}  // namespace
}  // namespace orvane::codecs
