// Program locations: the checks of OK row by row with their messages and
// the row that keeps the focus, the first run's suggestions from what is
// on PATH, the known scanners' parameters, and what is stored.
#include "operations/locations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <filesystem>

#include "formats/littleendian.h"
#include "operations/scan.h"
#include "platform/profile.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// A 256-byte image just complete enough to be taken for a Windows program: the MZ signature, the
// offset of a second header at byte 60, and an NE header at 128 whose system byte is 2 (Windows)
// and whose expected version 0x30A is Windows 3.10. The last field ends at byte 192, inside the
// buffer.
std::string NeProgram() {
    std::string b(256, '\0');
    b[0] = 'M', b[1] = 'Z';
    auto* p = reinterpret_cast<std::uint8_t*>(b.data());
    StoreLe32(p + 60, 128);
    p[128] = 'N', p[129] = 'E', p[128 + 54] = 2;
    StoreLe16(p + 128 + 62, 0x30A);
    return b;
}

// The MZ signature followed by zeros up to 200 bytes. The offset at byte 60 therefore reads 0 and
// leads to no NE header, which is what sets this image apart from NeProgram().
std::string DosProgram() {
    std::string b = "MZ";
    b.resize(200, '\0');
    return b;
}

class LocationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are shared by the whole process, so the state is reset before a test as well as
        // after it; the suggestions would otherwise depend on what an earlier test stored.
        ResetProgramState();
        fs::create_directories(tmp / "bin");
        for (const char* name : {"arj", "lha", "lharc", "arc", "unarc", "clamscan", "unzipsfx", "mwav", "viewer"})
            program(name, "#!/bin/sh\nexit 0\n");
        program("pkzip", DosProgram());
        // A Windows program in the PKUNZIP row is refused, so good() leaves that row empty. The
        // suggestions still take the file, as they go by its name.
        program("pkunzip", NeProgram());
        program("navw", "#!/bin/sh\n");
        // The check of NAVW goes by the file's date. It has to be set after program() has written
        // the file, because a write gives it the current time.
        struct utimbuf old {};
        old.actime = old.modtime = 700000000;   // 8 March 1992
        ::utime((tmp / "bin" / "navw").c_str(), &old);
        // PATH becomes this one directory, so a scanner or archiver installed on the machine can't
        // change the results. The scripts still run, since they name /bin/sh in full.
        path.emplace("PATH", (tmp / "bin").c_str());
    }
    void TearDown() override { ResetProgramState(); }
    void program(const std::string& name, const std::string& bytes) {
        WriteTextFile(tmp / "bin" / name, bytes);
        fs::permissions(tmp / "bin" / name, fs::perms::owner_all);
    }
    // A state that passes every check.
    ProgramLocationsState good() {
        // Starting from the settings keeps the choice lists and the accept function; the next line
        // replaces just the locations.
        ProgramLocationsState s = ProgramLocationsFromSettings(false);
        // The entries go by position and must keep the order of LocationRows(). The empty second
        // one is pkunzip; the last is the viewer, the default association.
        s.locations = {"pkzip", "", "unzipsfx", "lha", (tmp / "bin" / "arj").string(), "arc", "clamscan", "viewer"};
        return s;
    }
    // Finds a row by its key, so the tests need not know its position. An unknown key gives
    // kLocationRows, one past the last row, and callers use the result as an index without a test:
    // pass keys of the table.
    static std::size_t Row(std::string_view key) {
        for (std::size_t i = 0; i < kLocationRows; ++i)
            if (LocationRows()[i].key == key) return i;
        return kLocationRows;
    }
    TempDir tmp;
    // An optional, so that PATH changes in SetUp() once the programs are written and not when the
    // fixture is constructed.
    std::optional<ScopedEnv> path;
    ScriptedUi ui;
};

// One row of good() replaced by a bad value, and the message box expected for it.
struct CheckCase {
    const char* what;
    const char* key;
    std::string location;
    int text;          // the message shown (0 for a text without a number)
    int help;
    const char* says;  // part of its text
};

