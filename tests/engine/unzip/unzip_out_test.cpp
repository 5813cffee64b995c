// Output files: members are written unnamed and named only when complete,
// or, where the file system has no unnamed files, under a hidden name that
// carries the process id; a run removes what dead runs left in the
// directories it writes to, and nothing else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "engine/tempfiles.h"
#include "support/testdata.h"
#include "support/zip_builder.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

struct ResetTempHooks {
    ~ResetTempHooks() { engine::TempFileTestHooks() = {}; }
};

TEST(UnzipOut, ReplacementsWithAndWithoutUnnamedFilesLeaveNoTemporary) {
    ResetTempHooks reset;
    LiveProcess live;
    ASSERT_GT(live.pid(), 0);
    const std::string dead = std::to_string(DeadPid());
    const std::string alive = std::to_string(live.pid());
    const std::string big(1 << 20, 'z');
    const std::string zip = BuildZip({{.name = "a.txt", .data = "new a"},
                                      {.name = "sub/b.txt", .data = "new b", .method = 8},
                                      {.name = "sub/c.txt", .data = "new c"},
                                      {.name = "big.bin", .data = big}});
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "named temporary files");
        TempDir dir;
        WriteFile(dir / "t.zip", zip);
        const fs::path out = dir / "out";
        WriteFile(out / "a.txt", "old a, longer than the new one");
        WriteFile(out / "sub/b.txt", "old b");
        // Left by dead runs: go. Of a live process, or not of our form: stay.
        WriteFile(out / (".orvane-" + dead + "-abcdef.tmp"), "stale");
        WriteFile(out / ("sub/.orvane-" + dead + "-000000.tmp"), "stale");
        const std::map<std::string, std::string> kept = {
            {".orvane-" + alive + "-abcdef.tmp", "busy"},
            {".orvane-abcdefghij.tmp", "foreign"},
            {"sub/.orvane-" + dead + "-abcdef.tmp.keep", "foreign"},
        };
        for (const auto& [name, data] : kept) WriteFile(out / name, data);

        WriteFile(out / "big.bin", "old big");

        engine::TempFileTestHooks().noUnnamedFiles = !unnamed;
        TestUnzipHost host;
        // While a member is written, a file of this process stands beside
        // it only when the file system has no unnamed files.
        const std::string mine = ".orvane-" + std::to_string(::getpid()) + "-";
        int seen = 0;
        host.onPump = [&](int) {
            for (const auto& e : fs::directory_iterator(out))
                if (e.path().filename().string().starts_with(mine)) ++seen;
        };
        EXPECT_EQ(RunJob(ExtractJob(dir / "t.zip", out, true, true), host), 0) << host.transcript();
        EXPECT_EQ(seen > 0, !unnamed) << seen;
        std::map<std::string, std::string> expected = kept;
        expected.insert({{"a.txt", "new a"}, {"sub/b.txt", "new b"}, {"sub/c.txt", "new c"}, {"big.bin", big}});
        EXPECT_EQ(FilesUnder(out), expected);
    }
}

// A member that fails its CRC never takes the place of the file it was to
// replace, and leaves no temporary, in either way of writing.
TEST(UnzipOut, AFailedReplacementKeepsTheOldFile) {
    ResetTempHooks reset;
    const std::string zip = BuildZip({{.name = "a.txt", .data = "new a", .crc = 0x12345678u}});
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed files" : "named temporary files");
        TempDir dir;
        WriteFile(dir / "t.zip", zip);
        WriteFile(dir / "out/a.txt", "old a");
        engine::TempFileTestHooks().noUnnamedFiles = !unnamed;
        TestUnzipHost host;
        EXPECT_EQ(RunJob(ExtractJob(dir / "t.zip", dir / "out", true, true), host), 2) << host.transcript();
        EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"a.txt", "old a"}}));
    }
}

}  // namespace
}  // namespace orvane::testing
