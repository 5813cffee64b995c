// The ARJ walker and header search against archives written by arj 3.10.
#include <zlib.h>

#include <gtest/gtest.h>

#include "catalogue/detect.h"
#include "catalogue/listarj.h"
#include "readers_support.h"

namespace orvane::testing {
namespace {

class ArjTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeZone("UTC"); }
    TempDir dir;

    ArjResult Walk(const std::string& bytes, Listing& out) {
        File f = OpenBytes(dir, bytes);
        return WalkArj(f, out.fn());
    }
};

// Offsets of the headers of an archive: the main header first.
std::vector<std::size_t> HeaderOffsets(const std::string& a, std::size_t start) {
    std::vector<std::size_t> out;
    std::size_t at = start;
    for (;;) {
        std::uint32_t size = static_cast<std::uint8_t>(a[at + 2]) | (static_cast<std::uint8_t>(a[at + 3]) << 8);
        out.push_back(at);
        if (size == 0) return out;
        std::size_t next = at + 4 + size + 4;
        while (true) {   // extended headers
            std::uint32_t ext = static_cast<std::uint8_t>(a[next]) | (static_cast<std::uint8_t>(a[next + 1]) << 8);
            next += 2;
            if (ext == 0) break;
            next += ext + 4;
        }
        if (out.size() > 1) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(a.data() + at + 4);
            next += Le32(b + 12);
        }
        at = next;
    }
}

// Re-seals a basic header after a patch.
void FixCrc(std::string& a, std::size_t header) {
    std::uint32_t size = static_cast<std::uint8_t>(a[header + 2]) | (static_cast<std::uint8_t>(a[header + 3]) << 8);
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(a.data() + header + 4), size));
    PutLe32(a, header + 4 + size, crc);
}

TEST_F(ArjTest, ListsEveryFixtureAsTheManifestSays) {
    for (const char* name : {"arj/normal.arj", "arj/encrypted.arj", "arj/maxcompress-jm1.arj", "arj/method0.arj",
                             "arj/method2.arj", "arj/method3.arj", "arj/method4.arj", "arj/recursive.arj",
                             "arj/sfx.exe"}) {
        Listing got;
        File f = File::Open(DataPath(name).string());
        ASSERT_EQ(WalkArj(f, got.fn()), ArjResult::Ok) << name;
        ExpectMatchesManifest(got, name);
    }
}

TEST_F(ArjTest, DirectoriesAreHandedOnWithASeparatorAndLabelsNotAtAll) {
    Listing got;
    File f = File::Open(DataPath("arj/recursive.arj").string());
    ASSERT_EQ(WalkArj(f, got.fn()), ArjResult::Ok);
    std::vector<std::string> all;
    for (const auto& m : got.members) all.push_back(m.path);
    EXPECT_NE(std::find(all.begin(), all.end(), "docs/notes/"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "data/"), all.end());
}

TEST_F(ArjTest, AVolumeOfAMultiVolumeSetListsItsOwnPart) {
    // As arj itself lists it: the part of the member held by this volume.
    Listing got;
    File f = File::Open(DataPath("arj/multivolume.arj").string());
    ASSERT_EQ(WalkArj(f, got.fn()), ArjResult::Ok);
    ASSERT_EQ(got.members.size(), 1u);
    EXPECT_EQ(got.members[0].path, "big/corpus.txt");
    EXPECT_EQ(got.members[0].size, 197746u);
    EXPECT_EQ(got.members[0].packed, 59224u);
    EXPECT_EQ(DosText(got.members[0].dosDateTime), "2023-08-09 10:11:12");
}

TEST_F(ArjTest, UnixTimesAreShownInLocalTime) {
    UseTimeZone("Europe/Berlin");
    Listing got;
    File f = File::Open(DataPath("arj/normal.arj").string());
    ASSERT_EQ(WalkArj(f, got.fn()), ArjResult::Ok);
    UseTimeZone("UTC");
    ASSERT_EQ(got.members.size(), 3u);
    EXPECT_EQ(DosText(got.members[0].dosDateTime), "2021-03-14 16:09:26");   // CET
    EXPECT_EQ(DosText(got.members[2].dosDateTime), "2022-02-22 23:22:22");
}

TEST_F(ArjTest, OtherHostsKeepTheirDosTime) {
    std::string a = ReadBytes(DataPath("arj/normal.arj"));
    std::vector<std::size_t> h = HeaderOffsets(a, 0);
    a[h[1] + 4 + 3] = 0;           // host: MS-DOS
    PutLe32(a, h[1] + 4 + 8, 0x526E4AD3);   // 2021-03-14 09:22:38 as a DOS stamp
    FixCrc(a, h[1]);
    Listing got;
    ASSERT_EQ(Walk(a, got), ArjResult::Ok);
    EXPECT_EQ(got.members[0].dosDateTime, 0x526E4AD3u);
}

TEST_F(ArjTest, TheSelfExtractorStubIsSearchedPast) {
    File f = File::Open(DataPath("arj/sfx.exe").string());
    std::optional<std::uint64_t> at = LocateArjHeader(f);
    ASSERT_TRUE(at);
    // The ELF stub holds a 60 EA pair at 18024 that is not a header.
    EXPECT_EQ(*at, 42568u);
    EXPECT_TRUE(FindArjHeader(f));
    EXPECT_EQ(f.tell(), 42568);
}