TEST_F(LocationsTest, EachRowsChecks) {
    // The unchanged state has to pass first; without that, a failure below could come from a row
    // other than the one the case changes.
    ASSERT_EQ(CheckProgramLocations(good(), nullptr), -1) << ui.transcript();
    const std::string bin = (tmp / "bin").string();
    const CheckCase cases[] = {
        {"a directory without its root", "arj", "tools/arj", 316, 80, "Incomplete fileid"},
        {"not on PATH", "lha", "lha213", 0, 72, "File lha213 not found in your path"},
        {"no such file", "arj", bin + "/nothing/arj", 0, 72, "not found"},
        {"ARJ in the PKZIP row", "pkzip", bin + "/arj", 348, 73, "Filename must be PKZIP"},
        {"a Windows program as PKUNZIP", "pkunzip", "pkunzip", 476, 130, "does not appear to be an MS-DOS"},
        {"the old LHARC", "lha", "lharc", 344, 73, "old LHARC"},
        {"a program of another name as ARC", "arc", "unarc", 348, 73, "in drop-down list"},
        {"an old NAVW", "scan", "navw", 347, 113, "more recent version of NAVW"},
        {"no default association", "viewer", "", 475, 42, "Default Assocation"},
    };
    for (const CheckCase& c : cases) {
        ProgramLocationsState s = good();
        s.locations[Row(c.key)] = c.location;
        ui.clear();
        // The return value is the index of the row that keeps the focus, or -1 when all pass. For
        // the lha cases that is 3, its place in good().
        EXPECT_EQ(CheckProgramLocations(s, nullptr), static_cast<int>(Row(c.key))) << c.what;
        // Exactly one box: the check stops at the row it refuses and doesn't go on to complain
        // about later ones.
        ASSERT_EQ(ui.messages().size(), 1u) << c.what << "\n" << ui.transcript();
        const MessageBox& box = ui.messages().front();
        if (c.text) {
            EXPECT_EQ(box.textNumber, c.text) << c.what;
        }
        EXPECT_EQ(box.helpTopic, c.help) << c.what;
        EXPECT_NE(box.text.find(c.says), std::string::npos) << c.what << ": " << box.text;
    }
}

TEST_F(LocationsTest, EmptyRowsPassAndTheFirstFailureWins) {
    ProgramLocationsState s = good();
    // The bound i + 1 leaves the last row filled. That row is the viewer, and an empty one is
    // refused with message 475, as the table above shows.
    for (std::size_t i = 0; i + 1 < kLocationRows; ++i) s.locations[i].clear();
    EXPECT_EQ(CheckProgramLocations(s, nullptr), -1) << ui.transcript();
    // Two bad rows at once: lha has index 3 and arc index 5, so lha is reported and arc's message
    // doesn't appear.
    s.locations[Row("lha")] = "lharc";
    s.locations[Row("arc")] = "unarc";
    EXPECT_EQ(CheckProgramLocations(s, nullptr), static_cast<int>(Row("lha")));
    EXPECT_EQ(ui.messages().size(), 1u);
}

TEST_F(LocationsTest, MwavAsksAndNoKeepsTheDialogOpen) {
    ProgramLocationsState s = good();
    s.locations[Row("scan")] = "mwav";
    // The answer is queued before the check asks. No counts as a failure of the scan row, so its
    // index comes back although the program was found; Yes further down lets the same state pass
    // with -1.
    ui.answer(MsgResult::No);
    EXPECT_EQ(CheckProgramLocations(s, nullptr), static_cast<int>(Row("scan")));
    ASSERT_TRUE(ui.shown(552, 164));
    EXPECT_NE(ui.find(552)->text.find("MWAV"), std::string::npos);
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(CheckProgramLocations(s, nullptr), -1);
}

TEST_F(LocationsTest, SuggestionsAreWhatIsFoundHere) {
    // With true, rows without a stored value are filled from PATH. Both lha and lharc, and both
    // arc and unarc, are there; the expected names show which of each pair is preferred.
    ProgramLocationsState s = ProgramLocationsFromSettings(true);
    EXPECT_EQ(s.locations[Row("pkzip")], "pkzip");
    EXPECT_EQ(s.locations[Row("pkunzip")], "pkunzip");
    EXPECT_EQ(s.locations[Row("lha")], "lha");
    EXPECT_EQ(s.locations[Row("arj")], "arj");
    EXPECT_EQ(s.locations[Row("arc")], "arc");
    EXPECT_EQ(s.locations[Row("zip2exe")], "unzipsfx");
    EXPECT_EQ(s.locations[Row("scan")], "clamscan");
    EXPECT_EQ(s.scanParameters, "-r --log=%f %d");
    EXPECT_FALSE(s.scanMinimised);

    // Nothing here but arj: only it is suggested; stored values stay.
    for (const char* name : {"pkzip", "pkunzip", "lha", "arc", "clamscan", "unzipsfx"}) fs::remove(tmp / "bin" / name);
    // A stored location is kept as it is, even though this path isn't one of the programs the test
    // made.
    CurrentSettings().programs.lha = "/opt/lha";
    ProgramLocationsState few = ProgramLocationsFromSettings(true);
    EXPECT_EQ(few.locations[Row("pkzip")], "");
    EXPECT_EQ(few.locations[Row("lha")], "/opt/lha");
    EXPECT_EQ(few.locations[Row("arj")], "arj");
    // navw and mwav are still on PATH at this point, yet neither is suggested as the scanner.
    EXPECT_EQ(few.locations[Row("scan")], "");

    // Without suggest mode nothing is filled in.
    EXPECT_EQ(ProgramLocationsFromSettings(false).locations[Row("arj")], "");
}

