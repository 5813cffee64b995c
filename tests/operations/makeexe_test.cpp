// Make .EXE File: the self-extractor's name, the LHA and ARJ commands, and
// whole runs: a ZIP archive joined to unzipsfx that runs and extracts
// byte for byte, ARJ's self-extractor made from a copy, makers that fail
// or make nothing (no "created" then), long names for DOS makers, and an
// existing file of the name kept unless the user says otherwise.
#include "operations/makeexe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "catalogue/fixture.h"
#include "operations/archivers/archiver.h"
#include "operations/runner/runner.h"
#include "platform/outlog.h"
#include "settings/settings.h"
#include "support/ziptools.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

TEST(MakeExeNames, TheExtensionBecomesExe) {
    // The new extension is in capitals when the old one is: ZIP gives EXE, but Zip gives exe, and
    // 7 has no letter to go by and gives exe. Only the last extension is replaced, so x.tar.LZH
    // becomes x.tar.EXE.
    const struct {
        const char* archive;
        const char* exe;
    } cases[] = {
        {"/data/docs.zip", "/data/docs.exe"},
        {"/DATA/DOCS.ZIP", "/DATA/DOCS.EXE"},
        {"/data/Docs.Zip", "/data/Docs.exe"},
        {"/data/a.b/docs", "/data/a.b/docs.exe"},   // a dot in a directory is no extension
        {"/data/.hidden", "/data/.hidden.exe"},      // a leading dot belongs to the name
        {"/data/x.tar.LZH", "/data/x.tar.EXE"},
        {"docs.arj", "docs.exe"},
        {"/data/x.7", "/data/x.exe"},                // digits only: not capitals
    };
    for (const auto& c : cases) EXPECT_EQ(SelfExtractorName(c.archive), c.exe) << c.archive;
}

TEST(MakeExeNames, CommandsOfLhaAndArj) {
    EXPECT_EQ(LhaSelfExtractCommand("/usr/bin/lha", "/d/A.LZH", false), "/usr/bin/lha s /M1 /d/A.LZH");
    // The last argument adds /x1 to the command; the rest stays the same.
    EXPECT_EQ(LhaSelfExtractCommand("/usr/bin/lha", "/d/A.LZH", true), "/usr/bin/lha s /M1 /x1 /d/A.LZH");
    // The program's path is quoted here because it contains a blank. The archive's name arrives
    // already quoted and must not get a second pair.
    EXPECT_EQ(LhaSelfExtractCommand("/my tools/lha", "\"/d/a b.lzh\"", false),
              "\"/my tools/lha\" s /M1 \"/d/a b.lzh\"");
    EXPECT_EQ(ArjSelfExtractCommand("/usr/bin/arj", "/d/.qvsfx1.exe"), "/usr/bin/arj y -je -y /d/.qvsfx1.exe");
    // The stub is recognised by the last part of the path, without regard to case or an .EXE
    // ending. The whole name has to match: unzipsfx2 isn't one.
    EXPECT_TRUE(IsSelfExtractorStub("unzipsfx"));
    EXPECT_TRUE(IsSelfExtractorStub("/usr/bin/unzipsfx"));
    EXPECT_TRUE(IsSelfExtractorStub("/opt/UNZIPSFX.EXE"));
    EXPECT_FALSE(IsSelfExtractorStub("/usr/bin/zip2exe"));
    EXPECT_FALSE(IsSelfExtractorStub("/usr/bin/unzipsfx2"));
}

// Each test opens an archive, sets the maker in the settings, calls MakeExeCommand() and then
// looks at the messages in ui_ and at the files in dir_. The commands are really run, so makers
// are either installed tools or small scripts written by program().
class MakeExeTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        ResetRunner();
        RegisterStandardArchivers();
        // The launcher comes from the build tree and not from an installed copy, so that target
        // has to be built before these tests run.
        Runner().launcher = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";
        fs::create_directories(dir_ / "tmp");
        // Temporary files go below the test's own directory and not into the one shared by the
        // system.
        ChooseTempDirectory((dir_ / "tmp").string());
        write("src/readme.txt", "hello\n");
        // Binary data in a subdirectory: the extraction has to restore the path as well as bytes
        // that a text conversion would damage.
        write("src/sub/data.bin", RandomBytes(40000, 5));
    }
    void TearDown() override {
        ResetRunner();
        CatalogueTest::TearDown();
    }
    // Returns the full path, so a maker can be put in the settings without being on PATH.
    std::string program(const std::string& name, const std::string& bytes) {
        const std::string p = write("bin/" + name, bytes);
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    void openZip(const std::string& name = "docs.zip") {
        zip_ = dir_ / name;
        // zip runs inside src with ".", so the members are readme.txt and sub/data.bin without a
        // leading src/. expectExtracts() looks for exactly these names.
        ASSERT_EQ(RunTool({"zip", "-q", "-r", zip_.string(), "."}, dir_ / "src").status, 0);
        ASSERT_TRUE(open(zip_.string())) << ui_.transcript();
    }
    // The made program extracts every file exactly.
    void expectExtracts(const fs::path& exe, const std::vector<std::string>& runArgs) {
        const fs::path out = dir_ / "out";
        fs::create_directories(out);
        std::vector<std::string> argv = {exe.string()};
        argv.insert(argv.end(), runArgs.begin(), runArgs.end());
        // The program runs with out as its working directory, so the files land there even when
        // runArgs names no destination.
        const ToolResult run = RunTool(argv, out);
        ASSERT_EQ(run.status, 0) << run.output;
        // The contents are compared inside EXPECT_TRUE, so a mismatch doesn't print 40,000 binary
        // bytes into the log.
        for (const char* name : {"readme.txt", "sub/data.bin"})
            EXPECT_TRUE(ReadFile(out / name) == ReadFile(dir_ / "src" / name)) << name << "\n" << run.output;
    }
    fs::path zip_;
};

