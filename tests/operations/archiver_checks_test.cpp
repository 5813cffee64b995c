// The checks before an external command, the commands of the open archive,
// list files and ARC names. Programs are small files whose date, size and
// first bytes are what the checks look at; nothing is run here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/list.h"
#include "operations/archivers/archiver.h"
#include "operations/runner/exit_report.h"
#include "platform/misc.h"
#include "platform/texts.h"
#include "settings/settings.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane {
namespace {

using testing::ScriptedUi;
using Op = ArchiverOperation;

// A calendar day as people write it, with the full year and months from 1 to 12; program()
// converts it for the C library.
struct Date {
    int year, month, day;
};

// The checks read program-wide settings and the open archive, so the fixture resets both and
// builds stand-alone inputs: program() makes a file that can pass for an archiver and
// openArchive() fills the member list directly. A test sets a program location, opens an archive,
// and then asks for a check or a command.
class ArchiverChecks : public ::testing::Test {
protected:
    void SetUp() override {
        // Building an ARC extraction changes the current directory, so the starting one is kept
        // for TearDown.
        savedCwd_ = std::filesystem::current_path();
        testing::ResetProgramState();
        ResetRunner();
        // The tests that do not set an option themselves rely on the defaults.
        Options() = DefaultOptions();
        RegisterStandardArchivers();
        // Temporary files go below the test's own directory and disappear with it.
        ChooseTempDirectory(dir_.path().string());
    }
    void TearDown() override {
        // A SelectingHost lives on the stack of its test and is already gone here, so the pointer
        // is dropped before anything else runs.
        SetListHost(nullptr);
        testing::ResetProgramState();
        ResetRunner();
        // Done while dir_ still exists; the directory is removed only when the members are
        // destroyed, after TearDown.
        std::filesystem::current_path(savedCwd_);
    }

    // A program file: `size` bytes starting with "MZ" (a DOS program) or
    // "#!" (a native one), dated at noon of the given day.
    std::string program(const std::string& name, Date date, std::size_t size, bool dos = true) {
        const std::string path = (dir_ / name).string();
        std::string bytes(size, '\0');
        // The marker takes the place of the first two bytes, so the file keeps the requested size
        // for any size of at least two. The size matters because some checks compare it exactly.
        bytes.replace(0, 2, dos ? "MZ" : "#!");
        // The stream is a temporary and closes at the end of this statement. The date must be set
        // after that, since a later write would move it to the present.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ::chmod(path.c_str(), 0755);
        std::tm t{};
        // The C structure counts years from 1900 and months from 0, so December 1992 becomes 92
        // and 11.
        t.tm_year = date.year - 1900;
        t.tm_mon = date.month - 1;
        t.tm_mday = date.day;
        t.tm_hour = 12;
        // A value of -1 lets mktime find out whether summer time applies. Noon keeps the file well
        // inside the intended day.
        t.tm_isdst = -1;
        // The first entry is the access time and the second the modification time; both get the
        // same moment.
        const timeval times[2] = {{std::mktime(&t), 0}, {std::mktime(&t), 0}};
        ::utimes(path.c_str(), times);
        return path;
    }

    // Makes an open archive without a real one: a one-byte file for the path, and entries added by
    // hand. The kind comes from the argument and not from the name, so "a.x" can be any kind. It
    // also clears the password, so a test must set its password after this call.
    void openArchive(ArchiveKind kind, const std::string& name,
                     std::initializer_list<const char*> members = {"A.TXT"}) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path) << "x";
        // An ASSERT inside a helper leaves only the helper; the calling test goes on.
        ASSERT_TRUE(ReadMembers([&] {
            for (const char* m : members) AddEntry(m, false, 0, 1, 1);
            return true;
        }));
        Open().path = path;
        Open().kind = kind;
        Open().password.clear();
    }

    std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path savedCwd_;
    ScriptedUi ui_;
    testing::TempDir dir_;
};

// Later than both limits used below, 19 January 1992 for ARJ and 28 December 1992 for the ZIP
// programs, so a program of this date is not refused for its age.
constexpr Date kModern = {2020, 5, 1};

// ---- Locating programs ----

