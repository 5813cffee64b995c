// The ARC branch: every fixture extracts and tests as the manifest and the
// peers say, names are code page 437, damage costs only its member, and
// hostile names and sizes write nothing outside the target.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "codecs/arc.h"
#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// An ARC archive made member by member (stored unless told otherwise).
class ArcBuilder {
public:
    // Appends one 29-byte header and the packed bytes behind it. A negative size or crc stands for
    // the true value taken from data, the unpacked contents; any other value is written as given,
    // which is how the tests lie about a member. The length at offset 15 still counts the bytes
    // that really follow, so the next header can be found behind a member that lies.
    ArcBuilder& member(const std::string& name, const std::string& data, int method = 2,
                       std::string packed = {}, std::int64_t size = -1, int crc = -1) {
        // Only a stored member may borrow data as its body; another method given no packed bytes
        // gets an empty one.
        if (method == 2 && packed.empty()) packed = data;
        std::string h(29, '\0');
        h[0] = 0x1A;
        h[1] = static_cast<char>(method);
        // The name field runs from offset 2 to 14, so at most 13 bytes are copied and the packed
        // length at 15 stays untouched. The zero fill of the header ends a shorter name.
        std::memcpy(&h[2], name.data(), std::min<std::size_t>(name.size(), 13));
        put32(h, 15, static_cast<std::uint32_t>(packed.size()));
        // DOS packing is years since 1980 times 512, plus month times 32, plus day: 37 * 512 + 3 *
        // 32 + 14 = 0x4A6E.
        put16(h, 19, 0x4A6E);   // 2017-03-14
        // Seconds are stored halved: 15 * 2048 + 9 * 32 + 21 = 0x7935.
        put16(h, 21, 0x7935);   // 15:09:42
        const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
        // The checksum covers the unpacked data, not the packed bytes, so a member with a
        // compressed body must pass both.
        put16(h, 23, crc >= 0 ? static_cast<std::uint16_t>(crc) : codecs::Crc16(0, std::span<const std::uint8_t>(p, data.size())));
        put32(h, 25, static_cast<std::uint32_t>(size >= 0 ? size : static_cast<std::int64_t>(data.size())));
        bytes_ += h + packed;
        return *this;
    }
    // Puts bytes in exactly as they are, for records that member() cannot make.
    ArcBuilder& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    // Closes a copy and leaves the builder open for more members. The length 2 is spelled out
    // because the literal would otherwise end at its zero byte.
    std::string finish() const { return bytes_ + std::string("\x1A\x00", 2); }

private:
    // Low byte first. The string must already reach past at + 1, since nothing is grown here.
    static void put16(std::string& s, std::size_t at, std::uint16_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
    }
    static void put32(std::string& s, std::size_t at, std::uint32_t v) {
        put16(s, at, static_cast<std::uint16_t>(v & 0xFFFF));
        put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    std::string bytes_;
};

// Returns what RunJob returns: the tests below expect 0 for success, 2 for damage and 99 for an
// abort. An empty names list takes the whole archive.
int ExtractArc(const fs::path& archive, const fs::path& target, TestUnzipHost& host, std::vector<std::string> names = {},
        bool usePaths = true) {
    engine::UnzipJob job = ExtractJob(archive, target, usePaths);
    job.kind = engine::kKindArc;
    job.names = std::move(names);
    return RunJob(job, host);
}

int TestArc(const fs::path& archive, TestUnzipHost& host) {
    engine::UnzipJob job = TestJob(archive);
    job.kind = engine::kKindArc;
    return RunJob(job, host);
}

// Groups the manifest's lines by archive, so that one extraction can be checked against all its
// members. Archives with subdirectories are left out because they are refused;
// BrokenArchivesStopWithTheirMessage covers them.
std::map<std::string, std::vector<ManifestLine>> ArcFixtures() {
    std::map<std::string, std::vector<ManifestLine>> out;
    for (ManifestLine& m : Manifest())
        if (m.kind == "arc" && m.archive.find("subdirs") == std::string::npos) out[m.archive].push_back(m);
    return out;
}

// A failed stat gives -1, which then shows up as a wrong time in the comparison.
std::int64_t MtimeOf(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : -1;
}

// Eight upper-case digits with leading zeros, as the manifest spells its CRCs; the ninth byte
// holds the terminator.
std::string Hex(std::uint32_t crc) {
    char s[9];
    std::snprintf(s, sizeof s, "%08X", crc);
    return s;
}

TEST(ArcWalk, EveryFixtureExtractsAndTestsAsListed) {
    const auto fixtures = ArcFixtures();
    // Without this floor an empty or misread manifest would let the loop below pass without
    // checking anything.
    ASSERT_GE(fixtures.size(), 7u);
    for (const auto& [archive, members] : fixtures) {
        SCOPED_TRACE(archive);
        TempDir dir;
        TestUnzipHost host;
        ASSERT_EQ(ExtractArc(DataPath(archive), dir / "out", host), 0) << host.transcript();
        std::set<std::string> expected;
        for (const ManifestLine& m : members) {
            SCOPED_TRACE(m.member);
            const fs::path file = dir / "out" / m.member;
            ASSERT_TRUE(fs::is_regular_file(file));
            const std::string data = ReadFile(file);
            EXPECT_EQ(data.size(), m.size);
            EXPECT_EQ(Hex(CrcOf(data)), m.crc);
            EXPECT_EQ(MtimeOf(file), ManifestTime(m.mtime));
            expected.insert(m.member);
        }
        // Nothing else was written: no temporary files are left behind.
        for (const auto& [path, data] : FilesUnder(dir / "out")) EXPECT_TRUE(expected.count(path)) << path;

        // A fresh host, so that the counts below hold only the events of the test run and none
        // from the extraction.
        TestUnzipHost tester;
        EXPECT_EQ(TestArc(DataPath(archive), tester), 0) << tester.transcript();
        EXPECT_EQ(tester.count(Kind::Status), members.size());
        EXPECT_EQ(tester.count(Kind::Error) + tester.count(Kind::Warning), 0u);
    }
}

// The peers' extraction, byte for byte: nomarch for the methods it reads,
// arc itself for method 7, which nomarch does not (arc is not trusted with
// method 4: it loses bytes of its own squeezed members).
TEST(ArcWalk, OutputMatchesThePeers) {
    const bool haveNomarch = std::system("command -v nomarch >/dev/null 2>&1") == 0;
    const bool haveArc = std::system("command -v arc >/dev/null 2>&1") == 0;
    if (!haveNomarch && !haveArc) GTEST_SKIP() << "neither nomarch nor arc is installed";
    int compared = 0;
    for (const auto& [archive, members] : ArcFixtures()) {
        SCOPED_TRACE(archive);
        TempDir dir;
        TestUnzipHost host;
        ASSERT_EQ(ExtractArc(DataPath(archive), dir / "ours", host), 0) << host.transcript();
        // Both directories must exist before the commands run, or their cd would fail and the peer
        // would not start.
        fs::create_directories(dir / "nomarch");
        fs::create_directories(dir / "arc");
        // The path has to be absolute because each command changes directory before it opens the
        // archive.
        const std::string src = fs::absolute(DataPath(archive)).string();
        // The exit status is not looked at: a member the peer failed to write is caught below,
        // when its file is looked for.
        if (haveNomarch)
            std::system(("cd '" + (dir / "nomarch").string() + "' && nomarch '" + src + "' >/dev/null 2>&1").c_str());
        if (haveArc)
            std::system(("cd '" + (dir / "arc").string() + "' && arc xo '" + src + "' >/dev/null 2>&1").c_str());
        for (const ManifestLine& m : members) {
            SCOPED_TRACE(m.member);
            const std::string ours = ReadFile(dir / "ours" / m.member);
            fs::path peer;
            if (m.method.find("(7)") != std::string::npos) {
                // A missing tool skips only the members it would have judged; the other tool's
                // members are still compared.
                if (!haveArc) continue;
                peer = dir / "arc" / m.member;
            } else {
                if (!haveNomarch) continue;
                std::string lower = m.member;
                // The peer's file is looked up under a lower-case name. The cast to unsigned char
                // matters because tolower is undefined for negative values other than EOF.
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                peer = dir / "nomarch" / lower;
            }
            ASSERT_TRUE(fs::is_regular_file(peer)) << peer;
            EXPECT_EQ(ours, ReadFile(peer));
            ++compared;
        }
    }
    // Keeps the test from passing when hardly anything was compared.
    EXPECT_GT(compared, 30);
}

TEST(ArcWalk, NamesAreCodePage437) {
    TempDir dir;
    // Byte 0x81 is u with diaeresis in code page 437, which is C3 BC in UTF-8. The contents hold
    // the same byte and must come out unchanged, since only names are translated.
    WriteFile(dir / "a.arc", ArcBuilder().member("M\x81LLER.TXT", "gr\x81\xE1").finish());
    TestUnzipHost host;
    ASSERT_EQ(ExtractArc(dir / "a.arc", dir / "out", host), 0) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"M\xC3\xBCLLER.TXT", "gr\x81\xE1"}}));
}

