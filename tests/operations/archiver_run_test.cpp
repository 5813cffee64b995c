// The built commands run for real, through the command runner and the
// launcher qv: Debian's arj and arc do the work, and a recording stand-in
// takes the place of PKZIP, PKUNZIP and LHA to show what they would be
// given.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/list.h"
#include "operations/archivers/archiver.h"
#include "operations/runner/exit_report.h"
#include "operations/runner/runner.h"
#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "settings/settings.h"
#include "support/reset.h"
#include "support/scripted_ui.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Op = ArchiverOperation;

// Reads in binary, so comparisons are byte for byte. A file that cannot be opened comes back as an
// empty string, so a missing result shows up as a mismatch with the expected text.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders first and replaces a file that is already there. The stream is a
// temporary, flushed and closed at the end of its statement, so the text is on disk before the
// test starts a program that reads it.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Gives each test a fresh directory under /tmp, default options and a runner aimed at the launcher
// in the build tree. The tests change process-wide state (open archive, settings, runner, current
// directory), so it is reset both before and after. The usual course is openArchive or
// pretendOpen, then a Build function, then run.
class ArchiverRun : public ::testing::Test {
protected:
    void SetUp() override {
        savedCwd_ = fs::current_path();
        testing::ResetProgramState();
        ResetRunner();
        Options() = DefaultOptions();
        RegisterStandardArchivers();
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal; afterwards it holds the name of the directory made.
        char pattern[] = "/tmp/qaXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ChooseTempDirectory(dir_.string());
        Runner().launcher = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";
        ASSERT_TRUE(fs::exists(Runner().launcher));
    }
    void TearDown() override {
        // The ARC test registers a host that is a local of its body and is gone by now, so the
        // pointer is dropped before anything else here runs.
        SetListHost(nullptr);
        // A test that stopped at an ASSERT may still be standing inside dir_, so the old directory
        // is restored before dir_ is removed.
        fs::current_path(savedCwd_);
        testing::ResetProgramState();
        ResetRunner();
        // With an error code, remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The open archive as the program has it after opening `path`: its
    // kind and its members read by our own directory reader.
    void openArchive(const fs::path& path, ArchiveKind kind) {
        Open().path = path.string();
        Open().kind = kind;
        // An archive that does not exist yet gets its path and kind and nothing else; that is how
        // the tests set up an Add that creates the archive.
        if (fs::exists(path)) {
            Open().candidate = path.string();
            // A failed ASSERT leaves this helper but not the test that called it, which goes on
            // with whatever state is open.
            ASSERT_TRUE(CloseAndCheck(nullptr) && OpenArchiveFile(false)) << ui_.transcript();
            fs::current_path(savedCwd_);  // opening moves into the archive's folder
        }
    }

    // The open archive of a kind whose program is a stand-in: only its
    // path and kind matter to the commands.
    void pretendOpen(const fs::path& path, ArchiveKind kind) {
        Open().path = path.string();
        Open().kind = kind;
    }

    // Sorted, so that the expected lists do not depend on the order in which the archive or the
    // display holds the members.
    std::vector<std::string> members() const {
        std::vector<std::string> out;
        for (const ArchiveEntry* e : Open().list.display) out.push_back(e->path);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Returns the program's own exit code, such as ARJ's 3. A command that could not be built is a
    // test failure and gives -1, which no test here expects as a code.
    int run(const std::optional<DosCommand>& command) {
        EXPECT_TRUE(command.has_value()) << ui_.transcript();
        if (!command) return -1;
        return RunDosCommand(*command, true);
    }

    // Copies the recorder under the given program name. It derives its ".rec" and ".exit" files
    // from its own path, so each copy keeps a separate record. copy_file throws when the target
    // exists, so call this once per name in a test.
    std::string recorder(const std::string& name) {
        const fs::path path = dir_ / "bin" / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(std::string(ORVANE_BUILD_DIR) + "/tests/operations/archiver_recorder", path);
        return path.string();
    }

    fs::path savedCwd_;
    fs::path dir_;
    testing::ScriptedUi ui_;
};

// Looks at one fixed path, although some tests then run plain "arj" through PATH: a copy installed
// elsewhere counts as absent and the test is skipped.
bool HaveArj() { return ::access("/usr/bin/arj", X_OK) == 0; }
bool HaveArc() { return ::access("/usr/bin/arc", X_OK) == 0; }

TEST_F(ArchiverRun, ArjAddsDeletesTestsAndExtractsWhatTheCommandsSay) {
    if (!HaveArj()) GTEST_SKIP() << "arj is not installed";
    CurrentSettings().programs.arj = "arj";  // found on PATH
    Options().saveDirInfo = 1;               // members keep their folders
    Options().recurse = 0;
    Options().altCompression = 0;
    const fs::path src = dir_ / "s";
    Write(src / "one.txt", "one\n");
    Write(src / "two words.txt", "second file\n");
    Write(src / "sub/three.txt", std::string(5000, 'x'));
    const fs::path archive = dir_ / "a b.arj";
    // The file is not there yet, so this sets the path and kind without reading a directory.
    openArchive(archive, KIND_ARJ);

    // Add: the names are relative to the current directory, as the Add
    // operation gives them.
    fs::current_path(src);
    const std::vector<std::string> files = {"one.txt", "two words.txt", "sub/three.txt"};
    std::unique_ptr<RunDirectory> runDir = RunDirectory::Create();
    ASSERT_TRUE(runDir);
    std::optional<std::string> list = WriteNameListFile(files, runDir->path());
    ASSERT_TRUE(list);
    std::optional<DosCommand> add = BuildAddCommand(Op::Add, MemberSpec::FromListFile(*list));
    ASSERT_TRUE(add);
    // The archive's name has a blank, so it must be quoted, and the list file has to follow it
    // directly as an "@" argument.
    EXPECT_NE(add->text.find(" -!@ -ijm1 \"" + archive.string() + "\" @"), std::string::npos) << add->text;
    // A plain pointer: runDir keeps ownership and has to stay alive until the command has run. The
    // delete below uses the same directory again.
    add->directory = runDir.get();
    EXPECT_EQ(run(add), 0) << ui_.transcript();
    // The program reads the list while it runs, so the file may go only after run has returned.
    EXPECT_TRUE(RemoveMemberListFile(*list));
    fs::current_path(savedCwd_);
    // Opened again so that members() shows what arj really wrote, read back by our own directory
    // reader.
    openArchive(archive, KIND_ARJ);
    EXPECT_EQ(members(), (std::vector<std::string>{"one.txt", "sub/three.txt", "two words.txt"}));

    // Test.
    EXPECT_EQ(run(BuildTestCommand()), 0);

    // Delete the selected member.
    const std::vector<std::string> gone = {"two words.txt"};
    list = WriteNameListFile(gone, runDir->path());
    ASSERT_TRUE(list);
    std::optional<DosCommand> del = BuildDeleteCommand(MemberSpec::FromListFile(*list));
    ASSERT_TRUE(del);
    del->directory = runDir.get();
    EXPECT_EQ(run(del), 0) << ui_.transcript();
    EXPECT_TRUE(RemoveMemberListFile(*list));
    openArchive(archive, KIND_ARJ);
    EXPECT_EQ(members(), (std::vector<std::string>{"one.txt", "sub/three.txt"}));

    // Extract with paths into a target whose name has a blank and a byte
    // above 127 (the runner then hands qv a batch file).
    const fs::path out = dir_ / "o \xc3\xa9";
    fs::create_directory(out);
    // An empty member spec stands for the whole archive, hence both files below. The two flags are
    // "with paths" and "overwrite"; the second extraction has them the other way round.
    EXPECT_EQ(run(BuildExtractCommand({}, out.string(), true, false)), 0) << ui_.transcript();
    EXPECT_EQ(Read(out / "one.txt"), "one\n");
    EXPECT_EQ(Read(out / "sub/three.txt"), std::string(5000, 'x'));

    // Without paths and with overwrite: a name alone lands in the target.
    const fs::path flat = dir_ / "f";
    fs::create_directory(flat);
    // The old text is there to be replaced: finding the 5000 x's afterwards proves the overwrite,
    // and the absence of one.txt proves that the spec limited the extraction.
    Write(flat / "three.txt", "old");
    EXPECT_EQ(run(BuildExtractCommand(MemberSpec::FromText("sub/three.txt"), flat.string(), false, true)), 0);
    EXPECT_EQ(Read(flat / "three.txt"), std::string(5000, 'x'));
    EXPECT_FALSE(fs::exists(flat / "one.txt"));
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
}

TEST_F(ArchiverRun, ArjPasswordsReachTheProgram) {
    if (!HaveArj()) GTEST_SKIP() << "arj is not installed";
    CurrentSettings().programs.arj = "/usr/bin/arj";
    const fs::path src = dir_ / "s";
    Write(src / "secret.txt", "hidden words\n");
    const fs::path archive = dir_ / "p.arj";
    openArchive(archive, KIND_ARJ);
    // The blank matters: the password must reach arj as one argument, or the later extraction with
    // the same words could not be trusted to prove anything about quoting.
    Open().password = "two words";
    fs::current_path(src);
    EXPECT_EQ(run(BuildAddCommand(Op::Add, MemberSpec::FromText("secret.txt"))), 0) << ui_.transcript();
    fs::current_path(savedCwd_);
    openArchive(archive, KIND_ARJ);
    ASSERT_EQ(members(), (std::vector<std::string>{"secret.txt"}));
    EXPECT_TRUE(Open().list.any_encrypted);

    // Set again after the archive was reopened, so the extraction does not depend on whether
    // opening keeps a password.
    Open().password = "two words";
    const fs::path out = dir_ / "o";
    fs::create_directory(out);
    EXPECT_EQ(run(BuildExtractCommand({}, out.string(), false, false)), 0) << ui_.transcript();
    EXPECT_EQ(Read(out / "secret.txt"), "hidden words\n");

    Open().password = "wrong";
    // A wrong password still decrypts to something, but to the wrong bytes, so the failure appears
    // as a checksum mismatch.
    EXPECT_EQ(run(BuildTestCommand()), 3);  // ARJ: CRC error
}

// A failing real arj gives the code its table names.
TEST_F(ArchiverRun, ARealArjFailureGivesTheTablesText) {
    if (!HaveArj()) GTEST_SKIP() << "arj is not installed";
    CurrentSettings().programs.arj = "arj";
    const fs::path src = dir_ / "s";
    Write(src / "one.txt", "one\n");
    const fs::path archive = dir_ / "a.arj";
    openArchive(archive, KIND_ARJ);
    fs::current_path(src);
    EXPECT_EQ(run(BuildAddCommand(Op::Add, MemberSpec::FromText("one.txt"))), 0);
    fs::current_path(savedCwd_);
    openArchive(archive, KIND_ARJ);

    const std::optional<DosCommand> missing =
        BuildExtractCommand(MemberSpec::FromText("nosuch.txt"), "", false, false);
    ASSERT_TRUE(missing);
    // This 1 says that the run failed; it is not the program's code, which Runner().exitCode
    // holds. Here the two happen to be equal, but in PkzipAddAndItsExitCodes the same 1 goes with
    // code 14.
    EXPECT_EQ(RunDosCommandAndReport(*missing), 1);
    EXPECT_EQ(Runner().exitCode, 1);
    EXPECT_EQ(ExitCodeReport(ArchiverForKind(KIND_ARJ)->exitCodeTable("ARJ"), Runner().exitCode),
              "Error 1:\r\nWarning: e.g. file not found, negative answer to prompt");
    ASSERT_FALSE(ui_.dialogs().empty());
    EXPECT_EQ(ui_.dialogs().back().number, kDialogDosCommandError);

    // A damaged member: ARJ's CRC error.
    std::string bytes = Read(archive);
    // The text can be found because so short a member lies uncompressed in the archive; the ASSERT
    // stops the test if that ever changes. The member's name, "one.txt", does not match, as the
    // search includes the line feed. Replacing one byte keeps all lengths and headers valid, so
    // the checksum alone is wrong.
    const std::size_t at = bytes.rfind("one\n");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'X';
    Write(archive, bytes);
    const int code = run(BuildTestCommand());
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ExitCodeReport(ArchiverForKind(KIND_ARJ)->exitCodeTable("ARJ"), code),
              "Error 3:\r\nCRC error (header or file CRC error)");
}

TEST_F(ArchiverRun, ArcExtractsTheSelectionInAsManyCommandsAsItNeeds) {
    if (!HaveArc()) GTEST_SKIP() << "arc is not installed";
    const fs::path src = dir_ / "s";
    std::vector<std::string> names;
    // Each name is 12 characters long, "file0000.txt" to "file0029.txt". The 29 that get selected
    // take 376 characters with a blank between them, enough to need more than one command.
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "file%04d.txt", i);
        names.push_back(name);
        Write(src / name, "content " + std::to_string(i) + "\n");
    }
    // The archive made by the peer tool.
    const fs::path archive = dir_ / "a.arc";
    {
        // The names on the command line are relative, so arc has to be started in the folder that
        // holds the files.
        fs::current_path(src);
        std::string command = "arc a " + archive.string();
        for (const std::string& n : names) command += " " + n;
        command += " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        fs::current_path(savedCwd_);
    }
    CurrentSettings().programs.arc = "arc";
    openArchive(archive, KIND_ARC);
    ASSERT_EQ(members().size(), names.size());

    // Select all but the first: more than one command's worth of names.
    struct AllButFirst : ListHost {
        bool isSelected(std::size_t position) const override { return position > 0; }
    } host;
    // The host is registered by address and must outlive every look-up of the selection; it lives
    // to the end of this test, and TearDown clears the pointer.
    SetListHost(&host);
    const std::optional<std::vector<std::string>> specs = ArcMemberNames();
    ASSERT_TRUE(specs);
    // Each string holds the names for one command, so at least two prove that the selection was
    // split.
    ASSERT_GE(specs->size(), 2u);
    const fs::path out = dir_ / "o";
    fs::create_directory(out);
    for (const std::string& spec : *specs) {
        // Every command starts from the same directory, wherever the one before may have left the
        // process.
        fs::current_path(savedCwd_);
        const std::optional<DosCommand> c =
            BuildExtractCommand(MemberSpec::FromText(spec), out.string(), false, true);
        EXPECT_EQ(run(c), 0) << ui_.transcript();
    }
    // Position 0 is the one member the host reports as not selected, so it must not have been
    // extracted by any of the commands.
    EXPECT_FALSE(fs::exists(out / Open().list.display[0]->path));
    for (std::size_t i = 1; i < Open().list.display.size(); ++i) {
        const std::string name = Open().list.display[i]->path;
        EXPECT_EQ(Read(out / name), Read(src / name)) << name;
    }
    // A failure of an ARC program is "Error extracting".
    fs::current_path(savedCwd_);
    // With the archive gone the command can still be built, and it is arc itself that fails.
    fs::remove(archive);
    const std::optional<DosCommand> broken = BuildExtractCommand({}, out.string(), false, true);
    ASSERT_TRUE(broken);
    EXPECT_EQ(RunDosCommandAndReport(*broken), 1);
    EXPECT_TRUE(ui_.shown(406, 74));
}