TEST_F(ArchiverChecks, AnEmptyLocationNamesTheProgram) {
    struct Case {
        const char* key;
        bool password;
        const char* text;
    };
    const Case cases[] = {
        {"pkzip", false, "PKZIP not installed in Options/Program Locations dialog box."},
        {"pkunzip", false, "PKUNZIP not installed in Options/Program Locations dialog box."},
        {"pkunzip", true,
         "PKUNZIP not installed in Options/Program Locations dialog box but is required for password protection."},
        {"pkzip", true,
         "PKZIP not installed in Options/Program Locations dialog box but is required for password protection."},
        {"lha", true, "LHA not installed in Options/Program Locations dialog box."},
        {"arj", false, "ARJ not installed in Options/Program Locations dialog box."},
        {"arc", false, "ARC extraction not installed in Options/Program Locations dialog box."},
    };
    for (const Case& c : cases) {
        // The keys that start with "p" are the ZIP programs and get a ZIP archive. The others
        // share the LZH kind, which works for "arj" and "arc" too because the key alone picks the
        // program.
        openArchive(c.key[0] == 'p' ? KIND_ZIP : KIND_LZH, "a.x");
        // The password adds its reason to the message only for the ZIP programs; the "lha" row has
        // a password and still expects the plain text.
        Open().password = c.password ? "pw" : "";
        ui_.clear();
        EXPECT_FALSE(LocateArchiver(c.key).has_value());
        ASSERT_TRUE(ui_.shown(318, 71)) << ui_.transcript();
        // Only the opening words are compared, since the message may go on after them.
        EXPECT_EQ(ui_.find(318)->text.substr(0, std::string(c.text).size()), c.text) << c.key;
    }
}

TEST_F(ArchiverChecks, EncryptedMembersAlsoNeedThePrograms) {
    openArchive(KIND_ZIP, "a.zip");
    Open().list.any_encrypted = true;
    // No password is set here: an encrypted member is enough to give the password reason. The 0
    // means that no generation could be found because the program is missing.
    EXPECT_EQ(CheckZipGeneration(false), 0);
    ASSERT_TRUE(ui_.shown(318, 71));
    EXPECT_NE(ui_.find(318)->text.find("required for password protection"), std::string::npos);
}

TEST_F(ArchiverChecks, ASpannedSetAlsoNeedsThePrograms) {
    openArchive(KIND_ZIP, "a.zip");
    // The archive has neither a password nor encrypted members, so this flag alone brings the disk
    // spanning reason.
    Open().zip.needs_external_unzip = true;
    EXPECT_FALSE(LocateArchiver("pkunzip").has_value());
    ASSERT_TRUE(ui_.shown(318, 71));
    EXPECT_EQ(ui_.find(318)->text.find(
                  "PKUNZIP not installed in Options/Program Locations dialog box but is required "
                  "for disk spanning."),
              0u);
}

TEST_F(ArchiverChecks, ALocationThatCannotBeFoundGivesLocateProgramsText) {
    openArchive(KIND_ARJ, "a.arj");
    // A location with a directory part is looked for just there and reported as not found.
    CurrentSettings().programs.arj = (dir_ / "missing/arj").string();
    EXPECT_FALSE(LocateArchiver("arj").has_value());
    EXPECT_TRUE(ui_.shown(0, 72)) << ui_.transcript();
    EXPECT_NE(ui_.last()->text.find("not found"), std::string::npos);
    ui_.clear();
    // A bare name is searched for in the path, so the text for a failure says that instead.
    CurrentSettings().programs.arj = "no-such-archiver-here";
    EXPECT_FALSE(LocateArchiver("arj").has_value());
    EXPECT_NE(ui_.last()->text.find("not found in your path"), std::string::npos);
    EXPECT_EQ(ui_.last()->helpTopic, 72);
    ui_.clear();
    CurrentSettings().programs.arj = program("arj", kModern, 100, false);
    // On success the configured location itself comes back, and nothing is shown.
    EXPECT_EQ(LocateArchiver("arj"), CurrentSettings().programs.arj);
    EXPECT_TRUE(ui_.messages().empty());
}

// ---- Zip generation ----

