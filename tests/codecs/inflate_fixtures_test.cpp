// Every deflated member of the ZIP fixtures (made by zip, 7-Zip and others)
// decodes to its recorded size and CRC, and the decoder stops exactly at the
// end of the member's data.
#include "codecs/crc32.h"
#include "codecs/inflate.h"
#include "codecs/memio.h"

#include "methods_support.h"

#include <gtest/gtest.h>

namespace orvane::codecs {
namespace {

using testing::FixtureMembers;

struct Backend {
    const char* name;
    Status (*inflate)(ByteSource&, ByteSink&, std::uint64_t, InflateResult*);
};

class InflateFixtures : public ::testing::TestWithParam<Backend> {};

TEST_P(InflateFixtures, EveryDeflatedMemberDecodes) {
    int decoded = 0;
    for (const auto& m : FixtureMembers("zip")) {
        if (m.method != 8 || (m.flags & 1)) continue;  // encrypted members are not ours
        SCOPED_TRACE(m.archive + ": " + m.name);
        // The data followed by bytes of the next header, as the engine reads it.
        auto data = m.data;
        data.insert(data.end(), {0x50, 0x4b, 0x03, 0x04, 0, 0, 0, 0});
        SpanSource src(data);
        VectorSink out;
        InflateResult r;
        ASSERT_EQ(GetParam().inflate(src, out, m.size, &r), Status::Ok);
        EXPECT_EQ(out.bytes.size(), m.size);
        EXPECT_EQ(Crc32(0, out.bytes), m.crc);
        EXPECT_EQ(r.produced, m.size);
        EXPECT_EQ(r.consumed, m.compressedSize);
        if (auto manifest = testing::ManifestLookup(m.archive, m.name)) {
            EXPECT_EQ(manifest->size, m.size);
            if (manifest->crc) {
                EXPECT_EQ(*manifest->crc, m.crc);
            }
        }
        ++decoded;
    }
    EXPECT_GE(decoded, 30);
}

TEST_P(InflateFixtures, BadFixturesWithDeflatedMembers) {
    // A member whose name is long but whose data is fine, and the damaged
    // archive cut at 60 %: the cut member must not come out as a success.
    for (const auto& m : testing::ReadZipMembers("bad/zip-longname.zip")) {
        SpanSource src(m.data);
        VectorSink out;
        ASSERT_EQ(GetParam().inflate(src, out, m.size, nullptr), Status::Ok);
        EXPECT_EQ(Crc32(0, out.bytes), m.crc);
    }
    // zip-truncated.zip has no directory; its first member starts at 0.
    const auto cut = testing::ReadFileBytes(std::string(ORVANE_TEST_DATA) + "/bad/zip-truncated.zip");
    const std::size_t start = 30 + (cut[26] | (cut[27] << 8)) + (cut[28] | (cut[29] << 8));
    ASSERT_EQ(cut[8], 8);  // deflated
    SpanSource src(std::span<const std::uint8_t>(cut).subspan(start));
    VectorSink out;
    const Status st = GetParam().inflate(src, out, kNoOutputLimit, nullptr);
    EXPECT_NE(st, Status::Ok);
}

INSTANTIATE_TEST_SUITE_P(Backends, InflateFixtures,
                         ::testing::Values(Backend{"own", InflateOwn}, Backend{"zlib", InflateZlib}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace orvane::codecs
