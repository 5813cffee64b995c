// Replacing the archive: an abort, a failed copy or the format's limits
// never leave anything but the old archive or the complete new one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/tempfiles.h"
#include "engine/zip/zipreplace.h"
#include "support/testdata.h"
#include "zipsupport.h"

namespace fs = std::filesystem;
using namespace orvane::testing;
using namespace orvane::zip;

namespace {

struct ResetReplaceHooks {
    ~ResetReplaceHooks() { ReplaceTestHooks() = ReplaceHooks{}; }
};

// A directory on another file system than the test's temporary directory.
fs::path OtherDevice() {
    struct stat a, b;
    if (::stat("/dev/shm", &a) != 0 || ::stat(fs::temp_directory_path().c_str(), &b) != 0) return {};
    if (a.st_dev == b.st_dev) return {};
    return "/dev/shm";
}

TEST(ZipReplace, AbortLeavesTheOldArchiveAndNoTemporaryFile) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "a.txt", "a");
    ASSERT_EQ(RunZip(Job(tmp / "t.zip", ZIP_ACTION_ADD, {"a.txt"})).result, 0);
    std::string before = ReadFile(tmp / "t.zip");
    WriteFile(tmp / "big.bin", RandomBytes(3 << 20, 9));
    for (int at : {0, 1, 5}) {
        SCOPED_TRACE(at);
        RecordingZipHost host;
        host.abortAfter = at;
        int result = RunZipWith(Job(tmp / "t.zip", ZIP_ACTION_ADD, {"big.bin"}), host);
        EXPECT_EQ(result, ZIP_ABORTED);
        EXPECT_TRUE(host.of(HostMessage::Error).empty()) << host.transcript();
        EXPECT_TRUE(ReadFile(tmp / "t.zip") == before);
        EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
    }
}

// Collecting a large directory pumps the host every 1,000 entries, so that
// an abort is possible before a byte is read.
TEST(ZipReplace, AbortWhileCollectingALargeDirectory) {
    TempDir tmp;
    for (int i = 0; i < 2500; ++i) WriteFile(tmp / "many" / ("e" + std::to_string(i)), "");
    ChangeDir cd(tmp.path());
    auto job = Job(tmp / "c.zip", ZIP_ACTION_ADD, {"many"});
    job.recurse = true;
    job.storePaths = true;
    RecordingZipHost counting;
    ASSERT_EQ(RunZipWith(job, counting), 0);
    EXPECT_GE(counting.pumps, 4);   // 2,500 listed and 2,500 found, nothing to read
    fs::remove(tmp / "c.zip");
    RecordingZipHost host;
    host.abortAfter = 0;
    EXPECT_EQ(RunZipWith(job, host), ZIP_ABORTED);
    EXPECT_EQ(host.pumps, 1);
    EXPECT_FALSE(fs::exists(tmp / "c.zip"));
    EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
}

TEST(ZipReplace, ProgressCountsTheBytesReadAndCopied) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "a.bin", RandomBytes(200000, 1));
    ASSERT_EQ(RunZip(Job(tmp / "p.zip", ZIP_ACTION_ADD, {"a.bin"})).result, 0);
    WriteFile(tmp / "b.txt", TextOfSize(300000, 2));
    ZipOutcome o = RunZip(Job(tmp / "p.zip", ZIP_ACTION_ADD, {"b.txt"}));
    ASSERT_EQ(o.result, 0);
    std::vector<int> positions;
    int range = -1;
    for (const auto& m : o.host.log) {
        if (m.kind == HostMessage::Range) range = m.param;
        if (m.kind == HostMessage::Progress) positions.push_back(m.param);
    }
    // The total is the file read plus the member copied (stored: 200,000).
    EXPECT_EQ(range, static_cast<int>((300000 + 200000) / 10240));
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), range);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // The host is pumped at least every 256 KiB of work.
    EXPECT_GE(o.host.pumps, static_cast<int>((300000 + 200000) / 262144));
}