TEST_F(LocationsTest, ListsAndKnownScanners) {
    const ProgramLocationsState s = ProgramLocationsFromSettings(false);
    ASSERT_EQ(s.arcChoices.size(), 7u);
    EXPECT_EQ(s.arcChoices.front(), "ARC.EXE");
    EXPECT_EQ(s.arcChoices.back(), "arc");
    // The numbers passed to ChooseKnownScanner() below are positions in this list, so inserting an
    // entry shifts them: 5 has to remain SCAN.EXE.
    ASSERT_EQ(s.scannerChoices.size(), 12u);
    EXPECT_EQ(s.scannerChoices[5], "SCAN.EXE");
    EXPECT_EQ(s.scannerChoices.back(), "clamscan");
    ProgramLocationsState pick = s;
    ChooseKnownScanner(pick, 5);
    EXPECT_EQ(pick.scanParameters, "/nomem *.* /all /sub /report %f");
    EXPECT_TRUE(pick.scanMinimised);
    // A second choice replaces both values of the first: the parameters, and the minimised flag,
    // which goes back to false.
    ChooseKnownScanner(pick, 3);
    EXPECT_EQ(pick.scanParameters, "%d");
    EXPECT_FALSE(pick.scanMinimised);
    ChooseKnownScanner(pick, 0);   // no navw.exe on PATH: the table's parameters
    EXPECT_EQ(pick.scanParameters, "*.* /s");
    program("navw.exe", "#!/bin/sh\n");
    // The newer date is what brings /auto into the parameters. The program is looked up at the
    // time of the choice, so a file added after the state was built counts.
    struct utimbuf old {};
    old.actime = old.modtime = 740000000;   // June 1993
    ::utime((tmp / "bin" / "navw.exe").c_str(), &old);
    ChooseKnownScanner(pick, 0);
    EXPECT_EQ(pick.scanParameters, "/auto *.* /s");
}

TEST_F(LocationsTest, OkStoresEveryRowAndDeletesEmptyOnes) {
    // A value left from earlier in a row that good() leaves empty. Reading it back below with the
    // default "none" tells a deleted key from one stored as an empty string.
    WriteProfileString("orvanent.ini", "Programs", "pkunzip", "old");
    ProgramLocationsState s = good();
    s.scanParameters = "-r --log=%f %d";
    s.scanMinimised = true;
    s.suggest = true;
    ASSERT_EQ(s.accept(s, nullptr), -1) << ui.transcript();
    EXPECT_EQ(CurrentSettings().programs.arj, (tmp / "bin" / "arj").string());
    EXPECT_EQ(CurrentSettings().lastViewer, "viewer") << "suggest mode: the default association is the last viewer";
    EXPECT_EQ(GetProfileString("orvanent.ini", "Programs", "arj", ""), (tmp / "bin" / "arj").string());
    EXPECT_EQ(GetProfileString("orvanent.ini", "Programs", "pkunzip", "none"), "none");
    EXPECT_EQ(GetProfileString("orvanent.ini", "Programs", "scanp", ""), "-r --log=%f %d");
    EXPECT_EQ(GetProfileString("orvanent.ini", "Programs", "scanicon", ""), "1");

    // A failing row stores nothing.
    ProgramLocationsState bad = good();
    // Every other row of this state is valid, so the refusal comes from lha alone. The setting
    // then still holds "lha" from the accepted state above.
    bad.locations[Row("lha")] = "lharc";
    EXPECT_EQ(bad.accept(bad, nullptr), static_cast<int>(Row("lha")));
    EXPECT_EQ(CurrentSettings().programs.lha, "lha");
}

}  // namespace
}  // namespace orvane::testing