TEST_F(ArchiverChecks, ZipGenerationByDateSizeAndMemorySwitchesOnlyForDosPrograms) {
    struct Case {
        const char* name;
        bool zipProgram;
        Date date;
        std::size_t size;
        bool dos;
        bool dpmi, ems, xms, slow;
        int generation;
        const char* switches;
    };
    // A program is generation 1 when it is dated before 28 December 1992 or has exactly the 1.10
    // size of its own kind, 34296 for PKZIP or 23528 for PKUNZIP; otherwise it is 2. For a DOS
    // program of generation 2 each box that is off adds a switch, always in this order: " -)" for
    // DPMI, " -+" for EMS, " --" for XMS. Slow copy adds " -(" for PKZIP only. Generation 1 gets
    // no switches, even with every box off.
    const Case cases[] = {
        {"2.x PKZIP, every box off, slow copy",
         true,
         {1993, 2, 1},
         42166,
         true,
         false,
         false,
         false,
         true,
         2,
         " -) -+ -- -("},
        {"2.x PKUNZIP never slow-copies",
         false,
         {1993, 2, 1},
         29378,
         true,
         false,
         false,
         false,
         true,
         2,
         " -) -+ --"},
        {"2.x PKZIP, DPMI off only", true, {1993, 2, 1}, 42166, true, false, true, true, false, 2, " -)"},
        {"2.x PKZIP, XMS off only", true, {1993, 2, 1}, 42166, true, true, true, false, false, 2, " --"},
        {"every box on", true, {1993, 2, 1}, 42166, true, true, true, true, false, 2, ""},
        {"release day counts", true, {1992, 12, 28}, 42166, true, false, true, true, false, 2, " -)"},
        {"a native program gets no switches", true, kModern, 5000, false, false, false, false, true, 2, ""},
        {"the day before is 1.x", true, {1992, 12, 27}, 42166, true, false, false, false, false, 1, ""},
        {"PKZIP 1.10's size is 1.x", true, {1993, 2, 1}, 34296, true, false, false, false, false, 1, ""},
        {"PKUNZIP 1.10's size is 1.x", false, {1993, 2, 1}, 23528, true, false, false, false, false, 1, ""},
        {"PKUNZIP 1.10's size is not PKZIP's",
         true,
         {1993, 2, 1},
         23528,
         true,
         true,
         true,
         true,
         false,
         2,
         ""},
    };
    for (const Case& c : cases) {
        // Opened afresh for each row, so nothing set in the archive by one row reaches the next.
        openArchive(KIND_ZIP, "a.zip");
        (c.zipProgram ? CurrentSettings().programs.pkzip : CurrentSettings().programs.pkunzip) =
            program(c.zipProgram ? "pkzip.exe" : "pkunzip.exe", c.date, c.size, c.dos);
        Options().pkDpmi = c.dpmi;
        Options().pkEms = c.ems;
        Options().pkXms = c.xms;
        Options().pkSlowMemcopy = c.slow;
        std::string switches;
        EXPECT_EQ(CheckZipGeneration(c.zipProgram, &switches), c.generation) << c.name;
        EXPECT_EQ(switches, c.switches) << c.name;
    }
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
}

