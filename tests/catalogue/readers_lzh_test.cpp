// The LZH walker and header search: archives of many LHA programs (levels
// 0, 1 and 2) and headers built here byte by byte where no tool makes them.
#include <gtest/gtest.h>

#include "catalogue/detect.h"
#include "catalogue/listlzh.h"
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

class LzhTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeZone("UTC"); }
    TempDir dir;

    bool Walk(const std::string& bytes, Listing& out) {
        File f = OpenBytes(dir, bytes);
        return WalkLzh(f, out.fn());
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
        ASSERT_TRUE(WalkLzh(f, got.fn())) << name;
        ExpectMatchesManifest(got, name);
    }
}

TEST_F(LzhTest, LevelTwoTimesAreUnixSeconds) {
    // explzh stores Unix seconds in its level-2 headers; lhasa shows the
    // member of 2010-01-01, which is what the time field holds.
    Listing got;
    File f = File::Open(DataPath("lzh/explzh723-h2-subdir.lzh").string());
    ASSERT_TRUE(WalkLzh(f, got.fn()));
    ASSERT_EQ(got.paths(), std::vector<std::string>{"subdir/subdir2/hello.txt"});
    EXPECT_EQ(DosText(got.members.back().dosDateTime), "2010-01-01 05:00:00");
    EXPECT_EQ(got.members.back().size, 12u);

    UseTimeZone("America/New_York");
    Listing local;
    File g = File::Open(DataPath("lzh/unix114i-h2-lh7.lzh").string());
    ASSERT_TRUE(WalkLzh(g, local.fn()));
    EXPECT_EQ(DosText(local.members[0].dosDateTime), "2009-12-31 19:00:00");
}

TEST_F(LzhTest, LevelOneDirectoryHeadersWithoutANameAreRead) {
    // The first headers of this archive have a name length of 0: the
    // directory extended header carries the whole path.
    Listing got;
    File f = File::Open(DataPath("lzh/unix114i-h1-subdir.lzh").string());
    ASSERT_TRUE(WalkLzh(f, got.fn()));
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
        EXPECT_EQ(Walk(std::string(c.prefix, 'x') + archive, got), c.found) << c.prefix;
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
    ASSERT_TRUE(Walk(h + std::string(1, '\0'), got));
    EXPECT_EQ(got.members.size(), 1u);
    File f = OpenBytes(dir, "zz" + h);
    EXPECT_TRUE(FindLzhHeader(f));
    EXPECT_EQ(f.tell(), 2);
}

TEST_F(LzhTest, NamesAreStoredAsTheArchiveHasThem) {
    // A terminal escape in a name is kept (the list shows it escaped).
    std::string name = std::string("evil\x1b]0;owned\x07", 14) + ".txt";
    Listing got;
    ASSERT_TRUE(Walk(Level0(name, "x") + Level0("ok.txt", "y"), got));
    ASSERT_EQ(got.members.size(), 2u);
    EXPECT_EQ(got.members[0].path, name);
    EXPECT_EQ(got.members[1].path, "ok.txt");

    // DOS separators, and 0xFF between directory parts of a level-2 header.
    Listing dos;
    ASSERT_TRUE(Walk(Level0("A\\B\\C.TXT", "z") +
                         Level2({{0x00, "cr"}, {0x01, "n.txt"}, {0x02, std::string("d1\xff" "d2\xff", 6)}}, "q"),
                     dos));
    EXPECT_EQ(dos.paths(), (std::vector<std::string>{"A/B/C.TXT", "d1/d2/n.txt"}));
}

TEST_F(LzhTest, UnixNamesAreUtf8AndDosNamesCodePage437) {
    std::string utf8 = "r\xc3\xa9sum\xc3\xa9.txt";
    Listing got;
    ASSERT_TRUE(Walk(Level2({{0x00, "cr"}, {0x01, utf8}}, "a", 1262304000, 'U') +
                         Level2({{0x00, "cr"}, {0x01, "\x82t\x82.txt"}}, "b", 1262304000, 'M'),
                     got));
    ASSERT_EQ(got.members.size(), 2u);
    EXPECT_EQ(got.members[0].path, utf8);
    EXPECT_EQ(got.members[1].path, "\xc3\xa9t\xc3\xa9.txt");   // 0x82 is e-acute in code page 437
}

TEST_F(LzhTest, DamagedHeadersEndTheListKeepingWhatCameBefore) {
    const std::string first = Level0("first.txt", "1111");
    struct Case {
        const char* what;
        std::string second;
    } cases[] = {
        {"extended header size below 3", [] {
             std::string h = Level2({{0x00, "cr"}, {0x01, "x"}}, "d");
             PutLe16(h, 24, 2);
             return h;
         }()},
        {"extended header beyond the header", [] {
             std::string h = Level2({{0x00, "cr"}, {0x01, "x"}}, "d");
             PutLe16(h, 24, 400);
             return h;
         }()},
        {"level 2 without a common header", Level2({{0x01, "x"}}, "d")},
        {"level 2 shorter than its fixed part", [] {
             std::string h = Level2({{0x00, "cr"}, {0x01, "x"}}, "d");
             PutLe16(h, 0, 20);
             return h;
         }()},
        {"checksum", [] {
             std::string h = Level0("second.txt", "2");
             h[1] = static_cast<char>(h[1] + 1);
             return h;
         }()},
        {"name longer than the header", [] {
             std::string h = Level0("second.txt", "2");
             h[21] = 100;
             return h;
         }()},
        {"level 0 without a name", Level0("", "2")},
        {"unknown level", [] {
             std::string h = Level2({{0x00, "cr"}, {0x01, "x"}}, "d");
             h[20] = 3;
             return h;
         }()},
        {"dash inside the method id", [] {
             std::string h = Level0("second.txt", "2");
             h[4] = '-';
             return h;
         }()},
        {"old end-of-file marker", std::string(1, '\x1a')},
    };
    for (const Case& c : cases) {
        Listing got;
        EXPECT_TRUE(Walk(first + c.second + Level0("third.txt", "3"), got)) << c.what;
        EXPECT_EQ(got.paths(), std::vector<std::string>{"first.txt"}) << c.what;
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
    EXPECT_FALSE(Walk(bad, got));   // the only header cannot be read: nothing found
    EXPECT_TRUE(got.members.empty());
}

TEST_F(LzhTest, EveryPrefixListsAPrefixOfTheMembers) {
    const std::string good = ReadBytes(DataPath("lzh/jlha-h1-lh6.lzh"));
    Listing full;
    ASSERT_TRUE(Walk(good, full));
    ASSERT_EQ(full.members.size(), 8u);
    for (std::size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 37)) {
        Listing got;
        Walk(good.substr(0, n), got);
        ASSERT_LE(got.members.size(), full.members.size()) << n;
        for (std::size_t i = 0; i < got.members.size(); ++i) {
            ASSERT_EQ(got.members[i].path, full.members[i].path) << n;
            ASSERT_EQ(got.members[i].packed, full.members[i].packed) << n;
        }
    }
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

}  // namespace
}  // namespace orvane::testing
