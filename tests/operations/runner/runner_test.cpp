// The command runner with the real launcher (and, for the launcher's
// failures, small stand-in launchers): refusals, the trio, the batch file,
// exit codes, the output log, the password, and what is left behind.
#include "operations/runner/runner.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "catalogue/list.h"
#include "operations/runner/exit_report.h"
#include "operations/runner/exit_tables.h"
#include "operations/runner/pieces.h"
#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "platform/outlog.h"
#include "platform/process.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using orvane::testing::ReadTextFile;
using orvane::testing::WriteTextFile;

// Runs commands through real child processes and judges each run by what it leaves in shared
// state: the return value, the output log, the trace file, the recorded message boxes and the temp
// directory. RunnerTest resets that global state before and after a test and points it into a
// fresh directory. A test then builds a DosCommand, may swap the launcher for a shell script, runs
// it and reads the state back. RunnerCallers adds the exit code tables that the reporting wrappers
// need. The plain TEST cases check text functions that need no process.
const std::string kQv = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";

class RunnerTest : public ::testing::Test {
protected:
    // The reset has to come first, since everything after it is written into the global state.
    // Only the path and kind of an archive are set; a.zip itself is not created, because a run
    // asks for an open archive but these commands do not read it.
    void SetUp() override {
        orvane::testing::ResetProgramState();
        fs::create_directories(dir / "tmp");
        ChooseTempDirectory((dir / "tmp").string());
        Services().traceOn = true;
        Services().tracePath = (dir / "trace.log").string();
        Open().path = (dir / "a.zip").string();
        Open().kind = KIND_ZIP;
        Runner().launcher = kQv;
        // Counts requests to view the output instead of opening anything. The callback holds the
        // fixture's address, so it must not outlive the test.
        Runner().viewLastOutput = [this] { ++viewed; };
    }
    void TearDown() override { orvane::testing::ResetProgramState(); }

    DosCommand command(std::string text, std::string label = "PKZIP") {
        DosCommand c;
        c.text = std::move(text);
        c.label = std::move(label);
        return c;
    }
    // Gives an empty text when nothing was traced yet, so a search simply finds nothing. The file
    // grows over all runs of one test; a check on a later run must look for something that the
    // earlier ones did not write.
    std::string trace() const { return fs::exists(dir / "trace.log") ? ReadTextFile(dir / "trace.log") : ""; }
    std::vector<std::string> leftInTemp() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir / "tmp")) out.push_back(e.path().filename().string());
        return out;
    }
    // A stand-in launcher: a shell script given {",<WO>", command}.
    void fakeLauncher(const std::string& body) {
        const fs::path p = dir / "fakeqv";
        // The prologue takes the file names from the first argument: ",/t/WO4" gives wo=/t/WO4,
        // and the number after WO gives wd=/t/WD4. The body then decides which of the two exist:
        // $wo holds the program's output, $wd its exit code.
        WriteTextFile(p, "#!/bin/sh\nwo=\"${1#,}\"\nwd=\"$(dirname \"$wo\")/WD${wo##*/WO}\"\n" + body + "\n");
        fs::permissions(p, fs::perms::owner_all);
        Runner().launcher = p.string();
    }

    orvane::testing::TempDir dir;
    orvane::testing::ScriptedUi ui;
    int viewed = 0;
};

TEST_F(RunnerTest, TheExitCodeAndBothStreamsReachTheLogAndNothingStaysBehind) {
    const int code = RunDosCommand(command("sh -c \"echo out; echo err >&2; exit 3\""), true);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(Runner().exitCode, 3);
    EXPECT_TRUE(Runner().outputCaptured);
    // The log opens with the command text itself, so the program's own output starts at line index
    // 1 here and in the tests below.
    EXPECT_EQ(OutputLogText(), "sh -c \"echo out; echo err >&2; exit 3\"\nout\nerr\n");
    EXPECT_TRUE(ui.messages().empty()) << ui.transcript();
    EXPECT_TRUE(leftInTemp().empty());
    // The trace has the command and the launcher line.
    EXPECT_NE(trace().find("sh -c \"echo out"), std::string::npos);
    // The launcher's first argument begins with a comma, directly before the path of the WO file;
    // fakeLauncher() strips the same comma.
    EXPECT_NE(trace().find(kQv + " ,"), std::string::npos) << trace();
}

