// The LZH walker and header search: archives of many LHA programs (levels
// 0, 1 and 2) and headers built here byte by byte where no tool makes them
// (level 3, the 64-bit sizes of members of 4 GiB and more, damage).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "catalogue/detect.h"
#include "catalogue/listlzh.h"
#include "catalogue/readers.h"
#include "fixture.h"
#include "readers_support.h"

namespace orvane::testing {
namespace {

// Level-0 header with stored data.
std::string Level0(const std::string& name, const std::string& data, std::uint32_t dosTime = 0x3C210000,
                   const std::string& extension = "") {
    std::string h(22, '\0');
    h += name;
    h += std::string(2, '\0');   // data CRC, not checked by the list
    h += extension;
    h.replace(2, 5, "-lh0-");
    PutLe32(h, 7, static_cast<std::uint32_t>(data.size()));
    PutLe32(h, 11, static_cast<std::uint32_t>(data.size()));
    PutLe32(h, 15, dosTime);
    h[19] = 0x20;
    h[20] = 0;
    h[21] = static_cast<char>(name.size());
    h[0] = static_cast<char>(h.size() - 2);
    unsigned sum = 0;
    for (std::size_t i = 2; i < h.size(); ++i) sum += static_cast<std::uint8_t>(h[i]);
    h[1] = static_cast<char>(sum & 0xFF);
    return h + data;
}

// One extended header: type, data and the size of the next one (filled later).
struct Ext {
    std::uint8_t type;
    std::string data;
};

// Level-2 header with stored data; extension sizes may be overridden.
std::string Level2(const std::vector<Ext>& exts, const std::string& data, std::uint32_t unixTime = 1262304000,
                   char system = 'U') {
    std::string h(26, '\0');
    h.replace(2, 5, "-lh0-");
    PutLe32(h, 7, static_cast<std::uint32_t>(data.size()));
    PutLe32(h, 11, static_cast<std::uint32_t>(data.size()));
    PutLe32(h, 15, unixTime);
    h[19] = 0x20;
    h[20] = 2;
    h[23] = system;
    std::size_t sizeAt = 24;
    for (const Ext& e : exts) {
        PutLe16(h, sizeAt, static_cast<std::uint32_t>(e.data.size() + 3));
        h.push_back(static_cast<char>(e.type));
        h += e.data;
        sizeAt = h.size();
        h += std::string(2, '\0');
    }
    PutLe16(h, 0, static_cast<std::uint32_t>(h.size()));
    return h + data;
}

// Level-3 header with stored data: a word size of 4 first, then 32-bit
// header and extended header sizes.
std::string Level3(const std::vector<Ext>& exts, const std::string& data, std::uint32_t unixTime = 1262304000,
                   char system = 'U') {
    std::string h(32, '\0');
    PutLe16(h, 0, 4);
    h.replace(2, 5, "-lh0-");
    PutLe32(h, 7, static_cast<std::uint32_t>(data.size()));
    PutLe32(h, 11, static_cast<std::uint32_t>(data.size()));
    PutLe32(h, 15, unixTime);
    h[19] = 0x20;
    h[20] = 3;
    h[23] = system;
    std::size_t sizeAt = 28;
    for (const Ext& e : exts) {
        PutLe32(h, sizeAt, static_cast<std::uint32_t>(e.data.size() + 5));
        h.push_back(static_cast<char>(e.type));
        h += e.data;
        sizeAt = h.size();
        h += std::string(4, '\0');
    }
    PutLe32(h, 24, static_cast<std::uint32_t>(h.size()));
    return h + data;
}

// Fills in the header CRC that a common extended header (the first one, as
// the helpers above place it) carries: CRC-16 of the whole header with the
// field itself zero. lhasa checks it.
std::string WithHeaderCrc(std::string member) {
    const bool level3 = member[20] == 3;
    auto byte = [&member](std::size_t i) { return static_cast<std::size_t>(static_cast<std::uint8_t>(member[i])); };
    const std::size_t length = level3 ? byte(24) | (byte(25) << 8) : byte(0) | (byte(1) << 8);
    const std::size_t at = level3 ? 33 : 27;
    member[at] = member[at + 1] = 0;
    unsigned crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint8_t>(member[i]);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    PutLe16(member, at, crc);
    return member;
}

std::string Le64Bytes(std::uint64_t v) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

// A level-2 header of a member of `size` bytes packed into `packed`, with
// the 64-bit sizes in extended header 0x42 and only their low 32 bits in
// the fixed fields, as LhA for MorphOS writes it. No data follows.
std::string HugeLevel2(const std::string& name, std::uint64_t packed, std::uint64_t size) {
    std::string h = Level2({{0x00, "cr"}, {0x01, name}, {0x42, Le64Bytes(packed) + Le64Bytes(size)}}, "");
    PutLe32(h, 7, static_cast<std::uint32_t>(packed));
    PutLe32(h, 11, static_cast<std::uint32_t>(size));
    return h;
}

class LzhTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeZone("UTC"); }
    TempDir dir;