TEST(ZipReplace, AcrossDevicesTheArchiveIsCopiedBesideAndRenamed) {
    fs::path other = OtherDevice();
    if (other.empty()) GTEST_SKIP() << "no second file system";
    TempDir tmp;
    fs::path work = other / ("orvane-zip-" + std::to_string(::getpid()));
    fs::create_directories(work);
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "a.txt", TextOfSize(20000, 3));
    ASSERT_EQ(RunZip(Job(tmp / "x.zip", ZIP_ACTION_ADD, {"a.txt"})).result, 0);
    fs::permissions(tmp / "x.zip", fs::perms(0640));
    WriteFile(tmp / "b.txt", "b");
    auto job = Job(tmp / "x.zip", ZIP_ACTION_ADD, {"b.txt"});
    job.tempDir = work.string();
    ZipOutcome o = RunZip(job);
    EXPECT_EQ(o.result, 0) << o.host.transcript();
    auto texts = o.host.of(HostMessage::Text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "replacing old ZIP file"), texts.end());
    EXPECT_EQ(ReadRawZip(tmp / "x.zip").members.size(), 2u);
    EXPECT_EQ(fs::status(tmp / "x.zip").permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
    EXPECT_TRUE(TempLeftovers(work).empty());
    fs::remove_all(work);
}

// A copy that fails half-way: the old archive stays, the partial copy goes,
// and the complete new archive is left for the user under a name that
// replaces nothing.
TEST(ZipReplace, FailedCopyLeavesTheOldArchiveAndTheNewOneAside) {
    ResetReplaceHooks reset;
    TempDir tmp;
    fs::create_directories(tmp / "work");
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "a.txt", TextOfSize(20000, 3));
    ASSERT_EQ(RunZip(Job(tmp / "y.zip", ZIP_ACTION_ADD, {"a.txt"})).result, 0);
    std::string before = ReadFile(tmp / "y.zip");
    WriteFile(tmp / "b.txt", TextOfSize(40000, 4));
    ReplaceTestHooks().forceCopy = true;
    ReplaceTestHooks().failCopyAfter = 1000;
    auto job = Job(tmp / "y.zip", ZIP_ACTION_ADD, {"b.txt"});
    job.tempDir = (tmp / "work").string();
    ZipOutcome o = RunZip(job);
    EXPECT_EQ(o.result, ZIP_ERR_TEMP);
    auto texts = o.host.of(HostMessage::Text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), " fcopy: write error"), texts.end()) << o.host.transcript();
    ASSERT_EQ(o.host.of(HostMessage::Error).size(), 1u) << o.host.transcript();
    fs::path left = tmp / "work/y.zip";
    EXPECT_EQ(o.host.of(HostMessage::Error)[0],
              "Could NOT create/update ZIP file.\nProbable cause: disk full.\nNew ZIP file left on disk as " +
                  left.string());
    EXPECT_EQ(o.host.log.back().param, 7006);
    EXPECT_TRUE(ReadFile(tmp / "y.zip") == before);
    EXPECT_TRUE(TempLeftovers(tmp.path()).empty());   // no partial copy beside the archive
    EXPECT_TRUE(TempLeftovers(tmp / "work").empty());
    ASSERT_TRUE(fs::exists(left));
    EXPECT_EQ(ReadRawZip(left).members.size(), 2u);
    EXPECT_EQ(RunTool({"unzip", "-tq", left.string()}).status, 0);

    // Once more: now the archive's name is taken in the work directory, so
    // the new archive keeps its temporary name, marked with ".zip" so that
    // no later sweep takes it for a stale temporary.
    o = RunZip(job);
    EXPECT_EQ(o.result, ZIP_ERR_TEMP);
    auto leftovers = TempLeftovers(tmp / "work");
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_TRUE(leftovers[0].ends_with(".zip")) << leftovers[0];
    EXPECT_NE(o.host.of(HostMessage::Error)[0].find(leftovers[0]), std::string::npos);
    EXPECT_TRUE(ReadFile(tmp / "y.zip") == before);
    EXPECT_EQ(ReadRawZip(left).members.size(), 2u);
    // A later run leaves the rescued archive where it is.
    ReplaceTestHooks() = ReplaceHooks{};
    WriteFile(tmp / "c.txt", "c");
    auto later = Job(tmp / "y.zip", ZIP_ACTION_ADD, {"c.txt"});
    later.tempDir = job.tempDir;
    ASSERT_EQ(RunZip(later).result, 0);
    EXPECT_EQ(TempLeftovers(tmp / "work"), leftovers);
}

