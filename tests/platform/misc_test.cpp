/*
 * Tests the services that the rest of the program shares: number and path text, the temporary
 * directory and its files, the trace log, program lookup, tree deletion, and the busy and beep
 * state. Much of it lives in the process-wide objects behind Services() and Volumes(), which the
 * fixture resets before each test. Calls that make temporary files or directories work in the
 * directory ChooseTempDirectory picked, so tests choose one first. Tree deletion in turn depends
 * on which directories were made by MakeTempSubdirectory or allowed by name. Messages and beeps go
 * to a ScriptedUi, which the tests then ask what was shown.
 */
#include "platform/misc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/intl.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/volume.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedUi;
using testing::TempDir;
using testing::WriteTextFile;
using testing::ReadTextFile;

// Every variable the temporary directory is chosen from, cleared.
void ClearTempVariables() {
    // The variables are removed, not emptied. The fixture's keep array restores them after the
    // test.
    for (const char* v : {"QVTMP", "TMP", "TEMP", "PKTMP", "TMPDIR"}) unsetenv(v);
}

// Each test starts with fresh services and volumes, the C locale and a temporary directory of its
// own. The members are constructed before SetUp runs, so keep has seen LC_ALL before it is
// changed.
class Services_ : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServices();
        // The mount test points the volume table at a file in its own temporary directory, which
        // is gone afterwards; the next test must not read it.
        ResetVolumes();
        setenv("LC_ALL", "C", 1);
        // Follows setenv, because the settings are taken from the locale at the moment of the
        // reload. The grouping tests expect the comma that the C locale gives.
        ReloadIntl();
    }
    void TearDown() override { ResetServices(); }
    TempDir tmp;
    // What the tests set is put back for the next test.
    testing::ScopedEnv keep[7] = {testing::ScopedEnv("QVTMP"), testing::ScopedEnv("TMP"), testing::ScopedEnv("TEMP"),
                                  testing::ScopedEnv("PKTMP"), testing::ScopedEnv("TMPDIR"), testing::ScopedEnv("PATH"),
                                  testing::ScopedEnv("LC_ALL")};
};

TEST_F(Services_, FormatNumberGroupsInThrees) {
    struct Case { std::uint64_t value; const char* text; };
    // The largest 64-bit value is reserved for an unknown size and shows as "?", so the largest
    // number that can be shown is one less. The largest 32-bit value has no such meaning and is
    // grouped like the others.
    const Case cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"},
        {0xFFFFFFFFu, "4,294,967,295"}, {0xFFFFFFFEu, "4,294,967,294"}, {1ull << 40, "1,099,511,627,776"},
        {18446744073709551614ull, "18,446,744,073,709,551,614"},
        {18446744073709551615ull, "?"},   // the unknown size
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.value;
}

TEST_F(Services_, FormatNumberTakesTheSeparatorSetting) {
    struct Case { const char* setting; const char* text; };
    // Just the first character of the setting counts: " x" groups with a blank, and a three-byte
    // UTF-8 character is used whole. The literals are split after \xaf because the digits that
    // follow would otherwise be read as part of the escape.
    const Case cases[] = {{"", "1234567"}, {".", "1.234.567"}, {" x", "1 234 567"}, {"\xe2\x80\xaf", "1\xe2\x80\xaf" "234\xe2\x80\xaf" "567"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteProfileString("win.ini", "Intl", "sThousand", c.setting));
        ReloadIntl();
        EXPECT_EQ(FormatNumber(1234567), c.text) << '"' << c.setting << '"';
    }
}

TEST_F(Services_, PathTextHelpers) {
    struct Case { const char* in; const char* added; const char* stripped; };
    // The separator is "/". Adding leaves an empty path empty, since a slash would turn it into
    // the root. Stripping takes off one slash at most and leaves "/" alone, so "//" becomes "/".
    const Case cases[] = {
        {"/", "/", "/"}, {"/tmp", "/tmp/", "/tmp"}, {"/tmp/", "/tmp/", "/tmp"}, {"a", "a/", "a"},
        {"a/", "a/", "a"}, {"", "", ""}, {"//", "//", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddBackslash(c.in), c.added) << c.in;
        EXPECT_EQ(StripBackslash(c.in), c.stripped) << c.in;
    }
}

