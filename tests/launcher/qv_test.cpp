// qv run as the command runner runs it: {qv, ",<dir>/WO<n>", command text},
// then the WD and WO files read back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <algorithm>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/testdata.h"

extern char** environ;

namespace orvane {
namespace {

namespace fs = std::filesystem;

struct QvRun {
    int status = -1;      // qv's own exit status
    bool wdExists = false;
    std::string wd;       // the WD file's content
    std::string wo;       // the WO file's content
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, perms);
}

const fs::perms kExecutable = fs::perms::owner_all;

class Qv : public ::testing::Test {
protected:
    testing::TempDir dir;

    // Runs qv with the argument vector the runner uses; `number` names the trio.
    QvRun run(const std::string& command, const std::string& number = "1f",
              std::vector<std::string> extra = {}) {
        const std::string program = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";
        const fs::path wo = dir / ("WO" + number);
        const fs::path wd = dir / ("WD" + number);
        std::vector<std::string> args = {program, "," + wo.string(), command};
        for (auto& e : extra) args.push_back(e);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The runner's own standard streams must stay untouched: send them
        // where the test can see that nothing arrived.
        const fs::path leak = dir / "leak";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, leak.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&fa, dir.path().c_str());
        pid_t pid = 0;
        QvRun r;
        if (::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) return r;
        posix_spawn_file_actions_destroy(&fa);
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.wdExists = fs::exists(wd);
        if (r.wdExists) r.wd = ReadFile(wd);
        if (fs::exists(wo)) r.wo = ReadFile(wo);
        leaked = ReadFile(leak);
        return r;
    }

    std::string leaked;
};

// The first line of the WD file as the runner reads it.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

TEST_F(Qv, ExitCodeAndBothOutputStreamsGoIntoTheTrio) {
    const QvRun r = run("sh -c \"echo out; echo err >&2; exit 3\"");
    EXPECT_EQ(r.status, 3);
    ASSERT_TRUE(r.wdExists);
    EXPECT_EQ(FirstLine(r.wd), "3");
    EXPECT_EQ(r.wo, "out\nerr\n");
    EXPECT_EQ(leaked, "");
}

TEST_F(Qv, TheWdFileTakesTheNumberOfTheWoFile) {
    const QvRun r = run("true", "3e7");
    EXPECT_TRUE(fs::exists(dir / "WD3e7"));
    EXPECT_EQ(FirstLine(r.wd), "0");
    EXPECT_FALSE(fs::exists(dir / "WD1f"));
}

TEST_F(Qv, BlanksSeparateAndDoubleQuotesGroup) {
    struct Case {
        std::string command;
        std::string output;
    } cases[] = {
        {"printf [%s]\\n a b", "[a]\n[b]\n"},
        {"printf [%s]\\n \"a b\"  c", "[a b]\n[c]\n"},
        {"printf [%s]\\n \"\"", "[]\n"},
        {"printf [%s]\\n x\"y z\"w", "[xy zw]\n"},
        {"printf [%s]\\n $HOME;*", "[$HOME;*]\n"},   // no shell: nothing is expanded
        {"  printf   [%s]\\n\ta", "[a]\n"},
    };
    for (const Case& c : cases) {
        const QvRun r = run(c.command);
        EXPECT_EQ(r.wo, c.output) << c.command;
        EXPECT_EQ(FirstLine(r.wd), "0") << c.command;
    }
}

TEST_F(Qv, StandardInputIsEmpty) {
    // cat would wait for ever on a terminal or the runner's pipe.
    const QvRun r = run("cat");
    EXPECT_EQ(FirstLine(r.wd), "0");
    EXPECT_EQ(r.wo, "");
}

TEST_F(Qv, ItsOwnCodesEachLeaveOneLine) {
    WriteFile(dir / "plain.txt", "not a program\n");
    WriteFile(dir / "dosprog.exe", std::string("MZ\x90\0\x03\0\0\0", 8), kExecutable);
    WriteFile(dir / "killer", "#!/bin/sh\nkill -9 $$\n", kExecutable);
    struct Case {
        std::string command;
        int code;
        std::string line;
    } cases[] = {
        {"no-such-program-anywhere x", 127, "program not found"},
        {"./missing", 127, "program not found"},
        {"./plain.txt", 126, "not executable"},
        {"./dosprog.exe", 126, "DOS program"},
        {"./killer", 128 + 9, "killed by signal 9"},
    };
    for (const Case& c : cases) {
        const QvRun r = run(c.command);
        EXPECT_EQ(r.status, c.code) << c.command;
        EXPECT_EQ(FirstLine(r.wd), std::to_string(c.code)) << c.command;
        EXPECT_NE(r.wo.find(c.line), std::string::npos) << c.command << ": " << r.wo;
        EXPECT_EQ(std::count(r.wo.begin(), r.wo.end(), '\n'), 1) << c.command << ": " << r.wo;
    }
}

