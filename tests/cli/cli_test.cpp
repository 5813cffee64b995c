// orvane-cli as a user runs it: the built program on the fixture archives.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "catalogue/list.h"
#include "catalogue/manifest.h"
#include "catalogue/zipbuilder.h"
#include "formats/zip_methods.h"
#include "settings/settings.h"
#include "platform/profile.h"
#include "support/testdata.h"

namespace orvane {
namespace {

using testing::DataPath;

// Runs the built orvane-cli on fixture archives and compares its exit status, standard output and
// standard error with what is expected. RunCli starts the tool in a child process with a chosen
// settings directory and collects the two streams; Lines and Fields then cut a listing into rows
// and tab-separated columns for the tests. The settings tests first save options from the test
// process itself, into the directory the tool will read, and drop that shared in-process state at
// the end so that later tests start afresh. The statuses checked are 0 for success, 1 for a job
// that fails and 2 for wrong usage.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Stops at the end of the file or at an error, so a descriptor of -1 from a failed open gives an
// empty string.
std::string ReadAll(int fd) {
    std::string s;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// Runs orvane-cli with these arguments. Its settings directory is the
// orvane folder of `configHome` when one is given, else an empty one.
CliRun RunCli(std::vector<std::string> args, const std::string& configHome = {}) {
    const std::string program = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";
    args.insert(args.begin(), program);
    // The pointers lead into the strings of `args`, so the vector stays untouched after this;
    // execv needs the null at the end.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The setenv below changes the test process itself, and the child inherits the result. The two
    // guards keep the caller's values, since a test may go on to save settings through them after
    // a run. Declared before `scratch`, they are destroyed after it.
    const testing::ScopedEnv keepConfig("XDG_CONFIG_HOME"), keepData("XDG_DATA_HOME");
    testing::TempDir scratch;
    if (!configHome.empty()) setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    const std::string outPath = (scratch.path() / "out").string();
    const std::string errPath = (scratch.path() / "err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Files take the output, not pipes, because the parent waits for the child before it
        // reads. A long listing would fill a pipe, and both processes would then wait for each
        // other.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    CliRun r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit code is passed on as it is, while a signal becomes 128 plus its number, so a crash
    // by signal 11 shows as 139 and is not taken for a failed job.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const int out = ::open(outPath.c_str(), O_RDONLY);
    const int err = ::open(errPath.c_str(), O_RDONLY);
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    ::close(out);
    ::close(err);
    return r;
}

// A newline at the very end adds no empty line: "a\nb\n" gives two entries and empty text gives
// none. The tests rely on this when they count members by lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) out.push_back(line);
    return out;
}

// Empty columns in the middle are kept, but an empty one after the last tab is lost: "a\tb\t"
// gives two fields. A count of seven therefore also shows that the last column is filled.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, '\t');) out.push_back(f);
    return out;
}

TEST(CliList, EveryZipFixtureListsAsTheManifestSays) {
    const std::set<std::string>& refused = testing::RefusedZipFixtures();
    int checked = 0;
    for (const auto& [archive, rows] : testing::ManifestFilesByArchive("zip")) {
        // Archives in this set are left out, since the checks below expect a listing with status 0
        // and no message.
        if (refused.count(archive)) continue;
        SCOPED_TRACE(archive);
        const CliRun r = RunCli({"list", DataPath(archive).string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> lines = Lines(r.out);
        // Rows are compared by position, so the tool must list members in the manifest's order;
        // the count has to match before lines[i] may be used.
        ASSERT_EQ(lines.size(), rows.size()) << r.out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::vector<std::string> f = Fields(lines[i]);
            ASSERT_EQ(f.size(), 7u) << lines[i];
            EXPECT_EQ(f[0], rows[i].member);
            EXPECT_EQ(f[1], rows[i].size);
            EXPECT_EQ(f[2], rows[i].packed);
            // The manifest rows are not used for the ratio, so only its percent sign is checked
            // here; RatioColumn checks a value.
            EXPECT_EQ(f[3].back(), '%');
            if (rows[i].mtime != "-") {
                EXPECT_EQ(f[4], rows[i].mtime);
            }
            EXPECT_EQ(f[5], rows[i].encrypted ? "+" : "-");
            // The method word, from the number the manifest gives ("deflate(8)").
            const std::string& method = rows[i].method;
            // The last parenthesis is taken, so a method name may hold one itself. For
            // "deflate(8)" the rest is "8)", and stoi stops at the bracket and gives 8.
            const std::size_t open = method.rfind('(');
            ASSERT_NE(open, std::string::npos) << method;
            EXPECT_EQ(f[6], formats::ZipMethodName(static_cast<std::uint16_t>(std::stoi(method.substr(open + 1)))));
        }
        ++checked;
    }
    // Guards against an empty or shrunken manifest, with which the loop would pass without
    // checking much.
    EXPECT_GE(checked, 30);
}

// The method column of the other kinds: what their headers record, "-" for
// a kind that records none.
TEST(CliList, MethodColumnOfEveryKind) {
    struct Case {
        const char* file;
        const char* method;   // of the first member listed
    };
    // The wording differs by kind: an arj method may appear as a plain number, as in "Method 2",
    // while lzh shows its own "-lh6-" mark.
    const Case cases[] = {
        {"zip/7z-deflate64.zip", "Deflate64"}, {"zip/py-zstd.zip", "Zstd"},  {"zip/7z-ppmd.zip", "PPMd"},
        {"tar/ustar-tree.tar", "Stored"},      {"gz/readme.txt.gz", "Deflated"},
        {"Z/manual-b12.txt.Z", "LZW"},         {"arj/method0.arj", "Stored"}, {"arj/method2.arj", "Method 2"},
        {"arc/squashed.arc", "Squashed"},      {"arc/big.arc", "Crunched"},  {"lzh/jlha-h1-lh6.lzh", "-lh6-"},
        {"szdd/readme.tx_", "-"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli({"list", DataPath(c.file).string()});
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        // at(0) throws on an empty listing, which fails the test with a message where plain
        // indexing would be undefined.
        const std::vector<std::string> f = Fields(Lines(r.out).at(0));
        ASSERT_EQ(f.size(), 7u) << c.file;
        EXPECT_EQ(f[6], c.method) << c.file;
    }
}

TEST(CliList, RatioColumn) {
    const CliRun r = RunCli({"list", DataPath("zip/deflate-normal.zip").string()});
    // 988 of 2345 is 42.1%, so 57.9% is saved and the column shows 58%; dropping the fraction of
    // the saving would show 57%.
    ASSERT_EQ(r.status, 0);
    // readme.txt: 2345 bytes packed to 988 saves 58%.
    EXPECT_EQ(Fields(Lines(r.out)[0]), (std::vector<std::string>{"readme.txt", "2345", "988", "58%",
                                                                  "2021-03-14 15:09:26", "-", "Deflated"}));
}

TEST(CliList, MessagesGoToStandardErrorWithStatusOne) {
    struct Case {
        const char* file;
        const char* text;
    };
    // Each text is the start of the message, not the whole of it. Where it ends in a newline,
    // nothing more may follow on that first line.
    const Case cases[] = {
        {"bad/zip-truncated.zip", "orvane: Cannot open file: it does not appear to be a valid archive."},
        {"bad/zip-tiny-17.zip", "orvane: Invalid archive directory.\n"},
        {"bad/zip-bad-cd-offset.zip", "orvane: Invalid archive directory."},
        {"bad/zip-spanmarker-no-eocd.zip", "orvane: This is the first disk in a backup set."},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli({"list", DataPath(c.file).string()});
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        // rfind with position 0 looks at the start alone, so a message that comes after other
        // output does not pass.
        EXPECT_EQ(r.err.rfind(c.text, 0), 0u) << c.file << ": " << r.err;
        EXPECT_EQ(r.err.find("F1"), std::string::npos) << "no help-window sentence in a terminal";
    }
    const CliRun missing = RunCli({"list", "/nonexistent/dir/none.zip"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("none.zip"), std::string::npos) << missing.err;
}

// A list that stops before the archive's end prints what it read, says why
// on standard error and fails: 12 of 29 members must not look like all.
TEST(CliList, AnLzhListThatStopsEarlyFails) {
    testing::TempDir dir;
    const std::string good = testing::ReadTextFile(DataPath("lzh/jlha-h1-lh6.lzh"));
    const std::string cut = (dir.path() / "cut.lzh").string();
    // The first 3000 bytes break off inside the data of the third member. Its header is still
    // complete, which is why docs/manual.txt is expected both in the listing and in the message.
    testing::WriteTextFile(cut, good.substr(0, 3000));
    struct Case {
        std::string file;
        std::vector<std::string> members;
        const char* text;
    } cases[] = {
        {DataPath("bad/lzh-truncated.lzh").string(), {"GPL-2"}, "it ends inside the data of member GPL-2"},
        {cut,
         {"readme.txt", "docs/notes/todo.txt", "docs/manual.txt"},
         "it ends inside the data of member docs/manual.txt"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli({"list", c.file});
        EXPECT_EQ(r.status, 1) << c.file;
        std::vector<std::string> listed;
        for (const std::string& line : Lines(r.out)) listed.push_back(Fields(line).at(0));
        EXPECT_EQ(listed, c.members) << r.out;
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
    // The uncut file is the control: it lists without a message, so the failure above comes from
    // the cut.
    const CliRun whole = RunCli({"list", DataPath("lzh/jlha-h1-lh6.lzh").string()});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
}

// compress files of every code width: one member of unknown size, tested
// whole by the built-in engine.
TEST(CliList, CompressFilesOfEveryWidthListAndTest) {
    for (int bits = 9; bits <= 16; ++bits) {
        // The listed name must be the file's own name without ".Z", so it is built first and the
        // ending is added only for the path.
        const std::string name = "mixed-b" + std::to_string(bits) + ".bin";
        const std::string file = DataPath("Z/" + name + ".Z").string();
        const CliRun list = RunCli({"list", file});
        EXPECT_EQ(list.status, 0) << name << ": " << list.err;
        const std::vector<std::string> lines = Lines(list.out);
        ASSERT_EQ(lines.size(), 1u) << list.out;
        const std::vector<std::string> f = Fields(lines[0]);
        ASSERT_EQ(f.size(), 7u) << lines[0];
        EXPECT_EQ(f[6], "LZW");
        EXPECT_EQ(f[0], name);
        // The .Z format does not record the original size, so the column has a question mark; the
        // packed size is that of the whole file.
        EXPECT_EQ(f[1], "?");
        EXPECT_EQ(f[2], std::to_string(std::filesystem::file_size(file)));
        // Testing has to decode the data, so this second run puts each code width through the
        // decoder.
        const CliRun test = RunCli({"test", file});
        EXPECT_EQ(test.status, 0) << name << ": " << test.err;
        EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;
    }
}

TEST(CliList, SortOrders) {
    const std::string archive = DataPath("zip/stored.zip").string();
    // A failed run is reported with EXPECT because ASSERT cannot be used in a lambda that returns
    // a value.
    auto names = [&](const char* order) {
        const CliRun r = RunCli({"list", archive, "--sort", order});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> out;
        for (const std::string& line : Lines(r.out)) out.push_back(Fields(line)[0]);
        return out;
    };
    // Sorting by name ignores the folder: docs/manual.txt stands between empty.txt and
    // data/random.bin because "manual.txt" is what counts.
    EXPECT_EQ(names("name"), (std::vector<std::string>{"empty.txt", "docs/manual.txt", "data/random.bin",
                                                        "readme.txt", "thousand.txt", "docs/notes/todo.txt",
                                                        "data/zeros.bin"}));
    // Sizes run from the largest down, so the empty file comes last.
    EXPECT_EQ(names("size"), (std::vector<std::string>{"docs/manual.txt", "data/random.bin", "data/zeros.bin",
                                                        "readme.txt", "thousand.txt", "docs/notes/todo.txt",
                                                        "empty.txt"}));
    EXPECT_EQ(names("date").front(), "empty.txt");
    // Covers the other spelling too, with "=" and with the option ahead of the archive.
    EXPECT_EQ(RunCli({"list", "--sort=path", archive}).status, 0);
    const CliRun bad = RunCli({"list", archive, "--sort", "colour"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("colour"), std::string::npos);
}

TEST(CliList, ControlCharactersAreEscaped) {
    testing::TempDir dir;
    const std::string path = (dir.path() / "ctl.zip").string();
    // The stream is a temporary, closed at the end of this statement, so the archive is complete
    // on disk before the tool opens it.
    std::ofstream(path, std::ios::binary)
        << testing::BuildZip({{.name = "a\x1b[31m\tb.txt", .data = "x", .host = 3}});
    const CliRun r = RunCli({"list", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // The tab in the name must be escaped as well, or it would look like a column separator and
    // shift the fields after it.
    EXPECT_EQ(Fields(r.out)[0], "a\\x1b[31m\\x09b.txt");
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

// The settings directory's files and what they hold.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& dir) {
    // Names and contents together make a snapshot: comparing two of them shows a file that was
    // added, removed or changed.
    std::map<std::string, std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(dir)) out[f.path().filename()] = testing::ReadTextFile(f.path());
    return out;
}

// The tool reads the user's settings as the program does (here: the default
// archive type, which completes a name without an extension, and the trace
// log), and never changes them, not even for an upgrade from another
// release.
TEST(CliList, TakesTheUsersSettingsAndNeverWritesThem) {
    testing::TempDir work;
    const std::filesystem::path archives = work / "archives";
    std::filesystem::create_directories(archives);
    std::filesystem::copy_file(DataPath("zip/stored.zip"), archives / "pack.zip");
    // The name has no extension on purpose, so which file is opened depends on the default type in
    // the settings.
    const std::string pack = (archives / "pack").string();

    // No settings: the default type is ZIP, so "pack" is pack.zip.
    const CliRun fresh = RunCli({"list", pack}, (work / "fresh").string());
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(Lines(fresh.out).size(), 7u);

    // Settings of another release, with LZH as the default type and the
    // trace log on.
    const std::string config = (work / "config").string();
    // Settings are kept in this process between tests, so leftovers are dropped before new values
    // are set and saved.
    ForgetProfileCache();
    ResetSettings();
    Options().defaultFormat = KIND_LZH;
    Options().logCommands = 1;
    ASSERT_TRUE(SaveOptions());
    ASSERT_TRUE(SaveWindowGeometry({0, 0, false, false, 5, 6, 700, 500}));
    ASSERT_TRUE(WriteProfileString("win.ini", "Orvane", "win32_version", "1.2"));
    const std::filesystem::path settings = SettingsDirectory(false);
    // Makes sure that the files saved here lie where the tool will look, given `config` as its
    // XDG_CONFIG_HOME. If they lay elsewhere, the comparison below would say nothing about the
    // tool.
    ASSERT_EQ(settings, std::filesystem::path(config) / "orvane");
    // Taken after the last save, so a later difference comes from the tool's runs.
    const auto before = FilesIn(settings);

    // With LZH as the default, "pack" becomes pack.lzh, which does not exist. The failure is the
    // proof that the saved setting was read.
    const CliRun lzh = RunCli({"list", pack}, config);
    EXPECT_EQ(lzh.status, 1);
    EXPECT_EQ(lzh.out, "");
    EXPECT_NE(lzh.err.find("pack.lzh: no such file"), std::string::npos) << lzh.err;
    // A name that has its extension is used as it stands, whatever the default type.
    const CliRun zip = RunCli({"list", pack + ".zip"}, config);
    EXPECT_EQ(zip.status, 0) << zip.err;
    EXPECT_EQ(Lines(zip.out).size(), 7u);

    auto after = FilesIn(settings);
    ASSERT_EQ(after.count("orvane.log"), 1u);
    const std::string log = after["orvane.log"];
    // The trace log is the one file the runs may add, so it is taken out before the rest is
    // compared with the snapshot.
    after.erase("orvane.log");
    EXPECT_EQ(after, before) << "the settings files are exactly as they were";
    // The log holds the completed name, and the folder change shows that the archive's own
    // directory was entered.
    EXPECT_NE(log.find("cl:list " + pack + ".zip\n"), std::string::npos) << log;
    EXPECT_NE(log.find("chdir " + archives.string() + "\n"), std::string::npos) << log;

    // No default type at all: the type question cannot be asked here.
    ForgetProfileCache();
    // With no default type nothing is appended, so the message must name "pack" without an
    // extension.
    Options().defaultFormat = 0;
    Options().logCommands = 0;
    ASSERT_TRUE(SaveOptions());
    const CliRun none = RunCli({"list", pack}, config);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("pack: no such file"), std::string::npos) << none.err;
    // Keeps the zero default type from reaching later tests in the same process.
    ResetSettings();
}

// A ZIP of bzip2 members extracts with the built-in engine; once the user
// has configured PKUNZIP, the job goes to that program as it always did.
TEST(CliExtract, MethodsOfOtherArchiversGoToAConfiguredUnzipProgram) {
    testing::TempDir work;   // the settings directory is work/config/orvane
    const std::string archive = DataPath("zip/7z-bzip2.zip").string();

    // This run gets a settings directory without a configured program, so the built-in engine does
    // the work.
    const CliRun ours = RunCli({"extract", archive, (work / "ours").string()}, (work / "fresh").string());
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(std::filesystem::file_size(work / "ours" / "manual.txt"), 21000u);

    const std::string config = (work / "config").string();
    ForgetProfileCache();
    ResetSettings();
    // The test does not create this program; a path in the settings is enough to send the job
    // there.
    CurrentSettings().programs.pkunzip = "/opt/pkunzip/pkunzip";
    ASSERT_TRUE(SaveOptions());
    // Program locations are saved by a call of their own, beside SaveOptions().
    ASSERT_TRUE(SaveProgramLocations());
    ASSERT_TRUE(WriteProfileString("win.ini", "Orvane", "win32_version", "1.0"));
    const CliRun theirs = RunCli({"extract", archive, (work / "theirs").string()}, config);
    EXPECT_EQ(theirs.status, 1);
    EXPECT_NE(theirs.err.find("external unzip program"), std::string::npos) << theirs.err;
    // The built-in engine must not step in when the external program cannot do the job, so no
    // member may appear.
    EXPECT_FALSE(std::filesystem::exists(work / "theirs" / "manual.txt"));
    ResetSettings();
    ForgetProfileCache();
}

TEST(Cli, VersionHelpAndUsage) {
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the start is compared, so a new version number does not break the test.
    EXPECT_EQ(version.out.rfind("orvane-cli ", 0), 0u);
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("list ARCHIVE"), std::string::npos);
    const CliRun listHelp = RunCli({"list", "--help"});
    EXPECT_EQ(listHelp.status, 0);
    EXPECT_NE(listHelp.out.find("--sort"), std::string::npos);
    // No command, an unknown command, a missing archive, one archive too many and an unknown
    // option all give 2. The named files need not exist: a missing archive with correct usage
    // gives 1, so a 2 here means that the arguments themselves were refused.
    EXPECT_EQ(RunCli({}).status, 2);
    EXPECT_EQ(RunCli({"frobnicate"}).status, 2);
    EXPECT_EQ(RunCli({"list"}).status, 2);
    EXPECT_EQ(RunCli({"list", "a.zip", "b.zip"}).status, 2);
    EXPECT_EQ(RunCli({"list", "--bogus", "a.zip"}).status, 2);
}

}  // namespace
}  // namespace orvane
