// The ZIP walk's rules: what is extracted where, the overwrite question,
// directories, empty members, short-name volumes and the archive name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/unzip/unzip_out.h"
#include "formats/dostime.h"
#include "support/testdata.h"
#include "unzip_harness.h"
#include "support/zip_builder.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

fs::path Save(const TempDir& dir, const std::string& name, const std::string& bytes) {
    fs::path p = dir / name;
    WriteFile(p, bytes);
    return p;
}

std::string TwoSameNames() {
    return BuildZip({{.name = "docs/a.txt", .data = "from docs", .dosDateTime = 0x52A30000},
                     {.name = "src/a.txt", .data = "from src!", .dosDateTime = 0x52A40000}});
}

TEST(UnzipWalk, WithoutPathsSameFilePartsMeetTheOverwriteQuestion) {
    TempDir dir;
    fs::path zip = Save(dir, "same.zip", TwoSameNames());
    struct Case {
        int answer;
        int result;
        const char* content;
    };
    const Case cases[] = {
        {engine::kReplace, 0, "from src!"},
        {engine::kReplaceAll, 0, "from src!"},
        {engine::kKeep, 0, "from docs"},
        {4, 2, "from docs"},   // Cancel ends the run, with no message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove_all(dir / "out");
        TestUnzipHost host;
        host.overwriteAnswers = {c.answer};
        EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out", false), host), c.result);
        EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"a.txt", c.content}}));
        ASSERT_EQ(host.count(Kind::Overwrite), 1u);
        EXPECT_EQ(host.count(Kind::Error), 0u);
        const engine::OverwriteInfo& q = host.events[1].query;
        EXPECT_EQ(q.diskPath, (dir / "out" / "a.txt").string());
        EXPECT_EQ(q.diskSize, 9u);
        EXPECT_EQ(q.memberName, "src/a.txt");
        EXPECT_EQ(q.memberDateTime, 0x52A40000u);
        EXPECT_EQ(q.memberSize, 9u);
        EXPECT_TRUE(q.offerAll);
    }
}

TEST(UnzipWalk, YesToAllAndTheOverwriteFieldSilenceTheQuestion) {
    TempDir dir;
    fs::path zip = Save(dir, "three.zip",
                        BuildZip({{.name = "a", .data = "1"}, {.name = "b", .data = "2"}, {.name = "c", .data = "3"}}));
    for (const char* n : {"a", "b", "c"}) WriteFile(dir / "out" / n, "old");
    TestUnzipHost host;
    host.overwriteAnswers = {engine::kKeep, engine::kReplaceAll};
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0);
    EXPECT_EQ(host.count(Kind::Overwrite), 2u);
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"a", "old"}, {"b", "2"}, {"c", "3"}}));

    TestUnzipHost quiet;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out", true, true), quiet), 0);
    EXPECT_EQ(quiet.count(Kind::Overwrite), 0u);
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}, {"c", "3"}}));

    // Nothing in the way: no question either.
    TestUnzipHost fresh;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "new"), fresh), 0);
    EXPECT_EQ(fresh.count(Kind::Overwrite), 0u);
}

TEST(UnzipWalk, DirectoriesComeOnlyAsParents) {
    TempDir dir;
    fs::path zip = Save(dir, "dirs.zip",
                        BuildZip({{.name = "docs/", .externalAttributes = 0x10},
                                  {.name = "empty/", .externalAttributes = 0x10},
                                  {.name = "docs/sub/a.txt", .data = "a"},
                                  {.name = "zero.txt"}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0) << host.transcript();
    EXPECT_EQ(EntriesUnder(dir / "out"),
              (std::vector<std::string>{"docs", "docs/sub", "docs/sub/a.txt", "zero.txt"}));
    EXPECT_EQ(fs::file_size(dir / "out" / "zero.txt"), 0u);

    // With skipEmpty every member of size 0 is passed over.
    fs::remove_all(dir / "out");
    engine::UnzipJob job = ExtractJob(zip, dir / "out");
    job.skipEmpty = true;
    TestUnzipHost skip;
    EXPECT_EQ(RunJob(job, skip), 0);
    EXPECT_EQ(EntriesUnder(dir / "out"), (std::vector<std::string>{"docs", "docs/sub", "docs/sub/a.txt"}));
}

TEST(UnzipWalk, SelectionTakesFullStoredNames) {
    TempDir dir;
    fs::path zip = Save(dir, "sel.zip",
                        BuildZip({{.name = "docs/a.txt", .data = "a"},
                                  {.name = "docs\\b.txt", .data = "b"},
                                  {.name = "c.txt", .data = "c"}}));
    engine::UnzipJob job = ExtractJob(zip, dir / "out");
    job.names = {"docs/b.txt", "c.txt"};
    TestUnzipHost host;
    EXPECT_EQ(RunJob(job, host), 0);
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"c.txt", "c"}, {"docs/b.txt", "b"}}));
    EXPECT_EQ(host.texts(Kind::Status), (std::vector<std::string>{"Extracting b.txt", "Extracting c.txt"}));

    // Test mode tests every member whatever the list says.
    engine::UnzipJob test = TestJob(zip);
    test.names = {"c.txt"};
    TestUnzipHost tester;
    EXPECT_EQ(RunJob(test, tester), 0);
    EXPECT_EQ(tester.count(Kind::Status), 3u);
    EXPECT_TRUE(FilesUnder(dir / "out").size() == 2);
}

