// The virus scan: the scan command's placeholders for DOS and native
// scanners, and whole scans of an open archive with stand-in scanners (and
// ClamAV when its signatures are installed): the members are there to be
// scanned, the scanner's output and report reach the output log, the
// private directory is gone afterwards, and a finding is reported.
#include "operations/scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "catalogue/fixture.h"
#include "operations/archivers/archiver.h"
#include "operations/runner/runner.h"
#include "platform/outlog.h"
#include "settings/settings.h"
#include "support/ziptools.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

std::string DosProgram() {
    std::string b = "MZ";
    b.resize(100, '\0');
    return b;
}

class ScanTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        ResetRunner();
        RegisterStandardArchivers();
        Runner().launcher = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";
        fs::create_directories(dir_ / "tmp");
        ChooseTempDirectory((dir_ / "tmp").string());
    }
    void TearDown() override {
        ResetRunner();
        CatalogueTest::TearDown();
    }
    std::string program(const std::string& name, const std::string& bytes) {
        const std::string p = write("bin/" + name, bytes);
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    // A ZIP archive of two files made by the peer, opened.
    void openArchive() {
        write("src/readme.txt", "hello\n");
        write("src/sub/data.bin", RandomBytes(3000, 3));
        ASSERT_EQ(RunTool({"zip", "-q", "-r", (dir_ / "a.zip").string(), "."}, dir_ / "src").status, 0);
        ASSERT_TRUE(open((dir_ / "a.zip").string())) << ui_.transcript();
    }
    std::set<std::string> tempEntries() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_ / "tmp")) out.insert(e.path().filename().string());
        return out;
    }
};

struct CommandCase {
    const char* scanner;   // file name in bin/
    bool dos;              // an MZ file, else a script
    const char* parameters;
    const char* expected;  // @ the program, # the directory, & the report file
};

TEST_F(ScanTest, PlaceholdersForDosAndNativeScanners) {
    const std::string D = "/tmp/QV1A2B";
    const CommandCase cases[] = {
        {"SCAN.EXE", true, "/nomem *.* /all /sub /report %f", "@ /nomem #/*.* /all /sub /report &"},
        {"MSAV.EXE", true, "*.* /P", "@ # /P"},
        {"CPAV.EXE", true, "*.* /P", "@ # /P"},
        {"TBSCAN.EXE", true, "*.* %d ln=%f lo nb nm", "@ #/*.* # ln=& lo nb nm"},
        {"F-PROT.EXE", true, "/NOBOOT /NOMEM /LIST *.* /REPORT=%f", "@ /NOBOOT /NOMEM /LIST #/*.* /REPORT=&"},
        {"NAV.EXE", true, "/m- /s", "@ /m- /s #/*.*"},   // no placeholder: the directory is appended
        {"NAV.EXE", true, "", "@ #/*.*"},
        {"clamscan", false, "-r --log=%f %d", "@ -r --log=& #"},
        {"clamscan", false, "*.*", "@ #"},            // a native scanner takes the directory itself
        {"clamscan", false, "-r", "@ -r #"},
        {"clamscan", false, "%%d", "@ %#"},           // "%" before a placeholder stays
    };
    for (const CommandCase& c : cases) {
        const std::string p = program(c.scanner, c.dos ? DosProgram() : "#!/bin/sh\nexit 0\n");
        std::unique_ptr<RunDirectory> files = RunDirectory::Create();
        ASSERT_TRUE(files);
        const std::optional<ScanCommand> cmd = BuildScanCommand(p, c.parameters, D + "/", *files);
        ASSERT_TRUE(cmd) << c.scanner;
        std::string expected;
        for (const char* e = c.expected; *e; ++e) {
            if (*e == '@') expected += p;
            else if (*e == '#') expected += D;
            else if (*e == '&') expected += files->file("QVS1");
            else expected += *e;
        }
        EXPECT_EQ(cmd->text, expected) << c.scanner << " " << c.parameters;
        EXPECT_EQ(cmd->label, c.scanner);
        EXPECT_EQ(cmd->reportFile.empty(), std::string(c.expected).find('&') == std::string::npos) << c.parameters;
        EXPECT_FALSE(fs::exists(files->file("QVS1"))) << "the scanner makes its report itself";
    }
}

TEST_F(ScanTest, TheReportNameTakesTheNextFreeNumber) {
    const std::string p = program("SCAN.EXE", DosProgram());
    std::unique_ptr<RunDirectory> files = RunDirectory::Create();
    ASSERT_TRUE(files->createFile("QVS1", "taken"));
    const auto cmd = BuildScanCommand(p, "%f", "/d", *files);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->reportFile, files->file("QVS2"));
}

TEST_F(ScanTest, WscanGetsAListFile) {
    const std::string p = program("WSCAN.EXE", DosProgram());
    std::unique_ptr<RunDirectory> files = RunDirectory::Create();
    const auto cmd = BuildScanCommand(p, "%wscan", "/tmp/QV1", *files);
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->text, p + " /LOAD " + files->file("QVS1"));
    EXPECT_EQ(ReadTextFile(files->file("QVS1")), "/tmp/QV1/*.*\n/all\n/sub\n/nomem");
    EXPECT_TRUE(cmd->reportFile.empty());
}