// The new archive has no name until it is complete; where the file system
// has no unnamed files it is written under "_Z<pid>-" and six characters
// instead. Either way a run first removes what dead runs left there, and
// nothing else.
TEST(ZipReplace, TheNewArchiveIsNamedOnlyWhenCompleteAndStaleOnesAreSwept) {
    LiveProcess live;
    ASSERT_GT(live.pid(), 0);
    const std::string dead = std::to_string(DeadPid());
    const std::string me = std::to_string(::getpid());
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "named temporary files");
        TempDir tmp;
        ChangeDir cd(tmp.path());
        WriteFile(tmp / "a.txt", TextOfSize(50000, 1));
        ASSERT_EQ(RunZip(Job(tmp / "s.zip", ZIP_ACTION_ADD, {"a.txt"})).result, 0);
        const std::vector<std::string> kept = {"_Z" + std::to_string(live.pid()) + "-abcdef", "_Zforeign",
                                               "_Z" + dead + "-abcdef.zip"};
        for (const std::string& name : kept) WriteFile(tmp / name, "not ours to remove");
        WriteFile(tmp / ("_Z" + dead + "-abcdef"), "what a killed run left");

        orvane::engine::TempFileTestHooks().noUnnamedFiles = !unnamed;
        std::vector<std::string> during;
        Hooks().beforeReplace = [&] {
            for (const std::string& left : TempLeftovers(tmp.path()))
                during.push_back(fs::path(left).filename().string());
        };
        WriteFile(tmp / "b.txt", "b");
        ZipOutcome o = RunZip(Job(tmp / "s.zip", ZIP_ACTION_ADD, {"b.txt"}));
        ResetZipHooks();
        orvane::engine::TempFileTestHooks() = {};
        ASSERT_EQ(o.result, 0) << o.host.transcript();
        EXPECT_EQ(ReadRawZip(tmp / "s.zip").members.size(), 2u);

        std::vector<std::string> named;
        for (const std::string& name : during)
            if (std::find(kept.begin(), kept.end(), name) == kept.end()) named.push_back(name);
        if (unnamed) {
            EXPECT_TRUE(named.empty()) << named[0];
        } else {
            ASSERT_EQ(named.size(), 1u);
            EXPECT_EQ(orvane::engine::TempNamePid(named[0], {"_Z", ""}), ::getpid()) << named[0];
            EXPECT_TRUE(named[0].starts_with("_Z" + me + "-"));
        }
        std::vector<std::string> after;
        for (const std::string& left : TempLeftovers(tmp.path())) after.push_back(fs::path(left).filename().string());
        std::sort(after.begin(), after.end());
        std::vector<std::string> expected = kept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected);
    }
}

