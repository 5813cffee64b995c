// orvane-cli add, freshen, update, move and delete as a user runs them, and
// the archive's safety when the process is killed in the middle of a run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "engine/archivelock.h"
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

// zip reading standard input writes ZIP64 records whatever the sizes: a
// ZIP64 block in the local header, and, into a file, a ZIP64 end record
// that repeats the end record; into a pipe, a 64-bit data descriptor. Such
// an archive opens, and Add and Delete change it into one every peer reads.
TEST(ZipCli, ArchivesZipWroteFromAPipeCanBeChanged) {
    for (const char* how : {"echo hi | zip -q - - > p.zip", "echo hi | zip -q - - | cat > p.zip"}) {
        SCOPED_TRACE(how);
        TempDir tmp;
        ASSERT_EQ(RunTool({"sh", "-c", how}, tmp.path()).status, 0);
        const fs::path zip = tmp / "p.zip";
        WriteFile(tmp / "a.txt", "added");

        ToolResult r = Cli({"list", zip.string()}, tmp.path());
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.substr(0, 2), "-\t");
        r = Cli({"add", "-q", zip.string(), "a.txt"}, tmp.path());
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Names(ReadRawZip(zip)), (std::vector<std::string>{"-", "a.txt"}));
        EXPECT_EQ(RunTool({"unzip", "-tq", zip.string()}).status, 0);
        EXPECT_EQ(RunTool({"7zz", "t", zip.string()}).status, 0);
        EXPECT_EQ(RunTool({"unzip", "-p", zip.string(), "-"}).output, "hi\n");

        r = Cli({"delete", "-q", zip.string(), "a.txt"}, tmp.path());
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Names(ReadRawZip(zip)), std::vector<std::string>{"-"});
        EXPECT_EQ(RunTool({"unzip", "-tq", zip.string()}).status, 0);
        EXPECT_EQ(RunTool({"7zz", "t", zip.string()}).status, 0);
        r = Cli({"test", zip.string()}, tmp.path());
        EXPECT_EQ(r.status, 0) << r.output;
    }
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

