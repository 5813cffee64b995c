// The ARC walker against archives written by arc 5.21q.
#include <gtest/gtest.h>

#include "catalogue/listarc.h"
#include "readers_support.h"

namespace orvane::testing {
namespace {

class ArcTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeZone("UTC"); }
    TempDir dir;

    ArcResult Walk(const std::string& bytes, Listing& out) {
        File f = OpenBytes(dir, bytes);
        return WalkArc(f, out.fn());
    }
};

// Offsets of the member headers (the end marker last).
std::vector<std::size_t> HeaderOffsets(const std::string& a) {
    std::vector<std::size_t> out;
    std::size_t at = 0;
    while (at + 2 <= a.size()) {
        out.push_back(at);
        auto method = static_cast<std::uint8_t>(a[at + 1]);
        if (method == 0) break;
        at += 29 + Le32(reinterpret_cast<const std::uint8_t*>(a.data() + at + 15));
    }
    return out;
}

TEST_F(ArcTest, ListsEveryFixtureAsTheManifestSays) {
    for (const char* name : {"arc/big.arc", "arc/several.arc", "arc/squashed.arc", "arc/stored.arc"}) {
        Listing got;
        File f = File::Open(DataPath(name).string());
        ASSERT_EQ(WalkArc(f, got.fn()), ArcResult::Ok) << name;
        // The manifest lists several.arc by name; arc keeps the order the
        // files were added in.
        if (std::string(name) == "arc/several.arc") {
            std::sort(got.members.begin(), got.members.end(),
                      [](const ListedMember& a, const ListedMember& b) { return a.path < b.path; });
        }
        ExpectMatchesManifest(got, name);
    }
}

// Every method, the old 25-byte header of method 1 and empty members list
// as the manifest has them (in name order there).
TEST_F(ArcTest, ListsEveryMethodsFixtureAsTheManifestSays) {
    for (const char* name : {"arc/mixed.arc", "arc/mixed-squashed.arc", "arc/old-crunched.arc"}) {
        Listing got;
        File f = File::Open(DataPath(name).string());
        ASSERT_EQ(WalkArc(f, got.fn()), ArcResult::Ok) << name;
        std::sort(got.members.begin(), got.members.end(),
                  [](const ListedMember& a, const ListedMember& b) { return a.path < b.path; });
        ExpectMatchesManifest(got, name);
    }
}

TEST_F(ArcTest, SubdirectoryRecordsAreRefused) {
    Listing got;
    File f = File::Open(DataPath("arc/subdirs-arc6.arc").string());
    EXPECT_EQ(WalkArc(f, got.fn()), ArcResult::Subdirectory);
}

TEST_F(ArcTest, TheNameFieldEndsAtItsThirteenthByte) {
    std::string a = ReadBytes(DataPath("arc/stored.arc"));
    // Fill README.TXT's name field completely: 13 bytes, no terminator.
    for (int i = 0; i < 13; ++i) a[2 + i] = static_cast<char>('A' + i);
    Listing got;
    ASSERT_EQ(Walk(a, got), ArcResult::Ok);
    ASSERT_EQ(got.members.size(), 2u);
    EXPECT_EQ(got.members[0].path, "ABCDEFGHIJKL");
    EXPECT_EQ(got.members[1].path, "THOUSAND.TXT");
}

TEST_F(ArcTest, InformationRecordsAreSteppedOver) {
    std::string a = ReadBytes(DataPath("arc/stored.arc"));
    // A record of method 20 (archive information) with 5 bytes of data in front.
    std::string info(29, '\0');
    info[0] = 0x1A;
    info[1] = 20;
    PutLe32(info, 15, 5);
    Listing got;
    ASSERT_EQ(Walk(info + "info!" + a, got), ArcResult::Ok);
    EXPECT_EQ(got.paths(), (std::vector<std::string>{"README.TXT", "THOUSAND.TXT"}));
}

TEST_F(ArcTest, TheOldHeaderWithoutOriginalSizeIsShorter) {
    // Method 1 headers are 25 bytes; the size is the packed size.
    std::string h(25, '\0');
    h[0] = 0x1A;
    h[1] = 1;
    std::memcpy(&h[2], "OLD.TXT", 7);
    PutLe32(h, 15, 4);
    PutLe16(h, 19, 0x1021);   // 1988-01-01
    std::string a = h + "data" + std::string("\x1a\x00", 2);
    Listing got;
    ASSERT_EQ(Walk(a, got), ArcResult::Ok);
    ASSERT_EQ(got.members.size(), 1u);
    EXPECT_EQ(got.members[0].size, 4u);
    EXPECT_EQ(got.members[0].packed, 4u);
    EXPECT_EQ(DosText(got.members[0].dosDateTime), "1988-01-01 00:00:00");
}

TEST_F(ArcTest, DamagedArchivesGiveTheirMessages) {
    const std::string good = ReadBytes(DataPath("arc/stored.arc"));
    const std::vector<std::size_t> h = HeaderOffsets(good);
    ASSERT_EQ(h.size(), 3u);
    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;
        ArcResult want;
    } cases[] = {
        {"empty file", [](std::string& a) { a.clear(); }, ArcResult::HeaderIo},
        {"one byte", [](std::string& a) { a.resize(1); }, ArcResult::HeaderIo},
        {"no end marker", [&](std::string& a) { a.resize(h[2]); }, ArcResult::HeaderIo},
        {"header cut short", [&](std::string& a) { a.resize(h[1] + 20); }, ArcResult::HeaderIo},
        {"data cut short", [&](std::string& a) { a.resize(h[1] - 3); }, ArcResult::HeaderIo},
        {"second marker wrong", [&](std::string& a) { a[h[1]] = 0x1B; }, ArcResult::InvalidHeader},
        {"not an ARC file", [](std::string& a) { a = "PK\x03\x04 and more"; }, ArcResult::InvalidHeader},
        {"subdirectory record", [&](std::string& a) { a[h[1] + 1] = 30; }, ArcResult::Subdirectory},
    };
    for (const Case& c : cases) {
        std::string a = good;
        c.patch(a);
        Listing got;
        EXPECT_EQ(Walk(a, got), c.want) << c.what;
    }
}

TEST_F(ArcTest, EveryPrefixFailsCleanly) {
    const std::string good = ReadBytes(DataPath("arc/several.arc"));
    Listing full;
    ASSERT_EQ(Walk(good, full), ArcResult::Ok);
    for (std::size_t n = 0; n + 1 < good.size(); n += (n < 64 ? 1 : 53)) {
        Listing got;
        ASSERT_EQ(Walk(good.substr(0, n), got), ArcResult::HeaderIo) << n;
        for (std::size_t i = 0; i < got.members.size(); ++i) ASSERT_EQ(got.members[i].path, full.members[i].path);
    }
}

TEST_F(ArcTest, RandomCorruptionNeverListsMoreThanTheFileCanHold) {
    const std::string good = ReadBytes(DataPath("arc/squashed.arc"));
    Lcg rng(3);
    for (int round = 0; round < 400; ++round) {
        std::string a = good;
        int flips = 1 + static_cast<int>(rng.next() % 6);
        for (int i = 0; i < flips; ++i) a[rng.next() % a.size()] = static_cast<char>(rng.next());
        Listing got;
        Walk(a, got);
        ASSERT_LE(got.members.size() * 29, a.size());
        for (const auto& m : got.members) ASSERT_LE(m.path.size(), 12u * 3);   // 12 characters, decoded
    }
}

}  // namespace
}  // namespace orvane::testing
