// Members that share bytes: archives of a few kilobytes whose members all
// unpack one compressed kernel (zip bombs), and members that reach into the
// central directory. The run refuses the archive before a member is
// decoded, so nothing is written and nothing is tested.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "formats/zip.h"
#include "support/testdata.h"
#include "support/zip_builder.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

constexpr const char* kOverlapText =
    "ZIP damaged: its members overlap one another or the central directory, the mark of a zip bomb";
constexpr int kHelpOverlapping = 177;

// Nothing was made under the target, if it was made at all.
bool NothingUnder(const fs::path& target) { return !fs::exists(target) || EntriesUnder(target).empty(); }

std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Raw inflate of `packed`, at most `limit` bytes out.
std::string Inflate(std::span<const std::uint8_t> packed, std::size_t limit) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
    std::string out(limit, '\0');
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// The bombs are real: each member, read where its central header places
// it, inflates to the size and CRC the header gives. Only the engine's
// refusal stands between such an archive and `members` times its kernel.
TEST(UnzipOverlap, TheBombFixturesUnpackFarBeyondTheirSize) {
    for (const bool quoted : {false, true}) {
        SCOPED_TRACE(quoted ? "quoted" : "overlapped");
        const std::string zip = quoted ? BuildQuotedBomb(20, 1 << 20) : BuildOverlappedBomb(20, 1 << 20);
        EXPECT_LT(zip.size(), 4000u);
        const std::span<const std::uint8_t> all = Bytes(zip);
        const std::optional<std::size_t> at = formats::FindZipEnd(all);
        ASSERT_TRUE(at);
        const formats::ZipEndRecord end = *formats::ParseZipEnd(all.subspan(*at));
        ASSERT_EQ(end.entriesTotal, 20);
        std::size_t pos = end.centralOffset;
        std::uint64_t total = 0;
        for (int i = 0; i < 20; ++i) {
            const formats::ZipCentralHeader h = *formats::ParseZipCentral(all.subspan(pos));
            const formats::ZipLocalHeader l = *formats::ParseZipLocal(all.subspan(h.localOffset));
            const std::string out =
                Inflate(all.subspan(h.localOffset + l.dataStart(), h.compressedSize), h.size + 1);
            EXPECT_EQ(out.size(), h.size);
            EXPECT_EQ(CrcOf(out), h.crc);
            total += out.size();
            pos += h.recordLength();
        }
        EXPECT_GE(total, 20u << 20);
    }
}

struct Case {
    const char* what;
    std::function<std::string()> build;
    bool directoryShows;   // the central directory alone gives the overlap away
};

// What the directory says, without a local header read: do the members'
// least extents lie apart?
bool DirectoryShowsOverlap(const std::string& zip) {
    const std::span<const std::uint8_t> all = Bytes(zip);
    const std::size_t at = *formats::FindZipEnd(all);
    const formats::ZipEndRecord end = *formats::ParseZipEnd(all.subspan(at));
    const std::uint64_t prefix = at - end.centralSize - end.centralOffset;
    std::vector<formats::ZipExtent> extents;
    std::size_t pos = prefix + end.centralOffset;
    for (int i = 0; i < end.entriesTotal; ++i) {
        const formats::ZipCentralHeader h = *formats::ParseZipCentral(all.subspan(pos));
        extents.push_back(formats::ZipLeastExtent(h.localOffset + prefix, h.nameLength, h.compressedSize));
        pos += h.recordLength();
    }
    return !formats::ZipExtentsApart(extents, prefix, prefix + end.centralOffset, zip.size());
}

const Case kCases[] = {
    {"fifty central headers for one local header", [] { return BuildOverlappedBomb(50, 1 << 20); }, true},
    {"each member's data quotes the next local header", [] { return BuildQuotedBomb(50, 1 << 20); }, true},
    {"the quoted bomb behind a self-extractor's program",
     [] { return "MZ" + std::string(3000, 'x') + BuildQuotedBomb(50, 1 << 20); }, true},
    {"a member's data runs into the central directory", BuildIntoTheDirectory, true},
    {"a local extra field the directory does not show", BuildLongerLocalHeader, false},
};

TEST(UnzipOverlap, TestAndExtractRefuseTheArchiveAndWriteNothing) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path zip = dir / "bomb.zip";
        const std::string bytes = c.build();
        EXPECT_EQ(DirectoryShowsOverlap(bytes), c.directoryShows);
        WriteFile(zip, bytes);
        for (const bool test : {true, false}) {
            SCOPED_TRACE(test ? "test" : "extract");
            TestUnzipHost host;
            EXPECT_EQ(RunJob(test ? TestJob(zip) : ExtractJob(zip, dir / "out"), host), 2);
            ASSERT_EQ(host.count(Kind::Error), 1u) << host.transcript();
            EXPECT_EQ(host.texts(Kind::Error)[0], kOverlapText);
            for (const UnzipEvent& e : host.events)
                if (e.kind == Kind::Error) {
                    EXPECT_EQ(e.errorClass, kHelpOverlapping);
                }
            EXPECT_EQ(host.count(Kind::Warning), 0u) << host.transcript();
            // Not a byte was decoded.
            EXPECT_EQ(host.lastPosition, 0u);
        }
        EXPECT_TRUE(NothingUnder(dir / "out"));
    }
}

// Extracting one member by name still refuses the archive: the other
// members' overlap is what makes it a bomb, and picking them one at a time
// would unpack it all the same.
TEST(UnzipOverlap, ExtractingOneNamedMemberIsRefusedToo) {
    TempDir dir;
    const fs::path zip = dir / "bomb.zip";
    WriteFile(zip, BuildQuotedBomb(50, 1 << 20));
    engine::UnzipJob job = ExtractJob(zip, dir / "out");
    job.names = {"m49"};
    TestUnzipHost host;
    EXPECT_EQ(RunJob(job, host), 2);
    EXPECT_EQ(host.texts(Kind::Error), std::vector<std::string>{kOverlapText});
    EXPECT_TRUE(NothingUnder(dir / "out"));
}

// The same members without the overlap: two members end to end, and one
// whose data ends exactly where the central directory begins, unpack.
TEST(UnzipOverlap, MembersThatTouchUnpack) {
    TempDir dir;
    const fs::path zip = dir / "touch.zip";
    WriteFile(zip, BuildZip({{.name = "a", .data = std::string(100, 'a'), .extra = std::string("\x99\x99\x04\0abcd", 8)},
                             {.name = "b", .data = std::string(5000, 'b'), .method = 8}},
                            "MZ" + std::string(300, 'x')));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"),
              (std::map<std::string, std::string>{{"a", std::string(100, 'a')}, {"b", std::string(5000, 'b')}}));
}

}  // namespace
}  // namespace orvane::testing
