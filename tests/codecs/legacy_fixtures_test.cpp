// The shrunk, reduced and imploded members of the fixtures (written by
// hwzip's compressors, whose output PKZIP's formats define) decode to their
// recorded size and CRC.
#include "codecs/crc32.h"
#include "codecs/explode.h"
#include "codecs/memio.h"
#include "codecs/unreduce.h"
#include "codecs/unshrink.h"

#include "methods_support.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane::codecs {
namespace {

Status DecodeMember(const testing::ZipMember& m, ByteSink& out, DecodeResult* r) {
    SpanSource src(m.data);
    switch (m.method) {
        case 1: return Unshrink(src, out, m.size, r);
        case 2: case 3: case 4: case 5: return Unreduce(src, out, m.method - 1, m.size, r);
        case 6: return Explode(src, out, m.flags, m.size, r);
        default: return Status::DataError;
    }
}

TEST(LegacyFixtures, EveryShrunkReducedAndImplodedMemberDecodes) {
    std::map<int, int> perMethod;
    std::map<int, int> implodeFlags;
    for (const auto& m : testing::FixtureMembers("zip")) {
        if (m.method < 1 || m.method > 6) continue;
        SCOPED_TRACE(m.archive + ": " + m.name + " method " + std::to_string(m.method));
        VectorSink out;
        DecodeResult r;
        ASSERT_EQ(DecodeMember(m, out, &r), Status::Ok);
        EXPECT_EQ(out.bytes.size(), m.size);
        EXPECT_EQ(Crc32(0, out.bytes), m.crc);
        const auto manifest = testing::ManifestLookup(m.archive, m.name);
        ASSERT_TRUE(manifest.has_value());
        EXPECT_EQ(manifest->size, m.size);
        ASSERT_TRUE(manifest->crc.has_value());
        EXPECT_EQ(*manifest->crc, m.crc);
        // The decoder used the member's data and no more than its last byte.
        EXPECT_LE(r.consumed, m.compressedSize);
        EXPECT_GE(r.consumed + 1, m.compressedSize);
        ++perMethod[m.method];
        if (m.method == 6) ++implodeFlags[m.flags & 6];
    }
    for (int method = 1; method <= 6; ++method) EXPECT_GT(perMethod[method], 0) << "no fixture for method " << method;
    for (int flags : {0, 2, 4, 6}) EXPECT_GT(implodeFlags[flags], 0) << "no imploded fixture with flags " << flags;
}

TEST(LegacyFixtures, MembersStopAtTheirSizeAndRefuseMissingData) {
    for (const auto& m : testing::FixtureMembers("zip")) {
        if (m.method < 1 || m.method > 6 || m.size < 100) continue;
        SCOPED_TRACE(m.archive + ": " + m.name);
        // Half the data: never a success for the methods that know their
        // size; shrunk data has no end marker, so it ends short (and the
        // engine's size and CRC checks catch it).
        testing::ZipMember half = m;
        half.data.resize(m.data.size() / 2);
        VectorSink out;
        const Status halfStatus = DecodeMember(half, out, nullptr);
        if (m.method == 1) {
            EXPECT_LT(out.bytes.size(), m.size);
        } else {
            EXPECT_EQ(halfStatus, Status::Truncated);
        }
        // A smaller announced size: the stream-sized methods stop there, the
        // unshrinker (which runs to the end of its data) reports the excess.
        testing::ZipMember shorter = m;
        shorter.size = m.size / 2;
        VectorSink part;
        const Status st = DecodeMember(shorter, part, nullptr);
        EXPECT_LE(part.bytes.size(), shorter.size);
        EXPECT_EQ(st, m.method == 1 ? Status::OutputLimit : Status::Ok);
    }
}

}  // namespace
}  // namespace orvane::codecs
