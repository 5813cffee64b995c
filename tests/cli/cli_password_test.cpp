// Passwords in orvane-cli: taken from standard input (--password-stdin) or
// typed on a terminal with echo off (--password), never from the command
// line; and never written to the trace log, the terminal or any file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/profile.h"
#include "settings/settings.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::DataPath;
using testing::TempDir;

// Runs the built orvane-cli as a child process and checks how a password reaches it and where it
// must not turn up. The fixture gives each test its own work folder, and SetUp saves settings with
// the trace log on below work/config before the tool starts. Cli then forks the tool, feeds it the
// password through a pipe or a pseudo-terminal, and returns the exit status, both output streams
// and what the terminal showed. The tests hold these against the files left on disk, and
// ExpectNowhere searches a whole folder tree for the password in clear.
struct CliRun {
    int status = -1;
    std::string out, err, terminal;
};

// A file that cannot be opened comes back as an empty string, with no error.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs orvane-cli in `cwd` with its settings under `config`. Standard input
// is a pipe holding `input`, or, with `onTerminal`, a new terminal that the
// tool has as its own: the bytes are typed there once it shows "Password: ".
CliRun Cli(std::vector<std::string> args, const fs::path& cwd, const fs::path& config, const std::string& input,
           bool onTerminal = false) {
    // The child changes its directory before execv, so ORVANE_BUILD_DIR has to be an absolute
    // path.
    const std::string program = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";
    args.insert(args.begin(), program);
    // These pointers lead into the strings of `args`, which must not change or grow from here
    // until execv.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Captured output lies outside `cwd`, so a search of the work folder does not cover it; the
    // tests look at r.out and r.err instead.
    TempDir scratch;
    const fs::path outPath = scratch / "out", errPath = scratch / "err";
    int pipeFds[2] = {-1, -1};
    int master = -1;
    std::string slave;
    if (onTerminal) {
        // O_NOCTTY keeps the new terminal from becoming the test's own. A failed setup returns
        // status -1, which no finished run can give.
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {};
        slave = ::ptsname(master);
    } else if (::pipe(pipeFds) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        // The order matters: after setsid() the session has no terminal, and on Linux the first
        // one its leader opens becomes /dev/tty. In the pipe case the child closes its copy of the
        // write end, or it would never see the end of its input.
        int in;
        if (onTerminal) {
            ::setsid();   // the terminal becomes the tool's /dev/tty
            in = ::open(slave.c_str(), O_RDWR);
        } else {
            ::close(pipeFds[1]);
            in = pipeFds[0];
        }
        // Both streams go to files even in the terminal case, so the terminal shows just the
        // prompt and whatever is echoed.
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    CliRun r;
    if (onTerminal) {
        // Everything the terminal shows, the prompt first; the typing goes
        // in only once echo is off.
        char buf[512];
        bool typed = false;
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // On Linux, reading the master fails with EIO once the last descriptor of the slave is
            // closed, so an error here is the normal end of a run.
            if (n <= 0) break;
            r.terminal.append(buf, static_cast<std::size_t>(n));
            // The search covers the text gathered so far, because one read may bring only part of
            // the prompt. The prompt stays in that text, so `typed` keeps the input from being
            // sent twice.
            if (!typed && r.terminal.find("Password: ") != std::string::npos) {
                [[maybe_unused]] const ssize_t w = ::write(master, input.data(), input.size());
                typed = true;
            }
        }
    } else {
        ::close(pipeFds[0]);
        // The few bytes fit into the pipe's buffer, so the write does not wait for a reader.
        // Closing the end afterwards gives the tool its end of input, at once when `input` is
        // empty.
        [[maybe_unused]] const ssize_t w = ::write(pipeFds[1], input.data(), input.size());
        ::close(pipeFds[1]);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Closing the master earlier would hang up the terminal and could end the tool with SIGHUP.
    if (master >= 0) ::close(master);
    // A signal is reported as a shell does it: signal 9 gives 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    return r;
}

// Settings with the trace log on (and, when asked, the traditional method).
void WriteSettings(const fs::path& config, int zipEncryption) {
    // SaveOptions() takes no path; the directory follows from this variable, so it is set before
    // anything is reset or saved.
    const testing::ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
    ForgetProfileCache();
    ResetSettings();
    Options().logCommands = 1;
    CurrentSettings().zipEncryption = zipEncryption;
    ASSERT_TRUE(SaveOptions());
    // Drops the values from this process too, so they do not carry over into later tests.
    ResetSettings();
    ForgetProfileCache();
}

// No file under `dir` holds `secret`.
void ExpectNowhere(const fs::path& dir, const std::string& secret) {
    // File contents are searched, not file names, and the loop goes on after a hit so that each
    // offending file is reported.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) {
            EXPECT_EQ(Slurp(e.path()).find(secret), std::string::npos) << e.path();
        }
}