TEST_F(RunnerTest, ACommandOfTheLongestLengthRunsAndOneByteMoreIsRefused) {
    // printf with a padded argument: the text is exactly the length wanted.
    const std::string base = "printf %s ";
    // The base is 10 bytes long, so 131061 x's bring the text to 131071 bytes, one short of 128
    // KiB.
    const std::string ok = base + std::string(kMaxDosCommandLength - base.size(), 'x');
    ASSERT_EQ(ok.size(), 131071u);
    EXPECT_EQ(RunDosCommand(command(ok), true), 0);
    EXPECT_TRUE(ui.messages().empty()) << ui.transcript();

    // Emptied so that the check below proves that a refused run does not even log its command
    // line.
    OutputLog().lines.clear();
    const std::string tooLong = ok + "x";
    EXPECT_EQ(RunDosCommand(command(tooLong), true), kExitNotRun);
    EXPECT_TRUE(ui.shown(395, 67)) << ui.transcript();
    EXPECT_TRUE(OutputLog().lines.empty());
    EXPECT_TRUE(leftInTemp().empty());

    // Bytes count: a text of two-byte characters at the limit runs.
    ui.clear();
    // Eight bytes are kept free for four two-byte characters: 131071 bytes but only 131067
    // characters. With one more x a count of characters would still be under the limit, so the
    // refusal shows that bytes are what counts.
    const std::string accented =
        base + std::string(kMaxDosCommandLength - base.size() - 8, 'x') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";
    EXPECT_EQ(RunDosCommand(command(accented), true), 0);
    EXPECT_TRUE(ui.messages().empty()) << ui.transcript();
    EXPECT_EQ(RunDosCommand(command(accented + "x"), true), kExitNotRun);
    EXPECT_TRUE(ui.shown(395, 67)) << ui.transcript();
}

TEST_F(RunnerTest, NothingRunsWithoutAnOpenArchive) {
    Open().path.clear();
    // The marker shows that the program did not start at all, which the return value alone would
    // not prove.
    const fs::path marker = dir / "ran";
    EXPECT_EQ(RunDosCommand(command("touch " + marker.string()), true), kExitNotRun);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(RunnerTest, AHighByteGoesThroughABatchFileThatIsGoneAfterwards) {
    auto runDir = RunDirectory::Create();
    ASSERT_NE(runDir, nullptr);
    DosCommand c = command("printf [%s] \"caf\xc3\xa9 cr\xc3\xa8me\"");
    // With a directory of the caller's the run's files can be looked for afterwards; the directory
    // outlives the run, while the batch file must not.
    c.directory = runDir.get();
    EXPECT_EQ(RunDosCommand(c, true), 0);
    ASSERT_EQ(OutputLog().lines.size(), 2u) << OutputLogText();
    EXPECT_EQ(OutputLog().lines[1], "[caf\xc3\xa9 cr\xc3\xa8me]");
    // The launcher was given the batch file, which is gone now.
    EXPECT_NE(trace().find(".bat\""), std::string::npos) << trace();
    for (const auto& e : fs::directory_iterator(runDir->path())) {
        EXPECT_NE(e.path().extension(), ".bat") << e.path();
    }
    // A plain command runs without one.
    EXPECT_EQ(RunDosCommand(command("true"), true), 0);
    // The search starts at the last mention of the second command, because the first run's .bat
    // line is still in the same trace.
    EXPECT_EQ(trace().find(".bat", trace().rfind("true")), std::string::npos);
}

TEST_F(RunnerTest, BytesThatAreNotUtf8ReachTheLogAsCodePage437) {
    EXPECT_EQ(RunDosCommand(command("printf %s \x82t\x82"), true), 0);
    // The byte 0x82 cannot begin a UTF-8 character, so the text is read as code page 437, where it
    // is an e with acute accent (C3 A9). The echoed command line is converted as well as the
    // output.
    EXPECT_EQ(OutputLogText(), "printf %s \xc3\xa9t\xc3\xa9\n\xc3\xa9t\xc3\xa9\n");
}

TEST_F(RunnerTest, LeftoverTriosAreSteppedOver) {
    auto runDir = RunDirectory::Create();
    ASSERT_NE(runDir, nullptr);
    // 1: an earlier run's WD and WO; 2: its WO alone; 3: an attention file.
    for (const char* name : {"WD1", "WO1", "WO2", "WP3"}) ASSERT_TRUE(runDir->createFile(name, "old"));
    DosCommand c = command("true");
    c.directory = runDir.get();
    EXPECT_EQ(RunDosCommand(c, true), 0);
    // Numbers 1 to 3 are each blocked by at least one leftover, and a WO or WP file alone is
    // enough to block one. The space after WO4 keeps a longer number such as WO40 from matching.
    EXPECT_NE(trace().find(runDir->path() + "/WO4 "), std::string::npos) << trace();
    // The leftovers are not touched.
    for (const char* name : {"WD1", "WO1", "WO2", "WP3"}) EXPECT_TRUE(fs::exists(runDir->file(name))) << name;

    const std::optional<runner::Trio> next = runner::ChooseTrio(runDir->path());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->number, 4u);  // the run's own WD and WO went with its log
    EXPECT_EQ(next->wo, runDir->file("WO4"));
}

