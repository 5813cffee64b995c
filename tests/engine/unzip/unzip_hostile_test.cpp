// Hostile and damaged archives: nothing is written outside the target or
// through a link, nothing half-written stays, an existing file survives a
// member that fails, and a member cannot produce more than its header says.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "support/testdata.h"
#include "unzip_harness.h"
#include "support/zip_builder.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// Returns the path so that a job can be built from it directly. Saving under the same name again
// replaces the earlier archive.
fs::path Save(const TempDir& dir, const std::string& name, const std::string& bytes) {
    fs::path p = dir / name;
    WriteFile(p, bytes);
    return p;
}

TEST(UnzipHostile, ClimbingAndAbsoluteNamesLandInsideTheTarget) {
    TempDir dir;
    fs::path zip = Save(dir, "climb.zip",
                        BuildZip({{.name = "../x", .data = "1"},
                                  {.name = "/abs/x", .data = "2"},
                                  {.name = "a/../../x2", .data = "3"},
                                  {.name = "..\\..\\win", .data = "4"},
                                  {.name = "C:/drive/x", .data = "5"}}));
    TestUnzipHost host;
    ASSERT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0) << host.transcript();
    // Climbing parts are dropped, not resolved: "a/../../x2" becomes "a/x2", where resolving it
    // would leave the target. Backslashes separate parts just as slashes do, and the leading slash
    // and the drive "C:" go away.
    std::map<std::string, std::string> want = {
        {"x", "1"}, {"abs/x", "2"}, {"a/x2", "3"}, {"win", "4"}, {"drive/x", "5"}};
    EXPECT_EQ(FilesUnder(dir / "out"), want);
    // Nothing beside the target: only the archive and the target are there.
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(dir.path())) top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    // "config" and "data" are the test folder's own. A member that had climbed one level would
    // show up in this list as "x" or "x2".
    EXPECT_EQ(top, (std::vector<std::string>{"climb.zip", "config", "data", "out"}));
}

TEST(UnzipHostile, BadFixturesStayInside) {
    struct Case {
        const char* archive;
        std::map<std::string, std::string> files;
    };
    for (const char* archive : {"bad/zip-dotdot.zip", "bad/zip-abspath.zip"}) {
        SCOPED_TRACE(archive);
        TempDir dir;
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ExtractJob(DataPath(archive), dir / "out"), host), 0) << host.transcript();
        std::map<std::string, std::string> files = FilesUnder(dir / "out");
        // Two files, so the other member of each archive is extracted along with the one that has
        // the bad name.
        EXPECT_EQ(files.size(), 2u);
        EXPECT_TRUE(files.count("evil.txt") || files.count("abs/path.txt"));
        // This is where "../evil.txt" would land if the name were taken literally.
        EXPECT_FALSE(fs::exists(dir / "evil.txt"));
    }
    TempDir dir;
    TestUnzipHost host;
    engine::UnzipJob job = ExtractJob(DataPath("bad/tar-dotdot.tar"), dir / "out");
    job.kind = engine::kKindTar;
    ASSERT_EQ(RunJob(job, host), 0) << host.transcript();
    // The tar path must treat climbing names as the zip path does: the file is kept, but inside
    // the target.
    EXPECT_EQ(FilesUnder(dir / "out").count("evil-tar.txt"), 1u);
    EXPECT_FALSE(fs::exists(dir / "evil-tar.txt"));
}

TEST(UnzipHostile, NamesThatCannotBeFilesAreRefused) {
    TempDir dir;
    // "a/.." ends in a part that cannot name a file. The last name is built with its length, 3 + 1
    // + 4 = 8, because a plain literal would end at the zero byte and give just "nul".
    fs::path zip = Save(dir, "dots.zip",
                        BuildZip({{.name = "a/..", .data = "x"},
                                  {.name = "ok.txt", .data = "fine"},
                                  {.name = std::string("nul\0byte", 8), .data = "y"}}));
    TestUnzipHost host;
    // A refused member makes the result 2, yet the walk goes on and the sound member between the
    // two bad ones is written.
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 2);
    EXPECT_EQ(host.count(Kind::Warning), 2u) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"ok.txt", "fine"}}));
}