TEST_F(Services_, IncompleteFileIds) {
    ScriptedUi ui;
    struct Case { const char* dir; bool complete; };
    // A directory is incomplete when it contains a slash but does not begin with one. A bare name
    // such as "arj" and an empty text pass.
    const Case cases[] = {{"/usr/bin", true}, {"arj", true}, {"", true}, {"/", true}, {"tools/arj", false}, {"./x", false}};
    for (const Case& c : cases) {
        // Drops the message of the previous case, which would otherwise count as shown for this
        // one.
        ui.clear();
        EXPECT_EQ(CheckCompleteFileId(c.dir, nullptr), c.complete) << c.dir;
        EXPECT_EQ(ui.shown(316, 80), !c.complete) << c.dir;
    }
}

TEST_F(Services_, TempDirectoryFallsBackPastMissingDirectories) {
    ClearTempVariables();
    setenv("TEMP", (tmp / "missing").c_str(), 1);
    ChooseTempDirectory("");
    EXPECT_EQ(Services().tempDir, "/tmp/");
    // The flag tells whether the setting itself was used, not whether a directory was found.
    EXPECT_FALSE(Services().tempDirFromSetting);
}

TEST_F(Services_, TempDirectoryCandidatesInOrder) {
    ClearTempVariables();
    fs::create_directories(tmp / "setting");
    fs::create_directories(tmp / "qvtmp");
    fs::create_directories(tmp / "tmpdir");
    WriteTextFile(tmp / "plainfile", "x");
    const std::string t = tmp.path().string();

    ChooseTempDirectory(t + "/setting/");
    // The setting comes before the variables, and its own trailing slash is not doubled.
    EXPECT_EQ(Services().tempDir, t + "/setting/");
    EXPECT_TRUE(Services().tempDirFromSetting);

    setenv("QVTMP", (t + "/qvtmp").c_str(), 1);
    setenv("TMPDIR", (t + "/tmpdir").c_str(), 1);
    ChooseTempDirectory(t + "/plainfile");   // not a directory
    EXPECT_EQ(Services().tempDir, t + "/qvtmp/");
    EXPECT_FALSE(Services().tempDirFromSetting);

    setenv("QVTMP", "relative/dir", 1);   // only absolute paths count
    // An empty variable is passed over like a missing one. With QVTMP relative, and TEMP and PKTMP
    // cleared, TMPDIR is the first usable candidate.
    setenv("TMP", "", 1);
    ChooseTempDirectory("");
    EXPECT_EQ(Services().tempDir, t + "/tmpdir/");

    // A directory whose unique names are all taken cannot be used.
    for (unsigned n = 1; n <= 999; ++n) {
        char name[16];
        // The names count in hexadecimal, from QV1 up to QV3e7 for 999.
        std::snprintf(name, sizeof name, "QV%x", n);
        WriteTextFile(tmp / "tmpdir" / name, "");
    }
    ChooseTempDirectory("");
    // TMPDIR exists and is writable, yet it is passed over: a candidate has to allow a new unique
    // file, not merely exist.
    EXPECT_EQ(Services().tempDir, "/tmp/");
    EXPECT_TRUE(fs::exists(tmp / "setting")) << "the test file is deleted again";
    EXPECT_TRUE(fs::is_empty(tmp / "setting"));
}

TEST_F(Services_, TraceLogAppendsToTheSettingsDirectory) {
    ChooseTempDirectory(tmp.path().string());
    EXPECT_FALSE(fs::exists(TraceLogPath())) << "nothing is written while tracing is off";
    Services().traceOn = true;
    // Chosen a second time because the choice itself writes a line once tracing is on; that is the
    // first line of the log expected below.
    ChooseTempDirectory(tmp.path().string());
    // The command line: an argument with a blank or an empty one is quoted.
    const std::string_view args[] = {"/extract", "my archive.zip", "", "x\ty"};
    TraceCommandLine(args);
    EXPECT_EQ(TraceLogPath(), (tmp / "config" / "orvane" / "orvane.log").string());
    // A tab counts as a blank for quoting, so the last argument stands in quotes with the tab
    // unchanged inside.
    EXPECT_EQ(ReadTextFile(TraceLogPath()),
              "Temp file prefix: " + tmp.path().string() + "/\ncl:/extract \"my archive.zip\" \"\" \"x\ty\"\n");
    // A later run appends.
    ResetServices();
    Services().traceOn = true;
    TraceLine("second run");
    // The text searched for spans the end of the first run and the new line, which proves that the
    // file was neither cut off nor started afresh.
    EXPECT_NE(ReadTextFile(TraceLogPath()).find("\"x\ty\"\nsecond run\n"), std::string::npos);
}

