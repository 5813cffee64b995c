// ZIP64 at size: an archive of 70,000 entries and one holding a member of
// more than 4 GiB (a sparse file, stored and deflated) are written by the
// zip engine, read back by unzip, 7zz and bsdtar, listed and tested by
// orvane-cli, and changed again by the engine. Slow (tens of seconds), so
// the test carries the label "large".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "formats/zip.h"
#include "support/testdata.h"
#include "zipsupport.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";

constexpr std::uint64_t kHugeSize = (1ull << 32) + (1ull << 20) + 7;   // 4 GiB, 1 MiB and 7 bytes

// A sparse file past 4 GiB with a little data at the start, in the middle
// and at the end, so that every part of it counts in the CRC.
void MakeHugeFile(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kHugeSize)), 0);
    for (std::uint64_t at : {std::uint64_t{0}, std::uint64_t{1} << 31, std::uint64_t{0xFFFFFFF0u}, kHugeSize - 5}) {
        const char mark[] = "mark";
        ASSERT_EQ(::pwrite(fd, mark, 4, static_cast<off_t>(at)), 4);
    }
    ::close(fd);
}

std::uint32_t FileCrc(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY);
    std::vector<unsigned char> buf(1 << 20);
    uLong crc = crc32(0, nullptr, 0);
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) crc = crc32(crc, buf.data(), static_cast<uInt>(n));
    ::close(fd);
    return static_cast<std::uint32_t>(crc);
}

// unzip, 7zz and bsdtar (which checks the CRC as it extracts) all pass it.
void PeersAccept(const fs::path& zip) {
    const ToolResult u = RunTool({"unzip", "-tqq", zip.string()});
    EXPECT_EQ(u.status, 0) << u.output.substr(0, 2000);
    const ToolResult z = RunTool({"7zz", "t", zip.string()});
    EXPECT_EQ(z.status, 0) << z.output.substr(0, 2000);
    const ToolResult b = RunTool({"sh", "-c", "bsdtar -xOf '" + zip.string() + "' > /dev/null"});
    EXPECT_EQ(b.status, 0) << b.output.substr(0, 2000);
}

// The first local header of an archive holds a ZIP64 block.
bool FirstLocalHasZip64(const fs::path& zip) {
    const std::string bytes = ReadFile(zip).substr(0, 4096);
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::optional<formats::ZipLocalHeader> h = formats::ParseZipLocal({p, bytes.size()});
    if (!h || bytes.size() < h->dataStart()) return false;
    return formats::FindZipExtra({p + formats::kZipLocalSize + h->nameLength, h->extraLength},
                                 formats::kZipExtraZip64)
        .has_value();
}