// ---- The stand-ins ----

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(ArchiverRun, PkunzipIsGivenEveryPathAsOneArgumentAndReadsItsList) {
    const std::string pkunzip = recorder("PKUNZIP");
    CurrentSettings().programs.pkunzip = pkunzip;
    const fs::path archive = dir_ / "a b.zip";
    // Two bytes are enough: pretendOpen does not read the file, and neither does the recorder.
    Write(archive, "PK");
    pretendOpen(archive, KIND_ZIP);
    Open().password = "p w";
    std::unique_ptr<RunDirectory> runDir = RunDirectory::Create();
    ASSERT_TRUE(runDir);
    // The list's folder has a blank too, so "@" and the path must arrive together as one argument;
    // otherwise the recorder could not open the list and would write "list-missing".
    const fs::path listDir = fs::path(runDir->path()) / "l d";
    fs::create_directory(listDir);
    const std::vector<std::string> names = {"x y/z.txt", "plain.txt"};
    const std::optional<std::string> list = WriteNameListFile(names, listDir.string());
    ASSERT_TRUE(list);
    const fs::path out = dir_ / "o d";
    std::optional<DosCommand> c =
        BuildExtractCommand(MemberSpec::FromListFile(*list), out.string(), true, true);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->password, "p w");
    c->directory = runDir.get();
    EXPECT_EQ(run(c), 0) << ui_.transcript();
    // "-sp w" is the switch -s followed directly by the password "p w", kept together despite the
    // blank. The two "list:" lines come right after the "@" argument because the recorder reads
    // the list at that point, which also shows that the file still existed during the run.
    EXPECT_EQ(Lines(Read(pkunzip + ".rec")),
              (std::vector<std::string>{"arg:-sp w", "arg:-d", "arg:-o", "arg:" + archive.string(),
                                        "arg:" + out.string(), "arg:@" + *list, "list:x y/z.txt",
                                        "list:plain.txt"}));
}