// The names in `dir` other than `expected`, sorted.
std::vector<std::string> OthersThan(const fs::path& dir, const std::vector<std::string>& expected) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// `name` is a temporary name "<stem><pid>-<six characters><suffix>" of one
// of these processes.
bool NamedByOneOf(const std::string& name, const std::string& stem, const std::string& suffix,
                  const std::vector<pid_t>& pids) {
    for (pid_t pid : pids) {
        std::string head = stem + std::to_string(pid) + "-";
        if (name.size() == head.size() + 6 + suffix.size() && name.starts_with(head) && name.ends_with(suffix))
            return true;
    }
    return false;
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
    std::vector<pid_t> killed;
    int sawOld = 0, sawNew = 0, leftovers = 0;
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
        // The new archive has no name until the moment of its rename: at
        // most a kill in that moment leaves it under a temporary name that
        // carries the killed process's id, for the next run to remove. The
        // killed run's lock file may stay too; the next run takes it over.
        killed.push_back(pid);
        for (const std::string& left : OthersThan(tmp.path(), {"tree", "big.zip", "config", "data"})) {
            if (left == ".big.zip.orvane-lock") continue;
            EXPECT_TRUE(NamedByOneOf(left, "_Z", "", killed)) << "round " << round << " left " << left;
            ++leftovers;
        }
    }
    EXPECT_EQ(RunTool({"unzip", "-tq", zip.string()}).status, 0);
    std::printf("kills: %d left the old archive, %d the new one, %d a temporary\n", sawOld, sawNew, leftovers);
    EXPECT_GT(sawOld, 0);
    // A run that is not killed sweeps what the killed ones left.
    WriteFile(zip, original);
    SetMtime(tmp / "tree/f3.txt", LocalSeconds(2032, 1, 1, 0, 0, 0));
    r = Cli({"update", "-r", "-p", "-q", zip.string(), "tree"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(OthersThan(tmp.path(), {"tree", "big.zip", "config", "data"}), std::vector<std::string>{});
}

// The same for extract --overwrite of a large member over an existing file:
// the file is the old one or the complete new one, and no hidden temporary
// of the size of the member stays beside it.
TEST(ZipCli, KilledWhileReplacingAFileLeavesTheOldOrTheNewFileAndNoTemporary) {
    TempDir tmp;
    const std::string big = TextOfSize(32 << 20, 11);
    WriteFile(tmp / "big.txt", big);
    fs::path zip = tmp / "one.zip";
    ToolResult r = Cli({"add", "-q", "-1", zip.string(), "big.txt"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.output;
    fs::remove(tmp / "big.txt");
    const fs::path out = tmp / "out";
    const std::string old = "the user's own file of that name";
    const std::vector<std::string> extract = {kCli, "extract", zip.string(), out.string(), "--overwrite", "--quiet"};

    WriteFile(out / "big.txt", old);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn(extract, tmp.path());
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(ReadFile(out / "big.txt") == big);

    std::mt19937 rng(54321);
    std::vector<pid_t> killed;
    int sawOld = 0, sawNew = 0, leftovers = 0;
    for (int round = 0; round < 20; ++round) {
        WriteFile(out / "big.txt", old);
        auto delay = std::chrono::microseconds(rng() % (full.count() * 11 / 10 + 1));
        pid = Spawn(extract, tmp.path());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        killed.push_back(pid);
        const std::string now = ReadFile(out / "big.txt");
        if (now == old) {
            ++sawOld;
        } else {
            ++sawNew;
            ASSERT_TRUE(now == big) << "round " << round << ": the file is neither old nor new";
        }
        for (const std::string& left : OthersThan(out, {"big.txt"})) {
            EXPECT_TRUE(NamedByOneOf(left, ".orvane-", ".tmp", killed)) << "round " << round << " left " << left;
            ++leftovers;
        }
    }
    std::printf("kills: %d left the old file, %d the new one, %d a temporary\n", sawOld, sawNew, leftovers);
    EXPECT_GT(sawOld, 0);
    WriteFile(out / "big.txt", old);
    ASSERT_EQ(Cli({"extract", zip.string(), out.string(), "--overwrite", "--quiet"}, tmp.path()).status, 0);
    EXPECT_TRUE(ReadFile(out / "big.txt") == big);
    EXPECT_EQ(OthersThan(out, {"big.txt"}), std::vector<std::string>{});
}

// ---- Two programs on one archive ----

std::string BusyText(const fs::path& zip) {
    return "The archive " + zip.string() + " is being changed by another program; try again when it has finished";
}

// A run of orvane-cli stopped half-way, by construction rather than by
// timing: its standard output is a pipe of one page that nobody reads, and
// it has many pages of lines to write (one per member) before it can replace
// the archive. Once it holds the archive's lock it stays in the middle of its
// work until finish() reads its output.
class StalledRun {
public:
    StalledRun(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& errFile)
        : errFile_(errFile) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        out_ = fds[0];
        if (::fcntl(fds[0], F_SETPIPE_SZ, 4096) < 0) {
            ::close(fds[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(fds[1]);
    }
    ~StalledRun() {
        if (out_ >= 0) finish();
    }
    bool started() const { return pid_ > 0; }

    // Returns once the run holds the archive's lock (false if it ended
    // first). Probing takes the lock for an instant when it is free; the run
    // then simply tries again.
    bool waitUntilItHolds(const fs::path& archive) {
        for (int i = 0; i < 60000 && pid_ > 0; ++i) {
            orvane::ArchiveLock probe;
            if (probe.tryAcquire(archive.string()) == orvane::ArchiveLock::State::Busy) return true;
            probe.release();
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            ::usleep(1000);
        }
        return false;
    }

    int finish() {
        char buf[4096];
        ssize_t n;
        while (out_ >= 0 && (n = ::read(out_, buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
        if (out_ >= 0) ::close(out_);
        out_ = -1;
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (fs::exists(errFile_)) errors = ReadFile(errFile_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string output, errors;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    fs::path errFile_;
};

// The archive w/t.zip holds keep.txt and old.txt; w/slow holds many files
// with long names (a run over them writes far more than a page of lines);
// w/b.txt is the quick run's file.
struct TwoRunScene {
    TempDir tmp;
    fs::path work = tmp / "w";
    fs::path zip = work / "t.zip";
    std::vector<std::string> slow;   // archive names of the slow files
    TwoRunScene() {
        for (const char* f : {"keep.txt", "old.txt", "b.txt"}) WriteFile(work / f, std::string(f) + " data");
        for (int i = 0; i < 300; ++i) {
            std::string name = "slow/" + std::string(110, 'n') + "_" + std::to_string(i) + ".txt";
            WriteFile(work / name, "slow " + std::to_string(i));
            slow.push_back(name);
        }
        std::sort(slow.begin(), slow.end());
        ToolResult r = Cli({"add", "-q", zip.string(), "keep.txt", "old.txt"}, work);
        EXPECT_EQ(r.status, 0) << r.output;
    }
    std::set<std::string> members() const {
        std::set<std::string> out;
        for (const auto& m : ReadRawZip(zip).members) out.insert(m.name);
        return out;
    }
};

struct TwoRuns {
    const char* what;
    std::vector<std::string> slow;   // command and names; the archive goes after the command
    std::vector<std::string> quick;
};

const TwoRuns kTwoRuns[] = {
    {"add, then add", {"add", "-r", "-p", "slow"}, {"add", "b.txt"}},
    {"add, then move", {"add", "-r", "-p", "slow"}, {"move", "b.txt"}},
    {"move, then add", {"move", "-r", "-p", "slow"}, {"add", "b.txt"}},
    {"move, then move", {"move", "-r", "-p", "slow"}, {"move", "b.txt"}},
    {"add, then delete", {"add", "-r", "-p", "slow"}, {"delete", "old.txt"}},
    {"delete, then add", {"delete", "slow/*.*"}, {"add", "b.txt"}},
    {"delete, then move", {"delete", "slow/*.*"}, {"move", "b.txt"}},
};

// orvane-cli's arguments: the command, the archive, the rest.
std::vector<std::string> WithArchive(const std::vector<std::string>& command, const fs::path& zip) {
    std::vector<std::string> args = {command[0], zip.string()};
    args.insert(args.end(), command.begin() + 1, command.end());
    return args;
}

class ZipCliTwoRuns : public ::testing::TestWithParam<int> {};

// The slow run holds the lock while the quick one starts: the quick one
// waits, gives up with its message and changes nothing; the slow one
// completes. Nothing is lost from both the disk and the archive.
TEST_P(ZipCliTwoRuns, TheSecondRunWaitsThenGivesUpAndTheFirstCompletes) {
    const TwoRuns& runs = kTwoRuns[GetParam()];
    SCOPED_TRACE(runs.what);
    TwoRunScene s;
    const bool slowDeletes = runs.slow[0] == "delete";
    if (slowDeletes) {
        ASSERT_EQ(Cli({"add", "-q", "-r", "-p", s.zip.string(), "slow"}, s.work).status, 0);
    }

    std::vector<std::string> slowArgs = WithArchive(runs.slow, s.zip);
    slowArgs.insert(slowArgs.begin(), kCli);
    StalledRun first(slowArgs, s.work, s.tmp / "first.err");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitUntilItHolds(s.zip)) << first.errors;
    ToolResult second = Cli(WithArchive(runs.quick, s.zip), s.work);
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find(BusyText(s.zip)), std::string::npos) << second.output;
    EXPECT_EQ(first.finish(), 0) << first.errors;

    std::set<std::string> expected = {"keep.txt", "old.txt"};
    if (!slowDeletes) expected.insert(s.slow.begin(), s.slow.end());
    if (!slowDeletes) expected.insert("slow/");
    EXPECT_EQ(s.members(), expected);
    EXPECT_EQ(fs::exists(s.work / "slow"), runs.slow[0] != "move");
    EXPECT_TRUE(fs::exists(s.work / "b.txt"));
    ToolResult t = RunTool({"unzip", "-tq", s.zip.string()});
    EXPECT_EQ(t.status, 0) << t.output;
    EXPECT_TRUE(TempLeftovers(s.work).empty());
    EXPECT_FALSE(fs::exists(s.work / ".t.zip.orvane-lock"));
}

INSTANTIATE_TEST_SUITE_P(Orders, ZipCliTwoRuns, ::testing::Range(0, static_cast<int>(std::size(kTwoRuns))));

// Several programs make many small changes to one archive at once (add,
// move, freshen, delete; each program its own files). Every run either makes
// its change or gives up with its message; after every step the archive
// tests clean, and each program finds its own members exactly as its runs
// left them: a run that built on a stale copy of the archive would drop
// another program's change and be seen here.
TEST(ZipCli, ManyProgramsChangingOneArchiveLoseNothing) {
    TempDir tmp;
    const fs::path zip = tmp / "shared.zip";
    constexpr int kPrograms = 4;
    constexpr int kRounds = 6;
    std::mutex faultsMutex;
    std::vector<std::string> faults;
    std::atomic<int> busy{0};
    WriteFile(tmp / "start.txt", "start");
    ASSERT_EQ(Cli({"add", "-q", zip.string(), "start.txt"}, tmp.path()).status, 0);

    auto program = [&](int p) {
        auto fault = [&](const std::string& what) {
            std::lock_guard<std::mutex> g(faultsMutex);
            faults.push_back("program " + std::to_string(p) + ": " + what);
        };
        std::map<std::string, std::uint32_t> mine;   // member name -> CRC-32 it must have
        std::set<std::string> everMade;
        auto crcOf = [](const std::string& text) {
            return static_cast<std::uint32_t>(
                ::crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
        };
        // Runs one command; true when it made its change, false when it gave
        // up because another program held the archive.
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin() + 1, zip.string());
            args.insert(args.begin() + 1, "-q");
            ToolResult r = Cli(args, tmp.path());
            if (r.status == 0) return true;
            if (r.status == 1 && r.output.find(BusyText(zip)) != std::string::npos) {
                ++busy;
                return false;
            }
            fault(args[0] + " failed: " + r.output);
            return false;
        };
        auto check = [&](const std::string& step) {
            ToolResult t = RunTool({"unzip", "-tq", zip.string()});
            if (t.status != 0) fault(step + ": unzip -t: " + t.output);
            RawZip z = ReadRawZip(zip);
            std::map<std::string, std::uint32_t> seen;
            const std::string prefix = "p" + std::to_string(p) + "_";
            for (const auto& m : z.members)
                if (m.name.rfind(prefix, 0) == 0) seen[m.name] = m.crc;
            if (seen != mine) fault(step + ": its members are not as its runs left them");
            for (const std::string& f : everMade)
                if (!fs::exists(tmp / f) && !z.find(f)) fault(step + ": " + f + " is neither on disk nor in the archive");
        };
        for (int round = 0; round < kRounds; ++round) {
            const std::string tag = "p" + std::to_string(p) + "_" + std::to_string(round);
            const std::string added = tag + "_added.txt", moved = tag + "_moved.txt";
            std::string text = "added by " + tag;
            WriteFile(tmp / added, text);
            SetMtime(tmp / added, LocalSeconds(2024, 1, 1, 0, 0, 0));
            everMade.insert(added);
            if (run({"add", added})) mine[added] = crcOf(text);
            check("add " + added);

            WriteFile(tmp / moved, "moved by " + tag);
            everMade.insert(moved);
            if (run({"move", moved})) mine[moved] = crcOf("moved by " + tag);
            check("move " + moved);

            if (mine.count(added)) {
                text = "freshened by " + tag;
                WriteFile(tmp / added, text);
                SetMtime(tmp / added, LocalSeconds(2025, 1, 1, 0, 0, 0));
                if (run({"freshen", added})) mine[added] = crcOf(text);
                check("freshen " + added);
                if (run({"delete", added})) mine.erase(added);
                check("delete " + added);
            }
        }
    };
    std::vector<std::thread> programs;
    for (int p = 0; p < kPrograms; ++p) programs.emplace_back(program, p);
    for (auto& t : programs) t.join();
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
    EXPECT_FALSE(fs::exists(tmp / ".shared.zip.orvane-lock"));
    std::printf("runs that gave up on a busy archive: %d\n", busy.load());
}

}  // namespace
