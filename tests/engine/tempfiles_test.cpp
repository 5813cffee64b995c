// Temporary files of the engines: the names that carry the process id, the
// unnamed files and their naming, and the sweep of what dead runs left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/tempfiles.h"
#include "support/testdata.h"

namespace orvane::engine {
namespace {

namespace fs = std::filesystem;
using orvane::testing::DeadPid;
using orvane::testing::LiveProcess;
using orvane::testing::TempDir;

constexpr TempNaming kHidden{".orvane-", ".tmp"};
constexpr TempNaming kArchive{"_Z", ""};

// A directory of its own (TempDir holds the test's settings directories).
struct Dir {
    TempDir tmp;
    fs::path path = tmp / "w";
    int fd = (fs::create_directory(path), ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ~Dir() { ::close(fd); }
    fs::path operator/(const std::string& name) const { return path / name; }
    void file(const std::string& name) { std::ofstream(path / name) << "x"; }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(path)) out.insert(e.path().filename().string());
        return out;
    }
};

TEST(TempFiles, NamesCarryTheProcessIdAndNothingElseMatches) {
    struct Case {
        const char* name;
        const TempNaming* naming;
        pid_t pid;
    };
    const Case cases[] = {
        {".orvane-123-abc9z0.tmp", &kHidden, 123},
        {"_Z4194304-000000", &kArchive, 4194304},
        {"_Z7-a1b2c3", &kArchive, 7},
        {"_Z123-abcde", &kArchive, 0},         // five characters
        {"_Z123-abcdefg", &kArchive, 0},       // seven
        {"_Z123abcdef", &kArchive, 0},         // no dash
        {"_Z-abcdef", &kArchive, 0},           // no process id
        {"_Z0123-abcdef", &kArchive, 0},       // a leading zero
        {"_Z12a-abcdef", &kArchive, 0},
        {"_Z123-ABCDEF", &kArchive, 0},
        {"_Z123-abcdef.zip", &kArchive, 0},    // a rescued archive
        {"_Zabcdef", &kArchive, 0},            // the old form
        {"_Z1234567890-abcdef", &kArchive, 0}, // too long for a process id
        {".orvane-123-abcdef.tmpx", &kHidden, 0},
        {"orvane-123-abcdef.tmp", &kHidden, 0},
        {".orvane-abcdefghij.tmp", &kHidden, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TempNamePid(c.name, *c.naming), c.pid) << c.name;

    std::string mine = TempName(kHidden);
    EXPECT_EQ(TempNamePid(mine, kHidden), ::getpid()) << mine;
    EXPECT_NE(TempName(kArchive), TempName(kArchive));
}

TEST(TempFiles, UnnamedFilesAreNamedOnlyWhenAsked) {
    Dir d;
    int fd = OpenUnnamed(d.fd, O_WRONLY, 0600);
    ASSERT_GE(fd, 0) << "this test machine's /tmp has unnamed files";
    ASSERT_EQ(::write(fd, "new", 3), 3);
    EXPECT_TRUE(d.names().empty());
    // A taken name is never replaced.
    d.file("taken");
    EXPECT_FALSE(LinkUnnamed(fd, d.fd, "taken"));
    EXPECT_EQ(errno, EEXIST);
    std::string name;
    ASSERT_TRUE(LinkUnnamedTemp(fd, d.fd, kHidden, name));
    EXPECT_EQ(TempNamePid(name, kHidden), ::getpid());
    EXPECT_EQ(d.names(), (std::set<std::string>{"taken", name}));
    ::close(fd);
    EXPECT_EQ(orvane::testing::ReadTextFile(d / name), "new");
    EXPECT_EQ(orvane::testing::ReadTextFile(d / "taken"), "x");

    // A file that dies unnamed leaves nothing.
    fd = OpenUnnamed(d.fd, O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(d.names().size(), 2u);
}

TEST(TempFiles, TheSeamMakesUnnamedFilesUnsupported) {
    Dir d;
    TempFileTestHooks().noUnnamedFiles = true;
    errno = 0;
    int fd = OpenUnnamed(d.fd, O_WRONLY, 0600);
    int err = errno;
    TempFileTestHooks() = {};
    EXPECT_EQ(fd, -1);
    EXPECT_TRUE(NoUnnamedFiles(err));
    EXPECT_FALSE(NoUnnamedFiles(EACCES));
    EXPECT_FALSE(NoUnnamedFiles(ENOSPC));

    std::string name;
    fd = CreateNamedTemp(d.fd, kArchive, O_RDWR, 0600, name);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(TempNamePid(name, kArchive), ::getpid());
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(fd);
    EXPECT_EQ(d.names(), (std::set<std::string>{name}));
}

TEST(TempFiles, TheSweepRemovesOnlyWhatADeadRunOfOursLeft) {
    Dir d;
    const std::string dead = std::to_string(DeadPid());
    LiveProcess live;
    ASSERT_GT(live.pid(), 0);
    const std::string alive = std::to_string(live.pid());
    const std::string mine = std::to_string(::getpid());

    d.file(".orvane-" + dead + "-abc123.tmp");       // goes
    d.file(".orvane-" + dead + "-zzzzzz.tmp");       // goes
    d.file(".orvane-" + alive + "-abc123.tmp");      // its process lives
    d.file(".orvane-" + mine + "-abc123.tmp");       // this process's own
    d.file(".orvane-" + dead + "-abc12.tmp");        // not our form
    d.file(".orvane-abcdefghij.tmp");                // not our form
    d.file("_Z" + dead + "-abc123");                 // another kind of temporary
    d.file("notes-" + dead + "-abc123.tmp");
    fs::create_directory(d / (".orvane-" + dead + "-dir000.tmp"));   // not a regular file
    std::ofstream(d / "target") << "keep";
    fs::create_symlink("target", d / (".orvane-" + dead + "-link00.tmp"));
    // Locked: some process still holds it, whatever its name says.
    d.file(".orvane-" + dead + "-locked.tmp");
    int held = ::open((d / (".orvane-" + dead + "-locked.tmp")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    std::set<std::string> expected = d.names();
    expected.erase(".orvane-" + dead + "-abc123.tmp");
    expected.erase(".orvane-" + dead + "-zzzzzz.tmp");

    SweepStaleTemps(d.fd, kHidden);
    EXPECT_EQ(d.names(), expected);
    EXPECT_EQ(orvane::testing::ReadTextFile(d / "target"), "keep");

    // Once its holder lets go, the locked one is stale too.
    ::close(held);
    SweepStaleTemps(d.fd, kHidden);
    expected.erase(".orvane-" + dead + "-locked.tmp");
    EXPECT_EQ(d.names(), expected);

    // The archive's kind of temporary goes by its own sweep.
    SweepStaleTemps(d.fd, kArchive);
    expected.erase("_Z" + dead + "-abc123");
    EXPECT_EQ(d.names(), expected);
}

}  // namespace
}  // namespace orvane::engine