TEST(ZipReplace, ModeAndLinksOfTheArchiveAreKept) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "a.txt", "a");
    fs::create_directories(tmp / "real");
    ASSERT_EQ(RunZip(Job(tmp / "real/r.zip", ZIP_ACTION_ADD, {"a.txt"})).result, 0);
    fs::permissions(tmp / "real/r.zip", fs::perms(0604));
    fs::create_symlink(tmp / "real/r.zip", tmp / "link.zip");
    WriteFile(tmp / "b.txt", "b");
    ZipOutcome o = RunZip(Job(tmp / "link.zip", ZIP_ACTION_ADD, {"b.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_TRUE(fs::is_symlink(tmp / "link.zip"));
    EXPECT_EQ(ReadRawZip(tmp / "real/r.zip").members.size(), 2u);
    EXPECT_EQ(fs::status(tmp / "real/r.zip").permissions() & fs::perms::all, fs::perms(0604));
    EXPECT_TRUE(TempLeftovers(tmp / "real").empty());

    // A new archive gets what a new file gets.
    mode_t old = ::umask(027);
    o = RunZip(Job(tmp / "new.zip", ZIP_ACTION_ADD, {"b.txt"}));
    ::umask(old);
    ASSERT_EQ(o.result, 0);
    EXPECT_EQ(fs::status(tmp / "new.zip").permissions() & fs::perms::all, fs::perms(0640));
}

TEST(ZipReplace, ArchiveInAMissingDirectoryCannotBeCreated) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "a.txt", "a");
    ZipOutcome o = RunZip(Job(tmp / "nodir/x.zip", ZIP_ACTION_ADD, {"a.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_CREATE);
    EXPECT_EQ(o.host.of(HostMessage::Error)[0], "Error: Could not create output file (" + (tmp / "nodir/x.zip").string() + ")");
}

// An old archive of 65,535 members (the most the end record counts) takes
// a further member: the count then goes into a ZIP64 end record, which
// unzip, 7zz and bsdtar read, and so does the list.
TEST(ZipReplace, MoreThan65535EntriesGetAZip64EndRecord) {
    TempDir tmp;
    std::string local, central;
    for (int i = 0; i < 65535; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "%05d", i);
        std::uint32_t offset = static_cast<std::uint32_t>(local.size());
        std::string l("PK\3\4\x0a\0\0\0\0\0\0\0\x21\0\0\0\0\0\0\0\0\0\0\0\0\0\x05\0\0\0", 30);
        local += l + name;
        std::string c("PK\1\2\x14\3\x0a\0\0\0\0\0\0\0\x21\0\0\0\0\0\0\0\0\0\0\0\0\0\x05\0\0\0\0\0\0\0\0\0\0\0\0\0", 42);
        c.push_back(static_cast<char>(offset));
        c.push_back(static_cast<char>(offset >> 8));
        c.push_back(static_cast<char>(offset >> 16));
        c.push_back(static_cast<char>(offset >> 24));
        central += c + name;
    }
    std::string end("PK\5\6\0\0\0\0\xff\xff\xff\xff", 12);
    auto put32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) end.push_back(static_cast<char>(v >> (8 * k)));
    };
    put32(static_cast<std::uint32_t>(central.size()));
    put32(static_cast<std::uint32_t>(local.size()));
    end += std::string("\0\0", 2);
    WriteFile(tmp / "many.zip", local + central + end);
    ASSERT_EQ(RunTool({"unzip", "-tq", (tmp / "many.zip").string()}).status, 0);
    WriteFile(tmp / "one.txt", "1");
    ChangeDir cd(tmp.path());
    // Replacing a member keeps the count of 65,535, which is the marker in
    // a 16-bit field: like Info-ZIP, the engine then writes the ZIP64 end
    // record too, so that no reader takes the count for a marker or back.
    WriteFile(tmp / "00007", "x");
    ZipOutcome o = RunZip(Job(tmp / "many.zip", ZIP_ACTION_ADD, {"00007"}));
    EXPECT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_NE(ReadFile(tmp / "many.zip").find(std::string("PK\6\6", 4)), std::string::npos);
    EXPECT_EQ(RunTool({"unzip", "-tq", (tmp / "many.zip").string()}).status, 0);

    o = RunZip(Job(tmp / "many.zip", ZIP_ACTION_ADD, {"one.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    const std::string bytes = ReadFile(tmp / "many.zip");
    const std::size_t endAt = bytes.rfind(std::string("PK\5\6", 4));
    ASSERT_NE(endAt, std::string::npos);
    EXPECT_EQ(bytes.substr(endAt + 8, 4), std::string("\xff\xff\xff\xff", 4)) << "both counts are markers";
    ASSERT_GE(endAt, 76u);
    EXPECT_EQ(bytes.substr(endAt - 20, 4), std::string("PK\6\7", 4)) << "the locator before the end record";
    EXPECT_EQ(bytes.substr(endAt - 76, 4), std::string("PK\6\6", 4)) << "the ZIP64 end record before it";
    for (const std::vector<std::string>& check :
         {std::vector<std::string>{"unzip", "-tq", (tmp / "many.zip").string()},
          std::vector<std::string>{"7zz", "t", (tmp / "many.zip").string()},
          std::vector<std::string>{"bsdtar", "-tf", (tmp / "many.zip").string()}}) {
        const ToolResult r = RunTool(check);
        EXPECT_EQ(r.status, 0) << check[0] << ": " << r.output.substr(0, 2000);
    }
    EXPECT_NE(RunTool({"unzip", "-Z1", (tmp / "many.zip").string()}).output.find("one.txt"), std::string::npos);
    // And the engine reads its own archive back: one more member goes in.
    WriteFile(tmp / "two.txt", "2");
    o = RunZip(Job(tmp / "many.zip", ZIP_ACTION_ADD, {"two.txt"}));
    EXPECT_EQ(o.result, 0) << o.host.transcript();
}

}  // namespace