    LzhWalk Walk(const std::string& bytes, Listing& out, LzhWalkResult* result = nullptr) {
        File f = OpenBytes(dir, bytes);
        LzhWalkResult r = WalkLzh(f, out.fn());
        EXPECT_EQ(r.members, out.members.size());
        if (result) *result = r;
        return r.outcome;
    }
};

TEST_F(LzhTest, ListsEveryFixtureAsTheManifestSays) {
    for (const char* name :
         {"lzh/amiga122-level1.lzh", "lzh/jlha-h0-lh5.lzh", "lzh/jlha-h1-lh6.lzh", "lzh/jlha-h2-lh0.lzh",
          "lzh/jlha-h2-lh7.lzh", "lzh/lha213-dos-lh0.lzh", "lzh/lha213-dos-lh5.lzh", "lzh/lharc113-lh1.lzh",
          "lzh/lharc113-subdir.lzh", "lzh/unix114i-h0-lh5.lzh", "lzh/unix114i-h1-lh6.lzh",
          "lzh/unix114i-h1-subdir.lzh", "lzh/unix114i-h2-lh7.lzh", "lzh/unix114i-h2-symlink.lzh",
          "lzh/unix114i-lh6-long.lzh", "bad/lzh-abspath.lzh", "bad/lzh-dotdot.lzh",
          "bad/lzh-symlink-then-file.lzh", "bad/lzh-truncated.lzh"}) {
        Listing got;
        File f = File::Open(DataPath(name).string());
        LzhWalkResult r = WalkLzh(f, got.fn());
        // The one cut file ends inside the data of its last member.
        const bool cut = std::string(name) == "bad/lzh-truncated.lzh";
        EXPECT_EQ(r.outcome, cut ? LzhWalk::CutShort : LzhWalk::Complete) << name;
        EXPECT_EQ(r.inData, cut) << name;
        ExpectMatchesManifest(got, name);
    }
}

TEST_F(LzhTest, LevelTwoTimesAreUnixSeconds) {
    // explzh stores Unix seconds in its level-2 headers; lhasa shows the
    // member of 2010-01-01, which is what the time field holds.
    Listing got;
    File f = File::Open(DataPath("lzh/explzh723-h2-subdir.lzh").string());
    ASSERT_EQ(WalkLzh(f, got.fn()).outcome, LzhWalk::Complete);
    ASSERT_EQ(got.paths(), std::vector<std::string>{"subdir/subdir2/hello.txt"});
    EXPECT_EQ(DosText(got.members.back().dosDateTime), "2010-01-01 05:00:00");
    EXPECT_EQ(got.members.back().size, 12u);

    UseTimeZone("America/New_York");
    Listing local;
    File g = File::Open(DataPath("lzh/unix114i-h2-lh7.lzh").string());
    ASSERT_EQ(WalkLzh(g, local.fn()).outcome, LzhWalk::Complete);
    EXPECT_EQ(DosText(local.members[0].dosDateTime), "2009-12-31 19:00:00");
}

TEST_F(LzhTest, LevelOneDirectoryHeadersWithoutANameAreRead) {
    // The first headers of this archive have a name length of 0: the
    // directory extended header carries the whole path.
    Listing got;
    File f = File::Open(DataPath("lzh/unix114i-h1-subdir.lzh").string());
    ASSERT_EQ(WalkLzh(f, got.fn()).outcome, LzhWalk::Complete);
    ASSERT_EQ(got.members.size(), 3u);
    EXPECT_EQ(got.members[0].path, "subdir/");
    EXPECT_EQ(got.members[1].path, "subdir/subdir2/");
    EXPECT_EQ(got.members[2].path, "subdir/subdir2/hello.txt");
}