TEST_F(RunnerTest, TheNextRunClearsWhatThePreviousOneLeftInTheCallersDirectory) {
    auto runDir = RunDirectory::Create();
    ASSERT_NE(runDir, nullptr);
    // No exit code: the output file stays where the run left it.
    fakeLauncher("echo printed > \"$wo\"");
    DosCommand c = command("first");
    c.directory = runDir.get();
    EXPECT_EQ(RunDosCommand(c, true), kExitNoExitCode);
    EXPECT_TRUE(fs::exists(runDir->file("WO1")));
    // The next run removes it first and takes the same number again.
    Runner().launcher = kQv;
    c.text = "true";
    EXPECT_EQ(RunDosCommand(c, true), 0);
    // The first run's launcher line also names WO1, but with "first" after it; only the second run
    // can match this text.
    EXPECT_NE(trace().find(runDir->file("WO1") + " true"), std::string::npos) << trace();
    EXPECT_TRUE(fs::is_empty(runDir->path()));
}

TEST_F(RunnerTest, NoFreeTrioIsRefused) {
    auto runDir = RunDirectory::Create();
    ASSERT_NE(runDir, nullptr);
    for (unsigned n = 1; n <= runner::kLastTrioNumber; ++n) {
        char name[16];
        // Trio numbers are hexadecimal in the file names, so 10 is WOa and 16 is WO10. A WO file
        // for every number up to the last leaves ChooseTrio() nothing to return.
        std::snprintf(name, sizeof name, "WO%x", n);
        ASSERT_TRUE(runDir->createFile(name, ""));
    }
    EXPECT_FALSE(runner::ChooseTrio(runDir->path()));
    DosCommand c = command("true");
    c.directory = runDir.get();
    EXPECT_EQ(RunDosCommand(c, true), kExitNotRun);
    EXPECT_TRUE(ui.shown(402, 69)) << ui.transcript();
}