TEST(Zip64Large, AMemberPastFourGibibytesStoredAndDeflated) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    MakeHugeFile(tmp / "huge.bin");
    WriteFile(tmp / "small.txt", "small\n");
    const std::uint32_t crc = FileCrc(tmp / "huge.bin");

    for (const int method : {0, -1}) {
        SCOPED_TRACE(method == 0 ? "stored" : "deflated");
        const fs::path zip = tmp / (method == 0 ? "stored.zip" : "deflated.zip");
        zip::ZipJob job = Job(zip, ZIP_ACTION_ADD, {"huge.bin", "small.txt"});
        job.method = method;
        job.level = method == 0 ? 0 : 1;
        const ZipOutcome o = RunZip(job);
        ASSERT_EQ(o.result, 0) << o.host.transcript().substr(0, 2000);
        EXPECT_TRUE(FirstLocalHasZip64(zip)) << "a file past the threshold gets a local ZIP64 block";

        PeersAccept(zip);
        // unzip -Zv shows the whole size and the CRC the file has.
        const ToolResult v = RunTool({"unzip", "-Zv", zip.string(), "huge.bin"});
        EXPECT_NE(v.output.find(std::to_string(kHugeSize) + " bytes"), std::string::npos) << v.output;
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", crc);
        EXPECT_NE(v.output.find(hex), std::string::npos) << v.output;

        // The list and the unzip engine read it.
        const ToolResult list = RunTool({kCli, "list", zip.string()});
        EXPECT_EQ(list.status, 0) << list.output;
        EXPECT_NE(list.output.find("huge.bin\t" + std::to_string(kHugeSize) + "\t"), std::string::npos)
            << list.output;
        const ToolResult test = RunTool({kCli, "test", zip.string(), "--quiet"});
        EXPECT_EQ(test.status, 0) << test.output;
    }

    // Stored, the huge member pushes the next one past 4 GiB: its offset is
    // in the central header's ZIP64 block, and the directory's place in the
    // ZIP64 end record, which the locator before the end record names.
    const fs::path stored = tmp / "stored.zip";
    const ToolResult zipinfo = RunTool({"zipinfo", "-v", stored.string(), "small.txt"});
    EXPECT_NE(zipinfo.output.find("offset of local header from start of archive:   " +
                                  std::to_string(30 + 8 + 20 + kHugeSize)),
              std::string::npos)
        << zipinfo.output.substr(0, 3000);
    {
        const int fd = ::open(stored.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        std::uint8_t tail[formats::kZipEndSize + formats::kZip64LocatorSize];
        const off_t size = ::lseek(fd, 0, SEEK_END);
        ASSERT_EQ(::pread(fd, tail, sizeof tail, size - static_cast<off_t>(sizeof tail)),
                  static_cast<ssize_t>(sizeof tail));
        ::close(fd);
        const std::optional<std::uint64_t> end64 = formats::ParseZip64Locator(tail);
        ASSERT_TRUE(end64);
        EXPECT_GT(*end64, 0xFFFFFFFFull);
        const std::optional<formats::ZipEndRecord> end = formats::ParseZipEnd(std::span(tail).subspan(20));
        ASSERT_TRUE(end);
        EXPECT_EQ(end->centralOffset, formats::kZip64Marker32);
        EXPECT_EQ(end->entriesTotal, 2u) << "a count that fits stays in the end record";
    }

    // The engine changes its own archive: the huge member is copied as it
    // stands, and now lies before a member whose offset is past 4 GiB.
    WriteFile(tmp / "after.txt", "after\n");
    const fs::path zip = tmp / "deflated.zip";
    ASSERT_EQ(RunZip(Job(zip, ZIP_ACTION_ADD, {"after.txt"})).result, 0);
    WriteFile(tmp / "small.txt", "small, changed\n");
    ASSERT_EQ(RunZip(Job(zip, ZIP_ACTION_ADD, {"small.txt"})).result, 0);
    EXPECT_EQ(RunTool({"unzip", "-tqq", zip.string()}).status, 0);
    const ToolResult names = RunTool({"unzip", "-Z1", zip.string()});
    EXPECT_EQ(names.output, "huge.bin\nsmall.txt\nafter.txt\n");
    EXPECT_EQ(RunTool({"unzip", "-p", zip.string(), "small.txt"}).output, "small, changed\n");

}

TEST(Zip64Large, SeventyThousandEntries) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    fs::create_directory(tmp / "many");
    for (int i = 0; i < 70000; ++i) {
        const int fd = ::open((tmp / "many" / std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const std::string text = std::to_string(i);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    }
    const fs::path zip = tmp / "many.zip";
    zip::ZipJob job = Job(zip, ZIP_ACTION_ADD, {"many"});
    job.recurse = true;
    job.storePaths = true;
    const ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript().substr(0, 2000);
    PeersAccept(zip);
    // 70,000 files and their directory; the list shows the files.
    const ToolResult names = RunTool({"sh", "-c", "unzip -Z1 '" + zip.string() + "' | wc -l"});
    EXPECT_EQ(names.output, "70001\n");
    const ToolResult bsd = RunTool({"sh", "-c", "bsdtar -tf '" + zip.string() + "' | wc -l"});
    EXPECT_EQ(bsd.output, "70001\n");
    const ToolResult list = RunTool({"sh", "-c", "'" + kCli + "' list '" + zip.string() + "' | wc -l"});
    EXPECT_EQ(list.output, "70000\n");
    const ToolResult test = RunTool({kCli, "test", zip.string(), "--quiet"});
    EXPECT_EQ(test.status, 0) << test.output.substr(0, 2000);
    // And once more through the engine: one member deleted.
    ASSERT_EQ(RunZip(Job(zip, ZIP_ACTION_DELETE, {"many/69999"})).result, 0);
    const ToolResult fewer = RunTool({"sh", "-c", "unzip -Z1 '" + zip.string() + "' | wc -l"});
    EXPECT_EQ(fewer.output, "70000\n");
}

}  // namespace
}  // namespace orvane::testing