TEST_F(Services_, UniqueTempFilesNeverOverwrite) {
    ChooseTempDirectory(tmp.path().string());
    const fs::path outside = tmp / "precious.txt";
    WriteTextFile(outside, "keep me");
    fs::create_symlink(outside, tmp / "QVT1");   // a planted link at the first name
    auto first = MakeUniqueTempFile("QVT");
    ASSERT_TRUE(first);
    // The link takes up the name QVT1 although it is not a regular file, so the count goes on.
    // Opening it would have written through to precious.txt.
    EXPECT_EQ(*first, (tmp / "QVT2").string());
    EXPECT_EQ(ReadTextFile(outside), "keep me");
    auto second = MakeUniqueTempFile("QVT");
    ASSERT_TRUE(second);
    // The first file still exists and holds its number, so the next call has to go one further.
    EXPECT_EQ(*second, (tmp / "QVT3").string());
    EXPECT_TRUE(IsRegularFile(*second)) << "the empty file stays as the reservation";
    struct stat st;
    ASSERT_EQ(::stat(second->c_str(), &st), 0);
    // The mask drops the file type bits; the owner alone can read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Services_, UniqueTempFileFailsAfter999Collisions) {
    ChooseTempDirectory(tmp.path().string());
    for (unsigned n = 1; n <= 999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "QVT%x", n);
        WriteTextFile(tmp / name, name);
    }
    EXPECT_EQ(MakeUniqueTempFile("QVT"), std::nullopt);
    EXPECT_EQ(ReadTextFile(tmp / "QVT3e7"), "QVT3e7") << "no existing name is overwritten";
    // 3e8 is 1000, one past the last number tried.
    EXPECT_FALSE(fs::exists(tmp / "QVT3e8"));
}