TEST(UnzipHostile, SymbolicLinksInTheTargetAreNeverFollowed) {
    TempDir dir;
    fs::create_directories(dir / "outside");
    WriteFile(dir / "outside" / "victim.txt", "keep me");
    fs::create_directories(dir / "out");
    // Two traps: a link where a directory is needed on the way to a member, and a link where the
    // member's own file would go.
    fs::create_directory_symlink(dir / "outside", dir / "out" / "dirlink");
    fs::create_symlink(dir / "outside" / "victim.txt", dir / "out" / "filelink.txt");

    fs::path zip = Save(dir, "links.zip",
                        BuildZip({{.name = "dirlink/victim.txt", .data = "overwritten"},
                                  {.name = "dirlink/new.txt", .data = "planted"},
                                  {.name = "filelink.txt", .data = "overwritten"},
                                  {.name = "fine.txt", .data = "ok"}}));
    // Permission to overwrite must not change the outcome: a link is refused in both modes.
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        TestUnzipHost host;
        EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out", true, overwrite), host), 2);
        // One for each member below "dirlink" and one for "filelink.txt".
        EXPECT_EQ(host.count(Kind::Warning), 3u) << host.transcript();
        for (const std::string& w : host.texts(Kind::Warning))
            EXPECT_NE(w.find("symbolic link"), std::string::npos) << w;
        EXPECT_EQ(ReadFile(dir / "outside" / "victim.txt"), "keep me");
        EXPECT_FALSE(fs::exists(dir / "outside" / "new.txt"));
        // The link itself must also remain, neither replaced by a file nor removed.
        EXPECT_TRUE(fs::is_symlink(dir / "out" / "filelink.txt"));
        EXPECT_EQ(ReadFile(dir / "out" / "fine.txt"), "ok");
        // The refusal comes without a question, even in the round where existing files would
        // normally call for one.
        EXPECT_EQ(host.count(Kind::Overwrite), 0u);
        // Both rounds share the target. Removing the file means that the second round has to write
        // it again to pass.
        fs::remove(dir / "out" / "fine.txt");
    }
}

TEST(UnzipHostile, LinkMembersLeadingOutsideAreNeverMadeNorFollowed) {
    // zip-symlink-escape.zip: the link member "evil" points at
    // "../outside" and is refused; the member below it then goes into a
    // directory of that name inside the target, as any other would.
    TempDir dir;
    TestUnzipHost host;
    // The result is 2 because of the refused link, although the other members are written.
    EXPECT_EQ(RunJob(ExtractJob(DataPath("made/zip-symlink-escape.zip"), dir / "out"), host), 2);
    EXPECT_EQ(host.texts(Kind::Warning),
              std::vector<std::string>{"Skipped evil: its symbolic link to ../outside would lead outside the "
                                       "target directory"});
    // The path exists by now, so what matters is its type: a real directory made for the payload,
    // not the link from the archive.
    EXPECT_FALSE(fs::is_symlink(dir / "out" / "evil"));
    EXPECT_EQ(ReadFile(dir / "out" / "evil" / "payload.txt").size(), 7u);
    EXPECT_EQ(ReadFile(dir / "out" / "safe.txt").size(), 4u);
    // From "out/evil" the link text "../outside" leads here, so a followed link would have left
    // the payload in this place.
    EXPECT_FALSE(fs::exists(dir / "outside"));
}

TEST(UnzipHostile, BombAndNameMismatchFixtures) {
    TempDir dir;
    TestUnzipHost bomb;
    EXPECT_EQ(RunJob(ExtractJob(DataPath("made/zip-bomb-header.zip"), dir / "out"), bomb), 2);
    // The whole text is compared, so the limit quoted must be the 4096 bytes of the header, and
    // there must be no second error.
    EXPECT_EQ(bomb.texts(Kind::Error),
              std::vector<std::string>{"ZIP damaged: file " + (dir / "out" / "bomb.bin").string() +
                                       ": more data than the 4096 bytes its header announces"});
    // Lists entries of every type, so a partly written or temporary file would be found too.
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());

    TestUnzipHost mismatch;
    // A second target keeps this listing apart from that of the first run.
    EXPECT_EQ(RunJob(ExtractJob(DataPath("made/zip-name-mismatch.zip"), dir / "two"), mismatch), 2);
    EXPECT_EQ(mismatch.texts(Kind::Warning),
              std::vector<std::string>{"Skipped readme.txt: its local header names another member"});
    EXPECT_EQ(FilesUnder(dir / "two"), (std::map<std::string, std::string>{{"other.txt", "fine"}}));
    EXPECT_FALSE(fs::exists(dir / "evil.sh"));
}