TEST(UnzipWalk, AFileInTheWayOfADirectoryEndsWithCode1) {
    TempDir dir;
    WriteFile(dir / "out" / "docs", "a file, not a directory");
    fs::path zip = Save(dir, "way.zip", BuildZip({{.name = "docs/a.txt", .data = "a"}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 1);
    EXPECT_EQ(host.texts(Kind::Error),
              std::vector<std::string>{"Could not create directory " + (dir / "out" / "docs").string() +
                                       "\n\rA file with same name already exists\n\rAborting extract operation"});

    // The target itself in the way.
    TestUnzipHost target;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out" / "docs" / "deeper"), target), 1);
    EXPECT_EQ(target.count(Kind::Error), 1u);
}

TEST(UnzipWalk, ADirectoryThatCannotBeMadeEndsWithCode1) {
    // /proc refuses new directories even to root; elsewhere a directory
    // without write permission does.
    TempDir dir;
    fs::path target = "/proc/self";
    if (::geteuid() != 0) {
        target = dir / "locked";
        fs::create_directories(target);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
    }
    fs::path zip = Save(dir, "d.zip", BuildZip({{.name = "sub/a.txt", .data = "a"}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, target), host), 1);
    EXPECT_EQ(host.texts(Kind::Error), std::vector<std::string>{"Could not create " + (target / "sub").string() +
                                                                " - aborting extract operation"});
    TestUnzipHost missing;
    EXPECT_EQ(RunJob(ExtractJob(zip, "/proc/no-such-orvane-dir/x"), missing), 1);
    EXPECT_EQ(missing.texts(Kind::Error),
              std::vector<std::string>{"Could not create /proc/no-such-orvane-dir - aborting extract operation"});
    if (::geteuid() != 0) fs::permissions(target, fs::perms::owner_all);
}

TEST(UnzipWalk, TheTargetIsMadeWhenMissing) {
    TempDir dir;
    fs::path zip = Save(dir, "t.zip", BuildZip({{.name = "a.txt", .data = "a"}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "new" / "deep" / "target"), host), 0) << host.transcript();
    EXPECT_EQ(ReadFile(dir / "new" / "deep" / "target" / "a.txt"), "a");
}

TEST(UnzipWalk, AnEmptyTargetIsTheCurrentDirectory) {
    TempDir dir;
    fs::path zip = Save(dir, "t.zip", BuildZip({{.name = "sub/a.txt", .data = "here"}}));
    fs::create_directories(dir / "cwd");
    fs::path old = fs::current_path();
    fs::current_path(dir / "cwd");
    TestUnzipHost host;
    int result = RunJob(ExtractJob(zip, ""), host);
    fs::current_path(old);
    EXPECT_EQ(result, 0) << host.transcript();
    EXPECT_EQ(ReadFile(dir / "cwd" / "sub" / "a.txt"), "here");
    EXPECT_EQ(host.texts(Kind::Status), std::vector<std::string>{"Extracting a.txt"});
}

TEST(UnzipWalk, ShortNameVolumesGetDosNames) {
    TempDir dir;
    fs::path zip = Save(dir, "long.zip",
                        BuildZip({{.name = "Long Name.text", .data = "1"},
                                  {.name = "a+b.c", .data = "2"},
                                  {.name = "some folder/readme.markdown", .data = "3"}}));
    engine::SetNameMaxProbe([](int) -> long { return 12; });
    TestUnzipHost host;
    int result = RunJob(ExtractJob(zip, dir / "out"), host);
    engine::SetNameMaxProbe(nullptr);
    EXPECT_EQ(result, 0) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{
                                           {"A_B.C", "2"}, {"LONGNAME.TEX", "1"}, {"SOMEFOLD/README.MAR", "3"}}));
}