TEST_F(Services_, TempSubdirectoriesArePrivate) {
    ScriptedUi ui;
    ChooseTempDirectory(tmp.path().string());
    auto a = MakeTempSubdirectory();
    auto b = MakeTempSubdirectory();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(fs::path(*a).parent_path(), tmp.path());
    EXPECT_EQ(fs::path(*a).filename().string().substr(0, 2), "qv");
    struct stat st;
    ASSERT_EQ(::stat(a->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Set directly, because ChooseTempDirectory would pass over a missing directory and there
    // would be nothing to fail.
    Services().tempDir = (tmp / "gone").string() + "/";
    EXPECT_EQ(MakeTempSubdirectory(), std::nullopt);
    EXPECT_TRUE(ui.shown(358, 62)) << ui.transcript();
}

TEST_F(Services_, FindOnPathTakesOnlyExecutableRegularFiles) {
    const fs::path a = tmp / "a", b = tmp / "b", c = tmp / "c";
    for (const fs::path& d : {a, b, c}) fs::create_directories(d);
    WriteTextFile(a / "tool", "#!/bin/sh\n");                 // not executable
    fs::create_directories(a / "dirtool");                 // a directory, executable bit and all
    WriteTextFile(b / "tool", "#!/bin/sh\n");
    fs::permissions(b / "tool", fs::perms::owner_all);
    WriteTextFile(c / "dirtool", "#!/bin/sh\n");
    fs::permissions(c / "dirtool", fs::perms::owner_all);
    fs::create_symlink(b / "tool", c / "linked");
    // The directory a comes first, so its unusable entries must be passed over and not end the
    // search. The doubled colon makes an empty entry in the middle, which must not end it either.
    setenv("PATH", (a.string() + "::" + b.string() + ":" + c.string()).c_str(), 1);

    EXPECT_EQ(FindOnPath("tool"), (b / "tool").string());
    EXPECT_EQ(FindOnPath("dirtool"), (c / "dirtool").string());
    // The link's target decides whether it is executable, but the path returned is that of the
    // link.
    EXPECT_EQ(FindOnPath("linked"), (c / "linked").string());
    EXPECT_EQ(FindOnPath("tool.exe"), std::nullopt) << "nothing is appended or taken away";
    EXPECT_EQ(FindOnPath("missing"), std::nullopt);
    EXPECT_EQ(FindOnPath(""), std::nullopt);
    // A name with a slash is not searched for, although b/tool does exist below the test
    // directory.
    EXPECT_EQ(FindOnPath("b/tool"), std::nullopt);

    Located found = LocateProgram("tool");
    EXPECT_TRUE(found.ok());
    EXPECT_EQ(found.path, (b / "tool").string());
    Located byPath = LocateProgram((a / "tool").string());
    // This is the file without an execute bit that the search by name skipped. For a path only its
    // existence counts here.
    EXPECT_EQ(byPath.path, (a / "tool").string()) << "a configured path is taken as it is";
    Located missingPath = LocateProgram((a / "nothing").string());
    EXPECT_FALSE(missingPath.ok());
    EXPECT_EQ(missingPath.error, "File " + (a / "nothing").string() + " not found");
    Located missingName = LocateProgram("pkzip");
    // A bare name has its own message, which mentions the path, so the user can tell a failed
    // search from a wrong file name.
    EXPECT_EQ(missingName.error, "File pkzip not found in your path");
    EXPECT_FALSE(LocateProgram("").ok());
}

// A tree made by this run, with links that lead outside it.
struct Tree {
    fs::path root;
    fs::path outsideDir;
    fs::path outsideFile;
};

// Builds the tree for the deletion tests. The root has to come from MakeTempSubdirectory, because
// DeleteTree refuses a directory it does not know. The files outside hold "keep", so a deletion
// that follows a link shows up as a missing or changed file.
Tree MakeTree(const TempDir& tmp) {
    ChooseTempDirectory(tmp.path().string());
    Tree t;
    t.root = *MakeTempSubdirectory();
    t.outsideDir = tmp / "outside";
    t.outsideFile = tmp / "outside.txt";
    fs::create_directories(t.outsideDir / "deep");
    WriteTextFile(t.outsideDir / "deep" / "precious", "keep");
    WriteTextFile(t.outsideFile, "keep");
    fs::create_directories(t.root / "a" / "b" / "c");
    WriteTextFile(t.root / "top.txt", "x");
    WriteTextFile(t.root / "a" / "b" / "c" / "leaf", "x");
    fs::create_directory_symlink(t.outsideDir, t.root / "a" / "linkdir");
    fs::create_symlink(t.outsideFile, t.root / "a" / "b" / "linkfile");
    // The target does not exist, so a check that follows links would report nothing here and leave
    // the link in the way of removing its directory.
    fs::create_symlink(tmp / "nowhere", t.root / "dangling");
    fs::create_directories(t.root / "locked");
    WriteTextFile(t.root / "locked" / "inside", "x");
    // Without write permission on the directory an ordinary user cannot remove the file inside, so
    // the deletion has to change the mode first. The file is written before the permission goes.
    fs::permissions(t.root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    return t;
}

TEST_F(Services_, DeleteTreeRemovesLinksWithoutFollowingThem) {
    ScriptedUi ui;
    Tree t = MakeTree(tmp);
    ASSERT_TRUE(DeleteTree(t.root.string())) << ui.transcript();
    // Looks at the entry itself without following it, so a leftover link would count as well.
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.root)));
    EXPECT_EQ(ReadTextFile(t.outsideDir / "deep" / "precious"), "keep");
    EXPECT_EQ(ReadTextFile(t.outsideFile), "keep");
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_TRUE(DeleteTree(t.root.string())) << "a tree already gone is no failure";
}

TEST_F(Services_, DeleteTreeLeavesTheCurrentDirectoryFirst) {
    ScriptedUi ui;
    Tree t = MakeTree(tmp);
    const fs::path before = fs::current_path();
    // Puts the process two levels inside the tree, which would leave it in a directory that no
    // longer exists.
    fs::current_path(t.root / "a" / "b");
    // The result is stored and checked later, so that the old current directory is restored before
    // an expectation is evaluated.
    const bool ok = DeleteTree(t.root.string());
    const fs::path now = fs::current_path();
    fs::current_path(before);
    EXPECT_TRUE(ok) << ui.transcript();
    // The process ends up in the parent of the deleted root, the nearest directory that is still
    // there.
    EXPECT_EQ(now, tmp.path());
}

