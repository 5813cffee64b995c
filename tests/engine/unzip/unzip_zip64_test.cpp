// ZIP64 archives that other programs wrote extract byte for byte as unzip
// extracts them: Info-ZIP zip with ZIP64 forced and from a pipe, 7zz and
// bsdtar with ZIP64 local blocks and descriptors, Python's zipfile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// unzip's own extraction, for comparison: its exit status.
int UnzipInto(const fs::path& archive, const fs::path& dir) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("unzip", "unzip", "-qq", archive.c_str(), "-d", dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr const char* kZip64Fixtures[] = {
    "zip/zip64-forced.zip",      // zip -fz: ZIP64 blocks in the local headers
    "made/zip64-pipe.zip",       // zip -fz from a pipe: markers in the end record
    "zip/stdin-descriptor.zip",  // zip from a pipe: a 64-bit data descriptor
    "made/zip64-7zz-stdin.zip",  // 7zz -si: a ZIP64 local block with both sizes
    "made/zip64-bsdtar.zip",     // bsdtar --options zip:zip64: blocks and 64-bit descriptors
    "made/zip64-python.zip",     // zipfile with force_zip64
};

TEST(UnzipZip64, PeerArchivesExtractAsUnzipExtractsThem) {
    for (const char* fixture : kZip64Fixtures) {
        SCOPED_TRACE(fixture);
        TempDir dir;
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ExtractJob(DataPath(fixture), dir / "ours"), host), 0) << host.transcript();
        fs::create_directories(dir / "theirs");
        ASSERT_EQ(UnzipInto(DataPath(fixture), dir / "theirs"), 0);
        const std::map<std::string, std::string> ours = FilesUnder(dir / "ours");
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, FilesUnder(dir / "theirs"));

        TestUnzipHost tested;
        EXPECT_EQ(RunJob(TestJob(DataPath(fixture)), tested), 0) << tested.transcript();
    }
}

}  // namespace
}  // namespace orvane::testing