// The stand-in scanner lists what it was given into its report and prints
// a line of its own; it "finds" a virus in any file named eicar.com.
constexpr const char* kStandIn =
    "#!/bin/sh\n"
    "log=${1#--log=}\n"
    "echo \"stand-in scanning $2\"\n"
    "found=0\n"
    "cd \"$2\" && find . -type f | sort > ../list.$$\n"
    "while read -r f; do\n"
    "  echo \"report: $f\" >> \"$log\"\n"
    "  case \"$f\" in *eicar.com) echo \"$f: FOUND\"; found=1;; esac\n"
    "done < ../list.$$\n"
    "rm -f ../list.$$\n"
    "exit $found\n";

TEST_F(ScanTest, AWholeScanWithAStandInScanner) {
    openArchive();
    Settings& s = CurrentSettings();
    s.programs.scan = program("standin", kStandIn);
    s.scanParams = "--log=%f %d";
    const std::set<std::string> before = tempEntries();
    VirusScanCommand();
    EXPECT_EQ(Runner().exitCode, 0) << ui_.transcript() << OutputLogText();
    const std::string log = OutputLogText();
    EXPECT_NE(log.find("stand-in scanning"), std::string::npos) << log;
    EXPECT_NE(log.find("report: ./readme.txt"), std::string::npos) << log;
    EXPECT_NE(log.find("report: ./sub/data.bin"), std::string::npos) << log;
    EXPECT_EQ(tempEntries(), before) << "the scan directory and the run directory are gone";
    EXPECT_FALSE(ui_.shown(900));
}

TEST_F(ScanTest, AFindingIsReportedAndTheDirectoryStillGoes) {
    write("src/eicar.com", "not really a virus");
    openArchive();
    Settings& s = CurrentSettings();
    s.programs.scan = program("standin", kStandIn);
    s.scanParams = "--log=%f %d";
    const std::set<std::string> before = tempEntries();
    VirusScanCommand();
    EXPECT_EQ(Runner().exitCode, 1);
    EXPECT_NE(OutputLogText().find("eicar.com: FOUND"), std::string::npos) << OutputLogText();
    EXPECT_FALSE(ui_.dialogs().empty()) << "the runner's error dialog for a non-zero level";
    EXPECT_EQ(tempEntries(), before);
}

TEST_F(ScanTest, ScannerMissingOrNotConfigured) {
    openArchive();
    VirusScanCommand();   // nothing configured: nothing to say beyond the disabled menu
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
    CurrentSettings().programs.scan = "no-such-scanner-anywhere";
    VirusScanCommand();
    EXPECT_TRUE(ui_.shown(0, 72)) << ui_.transcript();
    ASSERT_NE(ui_.last(), nullptr);
    EXPECT_NE(ui_.last()->text.find("not found in your path"), std::string::npos);
}

TEST_F(ScanTest, LongNamesAreRefusedOnlyForDosScanners) {
    write("src/a long name.text", "x");
    openArchive();
    ASSERT_TRUE(Open().list.long_names);
    CurrentSettings().programs.scan = program("SCAN.EXE", DosProgram());
    VirusScanCommand();
    EXPECT_TRUE(ui_.shown(0, 171)) << ui_.transcript();
    ui_.clear();
    CurrentSettings().programs.scan = program("standin", kStandIn);
    CurrentSettings().scanParams = "--log=%f %d";
    VirusScanCommand();
    EXPECT_FALSE(ui_.shown(0, 171)) << ui_.transcript();
    EXPECT_NE(OutputLogText().find("report: ./a long name.text"), std::string::npos) << OutputLogText();
}

// With ARJ's own program configured the engines leave the archive to it:
// the extraction and the scan run as one batch, the scan only after a
// clean extraction.
TEST_F(ScanTest, TheExternalExtractionAndTheScanInOneBatch) {
    const std::optional<std::string> arj = FindOnPath("arj");
    if (!arj) GTEST_SKIP() << "arj is not installed";
    write("src/readme.txt", "hello\n");
    ASSERT_EQ(RunTool({*arj, "a", "-y", (dir_ / "a.arj").string(), "readme.txt"}, dir_ / "src").status, 0);
    ASSERT_TRUE(open((dir_ / "a.arj").string())) << ui_.transcript();
    Settings& s = CurrentSettings();
    s.programs.arj = *arj;
    s.programs.scan = program("standin", kStandIn);
    s.scanParams = "--log=%f %d";
    const std::set<std::string> before = tempEntries();
    VirusScanCommand();
    EXPECT_EQ(Runner().exitCode, 0) << ui_.transcript() << OutputLogText();
    EXPECT_NE(OutputLogText().find("report: ./readme.txt"), std::string::npos) << OutputLogText();
    EXPECT_EQ(tempEntries(), before);
}

bool ClamavSignaturesPresent() {
    for (const char* dir : {"/var/lib/clamav"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".cvd" || ext == ".cld") return true;
        }
    }
    return false;
}

TEST_F(ScanTest, ClamscanFindsTheEicarTestFile) {
    const std::optional<std::string> clamscan = FindOnPath("clamscan");
    if (!clamscan || !ClamavSignaturesPresent()) GTEST_SKIP() << "clamscan or its signature database is not installed";
    // The EICAR test string, in two halves so that this source is not itself a finding.
    write("src/eicar.com", std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STAND") +
                               "ARD-ANTIVIRUS-TEST-FILE!$H+H*");
    openArchive();
    CurrentSettings().programs.scan = *clamscan;
    CurrentSettings().scanParams = std::string(KnownScanners().back().parameters);
    VirusScanCommand();
    EXPECT_EQ(Runner().exitCode, 1) << OutputLogText();
    EXPECT_NE(OutputLogText().find("FOUND"), std::string::npos) << OutputLogText();
}

}  // namespace
}  // namespace orvane::testing