TEST(ArcWalk, SelectionAndInformationRecords) {
    TempDir dir;
    // A record of type 22 with no name and a packed length of 4, the size of "note". The walk has
    // to step over 29 + 4 bytes to meet the marker of TWO.TXT.
    std::string info(29, '\0');
    info[0] = 0x1A;
    info[1] = 22;
    info[15] = 4;
    WriteFile(dir / "a.arc",
              ArcBuilder().member("ONE.TXT", "one").raw(info + "note").member("TWO.TXT", "two").finish());
    TestUnzipHost host;
    ASSERT_EQ(ExtractArc(dir / "a.arc", dir / "out", host, {"TWO.TXT"}), 0) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"TWO.TXT", "two"}}));
    TestUnzipHost all;
    ASSERT_EQ(ExtractArc(dir / "a.arc", dir / "all", all), 0) << all.transcript();
    // The record between the two members produced no file of its own.
    EXPECT_EQ(FilesUnder(dir / "all").size(), 2u);
}

TEST(ArcWalk, AnExistingFileIsKeptWhenTheUserSaysSo) {
    TempDir dir;
    WriteFile(dir / "a.arc", ArcBuilder().member("ONE.TXT", "new").finish());
    WriteFile(dir / "out" / "ONE.TXT", "old");
    TestUnzipHost host;
    // Keeping the old file is a valid answer and no failure, so the run still returns 0.
    host.overwriteAnswers = {engine::kKeep};
    ASSERT_EQ(ExtractArc(dir / "a.arc", dir / "out", host), 0) << host.transcript();
    EXPECT_EQ(host.count(Kind::Overwrite), 1u);
    EXPECT_EQ(ReadFile(dir / "out" / "ONE.TXT"), "old");
    // The second run meets the same old file, which shows that the first run left it in place and
    // that the other answer replaces it.
    TestUnzipHost replace;
    replace.overwriteAnswers = {engine::kReplace};
    ASSERT_EQ(ExtractArc(dir / "a.arc", dir / "out", replace), 0) << replace.transcript();
    EXPECT_EQ(ReadFile(dir / "out" / "ONE.TXT"), "new");
}