TEST_F(LzhTest, TheSearchCoversTwentyThousandBytes) {
    std::string archive = Level0("a.txt", "hello") + std::string(1, '\0');
    struct Case {
        std::size_t prefix;
        bool found;
    } cases[] = {{0, true}, {19000, true}, {19995, true}, {20000, false}, {21000, false}};
    for (const Case& c : cases) {
        Listing got;
        const LzhWalk expected = c.found ? LzhWalk::Complete : LzhWalk::NotFound;
        EXPECT_EQ(Walk(std::string(c.prefix, 'x') + archive, got), expected) << c.prefix;
        EXPECT_EQ(got.members.size(), c.found ? 1u : 0u) << c.prefix;
    }
}

TEST_F(LzhTest, AHeaderWhoseChecksumIsADashIsFound) {
    // Search for a name that makes the checksum byte "-" (0x2D), the byte
    // just before the method id.
    std::string h;
    for (std::uint32_t i = 0; i < 256; ++i) {
        h = Level0("f.txt", "data", 0x3C210000 + i);
        if (h[1] == '-') break;
    }
    ASSERT_EQ(h[1], '-');
    Listing got;
    ASSERT_EQ(Walk(h + std::string(1, '\0'), got), LzhWalk::Complete);
    EXPECT_EQ(got.members.size(), 1u);
    File f = OpenBytes(dir, "zz" + h);
    EXPECT_TRUE(FindLzhHeader(f));
    EXPECT_EQ(f.tell(), 2);
}

TEST_F(LzhTest, NamesAreStoredAsTheArchiveHasThem) {
    // A terminal escape in a name is kept (the list shows it escaped).
    std::string name = std::string("evil\x1b]0;owned\x07", 14) + ".txt";
    Listing got;
    ASSERT_EQ(Walk(Level0(name, "x") + Level0("ok.txt", "y"), got), LzhWalk::Complete);
    ASSERT_EQ(got.members.size(), 2u);
    EXPECT_EQ(got.members[0].path, name);
    EXPECT_EQ(got.members[1].path, "ok.txt");

    // DOS separators, and 0xFF between directory parts of a level-2 header.
    Listing dos;
    const std::string dirs("d1\xff" "d2\xff", 6);
    ASSERT_EQ(Walk(Level0("A\\B\\C.TXT", "z") + Level2({{0x00, "cr"}, {0x01, "n.txt"}, {0x02, dirs}}, "q"), dos),
              LzhWalk::Complete);
    EXPECT_EQ(dos.paths(), (std::vector<std::string>{"A/B/C.TXT", "d1/d2/n.txt"}));
}

TEST_F(LzhTest, UnixNamesAreUtf8AndDosNamesCodePage437) {
    std::string utf8 = "r\xc3\xa9sum\xc3\xa9.txt";
    Listing got;
    ASSERT_EQ(Walk(Level2({{0x00, "cr"}, {0x01, utf8}}, "a", 1262304000, 'U') +
                       Level2({{0x00, "cr"}, {0x01, "\x82t\x82.txt"}}, "b", 1262304000, 'M'),
                   got),
              LzhWalk::Complete);
    ASSERT_EQ(got.members.size(), 2u);
    EXPECT_EQ(got.members[0].path, utf8);
    EXPECT_EQ(got.members[1].path, "\xc3\xa9t\xc3\xa9.txt");   // 0x82 is e-acute in code page 437
}