TEST(UnzipHostile, CrcMismatchIsReportedAndTheWalkGoesOn) {
    TempDir dir;
    TestUnzipHost host;
    // One bad member sets the result to 2 without ending the run.
    EXPECT_EQ(RunJob(ExtractJob(DataPath("bad/zip-crc-mismatch.zip"), dir / "out"), host), 2);
    ASSERT_EQ(host.count(Kind::Error), 1u) << host.transcript();
    // The CRC computed from the data comes first, the one the archive states second.
    EXPECT_EQ(host.texts(Kind::Error),
              std::vector<std::string>{"ZIP damaged: file " + (dir / "out").string() +
                                       "/readme.txt: Bad CRC edfc3a2f (should be 3826364a)"});
    for (const auto& e : host.events)
        if (e.kind == Kind::Error) { EXPECT_EQ(e.errorClass, 7004); }
    // The damaged member leaves nothing; the sound one after it is written.
    EXPECT_EQ(EntriesUnder(dir / "out"), std::vector<std::string>{"thousand.txt"});
    EXPECT_EQ(ReadFile(dir / "out" / "thousand.txt").size(), 1000u);

    TestUnzipHost tester;
    EXPECT_EQ(RunJob(TestJob(DataPath("bad/zip-crc-mismatch.zip")), tester), 2);
    // Without a target the message names the member alone, where the extracting run gave the full
    // path on disk.
    EXPECT_EQ(tester.texts(Kind::Error),
              std::vector<std::string>{"ZIP damaged: file readme.txt: Bad CRC edfc3a2f (should be 3826364a)"});
    // Testing goes on past the bad member: both are tested.
    EXPECT_EQ(tester.texts(Kind::Status), (std::vector<std::string>{"Testing readme.txt", "Testing thousand.txt"}));
}

TEST(UnzipHostile, SeveralDamagedMembersGiveOneErrorAndACount) {
    TempDir dir;
    const std::string zip = (dir / "two-bad.zip").string();
    // The CRCs 1 and 2 do not match the data of the first and third members; the second has no CRC
    // set here and must come out whole.
    WriteFile(zip, testing::BuildZip({{.name = "a.txt", .data = "alpha", .crc = 1},
                                      {.name = "b.txt", .data = "beta"},
                                      {.name = "c.txt", .data = "gamma", .crc = 2}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 2);
    const std::vector<std::string> errors = host.texts(Kind::Error);
    // An ASSERT, since both entries are indexed below. The first failure is an error with its
    // reason, the second failure becomes a warning, and a closing error gives the count. With a
    // single failure, as in the CRC test above, there is no closing error.
    ASSERT_EQ(errors.size(), 2u) << host.transcript();
    EXPECT_NE(errors[0].find("/a.txt: Bad CRC"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], "2 member(s) not extracted; the reasons are in the output log");
    ASSERT_EQ(host.count(Kind::Warning), 1u) << host.transcript();
    EXPECT_NE(host.texts(Kind::Warning)[0].find("/c.txt: Bad CRC"), std::string::npos);
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"b.txt", "beta"}}));
}