TEST_F(ArchiverChecks, AnOldPkunzipWarnsOfDeflatedMembers) {
    openArchive(KIND_ZIP, "a.zip");
    CurrentSettings().programs.pkunzip = program("pkunzip.exe", {1991, 3, 1}, 23528);
    // The old program is accepted without a word as long as no member needs more than it can
    // unpack.
    EXPECT_EQ(CheckZipGeneration(false), 1);
    EXPECT_TRUE(ui_.messages().empty());
    // Deflate is ZIP method 8, so an archive with deflated members has a method above 6.
    Open().zip.method_above_6 = true;
    // The warning does not change the answer: the result is 1 with it and without it, and the
    // caller may go on.
    EXPECT_EQ(CheckZipGeneration(false), 1);
    EXPECT_TRUE(ui_.shown(412, 94)) << ui_.transcript();
    ui_.clear();
    CurrentSettings().programs.pkzip = program("pkzip.exe", {1991, 3, 1}, 34296);
    EXPECT_EQ(CheckZipGeneration(true), 1);  // PKZIP writes what it can itself
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(ArchiverChecks, AMissingZipProgramIsGenerationNothing) {
    openArchive(KIND_ZIP, "a.zip");
    // The caller must treat 0 as a stop; the message has been shown by then.
    EXPECT_EQ(CheckZipGeneration(true), 0);
    EXPECT_TRUE(ui_.shown(318, 71));
}

// ---- ARJ version ----

TEST_F(ArchiverChecks, ArjMustBeFromNineteenJanuary1992AndIsCheckedOncePerRun) {
    const std::string old = program("arj-old", {1992, 1, 18}, 100);
    const std::string good = program("arj", {1992, 1, 19}, 100);
    // One day before the limit is refused, while the program dated on the day itself passes below.
    EXPECT_FALSE(CheckArjVersion(old));
    EXPECT_TRUE(ui_.shown(401, 92));
    EXPECT_EQ(ui_.find(401)->text.find("Aborting operation - Orvane requires ARJ version 2.3 or later"), 0u);
    ui_.clear();
    EXPECT_FALSE(CheckArjVersion(old));  // a failure is not remembered
    // A success is remembered for the run and not for the program it was found with. That is why
    // the old program passes on the next line, and why the order of these calls matters.
    EXPECT_TRUE(CheckArjVersion(good));
    EXPECT_TRUE(CheckArjVersion(old));  // after the first success
    // Clearing the memory makes the next call look at the file again, so the old program is
    // refused once more.
    ForgetArjVersionCheck();
    EXPECT_FALSE(CheckArjVersion(old));
}

// ---- The program gate ----

TEST_F(ArchiverChecks, TheProgramGate) {
    const std::string arj = program("arj", kModern, 100, false);
    struct Case {
        ArchiveKind kind;
        const char* operation;
        const char* configured;  // "" none, "found", "lost"
        bool passes;
        const char* text;
    };
    // Without a configured program, ZIP and TAR pass, and ARJ passes for the operations that only
    // read. Operations that change an archive, or that make a program of it, need the external
    // archiver and name it in the message. Rows with a null text check the result and the message
    // number alone.
    const Case cases[] = {
        {KIND_ZIP, "Add", "", true, nullptr},
        {KIND_TAR, "Extract", "", true, nullptr},
        {KIND_ARJ, "Extract", "", true, nullptr},  // our own decoders read it
        {KIND_ARJ, "Test", "", true, nullptr},
        {KIND_ARJ, "View", "", true, nullptr},
        {KIND_ARJ, "Add", "", false,
         "When working with ARJ files the \"Add\" operation requires the ARJ external program.  This program is not "
         "installed or improperly installed."},
        {KIND_LZH, "Delete", "", false,
         "When working with LZH files the \"Delete\" operation requires the LHA external program.  This program is "
         "not installed or improperly installed."},
        {KIND_ARC, "Make EXE File", "", false,
         "When working with ARC files the \"Make EXE File\" operation requires the ARC (or compatible) external "
         "program.  This program is not installed or improperly installed."},
        {KIND_ARJ, "Extract", "lost", false, nullptr},  // a configured program keeps its route
        {KIND_ARJ, "Add", "found", true, nullptr},
        {KIND_ARJ, "Extract", "found", true, nullptr},
    };
    for (const Case& c : cases) {
        openArchive(c.kind, "a.x");
        // "found" gives a file that exists and "lost" a path that does not; anything else means no
        // program configured.
        const std::string configured = std::string(c.configured) == "found"  ? arj
                                       : std::string(c.configured) == "lost" ? (dir_ / "gone/arj").string()
                                                                             : "";
        // The same value goes into all three locations, so the kind of the archive alone decides
        // which one counts.
        CurrentSettings().programs.arj = configured;
        CurrentSettings().programs.lha = configured;
        CurrentSettings().programs.arc = configured;
        ui_.clear();
        EXPECT_EQ(CheckExternalProgram(c.operation), c.passes) << c.kind << " " << c.operation;
        // The message must appear exactly when the gate refuses, so a pass that still shows it
        // fails as well.
        EXPECT_EQ(ui_.shown(452, 70), !c.passes) << ui_.transcript();
        if (c.text) {
            ASSERT_NE(ui_.find(452), nullptr);
            EXPECT_EQ(ui_.find(452)->text.substr(0, std::string(c.text).size()), c.text);
        }
    }
}

TEST_F(ArchiverChecks, TheWorkDirectory) {
    CurrentSettings().workDir = "/var/work";
    CurrentSettings().workDirRemovableOnly = true;
    EXPECT_EQ(WorkDirectoryFor(dir_.path().string() + "/a.zip"), "");  // a test folder is no removable disk
    CurrentSettings().workDirRemovableOnly = false;
    // With the restriction off the directory applies to any archive. An empty result, as in the
    // other two cases, means that no work directory is used.
    EXPECT_EQ(WorkDirectoryFor(dir_.path().string() + "/a.zip"), "/var/work");
    CurrentSettings().workDir.clear();
    EXPECT_EQ(WorkDirectoryFor(dir_.path().string() + "/a.zip"), "");
}

// ---- Commands of the open archive ----

TEST_F(ArchiverChecks, CommandsOfTheOpenArchive) {
    const std::string arj = program("arj", kModern, 100, false);
    const std::string lha = program("lha", kModern, 100, false);
    // Date and size put both ZIP programs in generation 2, so the memory switches below appear in
    // their commands.
    const std::string pkzip = program("PKZIP.EXE", {1993, 2, 1}, 42166);
    const std::string pkunzip = program("PKUNZIP.EXE", {1993, 2, 1}, 29378);
    ProgramLocations& programs = CurrentSettings().programs;
    programs.pkzip = pkzip;
    programs.pkunzip = pkunzip;
    programs.lha = lha;
    programs.arj = arj;
    // Of the memory boxes only DPMI is off, which gives " -)". Slow copy is on and adds " -("
    // where PKZIP's own switches are used.
    Options().pkDpmi = 0;
    Options().pkEms = 1;
    Options().pkXms = 1;
    Options().pkSlowMemcopy = 1;
    Options().altCompression = 0;
    Options().recurse = 1;
    Options().saveDirInfo = 0;
    Options().zipCompression = 2;
    const MemberSpec list = MemberSpec::FromListFile("/tmp/q/QVT1");
    const std::string d = dir_.path().string() + "/";

    openArchive(KIND_ARJ, "a.arj");
    Open().password = "pw";
    EXPECT_EQ(BuildAddCommand(Op::Add, list)->text, arj + " a -!@ -gpw -ire1jm1 " + d + "a.arj @/tmp/q/QVT1");
    // The password is set, but the delete command does not carry it; add, extract and test do, as
    // "-gpw".
    EXPECT_EQ(BuildDeleteCommand(list)->text, arj + " d -i -p -!@ " + d + "a.arj @/tmp/q/QVT1");
    // The target gets a closing slash, "/tmp/out" becoming "/tmp/out/", and stands between the
    // archive and the list file.
    EXPECT_EQ(BuildExtractCommand(list, "/tmp/out", true, false)->text,
              arj + " x -ijyc -p -!@ -gpw " + d + "a.arj /tmp/out/ @/tmp/q/QVT1");
    const std::optional<DosCommand> test = BuildTestCommand();
    EXPECT_EQ(test->text, arj + " t -i -gpw " + d + "a.arj");
    EXPECT_EQ(test->label, "ARJ");
    // The password also travels beside the text, as a field of its own.
    EXPECT_EQ(test->password, "pw");

    // LZH has no passwords: the open archive's is not given to LHA.
    openArchive(KIND_LZH, "a.lzh");
    Open().password = "pw";
    EXPECT_EQ(BuildAddCommand(Op::Update, list)->text, lha + " u /m1 /n1 /r1x1 " + d + "a.lzh @/tmp/q/QVT1");
    EXPECT_EQ(BuildTestCommand()->text, lha + " t /m1 /n1 " + d + "a.lzh");

    // PKZIP's add takes the switches of PKUNZIP (no slow copy), its delete PKZIP's.
    openArchive(KIND_ZIP, "a.zip");
    EXPECT_EQ(BuildAddCommand(Op::Move, list)->text, pkzip + " -) -mu -ef -r -p " + d + "a.zip @/tmp/q/QVT1");
    EXPECT_EQ(BuildDeleteCommand(list)->text, pkzip + " -) -( -d " + d + "a.zip @/tmp/q/QVT1");
    const std::optional<DosCommand> extract = BuildExtractCommand({}, "", false, true);
    // Both the target and the member names are empty here, and their separating blanks stay, hence
    // the two blanks at the end. The "-o" comes from the last argument.
    EXPECT_EQ(extract->text, pkunzip + " -) -o " + d + "a.zip  ");
    EXPECT_EQ(extract->label, "PKUNZIP");
    EXPECT_EQ(BuildTestCommand()->text, pkunzip + " -) -t " + d + "a.zip");
    // A new archive: a Freshen adds.
    std::filesystem::remove(Open().path);
    // Whether the archive is new is decided by the file on disk: Open().path still names it, but
    // the file is gone, so "-a" takes the place of a freshen.
    EXPECT_EQ(BuildAddCommand(Op::Freshen, list)->text,
              pkzip + " -) -a -ef -r -p " + d + "a.zip @/tmp/q/QVT1");
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
}

TEST_F(ArchiverChecks, PkzipAddNeedsPkunzipToo) {
    CurrentSettings().programs.pkzip = program("PKZIP.EXE", {1993, 2, 1}, 42166);
    openArchive(KIND_ZIP, "a.zip");
    // PKZIP is in place and only PKUNZIP is missing. The add asks for PKUNZIP's switches, so it
    // cannot be built without it, and the message starts with that name.
    EXPECT_FALSE(BuildAddCommand(Op::Add, MemberSpec::FromText("*.c")).has_value());
    ASSERT_TRUE(ui_.shown(318, 71));
    EXPECT_EQ(ui_.find(318)->text.find("PKUNZIP"), 0u);
}

TEST_F(ArchiverChecks, AnOldArjBuildsNothing) {
    CurrentSettings().programs.arj = program("arj", {1991, 6, 1}, 100, false);
    openArchive(KIND_ARJ, "a.arj");
    // The builder runs the ARJ version check before it writes any text. Being a native program
    // does not spare the file from the date check.
    EXPECT_FALSE(BuildTestCommand().has_value());
    EXPECT_TRUE(ui_.shown(401, 92));
}

TEST_F(ArchiverChecks, WhatTheLauncherCannotPassIsRefusedByName) {
    CurrentSettings().programs.arj = program("arj", kModern, 100, false);
    openArchive(KIND_ARJ, "a.arj");
    Open().password = "p\"w";
    // A quote in the password cannot be passed on to the program, so no command is built at all.
    EXPECT_FALSE(BuildTestCommand().has_value());
    EXPECT_TRUE(ui_.shown(680, 67)) << ui_.transcript();
    // Cleared so that the next refusal can only come from the target directory.
    Open().password.clear();
    ui_.clear();
    EXPECT_FALSE(BuildExtractCommand({}, "/tmp/a\"b", false, false).has_value());
    ASSERT_TRUE(ui_.shown(660, 71)) << ui_.transcript();
    EXPECT_NE(ui_.find(660)->text.find("ARJ"), std::string::npos);
}

TEST_F(ArchiverChecks, NamesThatWouldLeaveTheTargetRefuseTheExtraction) {
    CurrentSettings().programs.arj = program("arj", kModern, 100, false);
    // The forms that lead outside: a parent step at the start, an absolute path, a parent step in
    // the middle, the same with backslashes, and a drive letter.
    for (const char* bad : {"../evil.txt", "/etc/evil", "a/../../evil", "a\\..\\evil", "C:evil"}) {
        openArchive(KIND_ARJ, "a.arj", {"GOOD.TXT", bad});
        ui_.clear();
        // An empty member list means every member, so one bad name stops the whole extraction
        // although GOOD.TXT is sound.
        EXPECT_FALSE(BuildExtractCommand({}, "", true, false).has_value()) << bad;
        EXPECT_TRUE(ui_.shown(662, 74)) << bad;
    }
    // A list naming only sound members passes.
    openArchive(KIND_ARJ, "a.arj", {"GOOD.TXT", "../evil.txt"});
    // "dir/..name" passes because only a path part that is exactly ".." goes up; a name that
    // merely starts with two dots does not.
    const std::vector<std::string> good = {"GOOD.TXT", "dir/..name"};
    const std::optional<std::string> file = WriteNameListFile(good, dir_.path().string());
    ASSERT_TRUE(file.has_value());
    ui_.clear();
    // The archive still contains "../evil.txt". The check goes by the names in the list file, so a
    // bad member that is not asked for does no harm to the command.
    EXPECT_TRUE(BuildExtractCommand(MemberSpec::FromListFile(*file), "", true, false).has_value())
        << ui_.transcript();
}

TEST_F(ArchiverChecks, AnArcCommandIsCheckedForTheNamesItGives) {
    CurrentSettings().programs.arc = program("arc", kModern, 100, false);
    openArchive(KIND_ARC, "a.arc", {"GOOD.TXT", "..", "OTHER.TXT"});
    EXPECT_TRUE(
        BuildExtractCommand(MemberSpec::FromText("GOOD.TXT OTHER.TXT"), "", false, false).has_value());
    // The text is split at blanks and each word is checked, so ".." is found behind a sound name.
    EXPECT_FALSE(BuildExtractCommand(MemberSpec::FromText("GOOD.TXT .."), "", false, false).has_value());
    EXPECT_TRUE(ui_.shown(662, 74));
    ui_.clear();
    EXPECT_FALSE(BuildExtractCommand({}, "", false, false).has_value());  // every member
    EXPECT_TRUE(ui_.shown(662, 74));
}

TEST_F(ArchiverChecks, ArcExtractRunsInTheTarget) {
    const std::string arc = program("arc", kModern, 100, false);
    CurrentSettings().programs.arc = arc;
    openArchive(KIND_ARC, "a.arc");
    const std::string out = (dir_ / "out").string();
    std::filesystem::create_directory(out);
    const std::optional<DosCommand> c = BuildExtractCommand(MemberSpec::FromText("A.TXT"), out, false, true);
    ASSERT_TRUE(c.has_value());
    // The command has no place for a target. The builder changes the current directory instead, so
    // the program must be started from the process as this call leaves it.
    EXPECT_EQ(c->text, arc + " xo " + Open().path + " A.TXT");
    EXPECT_EQ(c->label, "arc");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(out));  // where the program extracts
    // There is no ARC command for testing or deleting. The builders return nothing and show no
    // message, so the caller has to handle the empty result.
    EXPECT_FALSE(BuildTestCommand().has_value());
    EXPECT_FALSE(BuildDeleteCommand({}).has_value());
    EXPECT_TRUE(ui_.messages().empty());
    // A target that does not exist and one that is a plain file are refused alike, since neither
    // can become the current directory.
    for (const std::string& bad : {out + "/missing", Open().path}) {
        ui_.clear();
        EXPECT_FALSE(BuildExtractCommand({}, bad, false, false).has_value());
        EXPECT_TRUE(ui_.shown(405, 74)) << bad;
    }
}