class CliPassword : public ::testing::Test {
protected:
    void SetUp() override { WriteSettings(config(), 0); }
    fs::path config() const { return work / "config"; }
    // The settings and the trace log lie inside it, so a search of the work folder covers them as
    // well.
    TempDir work;
};

TEST_F(CliPassword, ExtractWithPasswordFromStandardInput) {
    const CliRun r = Cli({"extract", "--password-stdin", DataPath("made/crypt-aes256.zip").string(), "out"},
                         work.path(), config(), "secret\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name : {"notes.txt", "data.bin", "empty.txt"})
        EXPECT_EQ(Slurp(work / "out" / name), Slurp(DataPath(std::string("made/crypt-src/") + name))) << name;
    EXPECT_EQ((r.out + r.err).find("secret"), std::string::npos);
    // Without this check the search below would also pass if no trace had been written.
    const std::string trace = Slurp(config() / "orvane" / "orvane.log");
    EXPECT_NE(trace.find("cl:extract --password-stdin"), std::string::npos) << "the trace log is on";
    ExpectNowhere(work.path(), "secret");
}

TEST_F(CliPassword, WrongPasswordKeepsTheOldFile) {
    // With --overwrite given, the old text can survive only because the password is refused before
    // the file is replaced.
    testing::WriteFile(work / "out" / "notes.txt", "old");
    const CliRun r = Cli({"extract", "--overwrite", "--password-stdin",
                          DataPath("made/crypt-infozip-e.zip").string(), "out"},
                         work.path(), config(), "Secret\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("incorrect password for notes.txt"), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(work / "out" / "notes.txt"), "old");
    EXPECT_FALSE(fs::exists(work / "out" / "data.bin"));
    ExpectNowhere(work.path(), "Secret");
}

TEST_F(CliPassword, WithoutPasswordOrTerminalEncryptedMembersAreSkipped) {
    const CliRun r = Cli({"test", DataPath("made/crypt-aes128.zip").string()}, work.path(), config(), "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no password was given"), std::string::npos) << r.err;
}

TEST_F(CliPassword, PasswordOnTheCommandLineIsRefused) {
    const CliRun r = Cli({"extract", "--password=secret", DataPath("made/crypt-aes256.zip").string(), "out"},
                         work.path(), config(), "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--password-stdin"), std::string::npos) << r.err;
    // The refusal comes before the output folder is made.
    EXPECT_FALSE(fs::exists(work / "out"));
}

TEST_F(CliPassword, EmptyStandardInputIsNoPassword) {
    const CliRun r = Cli({"test", "--password-stdin", DataPath("made/crypt-aes256.zip").string()}, work.path(),
                         config(), "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no password on standard input"), std::string::npos) << r.err;
}

TEST_F(CliPassword, TypedOnTheTerminalWithoutEcho) {
    const CliRun r = Cli({"test", "--password", DataPath("made/crypt-aes256.zip").string()}, work.path(), config(),
                         "secret\n", true);
    EXPECT_EQ(r.status, 0) << r.err << r.terminal;
    EXPECT_NE(r.terminal.find("Password: "), std::string::npos);
    // Echo would come back through the master and so land in this text.
    EXPECT_EQ(r.terminal.find("secret"), std::string::npos) << "echoed: " << r.terminal;
}

TEST_F(CliPassword, AddEncryptsForThePeers) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        WriteSettings(config(), method);
        TempDir src;
        testing::WriteFile(src / "a.txt", testing::TextOfSize(20000, 3));
        const fs::path archive = work / ("new" + std::to_string(method) + ".zip");
        const CliRun r = Cli({"add", "--password-stdin", archive.string(), "a.txt"}, src.path(), config(),
                             "pass word\n");
        ASSERT_EQ(r.status, 0) << r.err;
        const testing::RawZip z = testing::ReadRawZip(archive);
        ASSERT_TRUE(z.ok);
        ASSERT_EQ(z.members.size(), 1u);
        // Bit 0 of the flags marks an encrypted member, and method 99 marks AES; so setting 0 must
        // give AES and setting 1 must not.
        EXPECT_EQ(z.members[0].flags & 1, 1);
        EXPECT_EQ(z.members[0].method == 99, method == 0);
        const testing::ToolResult t = testing::RunTool({"7zz", "t", "-ppass word", archive.string()});
        EXPECT_EQ(t.status, 0) << t.output;
        // Info-ZIP's unzip does not read AES members, so it is asked about the traditional method
        // alone.
        if (method == 1) {
            const testing::ToolResult u = testing::RunTool({"unzip", "-t", "-P", "pass word", archive.string()});
            EXPECT_EQ(u.status, 0) << u.output;
        }
        // And back through our own engine.
        const CliRun back = Cli({"extract", "--password-stdin", archive.string(), "back"}, src.path(), config(),
                                "pass word\n");
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(Slurp(src / "back" / "a.txt"), Slurp(src / "a.txt"));
        ExpectNowhere(config(), "pass word");
    }
}

}  // namespace
}  // namespace orvane