// Names in the engine's messages are quoted escaped and of bounded length,
// whatever the archive holds; the message's own line breaks stay.
TEST(UnzipHostile, MessagesQuoteNamesEscapedAndShortened) {
    TempDir dir;
    std::string dirs;
    // Four parts of 240 letters and a slash make 964 bytes; the 40 letters added below bring the
    // name to 1,004.
    for (int i = 0; i < 4; ++i) dirs += std::string(240, static_cast<char>('a' + i)) + "/";
    const std::string longName = dirs + std::string(40, 'z');
    struct Case {
        const char* label;
        std::string name;
        std::string quoted;   // how the test-mode message names it
    };
    // The long name keeps its first 84 and last 169 bytes around three dots: 84 + 3 + 169 = 256.
    // The escape byte and the line break turn into four visible characters each, while printable
    // ones such as "[" stay.
    const Case cases[] = {
        {"short", "short.txt", "short.txt"},
        {"control characters", "esc\x1b[2J\nname", "esc\\x1b[2J\\x0aname"},
        {"1,004 bytes", longName, longName.substr(0, 84) + "..." + longName.substr(longName.size() - 169)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path zip = Save(dir, "names.zip", BuildZip({{.name = c.name, .data = "bad", .crc = 7}}));
        TestUnzipHost tester;
        EXPECT_EQ(RunJob(TestJob(zip), tester), 2);
        // The CRC 7 is wrong for every case on purpose, so that each run produces a message
        // quoting the name.
        EXPECT_EQ(tester.texts(Kind::Error),
                  std::vector<std::string>{"ZIP damaged: file " + c.quoted + ": Bad CRC 822b39fb (should be 00000007)"});
    }

    // A file in the way of a directory whose name holds a line break.
    fs::path zip = Save(dir, "way.zip", BuildZip({{.name = "x\ny/c.txt", .data = "y"}}));
    // Puts a plain file exactly where the member needs the directory "x\ny"; WriteFile makes the
    // target folder on the way.
    WriteFile(dir / "out" / "x\ny", "in the way");
    TestUnzipHost host;
    // Result 1, not 2: a directory that cannot be made ends the whole run instead of costing one
    // member.
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out", true), host), 1);
    // The line break inside the name appears as \x0a, while the "\n\r" pairs that belong to the
    // message stay as they are.
    EXPECT_EQ(host.texts(Kind::Error),
              std::vector<std::string>{"Could not create directory " + (dir / "out").string() +
                                       "/x\\x0ay\n\rA file with same name already exists\n\rAborting extract operation"});
}

TEST(UnzipHostile, AnExistingFileSurvivesAFailedMember) {
    TempDir dir;
    WriteFile(dir / "out" / "readme.txt", "precious");
    TestUnzipHost host;
    // Answers the single question about readme.txt with consent. Without it the default answer,
    // Cancel, would apply and the failing member would not be tried over the old file.
    host.overwriteAnswers = {engine::kReplace};
    EXPECT_EQ(RunJob(ExtractJob(DataPath("bad/zip-crc-mismatch.zip"), dir / "out"), host), 2);
    EXPECT_EQ(host.count(Kind::Overwrite), 1u);
    // Consent to replace is not enough: the old contents may go only once the new member has
    // proved sound, and this one fails its CRC.
    EXPECT_EQ(ReadFile(dir / "out" / "readme.txt"), "precious");
    // The list is exact, so a temporary file left beside the old one would fail here.
    EXPECT_EQ(EntriesUnder(dir / "out"), (std::vector<std::string>{"readme.txt", "thousand.txt"}));
}

TEST(UnzipHostile, AbortLeavesNoPartialFileAndKeepsTheOldOne) {
    // 3 MiB, large enough for the run to reach several pumps inside this one member.
    std::string big(3 << 20, '\0');
    // Only the low eight bits are kept: i = 0, 1, 2 give 0, 247 and 494, stored as 0, 247 and 238.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    // Stored and deflated members, each tried as a new file and as a replacement.
    for (std::uint16_t method : {0, 8}) {
        for (bool existing : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "method " << method << (existing ? ", replacing" : ", new"));
            TempDir dir;
            fs::path zip = Save(dir, "big.zip",
                                BuildZip({{.name = "first.txt", .data = "done before the abort"},
                                          {.name = "big.bin", .data = big, .method = method}}));
            fs::create_directories(dir / "out");
            if (existing) WriteFile(dir / "out" / "big.bin", "old contents");
            TestUnzipHost host;
            host.abortAtPump = 6;   // well inside big.bin
            // While big.bin is being written, its final name shows nothing
            // of it: a new member is an unnamed file until it is complete, a
            // replacement a temporary file beside the old one.
            int checked = 0;
            host.onPump = [&](int pump) {
                // Looks only at pumps 3 to 6, the last being the one where the abort arrives. The
                // lambda refers to locals of this round, which is fine because it is called only
                // within RunJob below.
                if (pump < 3 || pump > 6) return;
                ++checked;
                if (existing) EXPECT_EQ(ReadFile(dir / "out" / "big.bin"), "old contents");
                else EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out" / "big.bin")));
            };
            // 99 is the result of an abort by the user, distinct from the 0, 1 and 2 of other
            // runs. Overwriting is allowed here, so no question gets in the way of the pumps.
            EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out", true, true), host), 99) << host.transcript();
            // Without this the test could pass although the callback had never looked at the disk.
            EXPECT_GT(checked, 0);
            // An abort is the user's wish and is not reported as an error.
            EXPECT_EQ(host.count(Kind::Error), 0u);
            if (existing) {
                // What was finished before the abort stays; only the member in progress is undone.
                EXPECT_EQ(EntriesUnder(dir / "out"), (std::vector<std::string>{"big.bin", "first.txt"}));
                EXPECT_EQ(ReadFile(dir / "out" / "big.bin"), "old contents");
            } else {
                EXPECT_EQ(EntriesUnder(dir / "out"), (std::vector<std::string>{"first.txt"}));
            }
        }
    }
}

