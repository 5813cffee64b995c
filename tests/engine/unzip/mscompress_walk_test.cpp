// The Microsoft-compress branch: the announced size bounds and checks the
// output, a file the library does not know is copied with the library's
// text, and the name and size come from the header when the request has
// none.
#include <gtest/gtest.h>

#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// The announced size travels in kindValue, and `names` replaces whatever the header would supply.
// An empty list leaves the name to the archive's header, which the kwaj case relies on.
int Expand(const fs::path& archive, const fs::path& target, TestUnzipHost& host, std::uint32_t size,
           std::vector<std::string> names = {"out.txt"}) {
    engine::UnzipJob job = ExtractJob(archive, target);
    job.kind = engine::kKindMsCompress;
    job.names = std::move(names);
    job.kindValue = size;
    return RunJob(job, host);
}

TEST(Unms, TheAnnouncedSizeBoundsAndChecks) {
    TempDir dir;
    fs::path szdd = DataPath("szdd/readme.tx_");
    TestUnzipHost good;
    ASSERT_EQ(Expand(szdd, dir / "good", good, 2345), 0) << good.transcript();
    EXPECT_EQ(CrcOf(ReadFile(dir / "good" / "out.txt")), 0x3826364Au);

    // One size is below the real 2345 bytes and one above it, so both too much and too little
    // output must fail. Neither run may leave a partial file behind.
    for (std::uint32_t wrong : {1000u, 3000u}) {
        SCOPED_TRACE(wrong);
        TestUnzipHost host;
        EXPECT_EQ(Expand(szdd, dir / "bad", host, wrong), 2);
        EXPECT_EQ(host.texts(Kind::Error), std::vector<std::string>{"Output file size does not match size in header"});
        EXPECT_TRUE(EntriesUnder(dir / "bad").empty());
    }
}

TEST(Unms, AnUnknownFileIsCopiedWithTheLibrarysText) {
    TempDir dir;
    WriteFile(dir / "plain.tx_", "not compressed at all\n");
    TestUnzipHost host;
    // The run still returns 0 although an error event is recorded: the copy counts as a success,
    // and the library's text only informs the user.
    EXPECT_EQ(Expand(dir / "plain.tx_", dir / "out", host, 0), 0);
    ASSERT_EQ(host.count(Kind::Error), 1u) << host.transcript();
    EXPECT_EQ(host.events.back().errorClass, 7005);
    EXPECT_EQ(ReadFile(dir / "out" / "out.txt"), "not compressed at all\n");
}

TEST(Unms, NameAndSizeFromTheHeader) {
    TempDir dir;
    TestUnzipHost host;
    EXPECT_EQ(Expand(DataPath("kwaj/manual-lzh.kwj"), dir / "out", host, 0, {}), 0) << host.transcript();
    std::map<std::string, std::string> files = FilesUnder(dir / "out");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(CrcOf(files.begin()->second), 0x7A5D96CCu);
    TestUnzipHost unknown;
    // All bits set stands for a size that is not known. If it were taken as a real size, this file
    // would fail the comparison as 3000 does above.
    EXPECT_EQ(Expand(DataPath("szdd/readme.tx_"), dir / "u", unknown, 0xFFFFFFFF), 0) << unknown.transcript();
}

TEST(Unms, DamagedDataIsAnError) {
    TempDir dir;
    std::string good = ReadFile(DataPath("szdd/corpus.tx_"));
    // Half of the compressed bytes still start with a valid header, so the failure has to come
    // from decoding and not from recognising the format.
    std::string cut = good.substr(0, good.size() / 2);
    WriteFile(dir / "cut.tx_", cut);
    TestUnzipHost host;
    EXPECT_EQ(Expand(dir / "cut.tx_", dir / "out", host, 300000), 2);
    EXPECT_EQ(host.count(Kind::Error), 1u) << host.transcript();
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());
}

}  // namespace
}  // namespace orvane::testing