TEST_F(ArjTest, TheSearchCoversHalfAMillionBytes) {
    std::string archive = ReadBytes(DataPath("arj/normal.arj"));
    struct Case {
        std::size_t prefix;
        bool found;
    } cases[] = {{0, true}, {300000, true}, {500000, true}, {500001, false}, {600000, false}};
    for (const Case& c : cases) {
        Listing got;
        ArjResult r = Walk(std::string(c.prefix, 'x') + archive, got);
        EXPECT_EQ(r, c.found ? ArjResult::Ok : ArjResult::NotArj) << c.prefix;
        EXPECT_EQ(got.members.size(), c.found ? 3u : 0u) << c.prefix;
    }
}

TEST_F(ArjTest, FalseHeadersBeforeTheArchiveArePassedOver) {
    std::string archive = ReadBytes(DataPath("arj/normal.arj"));
    std::string tooBig = std::string("\x60\xEA\x29\x0A", 4) + std::string(40, 'y');   // size 2601
    std::string badCrc = std::string("\x60\xEA\x10\x00", 4) + std::string(16, 'z') + "CRC!";
    std::string endLike = std::string("\x60\xEA\x00\x00\x00\x00\x00\x00", 8);
    Listing got;
    ASSERT_EQ(Walk(tooBig + badCrc + endLike + archive, got), ArjResult::Ok);
    EXPECT_EQ(got.members.size(), 3u);
}

TEST_F(ArjTest, DamagedHeadersGiveTheirMessages) {
    const std::string good = ReadBytes(DataPath("arj/normal.arj"));
    const std::vector<std::size_t> h = HeaderOffsets(good, 0);
    ASSERT_EQ(h.size(), 5u);   // main header, three members, end
    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;
        ArjResult want;
        std::size_t listed;
    } cases[] = {
        {"wrong id of a member header", [&](std::string& a) { a[h[2]] = 0x61; }, ArjResult::BadHeader, 1},
        {"member header above 2600 bytes", [&](std::string& a) { PutLe16(a, h[2] + 2, 2601); }, ArjResult::BadHeader, 1},
        {"header CRC", [&](std::string& a) { a[h[2] + 10] ^= 1; }, ArjResult::CrcError, 1},
        {"name offset beyond the header",
         [&](std::string& a) {
             a[h[1] + 4] = static_cast<char>(0xF0);
             FixCrc(a, h[1]);
         },
         ArjResult::BadHeader, 0},
        {"name offset inside the fixed fields",
         [&](std::string& a) {
             a[h[1] + 4] = 10;
             FixCrc(a, h[1]);
         },
         ArjResult::BadHeader, 0},
        {"name without its terminator",
         [&](std::string& a) {
             std::uint32_t size = static_cast<std::uint8_t>(a[h[1] + 2]) |
                                  (static_cast<std::uint8_t>(a[h[1] + 3]) << 8);
             for (std::size_t i = h[1] + 4 + static_cast<std::uint8_t>(a[h[1] + 4]); i < h[1] + 4 + size; ++i)
                 a[i] = 'n';
             FixCrc(a, h[1]);
         },
         ArjResult::BadHeader, 0},
        {"no end header", [&](std::string& a) { a.resize(h[4]); }, ArjResult::ReadError, 3},
        {"data cut short", [&](std::string& a) { a.resize(h[2] - 5); }, ArjResult::ReadError, 1},
        {"no header at all", [&](std::string& a) { a.assign(2000, 'q'); }, ArjResult::NotArj, 0},
    };
    for (const Case& c : cases) {
        std::string a = good;
        c.patch(a);
        Listing got;
        EXPECT_EQ(Walk(a, got), c.want) << c.what;
        EXPECT_EQ(got.members.size(), c.listed) << c.what;
    }
}

TEST_F(ArjTest, EveryPrefixFailsCleanlyAndListsOnlyWholeHeaders) {
    const std::string good = ReadBytes(DataPath("arj/normal.arj"));
    Listing full;
    ASSERT_EQ(Walk(good, full), ArjResult::Ok);
    for (std::size_t n = 0; n < good.size(); ++n) {
        Listing got;
        ArjResult r = Walk(good.substr(0, n), got);
        ASSERT_NE(r, ArjResult::Ok) << n;
        ASSERT_LE(got.members.size(), full.members.size()) << n;
        for (std::size_t i = 0; i < got.members.size(); ++i) ASSERT_EQ(got.members[i].path, full.members[i].path);
    }
}

TEST_F(ArjTest, RandomCorruptionNeverListsMoreThanTheFileCanHold) {
    const std::string good = ReadBytes(DataPath("arj/recursive.arj"));
    Lcg rng(7);
    for (int round = 0; round < 400; ++round) {
        std::string a = good;
        int flips = 1 + static_cast<int>(rng.next() % 8);
        for (int i = 0; i < flips; ++i) a[rng.next() % a.size()] = static_cast<char>(rng.next());
        Listing got;
        Walk(a, got);
        // Every listed member has its own header of at least 34 bytes.
        ASSERT_LE(got.members.size() * 34, a.size());
    }
}

}  // namespace
}  // namespace orvane::testing