TEST_F(RunnerTest, ABatchFileThatCannotBeWrittenAbandonsTheRun) {
    auto runDir = RunDirectory::Create();
    ASSERT_NE(runDir, nullptr);
    // The directory went away under the run: nothing can be created in it
    // (the same path as a full or read-only disk).
    fs::remove_all(runDir->path());
    const fs::path marker = dir / "ran";
    // The accented character is what sends the run through a batch file; a plain ASCII command
    // would not need to write one and would miss this failure.
    DosCommand c = command("touch " + marker.string() + " \xc3\xa9");
    c.directory = runDir.get();
    EXPECT_EQ(RunDosCommand(c, true), kExitNotRun);
    EXPECT_TRUE(ui.shown(446, 103)) << ui.transcript();
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(RunnerTest, APreparedBatchFileRunsInPlaceOfTheText) {
    auto runDir = RunDirectory::Create();
    ASSERT_NE(runDir, nullptr);
    const std::optional<std::string> bat =
        runDir->createFile("SCAN.BAT", "@echo off\r\necho scanning\r\nsh -c \"echo found > report\"\r\n");
    ASSERT_TRUE(bat);
    // The text is not executed when batchFile is set; it only appears as the first line of the
    // log. No program called "scanner" has to exist.
    DosCommand c = command("scanner --all", "SCAN");
    c.batchFile = *bat;
    c.directory = runDir.get();
    // The report lands in the current directory of the run: name it.
    const fs::path report = fs::current_path() / "report";
    // The contents of this file are added to the log after the captured output, so "found" comes
    // after "scanning".
    c.secondOutput = report.string();
    EXPECT_EQ(RunDosCommand(c, true), 0);
    fs::remove(report);
    EXPECT_EQ(OutputLogText(), "scanner --all\nscanning\nfound\n");
    // The caller's batch file is the caller's to remove.
    EXPECT_TRUE(fs::exists(*bat));
}

TEST_F(RunnerTest, ALauncherThatCannotBeStartedIsAProblemCreatingProcess) {
    Runner().launcher = (dir / "no-such-qv").string();
    EXPECT_EQ(RunDosCommand(command("true"), true), kExitNotRun);
    const MessageBox* box = ui.find(559);
    ASSERT_NE(box, nullptr) << ui.transcript();
    EXPECT_EQ(box->text, "Problem creating process");
    EXPECT_EQ(box->caption, "Orvane");
    EXPECT_TRUE(leftInTemp().empty());
}

TEST_F(RunnerTest, WithoutAWaitingThreadTheRunPollsAndGoesOn) {
    FailNextWaitingThreadForTests();
    EXPECT_EQ(RunDosCommand(command("sh -c \"exit 4\""), true), 4);
    // The failure to get a waiting thread is announced but not fatal: the program still runs to
    // its end and its exit code 4 comes back.
    EXPECT_TRUE(ui.shown(558, 1)) << ui.transcript();
}

TEST_F(RunnerTest, ExitCodeFileProblems) {
    // In this table a run that ends with 219 shows message 398 and leaves the log empty, even if
    // the program printed something. An exit code file that exists but cannot be read gives 220
    // without a box and keeps the output. Of "2550" only the first three digits are used, which
    // gives 255.
    struct Case {
        const char* what;
        std::string launcher;  // the stand-in's body
        const char* label;
        int code;
        int message;         // 0: none
        const char* traced;  // the detail in the trace log
        bool logFilled;
    } cases[] = {
        {"missing", "echo printed > \"$wo\"", "PKZIP", 219, 398, "not found", false},
        {"empty", "echo printed > \"$wo\"; : > \"$wd\"", "PKZIP", 219, 398, "File size 0: ", false},
        {"not a number", "echo printed > \"$wo\"; echo abc > \"$wd\"", "ARJ", 219, 398, "No exit code in ",
         false},
        {"blank line", "echo printed > \"$wo\"; echo > \"$wd\"", "LHA", 219, 398, "No exit code in ", false},
        {"unreadable", "echo printed > \"$wo\"; mkdir \"$wd\"", "PKZIP", 220, 0, "Cannot open ", true},
        {"three digits at most", "echo printed > \"$wo\"; printf '2550\\r\\n' > \"$wd\"", "PKZIP", 255, 0, "",
         true},
        {"DOS label as it is", ": > \"$wd\"", "DOS command", 219, 398, "File size 0: ", false},
    };
    for (const Case& c : cases) {
        // The recorded messages and the log are shared by all cases, so both are emptied before
        // each one.
        ui.clear();
        ClearOutputLog();
        fakeLauncher(c.launcher);
        EXPECT_EQ(RunDosCommand(command("anything", c.label), true), c.code) << c.what;
        if (c.message) {
            EXPECT_TRUE(ui.shown(c.message, 84)) << c.what << ": " << ui.transcript();
            const MessageBox* box = ui.find(c.message);
            ASSERT_NE(box, nullptr) << c.what;
            // The wording depends on the label: "PKZIP" becomes "running the PKZIP command", but
            // "DOS command" stays "running DOS command", without a second "command". The initial D
            // is enough to tell them apart in this table.
            const std::string expected = std::string(c.label).front() == 'D'
                                             ? std::string("running ") + c.label
                                             : std::string("running the ") + c.label + " command";
            EXPECT_NE(box->text.find(expected), std::string::npos) << c.what << ": " << box->text;
        } else {
            EXPECT_TRUE(ui.messages().empty()) << c.what << ": " << ui.transcript();
        }
        EXPECT_NE(trace().find(c.traced), std::string::npos) << c.what;
        if (c.logFilled) {
            EXPECT_EQ(OutputLogText(), "anything\nprinted\n") << c.what;
        } else {
            EXPECT_TRUE(OutputLog().lines.empty()) << c.what << ": " << OutputLogText();
        }
    }
    EXPECT_TRUE(leftInTemp().empty());
}

TEST_F(RunnerTest, AnOutputFileThatCannotBeOpenedLeavesTheCommandAlone) {
    // An exit code but no output file: the run still counts as successful, and the log holds just
    // the command line next to message 399.
    fakeLauncher("echo 0 > \"$wd\"");
    EXPECT_EQ(RunDosCommand(command("quiet"), true), 0);
    EXPECT_TRUE(ui.shown(399, 62)) << ui.transcript();
    EXPECT_EQ(OutputLogText(), "quiet\n");
}

TEST_F(RunnerTest, ABatchFileThatCannotBeDeletedIsSaid) {
    // The stand-in puts a directory where the batch file was.
    fakeLauncher(
        "bat=\"${2#\\\"}\"; bat=\"${bat%\\\"}\"; rm \"$bat\"; mkdir \"$bat\"; touch \"$bat/x\"; "
        "echo 0 > \"$wd\"; : > \"$wo\"");
    EXPECT_EQ(RunDosCommand(command("x \xc3\xa9"), true), 0);
    EXPECT_TRUE(ui.shown(459, 62)) << ui.transcript();
    EXPECT_TRUE(leftInTemp().empty());  // the run directory still goes
}

TEST_F(RunnerTest, OverprintedProgressGivesOneLinePerFigure) {
    // The doubled backslashes reach printf, which turns them into the control characters. The log
    // gets the command line and four segments; the five blanks between two carriage returns only
    // erase the figure and give no line.
    const int code = RunDosCommand(command("printf \" 10%%\\r 20%%\\r     \\r done\\nnext\\n\""), true);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(OutputLog().lines.size(), 5u) << OutputLogText();
    EXPECT_EQ(OutputLog().lines[1], " 10%");
    EXPECT_EQ(OutputLog().lines[2], " 20%");
    EXPECT_EQ(OutputLog().lines[3], " done");
    EXPECT_EQ(OutputLog().lines[4], "next");
}

// A carriage return ends a segment as a line feed does, except that one directly before a line
// feed belongs to the line end. A segment of blanks or tabs that ends in a carriage return is
// dropped up to 100 characters; 101 are kept. Lines are cut after 999 characters, so 1000 give 999
// and 1.
TEST(OutputLines, TheSegmentRule) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},  // DOS line ends
        {"1%\r2%\r3%\n", {"1%", "2%", "3%"}},
        {"1%\r   \r2%\n", {"1%", "2%"}},  // blanks that erase a line are dropped
        {"x\r" + std::string(101, ' ') + "\ry\n",
         {"x", std::string(101, ' '), "y"}},  // too long to be an eraser
        {"x\r" + std::string(100, ' ') + "\ry\n", {"x", "y"}},
        {"x\r\t \r   \n", {"x", "   "}},  // the tail always stays
        {"\n", {""}},
        {"", {}},
        {"no line end", {"no line end"}},
        {std::string(1000, 'a') + "\n", {std::string(999, 'a'), "a"}},
        {std::string(999, 'b') + "\n", {std::string(999, 'b')}},
        {"\x82t\x82\n", {"\xc3\xa9t\xc3\xa9"}},  // code page 437 when not UTF-8
        {"\xc3\xa9t\xc3\xa9\n", {"\xc3\xa9t\xc3\xa9"}},
        {std::string(998, 'c') + "\xc3\xa9z\n",
         {std::string(998, 'c') + "\xc3\xa9", "z"}},  // characters, not bytes
    };
    for (const Case& c : cases) EXPECT_EQ(runner::OutputLines(c.bytes), c.lines) << c.bytes.substr(0, 40);
}