TEST(UnzipWalk, UnknownMethodEndsTheRun) {
    TempDir dir;
    fs::path zip = Save(dir, "m.zip",
                        BuildZip({{.name = "ok.txt", .data = "fine"},
                                  {.name = "tokenized", .data = "?", .method = 7, .packed = "xyz"},
                                  {.name = "after.txt", .data = "never"}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 2);
    ASSERT_EQ(host.count(Kind::Error), 1u);
    EXPECT_EQ(host.events.back().errorClass, 7000);
    EXPECT_EQ(host.events.back().text, "unknown compression");
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"ok.txt", "fine"}}));
}

TEST(UnzipWalk, ArchiveNamesWithoutADotGetZip) {
    TempDir dir;
    std::string bytes = BuildZip({{.name = "a.txt", .data = "a"}});
    Save(dir, "noext.zip", bytes);
    TestUnzipHost host;
    EXPECT_EQ(RunJob(TestJob(dir / "noext"), host), 0) << host.transcript();

    // A dot anywhere in the name leaves it alone.
    fs::create_directories(dir / "dir.x");
    Save(dir, "dir.x/file.zip", bytes);
    TestUnzipHost dotted;
    EXPECT_EQ(RunJob(TestJob(dir / "dir.x" / "file"), dotted), 2);
    EXPECT_EQ(dotted.texts(Kind::Error),
              std::vector<std::string>{"Can't open input file: " + (dir / "dir.x" / "file").string()});

    // Something that is not a regular file is never opened.
    TestUnzipHost notFile;
    EXPECT_EQ(RunJob(TestJob(dir / "dir.x"), notFile), 2);
    EXPECT_EQ(notFile.count(Kind::Error), 1u);
}

TEST(UnzipWalk, SelfExtractorPrefixIsNeverRead) {
    // A prefix that looks like a local header must not be taken for one.
    TempDir dir;
    std::string prefix = "\x7f" "ELF" + std::string(200, 'x') + "PK\x03\x04" + std::string(100, 'y');
    fs::path zip = Save(dir, "sfx.bin", BuildZip({{.name = "a.txt", .data = "inside"}}, prefix));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"a.txt", "inside"}}));
}

TEST(UnzipWalk, TimesAreTheStoredOnes) {
    TempDir dir;
    // 2003-07-15 12:34:56 as DOS date and time.
    std::uint32_t dos = ((23u << 9 | 7u << 5 | 15u) << 16) | (12u << 11 | 34u << 5 | 28u);
    fs::path zip = Save(dir, "t.zip", BuildZip({{.name = "a.txt", .data = "a", .dosDateTime = dos}}));
    TestUnzipHost host;
    ASSERT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0);
    struct stat st;
    ASSERT_EQ(::stat((dir / "out" / "a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, ManifestTime("2003-07-15 12:34:56"));
    EXPECT_EQ(UnixToDosTime(st.st_mtime), dos);
    // Modes are never taken from the archive: a plain file of the umask.
    EXPECT_EQ(st.st_mode & 07000, 0u);
}

TEST(UnzipWalk, ProgressCountsDecodedBytes) {
    TempDir dir;
    std::string data(300000, 'p');
    fs::path zip = Save(dir, "p.zip", BuildZip({{.name = "p.txt", .data = data, .method = 8}}));
    TestUnzipHost host;
    ASSERT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0);
    // The compressed member is a few hundred bytes: the count is of the
    // bytes written (reported in whole steps of 10,240).
    EXPECT_GE(host.lastPosition, data.size() / 10240 - 1);
    EXPECT_LE(host.lastPosition, data.size() / 10240);
    TestUnzipHost tester;
    ASSERT_EQ(RunJob(TestJob(zip), tester), 0);
    EXPECT_EQ(tester.lastPosition, host.lastPosition);
}

}  // namespace
}  // namespace orvane::testing