TEST_F(MakeExeTest, AZipJoinedToUnzipsfxRunsAndExtracts) {
    if (!FindOnPath("unzipsfx")) GTEST_SKIP() << "unzipsfx is not installed";
    openZip();
    // Read before the command, to show afterwards that joining wrote a new file and didn't touch
    // the archive.
    const std::string before = ReadFile(zip_);
    CurrentSettings().programs.zip2exe = "unzipsfx";
    MakeExeCommand();
    const fs::path exe = dir_ / "docs.exe";
    ASSERT_TRUE(ui_.shown(609, 35)) << ui_.transcript();
    EXPECT_NE(ui_.find(609)->text.find(exe.string()), std::string::npos);
    EXPECT_EQ(ReadFile(zip_), before) << "the archive is unchanged";
    EXPECT_TRUE((fs::status(exe).permissions() & fs::perms::owner_exec) != fs::perms::none);
    // This run names its destination with -d; the test of an existing file passes no argument and
    // relies on the working directory instead.
    expectExtracts(exe, {"-d", (dir_ / "out").string()});
    // The joined file must still be a valid ZIP archive with the stub in front of it. Two
    // independent readers test it, because running it shows only that its own stub can find the
    // members.
    const ToolResult test = RunTool({"unzip", "-t", exe.string()});
    EXPECT_EQ(test.status, 0) << test.output;
    const ToolResult seven = RunTool({"7zz", "t", exe.string()});
    EXPECT_EQ(seven.status, 0) << seven.output;
    // Looks beside the archive, without going into subdirectories. rfind() with position 0 can
    // match only at the start of the name, so 0 means that the name begins with .qvsfx.
    for (const auto& e : fs::directory_iterator(dir_.path()))
        EXPECT_NE(e.path().filename().string().rfind(".qvsfx", 0), 0u) << "temporary file left: " << e.path();
}

TEST_F(MakeExeTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    if (!FindOnPath("unzipsfx")) GTEST_SKIP() << "unzipsfx is not installed";
    openZip();
    CurrentSettings().programs.zip2exe = "unzipsfx";
    const fs::path exe = dir_ / "docs.exe";
    // Contents that no maker would write, so a comparison shows whether the file was replaced.
    WriteTextFile(exe, "my own program");
    ui_.answer(MsgResult::No);
    MakeExeCommand();
    EXPECT_EQ(ReadFile(exe), "my own program");
    EXPECT_FALSE(ui_.shown(609));
    // Forgets the first run's messages, so that the 609 looked for below can come only from the
    // second.
    ui_.clear();
    ui_.answer(MsgResult::Yes);
    MakeExeCommand();
    EXPECT_TRUE(ui_.shown(609)) << ui_.transcript();
    EXPECT_NE(ReadFile(exe), "my own program");
    expectExtracts(exe, {});
}

TEST_F(MakeExeTest, NoMakerConfigured) {
    openZip();
    // No maker has been set in the settings. The command stops with message 318, which has to name
    // the missing program, ZIP2EXE.
    MakeExeCommand();
    ASSERT_TRUE(ui_.shown(318, 71)) << ui_.transcript();
    EXPECT_NE(ui_.find(318)->text.find("ZIP2EXE"), std::string::npos);
    EXPECT_FALSE(ui_.shown(609));
}