TEST_F(RunnerTest, ThePasswordIsNeverWrittenAnywhere) {
    const std::string password = "s3cr et";
    // The password goes to both streams and into a switch, and the accented character puts the
    // whole command into a batch file, so each of these paths has to be masked or removed.
    const std::string text = "sh -c \"echo pw=s3cr et; echo s3cr et >&2\" \"-ss3cr et\" \xc3\xa9";
    std::string status;
    Services().window.statusText = [&](std::string_view s) { status += std::string(s) + "\n"; };
    DosCommand c = command(text, "ARJ");
    c.password = password;
    EXPECT_EQ(RunDosCommand(c, true), 0);
    const std::string log = OutputLogText();
    EXPECT_EQ(log.find("s3cr et"), std::string::npos) << log;
    // The mask has one star for each character of the password, here seven, including the blank.
    EXPECT_NE(log.find("pw=*******"), std::string::npos) << log;
    EXPECT_NE(log.find("\"-s*******\""), std::string::npos) << log;
    EXPECT_EQ(trace().find("s3cr et"), std::string::npos) << trace();
    EXPECT_NE(trace().find("*******"), std::string::npos) << trace();
    EXPECT_EQ(status.find("s3cr et"), std::string::npos);
    EXPECT_NE(status.find("Orvane running ARJ"), std::string::npos);
    // The batch file that held it is gone with the run directory.
    EXPECT_TRUE(leftInTemp().empty());
    // The walk covers the whole test directory, including trace.log, so a copy of the password in
    // any file still there fails the test.
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file()) {
            EXPECT_EQ(ReadTextFile(e.path()).find("s3cr et"), std::string::npos) << e.path();
        }
}