TEST_F(ArchiverRun, PkzipAddAndItsExitCodes) {
    const std::string pkzip = recorder("PKZIP");
    CurrentSettings().programs.pkzip = pkzip;
    CurrentSettings().programs.pkunzip = recorder("PKUNZIP");
    CurrentSettings().workDir = (dir_ / "w d").string();
    CurrentSettings().workDirRemovableOnly = false;
    Options().zipCompression = 4;
    Options().recurse = 1;
    const fs::path archive = dir_ / "n.zip";
    pretendOpen(archive, KIND_ZIP);
    const std::vector<std::string> files = {"a b.txt", "c.txt"};
    const std::optional<std::string> list = WriteNameListFile(files, dir_.string());
    ASSERT_TRUE(list);
    // A Freshen of an archive that is not there yet adds.
    EXPECT_EQ(run(BuildAddCommand(Op::Freshen, MemberSpec::FromListFile(*list))), 0) << ui_.transcript();
    // The archive was never written, so the Freshen appears as -a. The work directory follows -b
    // without a separator, and its blank must not split the argument. The compression setting of 4
    // is expected as -e0, not as -e4.
    EXPECT_EQ(Lines(Read(pkzip + ".rec")),
              (std::vector<std::string>{"arg:-b" + (dir_ / "w d").string(), "arg:-a", "arg:-e0", "arg:-r",
                                        "arg:-p", "arg:" + archive.string(), "arg:@" + *list, "list:a b.txt",
                                        "list:c.txt"}));

    // PKZIP's code 14 is in the table, after the out-of-memory codes.
    Write(pkzip + ".exit", "14");
    const std::optional<DosCommand> again = BuildAddCommand(Op::Add, MemberSpec::FromListFile(*list));
    ASSERT_TRUE(again);
    EXPECT_EQ(RunDosCommandAndReport(*again), 1);
    EXPECT_EQ(Runner().exitCode, 14);
    // The table is picked by the label the built command carries, not by a name written out here.
    EXPECT_EQ(ExitCodeReport(ArchiverForKind(KIND_ZIP)->exitCodeTable(again->label), 14),
              "Error 14:\r\nDisk full");
    ASSERT_FALSE(ui_.dialogs().empty());
    EXPECT_EQ(ui_.dialogs().back().number, kDialogDosCommandError);
}