TEST_F(ArchiverChecks, AnyFailedArcExtractionIsErrorExtractingThenTheOutput) {
    openArchive(KIND_ARC, "a.arc");
    int outputsShown = 0;
    Runner().viewLastOutput = [&] { ++outputsShown; };
    // The exit code is handed back unchanged after the message and the output have been shown.
    EXPECT_EQ(ReportExitCode(KIND_ARC, "arc", 1), 1);
    EXPECT_TRUE(ui_.shown(406, 74));
    EXPECT_EQ(outputsShown, 1);
}

// ---- List files ----

TEST_F(ArchiverChecks, AListFileHoldsOneNameALinePrivately) {
    const std::vector<std::string> names = {"A.TXT", "dir/b c.txt", "\xc3\xa9t\xc3\xa9.txt"};
    const std::string run = (dir_ / "run").string();
    std::filesystem::create_directory(run);
    const std::optional<std::string> first = WriteNameListFile(names, run);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, run + "/QVT1");
    // Names are written byte for byte, so blanks need no quotes and UTF-8 letters stay as they
    // are; the newline alone separates them.
    EXPECT_EQ(read(*first), "A.TXT\ndir/b c.txt\n\xc3\xa9t\xc3\xa9.txt\n");
    struct stat st;
    ASSERT_EQ(::stat(first->c_str(), &st), 0);
    // Only the owner may read or write the list, since it gives away the names in the archive.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::optional<std::string> second = WriteNameListFile(names, run);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, run + "/QVT2");  // the first is never written over
    EXPECT_TRUE(RemoveMemberListFile(*first));
    EXPECT_TRUE(RemoveMemberListFile(*second));
    EXPECT_FALSE(std::filesystem::exists(*first));
    EXPECT_TRUE(std::filesystem::exists(run));  // the caller's directory stays
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(ArchiverChecks, AListFileWithoutADirectoryGetsAPrivateOneRemovedWithIt) {
    const std::vector<std::string> names = {"A.TXT"};
    const std::optional<std::string> file = WriteNameListFile(names);
    ASSERT_TRUE(file.has_value());
    const std::filesystem::path dir = std::filesystem::path(*file).parent_path();
    // The directory made for the file is open to its owner only.
    EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Removing the file takes this directory along, unlike one that the caller passed in.
    EXPECT_TRUE(RemoveMemberListFile(*file));
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(ArchiverChecks, AListFileThatCannotBeMadeSaysSo) {
    const std::vector<std::string> names = {"A.TXT"};
    EXPECT_FALSE(WriteNameListFile(names, (dir_ / "no/such/dir").string()).has_value());
    EXPECT_TRUE(ui_.shown(446, 103)) << ui_.transcript();
    ui_.clear();
    const std::vector<std::string> broken = {"A.TXT", "two\nlines"};
    // A newline inside a name would turn one member into two, so the whole list is refused, the
    // sound "A.TXT" included.
    EXPECT_FALSE(WriteNameListFile(broken, dir_.path().string()).has_value());
    EXPECT_TRUE(ui_.shown(663, 103));
    // QVT1 is the name the first list would have had; the refusal leaves no partial file behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "QVT1"));
}

// A list host with a fixed selection, given as positions. Their order does not matter, because the
// program asks about one position at a time.
class SelectingHost : public ListHost {
public:
    explicit SelectingHost(std::vector<std::size_t> selected) : selected_(std::move(selected)) {}
    bool isSelected(std::size_t position) const override {
        return std::find(selected_.begin(), selected_.end(), position) != selected_.end();
    }

private:
    std::vector<std::size_t> selected_;
};

TEST_F(ArchiverChecks, TheMemberListHoldsTheSelectedEntriesInListOrder) {
    openArchive(KIND_ARJ, "a.arj", {"ONE.TXT", "sub/TWO.TXT", "THREE.TXT", "x y/FOUR.TXT"});
    SelectingHost host({3, 1});
    // Given backwards on purpose: the names must still come out in list order, position 1 before
    // position 3.
    SetListHost(&host);
    EXPECT_EQ(SelectedMemberNames(), (std::vector<std::string>{"sub/TWO.TXT", "x y/FOUR.TXT"}));
    const std::optional<MemberSpec> spec = WriteMemberListFile(dir_.path().string());
    ASSERT_TRUE(spec.has_value());
    // A specification made from the selection carries the names in the file alone, and its logical
    // form is "@" and the path of that file.
    EXPECT_TRUE(spec->text.empty());
    EXPECT_EQ(spec->logical(), "@" + spec->listFile);
    EXPECT_EQ(read(spec->listFile), "sub/TWO.TXT\nx y/FOUR.TXT\n");
}

// ---- ARC names ----

TEST_F(ArchiverChecks, ArcNamesThatCannotBeNamedAreRefused) {
    // Blank and tab would split a name in two, a leading "-" would be read as an option, and a
    // quote cannot be passed on. One such name refuses the whole list, although OK.TXT is sound.
    for (const char* bad : {"A B.TXT", "-X.TXT", "A\"B", "TAB\tX"}) {
        const std::vector<std::string> names = {"OK.TXT", bad};
        ui_.clear();
        EXPECT_FALSE(ArcMemberSpecs(names, 261).has_value()) << bad;
        EXPECT_TRUE(ui_.shown(661, 74)) << bad;
    }
}

TEST_F(ArchiverChecks, ManyArcNamesRunInSeveralCommandsAndNoneIsDropped) {
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back("MEMBER" + std::to_string(i) + ".TXT");
    names.push_back(std::string(300, 'L'));  // longer than a command's share on its own
    names.push_back("LAST.TXT");
    const std::optional<std::vector<std::string>> specs = ArcMemberSpecs(names, 261);
    ASSERT_TRUE(specs.has_value());
    ASSERT_GT(specs->size(), 2u);
    std::vector<std::string> back;
    // The commands are taken apart at blanks and put together again, so a name lost, doubled or
    // moved shows up as a difference from the original list.
    for (const std::string& spec : *specs) {
        std::istringstream words(spec);
        const std::size_t before = back.size();
        for (std::string w; words >> w;) back.push_back(w);
        // A single name longer than the limit, like the one of 300 letters, gets a command to
        // itself and may exceed 261; only commands with several names are bound by it.
        if (back.size() - before > 1) {
            EXPECT_LE(spec.size(), 261u) << spec;
        }
    }
    EXPECT_EQ(back, names);
    // The first command is as full as 261 characters allow.
    const auto inFirst =
        static_cast<std::size_t>(std::count((*specs)[0].begin(), (*specs)[0].end(), ' ') + 1);
    // Ten names of 11 characters and ten of 12 make 249 with their 19 blanks. The next,
    // MEMBER20.TXT, would need a blank and 12 more, 262 in all, which is one too many.
    EXPECT_GT((*specs)[0].size() + 1 + names[inFirst].size(), 261u);
}

TEST_F(ArchiverChecks, TheArcRoomLeavesTheCommandWithinTheRunnersLimit) {
    openArchive(KIND_ARC, "a.arc");
    EXPECT_EQ(ArcSpecificationRoom(), 261u);  // no program: nothing to measure
    const std::string arc = program("arc", kModern, 100, false);
    CurrentSettings().programs.arc = arc;
    const std::size_t room = ArcSpecificationRoom();
    // The room is what the runner's limit leaves after the program path, the archive path and 8
    // more characters, but never above 261. The text around the names, " xo " and one blank, takes
    // 5 of those 8.
    EXPECT_EQ(room, std::min<std::size_t>(261, kMaxDosCommandLength - arc.size() - Open().path.size() - 8));
    std::vector<std::string> names;
    // Forty names come to 270 characters and 39 blanks, 309 in all, so they cannot fit one command
    // even with the full room of 261.
    for (int i = 0; i < 40; ++i) names.push_back("F" + std::to_string(i) + ".TXT");
    const std::optional<std::vector<std::string>> specs = ArcMemberSpecs(names, room);
    ASSERT_TRUE(specs.has_value());
    EXPECT_GT(specs->size(), 1u);
    for (const std::string& spec : *specs) {
        const std::optional<DosCommand> c = BuildExtractCommand(MemberSpec::FromText(spec), "", false, true);
        ASSERT_TRUE(c.has_value());
        // The finished text is measured, program and archive path included, because the limit
        // applies to the whole command.
        EXPECT_LE(c->text.size(), kMaxDosCommandLength) << c->text;
    }
}

TEST_F(ArchiverChecks, NoArcSelectionIsEveryMember) {
    // No names give one empty specification and not an empty list, so a caller that runs a command
    // for each specification still runs one, for every member.
    EXPECT_EQ(ArcMemberSpecs({}, 261), (std::vector<std::string>{""}));
    openArchive(KIND_ARC, "a.arc", {"A.TXT", "B.TXT"});
    // No list host is registered at this point, which counts as nothing selected.
    EXPECT_EQ(ArcMemberNames(), (std::vector<std::string>{""}));
    SelectingHost host({1});
    SetListHost(&host);
    EXPECT_EQ(ArcMemberNames(), (std::vector<std::string>{"B.TXT"}));
}

}  // namespace
}  // namespace orvane
