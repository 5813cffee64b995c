// orvane-cli add, freshen, update, move and delete as a user runs them, and
// the archive's safety when the process is killed in the middle of a run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "support/testdata.h"
#include "support/zip_builder.h"
#include "support/ziptools.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace orvane::testing;

namespace {

const std::string kCli = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";

ToolResult Cli(std::vector<std::string> args, const fs::path& cwd) {
    args.insert(args.begin(), kCli);
    return RunTool(args, cwd);
}

std::vector<std::string> Names(const RawZip& z) {
    std::vector<std::string> out;
    for (const auto& m : z.members) out.push_back(m.name);
    return out;
}

TEST(ZipCli, CommandsChangeTheArchiveAndReportThroughTheExitStatus) {
    TempDir tmp;
    WriteFile(tmp / "d/a.txt", TextOfSize(20000, 1));
    WriteFile(tmp / "d/sub/b.txt", TextOfSize(30000, 2));
    WriteFile(tmp / "c.txt", "c");
    fs::path zip = tmp / "t.zip";

    ToolResult r = Cli({"add", "-r", "-p", "-q", zip.string(), "d"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Names(ReadRawZip(zip)), (std::vector<std::string>{"d/", "d/a.txt", "d/sub/", "d/sub/b.txt"}));
    EXPECT_EQ(r.output, "");

    // Without -q every member added is named; -9 sets the level's flag.
    r = Cli({"add", "-9", zip.string(), "c.txt"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Adding c.txt"), std::string::npos) << r.output;
    EXPECT_EQ(ReadRawZip(zip).find("c.txt")->method, 0);   // one byte: stored

    // Nothing newer: "Nothing to do!" and a failing exit status.
    r = Cli({"update", "-p", zip.string(), "d/a.txt"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Nothing to do!"), std::string::npos) << r.output;

    // Freshen replaces the newer member only, and never adds.
    WriteFile(tmp / "d/a.txt", "changed");
    SetMtime(tmp / "d/a.txt", LocalSeconds(2031, 1, 1, 0, 0, 0));
    WriteFile(tmp / "d/new.txt", "new");
    r = Cli({"freshen", "-p", "-q", zip.string(), "d/a.txt", "d/new.txt"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    RawZip z = ReadRawZip(zip);
    EXPECT_EQ(z.find("d/a.txt")->usize, 7u);
    EXPECT_EQ(z.find("d/new.txt"), nullptr);

    r = Cli({"delete", "-q", zip.string(), "d/sub/*.*"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Names(ReadRawZip(zip)), (std::vector<std::string>{"d/", "d/a.txt", "c.txt"}));

    // Levels: -0 stores, a level between the named choices deflates at it.
    for (const char* level : {"-0", "-6", "-2"}) {
        fs::path lz = tmp / (std::string("l") + level + ".zip");
        r = Cli({"add", "-q", level, lz.string(), "d/sub/b.txt"}, tmp.path());
        ASSERT_EQ(r.status, 0) << r.output;
        RawZip lzip = ReadRawZip(lz);
        const RawMember* m = lzip.find("b.txt");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->method, std::string(level) == "-0" ? 0 : 8) << level;
        EXPECT_EQ(m->flags & 6, 0) << level;
    }

    // Move: the files go once they are in the archive.
    WriteFile(tmp / "m/x.txt", "x");
    r = Cli({"move", "-r", "-p", "-q", zip.string(), "m"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(tmp / "m"));
    EXPECT_NE(ReadRawZip(zip).find("m/x.txt"), nullptr);

    // DOS names.
    WriteFile(tmp / "Long File Name.text", "l");
    r = Cli({"add", "-q", "--dos-names", (tmp / "dos.zip").string(), "Long File Name.text"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Names(ReadRawZip(tmp / "dos.zip")), std::vector<std::string>{"LONGFILE.TEX"});

    EXPECT_EQ(RunTool({"unzip", "-tq", zip.string()}).status, 0);
    // Our own unzip engine reads what the zip engine wrote.
    r = Cli({"test", zip.string()}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    r = Cli({"extract", "--paths", "--quiet", zip.string(), (tmp / "out").string()}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(tmp / "out/d/a.txt"), "changed");
    EXPECT_EQ(Cli({"add", zip.string()}, tmp.path()).status, 2);
    EXPECT_EQ(Cli({"add", "-x", zip.string(), "c.txt"}, tmp.path()).status, 2);
}

// Names on the command line are literal: blanks and commas are part of them.
TEST(ZipCli, ArgumentsAreNamesAsTheyStand) {
    TempDir tmp;
    WriteFile(tmp / "a b,c.txt", "1");
    ToolResult r = Cli({"add", "-q", (tmp / "n.zip").string(), "a b,c.txt"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Names(ReadRawZip(tmp / "n.zip")), std::vector<std::string>{"a b,c.txt"});
}

TEST(ZipCli, DeleteExactTakesTheNamedMembersOnly) {
    TempDir tmp;
    fs::path zip = tmp / "e.zip";
    const std::vector<std::string> all = {"a*.txt", "abc.txt", "axe.txt", "x.", "x", "sub/a*.txt"};
    std::vector<BuildMember> members;
    for (const std::string& n : all) {
        BuildMember m;
        m.name = n;
        m.data = n;
        members.push_back(m);
    }
    const std::string original = BuildZip(members);

    // --exact: every argument is one stored name.
    WriteFile(zip, original);
    ToolResult r = Cli({"delete", "--exact", "-q", zip.string(), "a*.txt", "x."}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(Names(ReadRawZip(zip)), (std::vector<std::string>{"abc.txt", "axe.txt", "x", "sub/a*.txt"}));
    ToolResult listed = RunTool({"unzip", "-Z1", zip.string()});
    EXPECT_EQ(listed.output, "abc.txt\naxe.txt\nx\nsub/a*.txt\n");

    // A name that names no member is a warning, and nothing changes.
    WriteFile(zip, original);
    r = Cli({"delete", "--exact", zip.string(), "A*.TXT"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("name not matched: A*.TXT"), std::string::npos) << r.output;
    EXPECT_TRUE(ReadFile(zip) == original);

    // Without it the names are DOS patterns, as they always were.
    r = Cli({"delete", "-q", zip.string(), "a*.txt", "x."}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Names(ReadRawZip(zip)), std::vector<std::string>{"sub/a*.txt"});

    // The option belongs to delete, and its help says so.
    r = Cli({"add", "--exact", zip.string(), "x"}, tmp.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("unknown option '--exact'"), std::string::npos) << r.output;
    r = Cli({"delete", "--help"}, tmp.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("--exact"), std::string::npos) << r.output;
}

// A full disk, as the process sees it: files may not grow past `limit`
// bytes (writes fail with EFBIG instead of the signal).
int RunWithFileLimit(const std::vector<std::string>& args, const fs::path& cwd, rlim_t limit, std::string& err) {
    fs::path errFile = cwd / "stderr.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        struct rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    err = ReadFile(errFile);
    fs::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ZipCli, FullDiskLeavesTheOldArchive) {
    TempDir tmp;
    WriteFile(tmp / "small.txt", TextOfSize(100000, 1));
    fs::path zip = tmp / "f.zip";
    ASSERT_EQ(Cli({"add", "-q", zip.string(), "small.txt"}, tmp.path()).status, 0);
    const std::string before = ReadFile(zip);
    WriteFile(tmp / "big.bin", RandomBytes(3 << 20, 2));
    std::string err;
    int status = RunWithFileLimit({kCli, "add", "-q", zip.string(), "big.bin"}, tmp.path(), 1 << 20, err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("Temporary file failure - possible cause: disk full (was zipping big.bin)"), std::string::npos)
        << err;
    EXPECT_TRUE(ReadFile(zip) == before);
    EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
}

// The archive's directory cannot be written: the temporary archive cannot
// be made there, and the message says why instead of guessing a full disk.
// Root writes anywhere, so as root the program runs as "nobody".
TEST(ZipCli, ReadOnlyDirectoryIsNotCalledAFullDisk) {
    TempDir tmp;
    fs::permissions(tmp.path(), fs::perms(0755));
    const fs::path ro = tmp / "ro", log = tmp / "log";
    WriteFile(ro / "c.txt", "new member");
    WriteFile(ro / "t.zip", BuildZip({{.name = "old.txt", .data = "old"}}));
    fs::create_directories(log);
    fs::permissions(log, fs::perms(0777));
    fs::permissions(ro / "t.zip", fs::perms(0666));
    fs::permissions(ro, fs::perms(0555));
    const std::string before = ReadFile(ro / "t.zip");
    const fs::path errFile = log / "stderr.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
        int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(fd, 2);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(125);
        if (::chdir(ro.c_str()) != 0) ::_exit(126);
        std::string program = kCli, add = "add", zip = "t.zip", file = "c.txt";
        char* argv[] = {program.data(), add.data(), zip.data(), file.data(), nullptr};
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string err = ReadFile(errFile);
    fs::permissions(ro, fs::perms(0755));
    ASSERT_TRUE(WIFEXITED(status)) << err;
    ASSERT_NE(WEXITSTATUS(status), 125) << "could not become another user";
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("Temporary file failure - cause: no permission to write there"), std::string::npos) << err;
    EXPECT_EQ(err.find("disk full"), std::string::npos) << err;
    EXPECT_TRUE(ReadFile(ro / "t.zip") == before);
}

pid_t Spawn(const std::vector<std::string>& args, const fs::path& cwd) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// The process is killed (SIGKILL, no clean-up at all) at random moments of
// an update of a large archive. Afterwards the archive's name must hold
// either the old archive, byte for byte, or the complete new one.
TEST(ZipCli, KilledAtAnyMomentTheArchiveIsOldOrNew) {
    TempDir tmp;
    for (int i = 0; i < 40; ++i) WriteFile(tmp / "tree" / ("f" + std::to_string(i) + ".txt"), TextOfSize(150000, 100 + i));
    WriteFile(tmp / "tree/big.bin", RandomBytes(6 << 20, 7));
    fs::path zip = tmp / "big.zip";
    ToolResult r = Cli({"add", "-r", "-p", "-q", zip.string(), "tree"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string original = ReadFile(zip);
    const std::size_t members = ReadRawZip(zip).members.size();

    // How long an update takes here, to spread the kills over it.
    WriteFile(tmp / "tree/f3.txt", TextOfSize(2000000, 999));
    SetMtime(tmp / "tree/f3.txt", LocalSeconds(2032, 1, 1, 0, 0, 0));
    const std::vector<std::string> update = {kCli, "update", "-r", "-p", "-q", "-9", zip.string(), "tree"};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn(update, tmp.path());
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const std::string updated = ReadFile(zip);
    ASSERT_NE(updated, original);

    std::mt19937 rng(12345);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 40; ++round) {
        WriteFile(zip, original);
        SetMtime(tmp / "tree/f3.txt", LocalSeconds(2032, 1, 1, 0, 0, 0));
        auto delay = std::chrono::microseconds(rng() % (full.count() * 11 / 10 + 1));
        pid = Spawn(update, tmp.path());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        const std::string now = ReadFile(zip);
        if (now == original) {
            ++sawOld;
        } else {
            ++sawNew;
            ASSERT_TRUE(now == updated) << "round " << round << ": the archive is neither old nor new";
        }
        RawZip z = ReadRawZip(zip);
        ASSERT_TRUE(z.ok) << z.error;
        EXPECT_EQ(z.members.size(), members);
        // What a kill leaves behind is only a temporary file beside it.
        for (const std::string& left : TempLeftovers(tmp.path())) fs::remove(left);
    }
    EXPECT_EQ(RunTool({"unzip", "-tq", zip.string()}).status, 0);
    std::printf("kills: %d left the old archive, %d the new one\n", sawOld, sawNew);
    EXPECT_GT(sawOld, 0);
}

}  // namespace