TEST_F(Qv, AnEmptyCommandSucceedsWithoutOutput) {
    const QvRun r = run("");
    EXPECT_EQ(FirstLine(r.wd), "0");
    EXPECT_EQ(r.wo, "");
}

TEST_F(Qv, AWrongLauncherLineWritesNeitherFile) {
    // No comma before the output file.
    QvRun r;
    {
        const std::string program = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";
        const std::string wo = (dir / "WO1").string();
        std::vector<std::string> args = {program, wo, "true"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_FALSE(fs::exists(dir / "WO1"));
        EXPECT_FALSE(fs::exists(dir / "WD1"));
    }
    // An output file whose name does not carry the WO prefix: there is no
    // way to know the WD file, so nothing is run.
    {
        const std::string program = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";
        std::vector<std::string> args = {program, "," + (dir / "OUT1").string(), "touch " + (dir / "ran").string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_FALSE(fs::exists(dir / "OUT1"));
        EXPECT_FALSE(fs::exists(dir / "ran"));
    }
}

TEST_F(Qv, ABatchFileRunsLineByLine) {
    WriteFile(dir / "job.bat",
              "@echo off\r\n"
              "echo first step\r\n"
              "sh -c \"exit 2\"\r\n"
              "if errorlevel 3 goto :never\r\n"
              "if errorlevel 2 goto done\r\n"
              "echo skipped\r\n"
              ":never\r\n"
              "echo not reached either\r\n"
              ":done\r\n"
              "echo.\r\n"
              "echo .\r\n"
              "printf [%s]\\n \"last one\"\r\n");
    const QvRun r = run((dir / "job.bat").string());
    EXPECT_EQ(r.wo, "first step\n\n.\n[last one]\n");
    EXPECT_EQ(FirstLine(r.wd), "0");
}

TEST_F(Qv, ABatchEndsWithTheLastErrorLevel) {
    // The scanner's batch: extract, stop when that failed, then scan.
    WriteFile(dir / "SCAN.BAT",
              "@echo off\n"
              "sh -c \"echo extracting; exit 1\"\n"
              "if errorlevel 1 goto :end\n"
              "echo .\n"
              "echo scanning\n"
              ":end\n");
    const QvRun r = run((dir / "SCAN.BAT").string());
    EXPECT_EQ(r.wo, "extracting\n");
    EXPECT_EQ(FirstLine(r.wd), "1");
    EXPECT_EQ(r.status, 1);
}

TEST_F(Qv, ABatchWithEchoOnShowsItsCommands) {
    WriteFile(dir / "echoing.bat", "true\n@echo hidden prefix\nsh -c \"exit 0\"\n");
    const QvRun r = run((dir / "echoing.bat").string());
    EXPECT_EQ(r.wo, "true\nhidden prefix\nsh -c \"exit 0\"\n");
}

TEST_F(Qv, ABatchCommandThatCannotRunSetsTheLevelAndGoesOn) {
    WriteFile(dir / "partial.bat",
              "@echo off\n"
              "no-such-program-anywhere\n"
              "if errorlevel 127 goto missing\n"
              "echo wrong\n"
              ":missing\n"
              "echo recovered\n");
    const QvRun r = run((dir / "partial.bat").string());
    EXPECT_NE(r.wo.find("program not found"), std::string::npos);
    EXPECT_NE(r.wo.find("recovered"), std::string::npos);
    EXPECT_EQ(r.wo.find("wrong"), std::string::npos);
    // echo leaves the error level alone, as in DOS.
    EXPECT_EQ(FirstLine(r.wd), "127");
}

TEST_F(Qv, AMissingLabelEndsTheBatch) {
    WriteFile(dir / "nolabel.bat", "@echo off\nsh -c \"exit 4\"\nif errorlevel 1 goto nowhere\necho after\n");
    const QvRun r = run((dir / "nolabel.bat").string());
    EXPECT_NE(r.wo.find("label nowhere not found"), std::string::npos);
    EXPECT_EQ(r.wo.find("after"), std::string::npos);
    EXPECT_EQ(FirstLine(r.wd), "4");
}

TEST_F(Qv, TheOutputFileIsPrivateAndNeverFollowsALink) {
    const QvRun r = run("true", "2a");
    struct stat st;
    ASSERT_EQ(::stat((dir / "WO2a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A link planted where the output file goes is not written through.
    WriteFile(dir / "victim", "keep\n");
    fs::create_symlink(dir / "victim", dir / "WO2b");
    const QvRun linked = run("echo overwritten", "2b");
    EXPECT_EQ(linked.status, 2);
    EXPECT_EQ(ReadFile(dir / "victim"), "keep\n");
}

TEST_F(Qv, NamesThatAShellWouldReadArePlainArguments) {
    // Each name reaches touch as one argument, character for character, and
    // nothing in it is run.
    const std::string names[] = {"a;b", "$(touch pwned)", "`touch pwned`", "x|y&z", "it's", "*", "<in>out"};
    std::string command = "touch";
    for (const std::string& n : names) command += " \"" + (dir / n).string() + "\"";
    const QvRun r = run(command);
    EXPECT_EQ(FirstLine(r.wd), "0") << r.wo;
    for (const std::string& n : names) EXPECT_TRUE(fs::exists(dir / n)) << n;
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(dir / "out"));

    const QvRun echoed = run("printf [%s]\\n a;b $(id) `id` \"semi; colon\"");
    EXPECT_EQ(echoed.wo, "[a;b]\n[$(id)]\n[`id`]\n[semi; colon]\n");
}

TEST_F(Qv, TheProgramsOwnCodesPassThrough) {
    struct Case {
        std::string command;
        int code;
    } cases[] = {
        {"true", 0},
        {"false", 1},
        {"sh -c \"exit 2\"", 2},
        {"sh -c \"exit 126\"", 126},
        {"sh -c \"exit 127\"", 127},
        {"sh -c \"exit 255\"", 255},
        {"sh -c \"kill -TERM $$\"", 128 + 15},
    };
    for (const Case& c : cases) {
        const QvRun r = run(c.command);
        EXPECT_EQ(r.status, c.code) << c.command;
        // The WD file: the decimal code, a DOS line end, nothing else.
        EXPECT_EQ(r.wd, std::to_string(c.code) + "\r\n") << c.command;
    }
}

TEST_F(Qv, BothStreamsKeepTheirOrder) {
    const QvRun r = run("sh -c \"echo 1; echo 2 >&2; echo 3; echo 4 >&2; printf 5\"");
    EXPECT_EQ(r.wo, "1\n2\n3\n4\n5");
}

TEST_F(Qv, AStopRequestToTheGroupEndsTheProgramAndTheCodeIsStillWritten) {
    // The program says through a FIFO that it runs, so the request cannot
    // come before the launcher is ready for it.
    const fs::path fifo = dir / "ready";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string program = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";
    const fs::path wo = dir / "WO5";
    std::vector<std::string> args = {program, "," + wo.string(),
                                     "sh -c \"echo > " + fifo.string() + "; sleep 30; echo not reached\""};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char c;
        while (::read(fd, &c, 1) > 0) {
        }
        ::close(fd);
    }
    ::kill(-pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + 15);
    EXPECT_EQ(FirstLine(ReadFile(dir / "WD5")), "143");
    const std::string out = ReadFile(wo);
    EXPECT_NE(out.find("killed by signal 15"), std::string::npos) << out;
    EXPECT_EQ(out.find("not reached"), std::string::npos) << out;
}

TEST_F(Qv, TheProgramDoesNotInheritIgnoredSignals) {
    // The launcher ignores a broken pipe for itself; a program it runs gets
    // the default back (the mask line of SigIgn has bit 13 clear).
    const QvRun r = run("sh -c \"grep SigIgn /proc/self/status\"");
    ASSERT_NE(r.wo.find("SigIgn:"), std::string::npos) << r.wo;
    const unsigned long long ignored = std::stoull(r.wo.substr(r.wo.find(':') + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << r.wo;
    EXPECT_EQ(ignored & (1ull << (SIGTERM - 1)), 0u) << r.wo;
}

}  // namespace
}  // namespace orvane