TEST_F(Services_, DeleteTreeNeverCrossesAMount) {
    ScriptedUi ui;
    Tree t = MakeTree(tmp);
    // The mount table says a file system is mounted at a/b.
    const fs::path table = tmp / "mountinfo";
    // Each line gives a mount's number, its parent's number, the device and, as the fifth field,
    // the mount point. The second line puts device 8:17 at a/b below mount 22. Nothing is really
    // mounted, so the table alone can tell DeleteTree about the border.
    WriteTextFile(table, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                     "90 22 8:17 / " + (t.root / "a" / "b").string() + " rw - vfat /dev/sdb1 rw\n");
    Volumes().mountInfo = table.string();
    EXPECT_FALSE(DeleteTree(t.root.string()));
    EXPECT_TRUE(ui.shown(446, 103)) << ui.transcript();
    EXPECT_NE(ui.last()->text.find(t.root.string()), std::string::npos) << "the message names the directory";
    EXPECT_TRUE(fs::exists(t.root / "a" / "b" / "c" / "leaf")) << "nothing on the other file system is touched";
    EXPECT_EQ(ReadTextFile(t.outsideDir / "deep" / "precious"), "keep");
}

TEST_F(Services_, DeleteTreeRefusesDirectoriesItDidNotMake) {
    ScriptedUi ui;
    const fs::path mine = tmp / "users-own";
    // Made by the test directly, so it is not among the directories the services know as their
    // own.
    fs::create_directories(mine / "docs");
    WriteTextFile(mine / "docs" / "letter", "keep");
    // The refusal ends in ProgramStopped and not in a false result as for the mount: deleting an
    // unknown directory is treated as an error of the program.
    EXPECT_THROW(DeleteTree(mine.string()), testing::ProgramStopped);
    EXPECT_EQ(ReadTextFile(mine / "docs" / "letter"), "keep");

    // A link to an owned directory is not the directory.
    Tree t = MakeTree(tmp);
    fs::create_directory_symlink(t.root, tmp / "alias");
    EXPECT_THROW(DeleteTree((tmp / "alias").string()), testing::ProgramStopped);
    EXPECT_TRUE(fs::exists(t.root / "top.txt"));

    AllowDeleteTree(mine.string());
    // The same call that was refused above succeeds once the directory has been allowed by name.
    EXPECT_TRUE(DeleteTree(mine.string()));
    EXPECT_FALSE(fs::exists(mine));
}

// The busy state: the window hears of each change once; a second enter is
// not counted, one leave ends it, and so does a message box.
TEST_F(Services_, BusyStateAndItsHooks) {
    std::vector<std::string> heard;
    // The hooks capture heard by reference, so they must not outlive this test; they are replaced
    // below and reset in TearDown.
    Services().window.busyChanged = [&](bool busy) { heard.push_back(busy ? "busy" : "idle"); };
    Services().window.dropPendingStatusRefresh = [&] { heard.push_back("drop refresh"); };
    Services().window.refreshStatusBar = [&] { heard.push_back("status"); };
    EnterBusy();
    EnterBusy();
    EXPECT_TRUE(Services().busy);
    LeaveBusy();
    EXPECT_FALSE(Services().busy);
    // The first enter gives three calls and the second none. The single leave gives the last two,
    // so enters and leaves are not paired by a counter.
    EXPECT_EQ(heard, (std::vector<std::string>{"busy", "drop refresh", "status", "idle", "status"}));

    ScriptedUi ui;
    EnterBusy();
    ShowError(1, nullptr, "IO Error");
    EXPECT_FALSE(Services().busy) << "a message box ends the busy state";
    // Without a window nothing is called and nothing fails.
    Services().window = WindowHooks{};
    EnterBusy();
    LeaveBusy();
    EXPECT_FALSE(Services().busy);
}

TEST_F(Services_, BeepOnlyAfterLongOperations) {
    ScriptedUi ui;
    struct Case { bool option; std::chrono::milliseconds ago; int beeps; };
    const Case cases[] = {{true, std::chrono::milliseconds(2000), 1}, {true, std::chrono::milliseconds(0), 0},
                          {false, std::chrono::milliseconds(5000), 0}};
    for (const Case& c : cases) {
        ui.clear();
        Services().beepAfterLong = c.option;
        MarkOperationStart();
        // Moves the start back in time instead of waiting. With the option on, 2000 ms must beep
        // once and 0 ms not at all; with it off, even 5000 ms stays silent.
        Services().operationStart -= c.ago;
        BeepIfLong();
        EXPECT_EQ(ui.beeps(), c.beeps) << c.option << " " << c.ago.count();
    }
}

}  // namespace
}  // namespace orvane
