// orvane-cli extract and test as a user runs them: the built program on
// fixture archives, with standard input a file, nothing, or a terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <zlib.h>

#include "support/zip_builder.h"
#include "support/testdata.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::DataPath;
using testing::TempDir;

// What one finished run of the program left behind. The default status of -1 is no exit code a
// process can return, so a run that never started cannot pass for a success or for an expected
// failure.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Reads in binary so that sizes and CRCs are taken over the exact bytes. A file that cannot be
// opened gives an empty string and no error, so a test that compares with known content also fails
// when the file is missing.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs orvane-cli in `cwd`. With `terminalInput` set, standard input is a
// pseudo-terminal that receives those bytes; otherwise it is /dev/null.
CliRun Cli(std::vector<std::string> args, const fs::path& cwd, const std::string* terminalInput = nullptr) {
    // The program is named by its full path in the build tree, so neither `cwd` nor PATH decides
    // which one runs.
    const std::string program = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";
    // The program's name goes in as argument 0 before any pointers are taken, because inserting
    // moves the strings that argv is about to point into. `args` must then stay untouched until
    // the exec, which also needs the closing null pointer.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Both output streams go to files, not pipes: the parent only waits, and a child with much to
    // say would block on a full pipe that nobody drains. The scratch directory is separate from
    // `cwd`, so these files never show up among the extracted ones.
    TempDir scratch;
    const fs::path outPath = scratch / "out", errPath = scratch / "err";

    int master = -1;
    std::string slave;
    // The terminal is made before the fork so that the child can open its other end by name. If
    // any step fails the default CliRun goes back, with status -1 and both texts empty.
    if (terminalInput) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return {};
        // ptsname returns a pointer to storage a later call may overwrite, so the name is copied
        // at once.
        slave = ::ptsname(master);
    }
    const pid_t pid = ::fork();
    // The child leaves through _exit on each failure path, so it never returns into the test
    // runner and never flushes output buffers copied from the parent. Status 126 means the
    // directory could not be entered and 127 that the program could not be started; both differ
    // from the 0, 1 and 2 the tests expect.
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        // The terminal is opened for reading and writing as a real one would be. With /dev/null a
        // read meets end of file at once, so a question could never hang the test.
        int in = terminalInput ? ::open(slave.c_str(), O_RDWR) : ::open("/dev/null", O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    // The answer is written without waiting for the question: the terminal holds it until the
    // program reads. A terminal hands input over line by line, so the typed texts end in a
    // newline.
    if (terminalInput) {
        // The terminal echoes; what it echoes is read and dropped.
        ssize_t wrote = ::write(master, terminalInput->data(), terminalInput->size());
        (void)wrote;
    }
    CliRun r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The master side stays open until the child has ended; closing it sooner would hang up the
    // terminal while the program may still be reading from it.
    if (master >= 0) ::close(master);
    // A child killed by a signal reports 128 plus the signal number, as shells do. A segmentation
    // fault (11) becomes 139 and so is not mistaken for the ordinary failure status 1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The outputs are copied into strings here, so the result does not depend on the scratch
    // directory after the return.
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    return r;
}