TEST(UnzipHostile, ZipBombStopsAtTheAnnouncedSize) {
    // 64 MiB of zeros deflate to about 64 KiB; the header claims 1000 bytes.
    std::string zeros(64 << 20, '\0');
    std::string packed = Deflate(zeros);
    // Checks the premise: the packed stream must be tiny compared with what it unfolds to.
    ASSERT_LT(packed.size(), 100000u);
    TempDir dir;
    // The data and size given are those of 1000 zeros, while the packed stream unfolds to all
    // 67,108,864.
    fs::path zip = Save(dir, "bomb.zip",
                        BuildZip({{.name = "bomb.bin",
                                   .data = zeros.substr(0, 1000),
                                   .method = 8,
                                   .packed = packed,
                                   .size = 1000}}));
    // The limit must hold in testing too, where no file is written.
    for (bool test : {false, true}) {
        SCOPED_TRACE(test);
        TestUnzipHost host;
        int result = RunJob(test ? TestJob(zip) : ExtractJob(zip, dir / "out"), host);
        EXPECT_EQ(result, 2);
        ASSERT_EQ(host.count(Kind::Error), 1u) << host.transcript();
        EXPECT_NE(host.events.back().text.find("more data than the 1000 bytes its header announces"),
                  std::string::npos);
        // The decoder stopped near the limit, not after 64 MiB.
        EXPECT_LT(host.lastPosition, 100u);
    }
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());

    // A stored member whose data is longer than its size is the same.
    fs::path stored = Save(dir, "long.zip", BuildZip({{.name = "s.bin", .data = std::string(5000, 'a'), .size = 10}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(stored, dir / "out2"), host), 2);
    EXPECT_NE(host.transcript().find("more data than the 10 bytes"), std::string::npos) << host.transcript();
    EXPECT_TRUE(EntriesUnder(dir / "out2").empty());
}

TEST(UnzipHostile, ShortMemberIsDamaged) {
    TempDir dir;
    std::string data = "some text that is stored";
    // The text is 24 bytes long and the header announces 24 + 50 = 74, the two numbers in the
    // message below.
    fs::path zip = Save(dir, "short.zip", BuildZip({{.name = "a.txt", .data = data, .size = data.size() + 50}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 2);
    EXPECT_EQ(host.texts(Kind::Error),
              std::vector<std::string>{"ZIP damaged: file " + (dir / "out").string() + "/a.txt: 24 bytes (should be 74)"});
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());
}

TEST(UnzipHostile, LocalNameMustMatchTheCentralName) {
    TempDir dir;
    // The local header and the central directory disagree about the name. Neither name may be
    // used: the member is skipped with a warning that quotes the central one.
    fs::path zip = Save(dir, "twonames.zip",
                        BuildZip({{.name = "harmless.txt", .data = "evil", .localName = "../../evil.sh"},
                                  {.name = "good.txt", .data = "good"}}));
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 2);
    ASSERT_EQ(host.count(Kind::Warning), 1u) << host.transcript();
    EXPECT_NE(host.texts(Kind::Warning)[0].find("harmless.txt"), std::string::npos);
    // The mismatch costs only that member; the one after it is written as usual.
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"good.txt", "good"}}));
}

TEST(UnzipHostile, DataDescriptorsOfEveryForm) {
    using D = BuildMember::Descriptor;
    std::string text(20000, 'q');
    // Every 13th byte changes. As i is a multiple of 13, i % 26 is 0 or 13, so the letters
    // alternate between "a" and "n" among the "q"s.
    for (std::size_t i = 0; i < text.size(); i += 13) text[i] = static_cast<char>('a' + i % 26);
    for (D d : {D::Signed, D::Unsigned, D::Signed64}) {
        SCOPED_TRACE(static_cast<int>(d));
        TempDir dir;
        // A descriptor follows each member's data, so the run has to cope with one after a
        // deflated member, after a stored one and after the last one before the directory.
        fs::path zip = Save(dir, "stream.zip",
                            BuildZip({{.name = "one.txt", .data = text, .method = 8, .descriptor = d},
                                      {.name = "two.txt", .data = "stored after it", .descriptor = d},
                                      {.name = "three.txt", .data = text + text, .method = 8, .descriptor = d}}));
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0) << host.transcript();
        EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{
                                                {"one.txt", text}, {"two.txt", "stored after it"}, {"three.txt", text + text}}));
    }
}