TEST_F(LzhTest, DamagedHeadersEndTheListAndSaySo) {
    const std::string first = Level0("first.txt", "1111");
    const std::vector<Ext> named = {{0x00, "cr"}, {0x01, "x"}};
    struct Case {
        const char* what;
        std::string second;
        LzhWalk outcome;
    } cases[] = {
        {"extended header size below 3", [&] {
             std::string h = Level2(named, "d");
             PutLe16(h, 24, 2);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"extended header beyond the header", [&] {
             std::string h = Level2(named, "d");
             PutLe16(h, 24, 400);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"level 2 without a common header", Level2({{0x01, "x"}}, "d"), LzhWalk::DamagedHeader},
        {"level 2 shorter than its fixed part", [&] {
             std::string h = Level2(named, "d");
             PutLe16(h, 0, 20);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"checksum", [] {
             std::string h = Level0("second.txt", "2");
             h[1] = static_cast<char>(h[1] + 1);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"name longer than the header", [] {
             std::string h = Level0("second.txt", "2");
             h[21] = 100;
             return h;
         }(), LzhWalk::DamagedHeader},
        {"level 0 without a name", Level0("", "2"), LzhWalk::DamagedHeader},
        {"unknown level", [&] {
             std::string h = Level2(named, "d");
             h[20] = 4;
             return h;
         }(), LzhWalk::DamagedHeader},
        {"dash inside the method id", [] {
             std::string h = Level0("second.txt", "2");
             h[4] = '-';
             return h;
         }(), LzhWalk::DamagedHeader},
        {"level 3 word size other than 4", [&] {
             std::string h = Level3(named, "d");
             PutLe16(h, 0, 8);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"level 3 shorter than its fixed part", [&] {
             std::string h = Level3(named, "d");
             PutLe32(h, 24, 31);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"level 3 larger than any header", [&] {
             std::string h = Level3(named, "d");
             PutLe32(h, 24, 0x7FFFFFFF);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"level 3 extended header below 5", [&] {
             std::string h = Level3(named, "d");
             PutLe32(h, 28, 4);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"level 3 extended header beyond the header", [&] {
             std::string h = Level3(named, "d");
             PutLe32(h, 28, 0x10000);
             return h;
         }(), LzhWalk::DamagedHeader},
        {"random bytes where a header belongs", std::string("-lh0- 0123456789abcdefghijklmnop", 31),
         LzhWalk::DamagedHeader},
        // An old end mark ends the archive; what follows it is not read.
        {"old end-of-file marker", std::string(1, '\x1a'), LzhWalk::Complete},
    };
    for (const Case& c : cases) {
        Listing got;
        LzhWalkResult r;
        EXPECT_EQ(Walk(first + c.second + Level0("third.txt", "3"), got, &r), c.outcome) << c.what;
        EXPECT_EQ(got.paths(), std::vector<std::string>{"first.txt"}) << c.what;
        if (c.outcome == LzhWalk::DamagedHeader) {
            EXPECT_EQ(r.stopAt, first.size()) << c.what;
        }
    }
}

TEST_F(LzhTest, LevelOneExtendedHeadersMustFitThePackedSize) {
    // A level-1 chain claiming more bytes than the member's packed size.
    std::string good = ReadBytes(DataPath("lzh/unix114i-h1-lh6.lzh"));
    std::string bad = good;
    PutLe32(bad, 7, 10);   // packed 10, but the extended headers take 19
    unsigned sum = 0;
    std::size_t total = static_cast<std::uint8_t>(bad[0]) + 2;
    for (std::size_t i = 2; i < total; ++i) sum += static_cast<std::uint8_t>(bad[i]);
    bad[1] = static_cast<char>(sum & 0xFF);
    Listing got;
    EXPECT_EQ(Walk(bad, got), LzhWalk::NotFound);   // the only header cannot be read: nothing found
    EXPECT_TRUE(got.members.empty());
}

TEST_F(LzhTest, EveryPrefixListsAPrefixOfTheMembersAndIsNeverWholeInsideOne) {
    const std::string good = ReadBytes(DataPath("lzh/jlha-h1-lh6.lzh"));
    Listing full;
    ASSERT_EQ(Walk(good, full), LzhWalk::Complete);
    ASSERT_EQ(full.members.size(), 8u);
    // Where the members start and end: only a cut there leaves a whole list.
    std::vector<std::size_t> bounds;
    {
        File f = OpenBytes(dir, good);
        LzhHeader h;
        for (std::uint64_t at = 0; ReadLzhHeader(f, at, h) == LzhRead::Member; at = h.next)
            bounds.push_back(static_cast<std::size_t>(h.next));
    }
    ASSERT_EQ(bounds.size(), 8u);
    for (std::size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 37)) {
        Listing got;
        LzhWalk w = Walk(good.substr(0, n), got);
        ASSERT_LE(got.members.size(), full.members.size()) << n;
        for (std::size_t i = 0; i < got.members.size(); ++i) {
            ASSERT_EQ(got.members[i].path, full.members[i].path) << n;
            ASSERT_EQ(got.members[i].packed, full.members[i].packed) << n;
        }
        const bool atBound = std::find(bounds.begin(), bounds.end(), n) != bounds.end();
        if (w != LzhWalk::NotFound) {
            EXPECT_EQ(w, atBound ? LzhWalk::Complete : LzhWalk::CutShort) << n;
        }
    }
    for (std::size_t n : bounds) {
        Listing got;
        EXPECT_EQ(Walk(good.substr(0, n), got), LzhWalk::Complete) << n;
    }
}

TEST_F(LzhTest, LevelThreeHeadersAreRead) {
    const std::string archive =
        Level0("first.txt", "1111") +
        WithHeaderCrc(Level3({{0x00, "cr"}, {0x02, std::string("dir\xff" "sub\xff", 8)}, {0x01, "three.txt"}},
                             "333", 1262304000)) +
        Level3({{0x01, "r\xc3\xa9sum\xc3\xa9.txt"}, {0x54, std::string("\x80\x43\x3d\x4b", 4)}}, "4444") +
        WithHeaderCrc(Level2({{0x00, "cr"}, {0x01, "last.txt"}}, "5")) + std::string(1, '\0');
    Listing got;
    ASSERT_EQ(Walk(archive, got), LzhWalk::Complete);
    const std::vector<std::string> paths = {"first.txt", "dir/sub/three.txt", "r\xc3\xa9sum\xc3\xa9.txt", "last.txt"};
    ASSERT_EQ(got.paths(), paths);
    EXPECT_EQ(got.members[1].size, 3u);
    EXPECT_EQ(got.members[1].packed, 3u);
    EXPECT_EQ(DosText(got.members[1].dosDateTime), "2010-01-01 00:00:00");
    EXPECT_EQ(DosText(got.members[2].dosDateTime), "2010-01-01 00:36:16");   // from the 0x54 header
    EXPECT_EQ(got.members[2].size, 4u);

    // lhasa reads the same headers (only the list: the data CRCs are not set).
    if (std::system("command -v lhasa > /dev/null 2>&1") != 0) return;
    const std::filesystem::path path = dir.path() / "level3.lzh";
    WriteBytes(path, archive);
    std::FILE* pipe = ::popen(("lhasa l '" + path.string() + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
    for (const char* name : {"first.txt", "dir/sub/three.txt", "last.txt"})
        EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
    EXPECT_NE(out.find(" 4 files"), std::string::npos) << out;
}

TEST_F(LzhTest, SixtyFourBitSizesAreTheMembersRealSizes) {
    // Below 4 GiB the extended header's sizes are shown as they are, and
    // the walk steps over the data by the 64-bit packed size.
    std::string small = HugeLevel2("small.bin", 3, 7) + "abc";
    PutLe32(small, 7, 999);
    PutLe32(small, 11, 999);
    Listing got;
    ASSERT_EQ(Walk(small + Level0("next.txt", "n") + std::string(1, '\0'), got), LzhWalk::Complete);
    ASSERT_EQ(got.paths(), (std::vector<std::string>{"small.bin", "next.txt"}));
    EXPECT_EQ(got.members[0].size, 7u);
    EXPECT_EQ(got.members[0].packed, 3u);

    // 4.4 GB in 4.5 GB: the header holds the whole sizes, and the entry
    // list, 64 bits wide, shows them whole rather than as their low bits
    // (105 MB).
    const std::uint64_t size = 4'400'000'000, packed = 4'500'000'123;
    const std::string huge = HugeLevel2("huge.bin", packed, size);
    {
        File f = OpenBytes(dir, huge);
        LzhHeader h;
        ASSERT_EQ(ReadLzhHeader(f, 0, h), LzhRead::Member);
        EXPECT_EQ(h.size, size);
        EXPECT_EQ(h.packed, packed);
        EXPECT_EQ(h.next, huge.size() + packed);
    }
    // Cut after the header: the member is listed, and the walk says that
    // the file ends inside its data.
    Listing cut;
    LzhWalkResult r;
    ASSERT_EQ(Walk(huge, cut, &r), LzhWalk::CutShort);
    EXPECT_TRUE(r.inData);
    EXPECT_EQ(r.cutMember, "huge.bin");
    ASSERT_EQ(cut.members.size(), 1u);
    EXPECT_EQ(cut.members[0].size, size);
    EXPECT_EQ(cut.members[0].packed, packed);

    // Whole, as a sparse file: the data is a hole and the next member
    // follows it.
    const std::filesystem::path path = dir.path() / "huge.lzh";
    const std::string tail = Level0("after.txt", "x") + std::string(1, '\0');
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const bool written =
            ::write(fd, huge.data(), huge.size()) == static_cast<ssize_t>(huge.size()) &&
            ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(huge.size() + packed)) ==
                static_cast<ssize_t>(tail.size());
        ::close(fd);
        if (!written) GTEST_SKIP() << "no room for a sparse file of 4.5 GB here";
    }
    Listing whole;
    File f = File::Open(path.string());
    LzhWalkResult w = WalkLzh(f, whole.fn());
    std::filesystem::remove(path);
    EXPECT_EQ(w.outcome, LzhWalk::Complete);
    ASSERT_EQ(whole.paths(), (std::vector<std::string>{"huge.bin", "after.txt"}));
    EXPECT_EQ(whole.members[0].size, size);
}

TEST_F(LzhTest, RandomCorruptionNeverListsMoreThanTheFileCanHold) {
    const std::string good = ReadBytes(DataPath("lzh/jlha-h2-lh7.lzh"));
    Lcg rng(11);
    for (int round = 0; round < 300; ++round) {
        std::string a = good.substr(0, 4000);
        int flips = 1 + static_cast<int>(rng.next() % 8);
        for (int i = 0; i < flips; ++i) a[rng.next() % a.size()] = static_cast<char>(rng.next());
        Listing got;
        Walk(a, got);
        ASSERT_LE(got.members.size() * 22, a.size());
    }
}

// The reader inside the catalogue's frame: a list that stops early keeps
// what it read and says why, and the archive stays open.
class LzhOpenTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        UseTimeZone("UTC");
    }
};

TEST_F(LzhOpenTest, AListThatStopsEarlyKeepsItsMembersAndSaysWhy) {
    const std::string a = Level0("a.txt", "1111"), b = Level0("b.txt", "22"), c = Level0("c.txt", "3");
    const std::string whole = a + b + c + std::string(1, '\0');
    std::string damaged = whole;
    damaged[a.size() + 1] = static_cast<char>(damaged[a.size() + 1] + 1);   // b's checksum
    struct Case {
        const char* name;
        std::string bytes;
        int message;                      // 0: none
        std::vector<std::string> listed;
        const char* says;
    } cases[] = {
        {"whole.lzh", whole, 0, {"a.txt", "b.txt", "c.txt"}, ""},
        {"no-end-byte.lzh", whole.substr(0, whole.size() - 1), 0, {"a.txt", "b.txt", "c.txt"}, ""},
        {"damaged.lzh", damaged, 651, {"a.txt"}, "offset 33 cannot be read.  The list shows the 1 members"},
        {"cut-data.lzh", whole.substr(0, a.size() + b.size() - 1), 652, {"a.txt", "b.txt"},
         "ends inside the data of member b.txt"},
        {"cut-header.lzh", whole.substr(0, a.size() + 10), 653, {"a.txt"}, "member header at offset 33"},
    };
    for (const Case& k : cases) {
        ui_.clear();
        ASSERT_TRUE(open(write(k.name, k.bytes))) << k.name << "\n" << ui_.transcript();
        EXPECT_EQ(Open().kind, KIND_LZH) << k.name;
        EXPECT_EQ(listedPaths(), k.listed) << k.name;
        if (k.message == 0) {
            EXPECT_TRUE(ui_.messages().empty()) << k.name << "\n" << ui_.transcript();
        } else {
            ASSERT_EQ(ui_.messages().size(), 1u) << k.name << "\n" << ui_.transcript();
            EXPECT_EQ(ui_.messages()[0].textNumber, k.message) << k.name;
            EXPECT_EQ(ui_.messages()[0].helpTopic, kReaderHelpTopic) << k.name;
            EXPECT_NE(ui_.messages()[0].text.find(k.says), std::string::npos) << ui_.messages()[0].text;
            EXPECT_NE(ui_.messages()[0].text.find(k.name), std::string::npos) << ui_.messages()[0].text;
        }
        CloseArchive();
    }
}

}  // namespace
}  // namespace orvane::testing