TEST_F(RunnerTest, APasswordWithADoubleQuoteIsRefused) {
    // A quote inside the password would end the quoted argument early, so the run is refused
    // before anything starts. The trace must not show the password even then.
    DosCommand c = command("unzip -P \"x\"y\" a.zip", "PKUNZIP");
    c.password = "x\"y";
    EXPECT_EQ(RunDosCommand(c, true), kExitNotRun);
    EXPECT_TRUE(ui.shown(680)) << ui.transcript();
    EXPECT_EQ(trace().find("x\"y"), std::string::npos) << trace();
}

TEST(CommandText, JoinAndMask) {
    // An argument is quoted only if it is empty or has a blank; characters special to a shell stay
    // bare. A double quote or a line feed inside an argument cannot be expressed, so those calls
    // give no text at all.
    EXPECT_EQ(JoinCommandText(std::vector<std::string>{"pkzip", "-a", "my file.zip", "", "x;$(y)`z`"}),
              "pkzip -a \"my file.zip\" \"\" x;$(y)`z`");
    EXPECT_FALSE(JoinCommandText(std::vector<std::string>{"prog", "a\"b"}));
    EXPECT_FALSE(JoinCommandText(std::vector<std::string>{"prog", "a\nb"}));
    // Masking is a plain text replacement at each occurrence, inside quotes or not: "-gpw" becomes
    // "-g**" and "pwpw" four stars. An empty password leaves the text unchanged.
    EXPECT_EQ(MaskPassword("arj e -gpw x.arj \"-gpw\" pwpw", "pw"), "arj e -g** x.arj \"-g**\" ****");
    EXPECT_EQ(MaskPassword("no password", ""), "no password");
}