TEST(UnzipHostile, WriteFailureRemovesTheFile) {
    TempDir dir;
    fs::path zip = Save(dir, "w.zip", BuildZip({{.name = "big.txt", .data = std::string(200000, 'w'), .method = 8}}));
    // Written before the limit is lowered, as is the archive, which keeps both out of its reach.
    WriteFile(dir / "out" / "big.txt", "old");
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and that is what the engine must
    // handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit goes down, so the process may raise it again later. At 50,000 bytes it
    // cuts the 200,000-byte member short.
    small.rlim_cur = 50000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TestUnzipHost host;
    int result = RunJob(ExtractJob(zip, dir / "out", true, true), host);
    // The limit holds for the whole process, so it is restored before the checks, which may have
    // to write output of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(host.texts(Kind::Error),
              std::vector<std::string>{"Error writing to " + (dir / "out").string() +
                                       "/big.txt.  Possible cause: disk full"});
    // Just the old file, with its old contents: the part written before the failure is gone.
    EXPECT_EQ(EntriesUnder(dir / "out"), std::vector<std::string>{"big.txt"});
    EXPECT_EQ(ReadFile(dir / "out" / "big.txt"), "old");
}

TEST(UnzipHostile, TruncatedAndDamagedArchivesGiveAMessage) {
    struct Case {
        const char* archive;
        const char* text;
    };
    const Case cases[] = {
        {"bad/zip-truncated.zip", "Invalid Zipfile Header"},
        {"bad/zip-spanmarker-no-eocd.zip", "Invalid Zipfile Header"},
        {"bad/zip-tiny-17.zip", "Invalid Zipfile Header"},
        {"bad/zip-bad-cd-offset.zip", "Invalid Zipfile Header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        TempDir dir;
        TestUnzipHost host;
        EXPECT_EQ(RunJob(ExtractJob(DataPath(c.archive), dir / "out"), host), 2);
        // Exactly one error with this text, whichever way the directory is broken.
        EXPECT_EQ(host.texts(Kind::Error), std::vector<std::string>{c.text});
        // EntriesUnder throws if the folder is missing, so the target must exist here although the
        // archive was refused.
        EXPECT_TRUE(EntriesUnder(dir / "out").empty());
    }
    // An empty file is an empty archive.
    TestUnzipHost host;
    // Zero bytes succeed without a single event, unlike the tiny broken file in the list above.
    EXPECT_EQ(RunJob(TestJob(DataPath("bad/zip-empty-0.zip")), host), 0);
    EXPECT_TRUE(host.events.empty());
}

TEST(UnzipHostile, MemberDataPastTheEndIsAReadError) {
    TempDir dir;
    // The local header is 30 bytes and the name "a.bin" 5, so the data starts at offset 35 and
    // should run to 4,035.
    std::string whole = BuildZip({{.name = "a.bin", .data = std::string(4000, 'z')}});
    // Move the directory and end record to just after the local header, so
    // the member's data runs past the end of the file.
    std::size_t cd = whole.find("PK\x01\x02");
    // Keeps 30 + 5 + 100 = 135 bytes, that is, 100 of the 4,000 data bytes, and then puts the
    // directory and the end record straight after them.
    std::string cut = whole.substr(0, 30 + 5 + 100) + whole.substr(cd);
    // The directory offset now points at the new place.
    std::uint32_t off = static_cast<std::uint32_t>(30 + 5 + 100);
    std::size_t end = cut.find("PK\x05\x06");
    // The end record holds the directory offset at byte 16, four bytes with the lowest first: 135
    // is written as 87 00 00 00 in hexadecimal. With the right offset the directory can be found,
    // so the failure comes from the member's data.
    for (int i = 0; i < 4; ++i) cut[end + 16 + i] = static_cast<char>((off >> (8 * i)) & 0xFF);
    fs::path zip = Save(dir, "short.zip", cut);
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 2);
    // Running out of file is reported as a read error on the archive, not as a damaged member.
    EXPECT_EQ(host.texts(Kind::Error),
              std::vector<std::string>{"Error reading " + zip.string() + ".  Possible cause: bad disk"});
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());
}

}  // namespace
}  // namespace orvane::testing