TEST_F(ArchiverRun, LhaDeleteAndExtractThroughTheLauncher) {
    const std::string lha = recorder("lha");
    CurrentSettings().programs.lha = lha;
    const fs::path archive = dir_ / "a b.lzh";
    Write(archive, "x");
    pretendOpen(archive, KIND_LZH);
    const std::vector<std::string> names = {"dir/one.txt"};
    const std::optional<std::string> list = WriteNameListFile(names, dir_.string());
    ASSERT_TRUE(list);
    EXPECT_EQ(run(BuildDeleteCommand(MemberSpec::FromListFile(*list))), 0);
    EXPECT_EQ(Lines(Read(lha + ".rec")),
              (std::vector<std::string>{"arg:d", "arg:/m1", "arg:/p", "arg:" + archive.string(),
                                        "arg:@" + *list, "list:dir/one.txt"}));
    const fs::path out = dir_ / "o d";
    // The recorder truncates its record at each start, so the lines checked next belong to this
    // run and not to the delete before it. The wildcard must arrive as it stands, and the target
    // folder gets a closing slash.
    EXPECT_EQ(run(BuildExtractCommand(MemberSpec::FromText("*.txt"), out.string(), true, false)), 0);
    EXPECT_EQ(Lines(Read(lha + ".rec")),
              (std::vector<std::string>{"arg:e", "arg:/x1", "arg:/c1", "arg:/n1", "arg:" + archive.string(),
                                        "arg:" + out.string() + "/", "arg:*.txt"}));
    // Written last, since the two runs above need the recorder's default code of 0.
    Write(lha + ".exit", "2");
    const int code = run(BuildTestCommand());
    EXPECT_EQ(code, 2);
    EXPECT_EQ(ExitCodeReport(ArchiverForKind(KIND_LZH)->exitCodeTable("LHA"), code),
              "Error 2:\r\nFatal error.  Process terminated without transactions");
}

}  // namespace
}  // namespace orvane