TEST_F(RunnerTest, AJoinedCommandReachesTheProgramArgumentForArgument) {
    const std::vector<std::string> argv = {"printf", "[%s]\\n", "a b", "x;$(touch y)`id`", "*"};
    const std::optional<std::string> text = JoinCommandText(argv);
    ASSERT_TRUE(text);
    EXPECT_EQ(RunDosCommand(command(*text), true), 0);
    // printf repeats its format for each remaining argument, so every argument shows as one
    // bracketed line. The star is not expanded and the two command substitutions are printed, not
    // executed, which the missing file "y" confirms too.
    EXPECT_EQ(OutputLogText(), *text + "\n[a b]\n[x;$(touch y)`id`]\n[*]\n");
    EXPECT_FALSE(fs::exists(fs::current_path() / "y"));
}

// A Ui whose user stops the program as soon as it says it runs (through a
// FIFO, so the request cannot come before the launcher is ready).
class StoppingUi final : public Ui {
public:
    // Takes the place of the fixture's ui as long as it lives, so a test must look at numbers here
    // and not at ui. The destructor sets null; it does not put the earlier Ui back.
    explicit StoppingUi(std::string fifo) : fifo_(std::move(fifo)) { SetUi(this); }
    ~StoppingUi() override { SetUi(nullptr); }
    MsgResult message(const MessageBox& box) override {
        numbers.push_back(box.textNumber);
        return MsgResult::Ok;
    }
    int dialog(int, DialogState&, Owner) override { return 2; }
    void beep(BeepKind) override {}
    [[noreturn]] void stop(int code) override { throw orvane::testing::ProgramStopped(code); }
    WaitOutcome waitForProcess(ChildProcess& process, const ProcessWait&) override {
        // Opening the FIFO for reading blocks until the program opens it for writing, and the loop
        // reads until the program closes it. By then its first output is written. A command that
        // never opens the FIFO would hang the test here.
        const int fd = ::open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
        char c;
        while (::read(fd, &c, 1) > 0) {
        }
        ::close(fd);
        process.stop(std::chrono::seconds(5));
        return WaitOutcome::Stopped;
    }
    std::vector<int> numbers;

private:
    std::string fifo_;
};

TEST_F(RunnerTest, AProgramTheUserStoppedLeavesItsOutputAndNoErrorBox) {
    const fs::path fifo = dir / "ready";
    // The FIFO must exist before the run; otherwise the shell's redirection would create an
    // ordinary file and there would be nothing to wait on.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    StoppingUi stopping(fifo.string());
    const int code =
        RunDosCommand(command("sh -c \"echo working; echo > " + fifo.string() + "; sleep 30\""), true);
    EXPECT_EQ(code, kExitNoExitCode);
    EXPECT_TRUE(stopping.numbers.empty());  // no "serious system error": the user knows
    // At least three lines: the command, "working" and the note about signal 15, which is SIGTERM.
    ASSERT_GE(OutputLog().lines.size(), 3u) << OutputLogText();
    EXPECT_EQ(OutputLog().lines[1], "working");
    EXPECT_NE(OutputLogText().find("killed by signal 15"), std::string::npos) << OutputLogText();
    EXPECT_NE(trace().find("stopped by the user"), std::string::npos);
    EXPECT_TRUE(leftInTemp().empty());
}

class RunnerCallers : public RunnerTest {
protected:
    void SetUp() override {
        // The base set-up resets the program state, so the tables are registered after it.
        RunnerTest::SetUp();
        orvane::testing::RegisterTableBackends();
    }
};