// A maker that ends with 0 but makes nothing gets no "created"; one that
// makes the file does. The maker is given the archive's name.
TEST_F(MakeExeTest, CreatedIsSaidOnlyForAFileThatExists) {
    openZip();
    // An exit status of 0 isn't taken as proof: without a docs.exe on disk, message 609 must not
    // appear.
    CurrentSettings().programs.zip2exe = program("lazy-maker", "#!/bin/sh\nexit 0\n");
    MakeExeCommand();
    EXPECT_FALSE(ui_.shown(609)) << ui_.transcript();
    // The script turns docs.zip into docs.exe by cutting off .zip and adding .exe. Given a name
    // with another ending it makes nothing and still ends with 0, so the 609 below also shows that
    // it was passed the archive's name.
    CurrentSettings().programs.zip2exe =
        program("maker", "#!/bin/sh\ncase \"$1\" in *.zip) cp \"$1\" \"${1%.zip}.exe\";; esac\n");
    MakeExeCommand();
    EXPECT_TRUE(ui_.shown(609)) << ui_.transcript();
    EXPECT_TRUE(fs::exists(dir_ / "docs.exe"));
}

TEST_F(MakeExeTest, AFailingMakerIsReportedByTheRunner) {
    openZip();
    CurrentSettings().programs.zip2exe = program("broken-maker", "#!/bin/sh\necho cannot >&2\nexit 3\n");
    MakeExeCommand();
    // The script's own status, 3, has to come through the launcher unchanged.
    EXPECT_EQ(Runner().exitCode, 3);
    EXPECT_FALSE(ui_.shown(609));
    // Either a message box or a dialog will do; the test doesn't fix which of them the runner
    // uses.
    EXPECT_FALSE(ui_.messages().empty() && ui_.dialogs().empty()) << "the failure is reported";
}

TEST_F(MakeExeTest, LongNamesAreRefusedForDosMakersOnly) {
    // Must be written before openZip(), which packs whatever src holds at that time. The name
    // doesn't fit the DOS pattern of eight characters and three.
    write("src/a long name.text", "x");
    openZip();
    ASSERT_TRUE(Open().list.long_names);
    // The MZ signature with zeros after it makes the file pass for a DOS program. It holds no
    // usable code, and the refusal has to come before any attempt to run it.
    std::string dos = "MZ";
    dos.resize(100, '\0');
    CurrentSettings().programs.zip2exe = program("ZIP2EXE.EXE", dos);
    MakeExeCommand();
    EXPECT_TRUE(ui_.shown(608, 171)) << ui_.transcript();
    // The refusal is the sole message: neither a "created" nor a failure from the runner follows
    // it.
    EXPECT_EQ(ui_.messages().size(), 1u) << ui_.transcript();
    // A plain return and not a skip, since the DOS half of the test has already been checked.
    if (!FindOnPath("unzipsfx")) return;
    ui_.clear();
    CurrentSettings().programs.zip2exe = "unzipsfx";
    MakeExeCommand();
    EXPECT_FALSE(ui_.shown(608)) << ui_.transcript();
    EXPECT_TRUE(ui_.shown(609)) << ui_.transcript();
}

TEST_F(MakeExeTest, ArjMakesItsSelfExtractorFromACopy) {
    const std::optional<std::string> arj = FindOnPath("arj");
    if (!arj) GTEST_SKIP() << "arj is not installed";
    const fs::path archive = dir_ / "docs.arj";
    // Packed from inside src with relative names, so the extracted tree matches what
    // expectExtracts() compares.
    ASSERT_EQ(RunTool({*arj, "a", "-r", "-y", archive.string(), "readme.txt", "sub/data.bin"}, dir_ / "src").status, 0);
    const std::string before = ReadFile(archive);
    ASSERT_TRUE(open(archive.string())) << ui_.transcript();
    CurrentSettings().programs.arj = *arj;
    MakeExeCommand();
    ASSERT_TRUE(ui_.shown(609)) << ui_.transcript() << OutputLogText();
    EXPECT_EQ(ReadFile(archive), before) << "arj worked on a copy";
    // The -y answers the self-extractor's questions with yes; nobody is there to answer them.
    expectExtracts(dir_ / "docs.exe", {"-y"});
}

TEST_F(MakeExeTest, LhaNotConfigured) {
    const std::optional<std::string> lhasa = FindOnPath("lhasa");
    if (!lhasa) GTEST_SKIP() << "lhasa is not installed";
    // Any LZH archive: the fixtures hold some.
    const fs::path lzh = DataPath("lzh");
    // The order of a directory listing isn't defined, so this may be any of the fixtures. The test
    // depends on nothing in the archive beyond its being LZH.
    fs::path first;
    for (const auto& e : fs::directory_iterator(lzh))
        if (e.path().extension() == ".lzh") {
            first = e.path();
            break;
        }
    if (first.empty()) GTEST_SKIP() << "no LZH fixture";
    // Works on a copy, so that anything written beside the archive lands in the test's directory
    // and not among the fixtures.
    fs::copy_file(first, dir_ / "a.lzh");
    ASSERT_TRUE(open((dir_ / "a.lzh").string())) << ui_.transcript();
    MakeExeCommand();
    ASSERT_TRUE(ui_.shown(318, 71)) << ui_.transcript();
    EXPECT_NE(ui_.find(318)->text.find("LHA"), std::string::npos);
}

}  // namespace
}  // namespace orvane::testing