// The CRC-32 as ZIP and gzip use it, starting from 0. zlib returns a wider type on some platforms,
// hence the narrowing to 32 bits before comparing or printing.
std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliExtract, ExtractsEveryMemberWithPaths) {
    TempDir dir;
    CliRun r = Cli({"extract", DataPath("zip/deflate-normal.zip").string(), "out", "--paths"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_TRUE(Contains(r.out, "Extracting manual.txt")) << r.out;
    // A relative target is the directory the command was started in.
    EXPECT_EQ(Crc(Slurp(dir / "out/docs/manual.txt")), 0x7A5D96CCu);
    // The contents are checked by CRC against fixed values, which finds a wrong byte anywhere
    // without keeping the text here.
    EXPECT_EQ(Crc(Slurp(dir / "out/big/corpus.txt")), 0xFEC81350u);
    EXPECT_EQ(fs::file_size(dir / "out/empty.txt"), 0u);
}

TEST(CliExtract, WithoutPathsAndWithNamedMembers) {
    TempDir dir;
    // Without --paths both members land directly in the target, although they come from different
    // directories in the archive. The remaining arguments after the target pick the members to
    // extract.
    CliRun r = Cli({"extract", "-q", DataPath("zip/stored.zip").string(), (dir / "flat").string(), "docs/manual.txt",
                 "data/zeros.bin"},
                dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // The whole directory is compared, not just the two files, so a member that was not asked for
    // would fail the test too. Directory order is unspecified, hence the sort.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / "flat")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"manual.txt", "zeros.bin"}));

    // A name that is not in the archive fails the command before anything is written: not even the
    // target directory appears.
    CliRun missing = Cli({"extract", DataPath("zip/stored.zip").string(), "x", "no/such.txt"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "no/such.txt: no such member")) << missing.err;
    EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(CliExtract, ExistingFilesAndTheOverwriteQuestion) {
    TempDir dir;
    const std::string zip = DataPath("zip/stored.zip").string();
    // Each case must start from the same file, since a case that replaces it would otherwise
    // decide what the next one finds. Opening the stream cuts the old contents away before "mine"
    // goes in.
    auto reset = [&] {
        fs::create_directories(dir / "out");
        std::ofstream(dir / "out/readme.txt") << "mine";
    };
    struct Case {
        std::vector<std::string> extra;
        const char* typed;   // null: standard input is not a terminal
        bool replaced;
    };
    // With no terminal nobody can answer, so the existing file stays unless --overwrite is given.
    // With a terminal the typed answer decides; for a single member "A" ends the same way as "y".
    const Case cases[] = {
        {{}, nullptr, false},
        {{"--overwrite"}, nullptr, true},
        {{}, "y\n", true},
        {{}, "n\n", false},
        {{}, "A\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "(no terminal)");
        reset();
        std::vector<std::string> args = {"extract", zip, "out", "readme.txt"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string typed = c.typed ? c.typed : "";
        CliRun r = Cli(args, dir.path(), c.typed ? &typed : nullptr);
        // Keeping the old file is an answer, not an error: the status is 0 whether or not the file
        // was replaced.
        EXPECT_EQ(r.status, 0) << r.err;
        // Both sides are truth values: for "n" the file still reads "mine" and replaced is false,
        // so true meets true; for "y" both sides are false.
        EXPECT_EQ(Slurp(dir / "out/readme.txt") == "mine", !c.replaced) << r.err;
        // The question goes to standard error, which leaves standard output to the progress lines.
        // Where there was no terminal and the file was kept, a note must say so; with --overwrite
        // neither text is required.
        if (c.typed) {
            EXPECT_TRUE(Contains(r.err, "Replace File:")) << r.err;
        } else if (!c.replaced) {
            EXPECT_TRUE(Contains(r.err, "not replaced")) << r.err;
        }
    }
    // Cancel at the question fails the command.
    reset();
    // Unlike "n", which skips one file and ends with status 0, cancelling ends with status 1. The
    // old file survives either way.
    std::string cancel = "c\n";
    CliRun r = Cli({"extract", zip, "out", "readme.txt"}, dir.path(), &cancel);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Slurp(dir / "out/readme.txt"), "mine");
}

TEST(CliExtract, DamageAndRefusalsFailWithTheEnginesMessage) {
    TempDir dir;
    // The message gives the CRC computed from the data first and the one the archive records
    // second. The damaged file must not be left in the target.
    CliRun crc = Cli({"extract", DataPath("bad/zip-crc-mismatch.zip").string(), "out"}, dir.path());
    EXPECT_EQ(crc.status, 1);
    EXPECT_TRUE(Contains(crc.err, "readme.txt: Bad CRC edfc3a2f (should be 3826364a)")) << crc.err;
    EXPECT_FALSE(fs::exists(dir / "out/readme.txt"));

    // The engine has no decoder for this method, so the run fails and names the kind of program
    // that is needed, and no member is written.
    CliRun ppmd = Cli({"extract", DataPath("zip/7z-ppmd.zip").string(), "out2"}, dir.path());
    EXPECT_EQ(ppmd.status, 1);
    EXPECT_TRUE(Contains(ppmd.err, "external unzip program")) << ppmd.err;
    EXPECT_FALSE(fs::exists(dir / "out2/readme.txt"));

    // A member whose name climbs with ".." is not an error: the climb is dropped and the file
    // lands inside the target. The second check looks one level up, where it would have landed had
    // the name been followed.
    CliRun climb = Cli({"extract", DataPath("bad/zip-dotdot.zip").string(), "in", "--paths"}, dir.path());
    EXPECT_EQ(climb.status, 0) << climb.err;
    EXPECT_TRUE(fs::exists(dir / "in/evil.txt"));
    EXPECT_FALSE(fs::exists(dir / "evil.txt"));

    CliRun none = Cli({"extract", (dir / "missing.zip").string(), "x"}, dir.path());
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Contains(none.err, "missing.zip: no such file")) << none.err;
}

// A gzip file without a stored name (as "gzip -c < file" writes it) and an
// SZDD file whose header lost the last character: the tool answers the
// name question with its proposal, says so, and goes on.
TEST(CliExtract, AMemberWithoutItsFullNameTakesTheProposal) {
    TempDir dir;
    {
        // The temporary stream closes at the end of the statement, so all 7 bytes are on disk
        // before gzip reads them.
        std::ofstream(dir / "notes", std::ios::binary) << "a note\n";
    }
    // gzip reads from standard input and so has no file name to store in the header. The quotes
    // keep a directory name with spaces in one piece.
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && gzip -c < notes > piped.gz").c_str()), 0);
    // The proposal comes out as the archive's own name without its ending: piped.gz gives piped,
    // and zeros.bin_ gives zeros.bin. The size is that of the unpacked member.
    struct Case {
        std::string archive;
        std::string member;
        std::uint64_t size;
    } cases[] = {
        {(dir / "piped.gz").string(), "piped", 7},
        {DataPath("gz/manual-noname.gz").string(), "manual-noname", 21000},
        {DataPath("szdd/zeros.bin_").string(), "zeros.bin", 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        // The same sentence is expected from list and from extract, so a user learns of the
        // substituted name whichever command comes first.
        const std::string said = "using \"" + c.member + "\"";
        CliRun list = Cli({"list", c.archive}, dir.path());
        EXPECT_EQ(list.status, 0) << list.err;
        // A list line starts with the member's name and a tab. Without a tab the whole output is
        // compared, which then fails and is printed.
        EXPECT_EQ(list.out.substr(0, list.out.find('\t')), c.member) << list.out;
        EXPECT_TRUE(Contains(list.err, said)) << list.err;

        // Each case gets a target of its own, so a file left by an earlier case cannot answer for
        // this one.
        const fs::path out = dir / ("out-" + c.member);
        CliRun extract = Cli({"extract", c.archive, out.string()}, dir.path());
        EXPECT_EQ(extract.status, 0) << extract.err;
        EXPECT_TRUE(Contains(extract.err, said)) << extract.err;
        ASSERT_TRUE(fs::exists(out / c.member));
        EXPECT_EQ(fs::file_size(out / c.member), c.size);

        CliRun test = Cli({"test", c.archive}, dir.path());
        EXPECT_EQ(test.status, 0) << test.err;
        EXPECT_TRUE(Contains(test.out, "No errors detected")) << test.out;
    }
}

// Whatever makes a command fail, standard error says what it was.
TEST(CliExtract, EveryFailureSaysWhy) {
    TempDir dir;
    {
        // One archive is real but cut short, the other is 100 bytes that are no archive at all;
        // together with the missing paths below they cover failures at opening, at reading and at
        // picking members.
        std::ofstream(dir / "cut.tgz", std::ios::binary) << Slurp(DataPath("bad/tgz-truncated.tgz"));
        std::ofstream(dir / "junk.zip", std::ios::binary) << std::string(100, 'x');
    }
    const std::vector<std::vector<std::string>> runs = {
        {"list", (dir / "missing.zip").string()},
        {"test", (dir / "missing.zip").string()},
        {"extract", (dir / "missing").string(), "out"},
        {"list", (dir / "junk.zip").string()},
        {"test", (dir / "junk.zip").string()},
        {"extract", (dir / "cut.tgz").string(), "out"},
        {"test", (dir / "cut.tgz").string()},
        {"extract", DataPath("zip/deflate-normal.zip").string(), "out", "nosuch.txt"},
    };
    for (const auto& args : runs) {
        CliRun r = Cli(args, dir.path());
        // The command is joined into one line only to tell in a failure message which of the runs
        // it was.
        std::string line;
        for (const std::string& a : args) line += a + " ";
        EXPECT_EQ(r.status, 1) << line << r.err;
        // The "orvane: " prefix marks a message of the program itself, so text from elsewhere on
        // standard error does not count as a reason.
        EXPECT_TRUE(Contains(r.err, "orvane: ")) << line << "\n" << r.err;
    }
}

TEST(CliTest, GoodAndBadArchives) {
    TempDir dir;
    CliRun good = Cli({"test", DataPath("zip/legacy-implode-f6.zip").string()}, dir.path());
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_TRUE(Contains(good.out, "Testing manual.txt")) << good.out;
    EXPECT_TRUE(Contains(good.out, "No errors detected in")) << good.out;

    // The same damaged archive as in the extract test, but here the message is checked from its
    // start, with the archive kind and the word "file". The line of success must not appear beside
    // it.
    CliRun bad = Cli({"test", DataPath("bad/zip-crc-mismatch.zip").string()}, dir.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(Contains(bad.err, "ZIP damaged: file readme.txt: Bad CRC edfc3a2f (should be 3826364a)")) << bad.err;
    EXPECT_FALSE(Contains(bad.out, "No errors detected")) << bad.out;
}

// Archives of a few kilobytes whose members share one compressed kernel
// would unpack into gigabytes: list, test and extract all refuse them and
// write nothing. Most show it in the central directory, which the list
// reads; the one that shows it only in a local header lists, and the
// engine refuses it.
TEST(CliExtract, ArchivesWithOverlappingMembersAreRefused) {
    // `lists` tells whether the central directory alone looks sound. If it does, list succeeds and
    // the refusal comes from the engine; if not, reading the list already refuses.
    struct Case {
        const char* what;
        std::string bytes;
        bool lists;
    };
    const Case cases[] = {
        {"fifty central headers for one local header", testing::BuildOverlappedBomb(50, 1 << 20), false},
        {"each member's data quotes the next local header", testing::BuildQuotedBomb(50, 1 << 20), false},
        {"a member's data runs into the central directory", testing::BuildIntoTheDirectory(), false},
        {"a local extra field the directory does not show", testing::BuildLongerLocalHeader(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path zip = dir / "bomb.zip";
        {
            std::ofstream(zip, std::ios::binary) << c.bytes;
        }
        // The two refusals differ in wording: the one from reading the list names the archive with
        // its path, the engine's begins with the kind.
        const std::string listText = "The archive " + zip.string() +
                                     " is damaged: its members overlap one another or the central directory";
        const std::string engineText = "ZIP damaged: its members overlap one another or the central directory";

        CliRun list = Cli({"list", zip.string()}, dir.path());
        if (c.lists) {
            EXPECT_EQ(list.status, 0) << list.err;
        } else {
            EXPECT_EQ(list.status, 1);
            EXPECT_TRUE(Contains(list.err, listText)) << list.err;
            // A refused list prints nothing, not even the members read before the overlap was
            // found.
            EXPECT_TRUE(list.out.empty()) << list.out;
        }
        // Test and extract read the list first, so its message is the one seen whenever the list
        // fails; the engine's own check is reached only in the case where `lists` is true.
        const std::string& refusal = c.lists ? engineText : listText;
        CliRun test = Cli({"test", zip.string()}, dir.path());
        EXPECT_EQ(test.status, 1);
        EXPECT_TRUE(Contains(test.err, refusal)) << test.err;
        EXPECT_FALSE(Contains(test.out, "No errors detected")) << test.out;

        // With --overwrite no question about existing files can be what stops the run, so the
        // refusal alone accounts for the failure.
        CliRun extract = Cli({"extract", zip.string(), "out", "--paths", "--overwrite"}, dir.path());
        EXPECT_EQ(extract.status, 1);
        EXPECT_TRUE(Contains(extract.err, refusal)) << extract.err;
        // The target directory may have been made before the refusal, but nothing may be in it.
        // The archive itself must come through byte for byte.
        EXPECT_TRUE(!fs::exists(dir / "out") || fs::is_empty(dir / "out"));
        EXPECT_EQ(Slurp(zip), c.bytes);
    }
}

TEST(CliExtract, ControlCharactersInNamesReachTheTerminalEscaped) {
    TempDir dir;
    // The byte 0x1b starts a terminal control sequence; printed raw, this name would turn the text
    // after it red.
    std::string name = "red\x1b[31mtext.txt";
    {
        std::ofstream(dir / "esc.zip", std::ios::binary)
            << testing::BuildZip({{.name = name, .data = "x"}, {.name = "bad\x1b]0;title\x07/..", .data = "y"}});
    }
    // Without --paths only the last part of a name counts, and for the second member that is "..".
    // Its failure sets the status to 1 while the first member is still extracted.
    CliRun r = Cli({"extract", (dir / "esc.zip").string(), "out"}, dir.path());
    EXPECT_EQ(r.status, 1);   // the second name cannot be a file
    // Not one raw escape byte may reach either stream; the next check wants the four visible
    // characters \x1b in its place.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_TRUE(Contains(r.out, "Extracting red\\x1b[31mtext.txt")) << r.out;
    // The file itself keeps its real name.
    EXPECT_TRUE(fs::exists(dir / "out" / name));
}

// The manifest's files of one archive: path, size, CRC-32.
struct Expected {
    std::string member;
    std::uint64_t size;
    // Eight upper-case hex digits, compared as text with what "%08X" prints. ManifestFiles also
    // puts "skip" here to mark an archive that must be left out, and the manifest writes "-" where
    // it gives no CRC.
    std::string crc;
};
std::map<std::string, std::vector<Expected>> ManifestFiles() {
    // Members are grouped by archive because one member outside the engine's reach rules out the
    // whole archive: extracting it would fail as a whole.
    std::map<std::string, std::vector<Expected>> out;
    std::ifstream in(DataPath("MANIFEST.tsv"));
    std::string line;
    // The first line is read and dropped, so only the rows after it are taken as members.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
        // Left out are short rows, the damaged fixtures under bad/, members without a known size
        // ("-" would make stoull throw) and directories, whose names end in a slash.
        if (f.size() < 9 || f[0].rfind("bad/", 0) == 0 || f[3] == "-" || f[2].back() == '/') continue;
        if (f[1] != "zip" && f[1] != "tar" && f[1] != "gz" && f[1] != "Z" && f[1] != "szdd" && f[1] != "kwaj") continue;
        if (f[5] == "symlink" || f[3] == "0") continue;   // not made by the engine (TAR), or empty
        // Kinds other than ZIP pass as they are. A ZIP member must be unencrypted and use one of
        // the listed methods; the bracket in "deflate(" keeps deflate64 from matching as well.
        bool builtIn = f[1] != "zip" || (f[8] == "no" && (f[5].rfind("stored", 0) == 0 || f[5].rfind("shrink", 0) == 0 ||
                                                          f[5].rfind("reduce", 0) == 0 || f[5].rfind("implode", 0) == 0 ||
                                                          f[5].rfind("deflate(", 0) == 0));
        if (!builtIn) {
            // Whatever was collected so far is thrown away and a single marker takes its place.
            // For rows of stored, LZMA, stored, the first is collected, the second leaves only the
            // marker, and the check further down drops the third.
            out[f[0]].clear();
            out[f[0]].push_back({"", 0, "skip"});
            continue;
        }
        if (!out[f[0]].empty() && out[f[0]].front().crc == "skip") continue;
        out[f[0]].push_back({f[2], std::stoull(f[3]), f[6]});
    }
    return out;
}

TEST(CliExtract, EveryFixtureTheEngineHandles) {
    const std::set<std::string> notOpened;
    int checked = 0;
    for (const auto& [archive, files] : ManifestFiles()) {
        if (files.empty() || files.front().crc == "skip" || notOpened.count(archive)) continue;
        SCOPED_TRACE(archive);
        TempDir dir;
        CliRun r = Cli({"extract", "-q", "--paths", DataPath(archive).string(), "out"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        // The directory a fixture lies in gives its kind: "zip/stored.zip" is "zip".
        std::string kind = archive.substr(0, archive.find('/'));
        if (kind == "zip" || kind == "tar") {
            for (const Expected& e : files) {
                std::string data = Slurp(dir / "out" / e.member);
                EXPECT_EQ(data.size(), e.size) << e.member;
                // Eight digits and the closing zero.
                char crc[9];
                std::snprintf(crc, sizeof crc, "%08X", Crc(data));
                EXPECT_EQ(crc, e.crc) << e.member;
            }
        } else {
            // One member; gzip files of several members come out joined.
            std::vector<fs::path> out;
            // The name of a single member may be the program's proposal, so the file is found by
            // listing the target instead of by the manifest's name. There must be exactly one.
            for (const auto& f : fs::directory_iterator(dir / "out")) out.push_back(f.path());
            ASSERT_EQ(out.size(), 1u);
            std::uint64_t total = 0;
            for (const Expected& e : files) total += e.size;
            EXPECT_EQ(fs::file_size(out[0]), total);
            // The manifest gives a CRC for each member, not for the joined file, so with several
            // members only the total size can be checked.
            if (files.size() == 1) {
                char crc[9];
                std::snprintf(crc, sizeof crc, "%08X", Crc(Slurp(out[0])));
                EXPECT_EQ(crc, files[0].crc);
            }
        }
        ++checked;
    }
    // Without this floor a manifest that could not be read would leave the loop with nothing to
    // do, and the test would pass.
    EXPECT_GE(checked, 35);
}

TEST(CliExtract, TarListsWhatItExtractsWhateverItsName) {
    // The list and the extraction of the same TAR, named without ".tar" so
    // that its content decides its kind: the same files with the same sizes.
    for (const char* archive : {"tar/ustar-tree.tar", "tar/gnu-tree.tar", "made/sparse-gnu.tar",
                                "made/sparse-pax00.tar", "made/sparse-pax01.tar", "made/sparse-pax10.tar",
                                "made/gnu-1965.tar"}) {
        for (const char* name : {"archive", "archive.ustar"}) {
            SCOPED_TRACE(std::string(archive) + " as " + name);
            TempDir dir;
            // The copy is made only to rename the archive; its bytes stay as they are.
            fs::copy_file(DataPath(archive), dir / name);
            CliRun listed = Cli({"list", (dir / name).string()}, dir.path());
            ASSERT_EQ(listed.status, 0) << listed.err;
            std::map<std::string, std::uint64_t> inList;
            std::stringstream lines(listed.out);
            for (std::string line; std::getline(lines, line);) {
                // Each line is the name, a tab and the size. stoull stops at the first character
                // that is no digit, so further columns do not disturb it.
                std::size_t tab = line.find('\t');
                ASSERT_NE(tab, std::string::npos) << line;
                inList[line.substr(0, tab)] = std::stoull(line.substr(tab + 1));
            }
            CliRun r = Cli({"extract", "-q", "--paths", (dir / name).string(), "out"}, dir.path());
            ASSERT_EQ(r.status, 0) << r.err;
            // Only regular files are collected, under paths relative to the target, so that the
            // keys have the form the list prints.
            std::map<std::string, std::uint64_t> extracted;
            for (const auto& e : fs::recursive_directory_iterator(dir / "out"))
                if (e.is_regular_file())
                    extracted[fs::relative(e.path(), dir / "out").string()] = e.file_size();
            EXPECT_EQ(inList, extracted);
            // Two empty maps would be equal too, so the list must hold at least one file.
            EXPECT_FALSE(inList.empty());
        }
    }
}

TEST(CliExtract, TarCutShortFailsInListTestAndExtract) {
    TempDir dir;
    std::string whole = Slurp(DataPath("made/sparse-gnu.tar"));
    {
        std::ofstream out(dir / "cut.tar", std::ios::binary);
        // 5,000 bytes are nine whole TAR blocks of 512 (4,608) and 392 bytes of the tenth, so the
        // cut falls inside a block.
        out << whole.substr(0, 5000);
    }
    EXPECT_NE(Cli({"list", (dir / "cut.tar").string()}, dir.path()).status, 0);
    EXPECT_NE(Cli({"test", (dir / "cut.tar").string()}, dir.path()).status, 0);
    EXPECT_NE(Cli({"extract", "-q", (dir / "cut.tar").string(), "out"}, dir.path()).status, 0);
}

// Every line the tool writes for a message fits a message box.
bool LinesFit(const std::string& text) {
    // Walks the text line by line, counting bytes without the line break; 898 is the longest
    // length allowed. A last line without a break is measured to the end of the text, and an empty
    // text fits.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end - start >= 899) return false;
        start = end + 1;
    }
    return true;
}

// A member name of 1,004 bytes (four directories of 240 and a file) with a
// bad CRC: the message quotes it shortened, the program does not stop, and
// the members after it are tested and written.
TEST(CliMessages, ALongNameWithABadCrcIsShortenedAndTheRunGoesOn) {
    TempDir dir;
    std::string dirs;
    // Each directory is one letter and 239 "x", 240 bytes in all, which stays below the usual
    // limit of 255 for one path component. With the slashes the four make 964 bytes; the file name
    // adds 4 + 32 + 4 = 40, which gives 1,004.
    for (int i = 0; i < 4; ++i) dirs += std::string(1, static_cast<char>('a' + i)) + std::string(239, 'x') + "/";
    const std::string bad = dirs + "bad-" + std::string(32, 'y') + ".txt";
    ASSERT_EQ(bad.size(), 1004u);
    const std::string zip = (dir / "long.zip").string();
    // The first member carries a CRC that does not belong to its data. The sound ones after it
    // differ on purpose: one shares the deep directories, one lies at the top, and one is deflated
    // (method 8) in a directory of its own.
    std::ofstream(zip, std::ios::binary) << testing::BuildZip({
        {.name = bad, .data = "these bytes do not match", .crc = 0x12345678},
        {.name = dirs + "ok.txt", .data = "long but sound"},
        {.name = "after.txt", .data = "after"},
        {.name = "sub/after2.txt", .data = "after two", .method = 8},
    });

    CliRun t = Cli({"test", zip}, dir.path());
    EXPECT_EQ(t.status, 1) << t.err;
    EXPECT_FALSE(Contains(t.err, "internal error")) << t.err;
    // The shortened name keeps its start and its end, with dots where the middle was: these three
    // checks look at the front, the cut and the tail. The tail matters most, as it holds the
    // file's own name.
    EXPECT_TRUE(Contains(t.err, "ZIP damaged: file axxx")) << t.err;
    EXPECT_TRUE(Contains(t.err, "xxx...")) << t.err;
    EXPECT_TRUE(Contains(t.err, "yyyy.txt: Bad CRC")) << t.err;
    EXPECT_TRUE(Contains(t.err, "(should be 12345678)")) << t.err;
    EXPECT_TRUE(LinesFit(t.err)) << t.err;
    // All three later members are still reached, but the one error is enough to withhold the line
    // of success.
    EXPECT_TRUE(Contains(t.out, "Testing ok.txt")) << t.out;
    EXPECT_TRUE(Contains(t.out, "Testing after.txt")) << t.out;
    EXPECT_TRUE(Contains(t.out, "Testing after2.txt")) << t.out;
    EXPECT_FALSE(Contains(t.out, "No errors detected")) << t.out;

    CliRun x = Cli({"extract", zip, "out", "--paths"}, dir.path());
    EXPECT_EQ(x.status, 1) << x.err;
    EXPECT_FALSE(Contains(x.err, "internal error")) << x.err;
    EXPECT_TRUE(Contains(x.err, "yyyy.txt: Bad CRC")) << x.err;
    EXPECT_TRUE(Contains(x.err, "...")) << x.err;
    EXPECT_TRUE(LinesFit(x.err)) << x.err;
    // Only the member with the bad CRC is missing; its neighbour in the same long directories is
    // written whole.
    EXPECT_FALSE(fs::exists(dir / "out" / bad));
    EXPECT_EQ(Slurp(dir / "out" / (dirs + "ok.txt")), "long but sound");
    EXPECT_EQ(Slurp(dir / "out/after.txt"), "after");
    EXPECT_EQ(Slurp(dir / "out/sub/after2.txt"), "after two");
}

// A message's own line breaks reach the terminal as line breaks; a line
// break inside a name stays escaped.
TEST(CliMessages, AFileInTheWayKeepsTheMessagesLineBreaksAndEscapesTheName) {
    TempDir dir;
    const std::string one = (dir / "one.zip").string(), two = (dir / "two.zip").string();
    std::ofstream(one, std::ios::binary) << testing::BuildZip({{.name = "a/b.txt", .data = "x"}});
    std::ofstream(two, std::ios::binary) << testing::BuildZip({{.name = "x\ny/c.txt", .data = "y"}});
    fs::create_directories(dir / "out");
    // A plain file stands where each archive needs a directory: "a" for the first, and a name with
    // a line break in it for the second.
    std::ofstream(dir / "out/a") << "in the way";
    std::ofstream(dir / "out/x\ny") << "in the way";

    CliRun r = Cli({"extract", one, "out", "--paths"}, dir.path());
    EXPECT_EQ(r.status, 1);
    // The message is three lines long, and the breaks between them must arrive as real ones,
    // neither escaped nor with a carriage return.
    EXPECT_TRUE(Contains(r.err, "orvane: Could not create directory " + (dir / "out/a").string() +
                                    "\nA file with same name already exists\nAborting extract operation"))
        << r.err;
    EXPECT_FALSE(Contains(r.err, "\\x0a")) << r.err;
    EXPECT_FALSE(Contains(r.err, "\\x0d")) << r.err;
    EXPECT_FALSE(Contains(r.err, "\r")) << r.err;

    CliRun n = Cli({"extract", two, "out", "--paths"}, dir.path());
    EXPECT_EQ(n.status, 1);
    // Here both kinds meet in one text: the break inside the name shows as \x0a, and the one that
    // ends the message's line stays a break.
    EXPECT_TRUE(Contains(n.err, "Could not create directory " + (dir / "out").string() +
                                    "/x\\x0ay\nA file with same name already exists\n"))
        << n.err;
}

// An archive the engine does not handle names the program that does: the
// kind's own, not the unzip program for every kind.
// A ZIP whose method our engine lacks (PPMd) goes to the external unzip
// program, which the command-line tool names.
TEST(CliMessages, AnArchiveForAnExternalProgramNamesThatProgram) {
    TempDir dir;
    for (const char* command : {"extract", "test"}) {
        std::vector<std::string> args = {command, DataPath("zip/7z-ppmd.zip").string()};
        // Test takes the archive alone, and a second argument would be a usage error; extract
        // needs a target.
        if (std::string(command) == "extract") args.push_back("out");
        CliRun r = Cli(args, dir.path());
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_TRUE(Contains(r.err, "the external unzip program")) << command << ": " << r.err;
    }
}

// LZH, ARJ and ARC archives extract and test with our own decoders when no
// program is configured and none is on the PATH: every member of every
// fixture comes out with the size and CRC-32 the manifest gives.
TEST(CliExtract, TheOldKindsExtractWithNoArchiverAtHand) {
    TempDir empty;
    fs::create_directories(empty / "bin");
    // The program inherits this environment, so a PATH holding one empty directory leaves it no
    // archiver to find. The tool itself still starts, because Cli names it by its full path.
    testing::ScopedEnv path("PATH", (empty / "bin").c_str());
    std::map<std::string, std::vector<Expected>> fixtures;
    std::set<std::string> refused;
    std::ifstream in(DataPath("MANIFEST.tsv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
        // Hostile archives (bad/) have tests of their own in the engine's.
        if (f.size() < 9 || (f[1] != "lzh" && f[1] != "arj" && f[1] != "arc") || f[0].rfind("bad/", 0) == 0) continue;
        // An ARC holding subdirectory records is refused as a whole, as its
        // list is.
        if (f[5].rfind("subdir", 0) == 0) refused.insert(f[0]);
        // Members that are no files, or need what a plain run lacks (a password).
        if (f[2].back() == '/' || f[5] == "symlink" || f[5] == "-lhd-" || f[8] == "yes") continue;
        fixtures[f[0]].push_back({f[2], std::stoull(f[3]), f[6]});
    }
    for (const std::string& archive : refused) fixtures.erase(archive);
    // Guards against a manifest that is missing or filtered down to nearly nothing, in which case
    // the loop below would prove little.
    ASSERT_GE(fixtures.size(), 25u);
    for (const auto& [archive, files] : fixtures) {
        SCOPED_TRACE(archive);
        TempDir dir;
        CliRun t = Cli({"test", DataPath(archive).string()}, dir.path());
        EXPECT_EQ(t.status, 0) << t.err;
        CliRun r = Cli({"extract", "-q", "--paths", DataPath(archive).string(), "out"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        for (const Expected& e : files) {
            // DOS archivers stored capitals; the settings may show them in
            // lower case, so the member is looked for either way.
            fs::path found = dir / "out" / e.member;
            // The name is tried as the manifest has it first, so a file that kept its capitals is
            // not missed on a file system that tells the cases apart.
            if (!fs::exists(found)) {
                std::string lower = e.member;
                // tolower is undefined for negative values, which a plain char can have for bytes
                // above 127, hence the cast.
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                found = dir / "out" / lower;
            }
            ASSERT_TRUE(fs::exists(found)) << e.member;
            const std::string data = Slurp(found);
            EXPECT_EQ(data.size(), e.size) << e.member;
            // Where the manifest has no CRC the size alone is checked.
            if (e.crc != "-") {
                char crc[9];
                std::snprintf(crc, sizeof crc, "%08X", Crc(data));
                EXPECT_EQ(crc, e.crc) << e.member;
            }
        }
    }
}

// The methods other archivers write extract and test with our own decoders
// when no archiver is at hand: every file comes out with the size and
// CRC-32 the manifest gives.
TEST(CliExtract, MethodsOfOtherArchiversWithNoArchiverAtHand) {
    TempDir empty;
    fs::create_directories(empty / "bin");
    testing::ScopedEnv path("PATH", (empty / "bin").c_str());
    std::map<std::string, std::vector<Expected>> fixtures;
    std::ifstream in(DataPath("MANIFEST.tsv"));
    std::string line;
    std::getline(in, line);
    // The archives are named one by one because ManifestFiles marks those with such methods as
    // "skip", so the general fixture test passes over them.
    const std::set<std::string> archives = {"zip/7z-deflate64.zip", "zip/7z-bzip2.zip",     "zip/7z-lzma.zip",
                                            "zip/7z-lzma-noeos.zip", "zip/7z-xz.zip", "zip/py-zstd.zip"};
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
        if (f.size() < 9 || !archives.count(f[0]) || f[2].back() == '/') continue;
        fixtures[f[0]].push_back({f[2], std::stoull(f[3]), f[6]});
    }
    // Each of the six names must have at least one file in the manifest; a fixture that was
    // renamed or dropped fails here instead of going untested.
    ASSERT_EQ(fixtures.size(), archives.size());
    for (const auto& [archive, files] : fixtures) {
        SCOPED_TRACE(archive);
        TempDir dir;
        // Test runs before extract and writes no files, so a decoder fault shows there without any
        // question of paths or targets.
        CliRun t = Cli({"test", DataPath(archive).string()}, dir.path());
        EXPECT_EQ(t.status, 0) << t.err;
        CliRun r = Cli({"extract", "-q", "--paths", DataPath(archive).string(), "out"}, dir.path());
        ASSERT_EQ(r.status, 0) << r.err;
        for (const Expected& e : files) {
            const std::string data = Slurp(dir / "out" / e.member);
            EXPECT_EQ(data.size(), e.size) << e.member;
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08X", Crc(data));
            EXPECT_EQ(crc, e.crc) << e.member;
        }
    }
}

TEST(CliExtract, BadUsage) {
    TempDir dir;
    // Status 2 is kept for a command line that makes no sense, apart from 1 for work that failed.
    // No a.zip exists in the directory, so a command line wrongly accepted would end with 1 for
    // the missing archive and be noticed.
    EXPECT_EQ(Cli({"extract"}, dir.path()).status, 2);
    EXPECT_EQ(Cli({"extract", "a.zip"}, dir.path()).status, 2);
    EXPECT_EQ(Cli({"extract", "a.zip", "t", "--bogus"}, dir.path()).status, 2);
    EXPECT_EQ(Cli({"test"}, dir.path()).status, 2);
    EXPECT_EQ(Cli({"test", "a.zip", "b.zip"}, dir.path()).status, 2);
}

}  // namespace
}  // namespace orvane