TEST_F(RunnerCallers, RunAndReport) {
    // Success reports nothing.
    EXPECT_EQ(RunDosCommandAndReport(command("true")), 0);
    EXPECT_TRUE(ui.dialogs().empty());
    EXPECT_FALSE(Services().busy);

    // A code in the table: dialog 2400, whose View Command Output opens the log.
    std::string shown;
    ui.answerDialog([&](int number, DialogState& state) {
        EXPECT_EQ(number, kDialogDosCommandError);
        auto& s = dynamic_cast<DosCommandErrorState&>(state);
        shown = s.text;
        s.viewOutput = true;
        return 1;
    });
    // The wrapper returns 1 for failure, not the program's own code 5. The text shown to the user
    // is looked up in the table that belongs to the command's label, here the default PKZIP.
    EXPECT_EQ(RunDosCommandAndReport(command("sh -c \"exit 5\"")), 1);
    EXPECT_EQ(shown, "Error 5:\r\nOut of memory");
    EXPECT_EQ(viewed, 1);
    EXPECT_FALSE(Services().busy);

    // A refused run is a failure, never a success.
    ui.clear();
    // The runner has already shown message 395 for this refusal, so the wrapper adds no dialog of
    // its own.
    EXPECT_EQ(RunDosCommandAndReport(command(std::string(kMaxDosCommandLength + 1, 'x'))), 1);
    EXPECT_TRUE(ui.shown(395, 67));
    EXPECT_TRUE(ui.dialogs().empty());
}

TEST_F(RunnerCallers, RunAndShow) {
    // The result is the other way round from RunDosCommandAndReport(): 1 means success and 0
    // failure.
    EXPECT_EQ(RunDosCommandAndShow(command("true"), true), 1);
    EXPECT_TRUE(ui.dialogs().empty());

    EXPECT_EQ(RunDosCommandAndShow(command("sh -c \"exit 2\""), false), 0);
    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].number, kDialogNonZeroLevel);
    EXPECT_EQ(viewed, 1);

    // 219: the runner said it already.
    ui.clear();
    fakeLauncher(": > \"$wd\"");
    EXPECT_EQ(RunDosCommandAndShow(command("x"), true), 0);
    EXPECT_TRUE(ui.shown(398, 84));
    EXPECT_TRUE(ui.dialogs().empty());
    // Still 1 from the run before: a run without an exit code does not open the output view.
    EXPECT_EQ(viewed, 1);
    EXPECT_FALSE(Services().busy);
}

TEST_F(RunnerTest, AUserProgramIsWaitedFor) {
    // For sh -c the word after the script becomes $0, so doc.txt can stand as the file argument
    // without changing what the shell does.
    std::vector<std::string> argv = {"/bin/sh", "-c", "exit 6", "doc.txt"};
    const ProgramRun run = StartWindowsProgram(true, nullptr, argv, "doc.txt", ShowMode::Normal);
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.outcome, WaitOutcome::Ended);
    // waitStatus is the raw status from the wait call, so it has to be taken apart with these
    // macros; the exit status is meaningful only after a normal exit.
    EXPECT_TRUE(WIFEXITED(run.waitStatus));
    EXPECT_EQ(WEXITSTATUS(run.waitStatus), 6);

    // A bare name is found on PATH.
    const std::vector<std::string> bare = {"sh", "-c", "exit 5"};
    const ProgramRun found = StartWindowsProgram(false, nullptr, bare, "", ShowMode::Normal);
    EXPECT_TRUE(found.started);
    EXPECT_EQ(WEXITSTATUS(found.waitStatus), 5);

    argv[0] = (dir / "missing-viewer").string();
    const ProgramRun failed = StartWindowsProgram(false, nullptr, argv, "", ShowMode::Normal);
    EXPECT_FALSE(failed.started);
    EXPECT_TRUE(ui.shown(559)) << ui.transcript();

    // The same missing program as above, but with the first argument true: the failure now stops
    // the program instead of returning with started false. The test support turns that stop into
    // an exception.
    EXPECT_THROW(StartWindowsProgram(true, nullptr, argv, "", ShowMode::Normal),
                 orvane::testing::ProgramStopped);
}

}  // namespace
}  // namespace orvane