// Each damaged member is dropped with its message; the others are written.
TEST(ArcWalk, DamageCostsOnlyItsMember) {
    // add appends the damaged member between two good ones, and text is a piece of the message it
    // must cause. In the size cases "payload" has 7 bytes: announcing 3 gives too much data,
    // announcing 9 gives too little.
    struct Case {
        const char* what;
        std::function<void(ArcBuilder&)> add;
        const char* text;
    } cases[] = {
        {"bad CRC", [](ArcBuilder& a) { a.member("BAD.TXT", "payload", 2, {}, -1, 0x1234); }, "Bad CRC"},
        {"size too small", [](ArcBuilder& a) { a.member("BAD.TXT", "payload", 2, {}, 3); }, "more data than the 3 bytes"},
        {"size too large", [](ArcBuilder& a) { a.member("BAD.TXT", "payload", 2, {}, 9); }, "7 bytes (should be 9)"},
        {"a bad squeeze tree", [](ArcBuilder& a) { a.member("BAD.TXT", "x", 4, std::string("\x05\x01", 2)); }, "BAD.TXT"},
        {"an unknown method", [](ArcBuilder& a) { a.member("BAD.TXT", "x", 11, "zz"); }, "ARC method 11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ArcBuilder a;
        a.member("FIRST.TXT", "first");
        c.add(a);
        // Its arrival shows that the walk found the next header after dropping the damaged member.
        a.member("LAST.TXT", "last");
        WriteFile(dir / "a.arc", a.finish());
        TestUnzipHost host;
        // One lost member makes the whole run return 2, even though the other two were written.
        EXPECT_EQ(ExtractArc(dir / "a.arc", dir / "out", host), 2) << host.transcript();
        EXPECT_NE(host.transcript().find(c.text), std::string::npos) << host.transcript();
        EXPECT_EQ(FilesUnder(dir / "out"),
                  (std::map<std::string, std::string>{{"FIRST.TXT", "first"}, {"LAST.TXT", "last"}}));
        TestUnzipHost tester;
        EXPECT_EQ(TestArc(dir / "a.arc", tester), 2) << tester.transcript();
    }
}

TEST(ArcWalk, BrokenArchivesStopWithTheirMessage) {
    // The offsets used below: header of ONE at 0, its data at 29, header of TWO at 32, its data at
    // 61, the end record at 64, 66 bytes in all.
    const std::string good = ArcBuilder().member("ONE.TXT", "one").member("TWO.TXT", "two").finish();
    std::string subdir = good;
    // Offset 33 is the method byte of the second member, so ONE.TXT is still written before the
    // walk stops.
    subdir[29 + 3 + 1] = 30;
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
        // How many members come out before the stop. A cut at 62 keeps one of the three bytes of
        // "two", so only ONE.TXT counts; losing just the end record keeps both files, yet the run
        // still returns 2.
        std::size_t files;
    } cases[] = {
        {"no end record", good.substr(0, good.size() - 2), "ends inside a member's header", 2},
        {"a header cut short", good.substr(0, 29 + 3 + 20), "ends inside a member's header", 1},
        {"data cut short", good.substr(0, 29 + 3 + 29 + 1), "the archive ends inside its data", 1},
        {"not an ARC file", "PK\x03\x04 and more", "Invalid ARC header", 0},
        {"a wrong marker later", good.substr(0, 32) + "\x1B" + good.substr(33), "Invalid ARC header", 1},
        {"a subdirectory", subdir, "Cannot process an ARC containing subdirectories", 1},
        {"an empty file", "", "ends inside a member's header", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFile(dir / "a.arc", c.bytes);
        TestUnzipHost host;
        EXPECT_EQ(ExtractArc(dir / "a.arc", dir / "out", host), 2) << host.transcript();
        EXPECT_NE(host.transcript().find(c.text), std::string::npos) << host.transcript();
        EXPECT_EQ(FilesUnder(dir / "out").size(), c.files);
    }
    TempDir dir;
    // The same refusal on a real archive, and when testing instead of extracting.
    WriteFile(dir / "sub.arc", ReadFile(DataPath("arc/subdirs-arc6.arc")));
    TestUnzipHost host;
    EXPECT_EQ(TestArc(dir / "sub.arc", host), 2);
    EXPECT_NE(host.transcript().find("subdirectories"), std::string::npos) << host.transcript();
}

// ARC names have no directories; a crafted one that tries to leave the
// target is refused or kept inside it, never written outside.
TEST(ArcWalk, HostileNamesStayInside) {
    for (bool usePaths : {true, false}) {
        SCOPED_TRACE(usePaths);
        TempDir dir;
        WriteFile(dir / "a.arc", ArcBuilder()
                                     .member("../ESCAPE.TX", "1")
                                     .member("/ABS.TXT", "2")
                                     .member("..\\BACK.TXT", "3")
                                     .member("..", "4")
                                     .member("OK.TXT", "5")
                                     .finish());
        // Taken once the archive is written, so that anything new afterwards comes from the
        // extraction.
        const std::vector<std::string> before = EntriesUnder(dir.path());
        TestUnzipHost host;
        // The return code is not checked, since a name may be either refused or kept inside; what
        // counts is where the files land.
        ExtractArc(dir / "a.arc", dir / "t" / "out", host, {}, usePaths);
        const std::set<std::string> old(before.begin(), before.end());
        for (const std::string& e : EntriesUnder(dir.path()))
            EXPECT_TRUE(old.count(e) || e == "t" || e.rfind("t/out", 0) == 0) << e;
        for (const std::string& e : EntriesUnder(dir / "t")) EXPECT_EQ(e.rfind("out", 0), 0u) << e;
        // Whatever was refused said so.
        EXPECT_GE(host.count(Kind::Warning) + host.count(Kind::Error) + FilesUnder(dir / "t" / "out").size(), 5u)
            << host.transcript();
        // The harmless member comes last, so it also shows that the hostile ones did not stop the
        // walk.
        EXPECT_EQ(ReadFile(dir / "t" / "out" / "OK.TXT"), "5");
    }
}

// A member announcing far more than its data can make stops at its own
// announced size, and one whose size field lies low is cut there.
TEST(ArcWalk, SizesBoundTheOutput) {
    // 0x41 then the repeat code 255 times: 255 * 255 bytes of 'A'.
    std::string packed = "A";
    for (int i = 0; i < 255; ++i) packed += std::string("\x90\xFF", 2) ;
    TempDir dir;
    // The CRC is that of a hundred 'A's, exactly what output cut at the announced size would hold.
    // A matching checksum therefore must not save the member; only the surplus data can fail it.
    WriteFile(dir / "a.arc", ArcBuilder().member("BOMB.BIN", std::string(100, 'A'), 3, packed, 100).finish());
    TestUnzipHost host;
    EXPECT_EQ(ExtractArc(dir / "a.arc", dir / "out", host), 2);
    EXPECT_NE(host.transcript().find("more data than the 100 bytes"), std::string::npos) << host.transcript();
    // Looks at entries and not only at files with contents, so a leftover temporary would show as
    // well.
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

// An abort inside a large member leaves the members before it, the old
// file it was replacing, and nothing of itself.
TEST(ArcWalk, AbortLeavesNoPartialFile) {
    std::string big(3 << 20, '\0');
    // Varied bytes, so that misplaced or repeated blocks could not look right; byte 1, for
    // example, is 7919 >> 5 = 247.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        TempDir dir;
        WriteFile(dir / "a.arc", ArcBuilder().member("FIRST.TXT", "first").member("BIG.BIN", big).finish());
        fs::create_directories(dir / "out");
        if (existing) WriteFile(dir / "out" / "BIG.BIN", "old contents");
        TestUnzipHost host;
        host.abortAtPump = 6;   // well inside BIG.BIN
        // Built here because ExtractArc does not pass the fourth argument.
        engine::UnzipJob job = ExtractJob(dir / "a.arc", dir / "out", true, true);
        job.kind = engine::kKindArc;
        EXPECT_EQ(RunJob(job, host), 99) << host.transcript();
        // Stopping at the user's wish has its own return code, 99, and is not reported as an
        // error.
        EXPECT_EQ(host.count(Kind::Error), 0u);
        std::map<std::string, std::string> want{{"FIRST.TXT", "first"}};
        // The old file must survive, so the new contents may not touch it before the member is
        // complete.
        if (existing) want["BIG.BIN"] = "old contents";
        EXPECT_EQ(FilesUnder(dir / "out"), want);
    }
}

}  // namespace
}  // namespace orvane::testing
