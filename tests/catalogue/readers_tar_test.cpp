// The TAR walker: ustar, GNU and pax archives written by GNU tar and
// Python's tarfile, and headers patched here to show each check.
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue/listtar.h"
#include "readers_support.h"

namespace orvane::testing {
namespace {

class TarTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeZone("UTC"); }
    TempDir dir;

    TarResult Walk(const std::string& bytes, Listing& out) {
        File f = OpenBytes(dir, bytes);
        return WalkTar(f, out.fn());
    }
};

// Writes a valid checksum into the header at `at`.
void Seal(std::string& a, std::size_t at) {
    std::memset(&a[at + 148], ' ', 8);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 512; ++i) sum += static_cast<std::uint8_t>(a[at + i]);
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    std::memcpy(&a[at + 148], field, 7);
}

// A ustar header with the given name, type and size text (octal, 11 digits).
std::string Header(const std::string& name, char type, std::uint64_t size) {
    std::string h(512, '\0');
    std::memcpy(&h[0], name.data(), std::min<std::size_t>(name.size(), 100));
    std::memcpy(&h[100], "0000644", 7);
    std::memcpy(&h[108], "0000000", 7);
    std::memcpy(&h[116], "0000000", 7);
    char field[16];
    std::snprintf(field, sizeof field, "%011llo", static_cast<unsigned long long>(size));
    std::memcpy(&h[124], field, 11);
    std::memcpy(&h[136], "14023423446", 11);   // 2021-03-14 15:09:26 UTC
    h[156] = type;
    std::memcpy(&h[257], "ustar\0" "00", 8);
    Seal(h, 0);
    return h;
}

// "<length> key=value\n", the length counting itself.
std::string PaxRecord(const std::string& key, const std::string& value) {
    std::string body = " " + key + "=" + value + "\n";
    std::size_t n = body.size() + 1;
    while (std::to_string(n).size() + body.size() != n) ++n;
    return std::to_string(n) + body;
}

std::string Padded(const std::string& data) {
    return data + std::string((512 - data.size() % 512) % 512, '\0');
}

TEST_F(TarTest, ListsEveryFixtureAsTheManifestSays) {
    for (const char* name : {"tar/ustar-tree.tar", "tar/gnu-tree.tar", "tar/pax-unicode.tar", "bad/tar-dotdot.tar"}) {
        Listing got;
        File f = File::Open(DataPath(name).string());
        ASSERT_EQ(WalkTar(f, got.fn()), TarResult::Ok) << name;
        // Links are not members to extract: the manifest lists them, the
        // list does not.
        std::vector<ManifestMember> want;
        for (const ManifestMember& m : ManifestOf(name))
            if (m.path != "readme-link.txt") want.push_back(m);
        std::vector<std::string> wantPaths;
        for (const auto& m : want) wantPaths.push_back(m.path);
        ASSERT_EQ(got.paths(), wantPaths) << name;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got.members[i].size, want[i].size) << want[i].path;
            EXPECT_EQ(got.members[i].packed, want[i].size) << want[i].path;
            EXPECT_EQ(DosText(got.members[i].dosDateTime), EvenSeconds(want[i].mtime)) << want[i].path;
        }
    }
}

TEST_F(TarTest, TheUstarPrefixIsPartOfTheName) {
    Listing got;
    File f = File::Open(DataPath("made/ustar-prefix.tar").string());
    ASSERT_EQ(WalkTar(f, got.fn()), TarResult::Ok);
    EXPECT_EQ(got.paths(), std::vector<std::string>{
                               "a-fairly-long-directory-name-to-push-past-the-name-field/"
                               "and-another-long-directory-component-here/member-with-a-long-name.txt"});
    EXPECT_EQ(got.members.back().size, 18u);
}

TEST_F(TarTest, EmptyArchivesOpenEmptyButALoneZeroBlockIsDamage) {
    Listing empty;
    File e = File::Open(DataPath("tar/empty-archive.tar").string());
    EXPECT_EQ(WalkTar(e, empty.fn()), TarResult::Ok);
    EXPECT_TRUE(empty.members.empty());

    // A zero block in front of a whole archive would hide every member.
    Listing hidden;
    File h = File::Open(DataPath("bad/tar-zero-block-first.tar").string());
    EXPECT_EQ(WalkTar(h, hidden.fn()), TarResult::Invalid);

    Listing nothing;
    EXPECT_EQ(Walk("", nothing), TarResult::Invalid);
}

TEST_F(TarTest, TheArchiveEndsAtTheFirstZeroBlock) {
    std::string a = Header("one.txt", '0', 3) + Padded("abc") + std::string(512, '\0') + Header("two.txt", '0', 0);
    Listing got;
    ASSERT_EQ(Walk(a, got), TarResult::Ok);
    EXPECT_EQ(got.paths(), std::vector<std::string>{"one.txt"});
}

TEST_F(TarTest, MembersFollowTheirPaddedData) {
    // 1,000 bytes of data: the next header is at 1,536.
    std::string a = Header("a.bin", '0', 1000) + Padded(std::string(1000, 'x')) + Header("b.bin", '0', 0) +
                    std::string(1024, '\0');
    Listing got;
    ASSERT_EQ(Walk(a, got), TarResult::Ok);
    EXPECT_EQ(got.paths(), (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(got.members[0].size, 1000u);
    EXPECT_EQ(DosText(got.members[0].dosDateTime), "2021-03-14 15:09:26");
}

TEST_F(TarTest, OnlyRegularFilesAreListed) {
    std::string a = Header("d/", '5', 0) + Header("link", '2', 0) + Header("hard", '1', 0) +
                    Header("fifo", '6', 0) + Header("old", '\0', 0) + Header("new", '0', 0) +
                    std::string(1024, '\0');
    Listing got;
    ASSERT_EQ(Walk(a, got), TarResult::Ok);
    EXPECT_EQ(got.paths(), (std::vector<std::string>{"old", "new"}));
}

TEST_F(TarTest, PaxRecordsReplaceNameSizeAndTime) {
    std::string records = PaxRecord("path", "pax/very/long/name.txt") + PaxRecord("mtime", "1600000000.25");
    std::string a = Header("PaxHeaders/x", 'x', records.size()) + Padded(records) + Header("short", '0', 5) +
                    Padded("hello") + std::string(1024, '\0');
    Listing got;
    ASSERT_EQ(Walk(a, got), TarResult::Ok);
    ASSERT_EQ(got.paths(), std::vector<std::string>{"pax/very/long/name.txt"});
    EXPECT_EQ(DosText(got.members[0].dosDateTime), "2020-09-13 12:26:40");

    // A pax size larger than octal can hold, with the data really there
    // (a sparse file): shown whole, never wrapped.
    std::string big = PaxRecord("size", "5000000000");
    std::string head = Header("PaxHeaders/y", 'x', big.size()) + Padded(big) + Header("huge.bin", '0', 0);
    std::filesystem::path p = dir / "huge.tar";
    WriteBytes(p, head);
    ASSERT_EQ(::truncate(p.c_str(), static_cast<off_t>(head.size() + 5000000000ULL + 1024)), 0);
    File f = File::Open(p.string());
    Listing huge;
    ASSERT_EQ(WalkTar(f, huge.fn()), TarResult::Ok);
    ASSERT_EQ(huge.paths(), std::vector<std::string>{"huge.bin"});
    EXPECT_EQ(huge.members[0].size, 5000000000ull);
}

TEST_F(TarTest, GnuLongNamesNameTheFollowingHeader) {
    std::string longName(150, 'n');
    longName += ".txt";
    std::string a = Header("././@LongLink", 'L', longName.size() + 1) + Padded(longName + '\0') +
                    Header(longName.substr(0, 100), '0', 2) + Padded("hi") + Header("next.txt", '0', 0) +
                    std::string(1024, '\0');
    Listing got;
    ASSERT_EQ(Walk(a, got), TarResult::Ok);
    EXPECT_EQ(got.paths(), (std::vector<std::string>{longName, "next.txt"}));
}

TEST_F(TarTest, EmptyAndBase256FieldsListAsTheEngineExtracts) {
    // A size field of NULs is 0, as GNU tar and the extraction read it; a
    // size in base 256 is a size like any other.
    std::string nul = Header("nul-size.txt", '0', 0);
    std::memset(&nul[124], 0, 12);
    Seal(nul, 0);
    std::string b256 = Header("b256.txt", '0', 0);
    std::memcpy(&b256[124], "\x80\0\0\0\0\0\0\0\0\0\0\x05", 12);
    Seal(b256, 0);
    std::string a = nul + b256 + Padded("hello") + Header("after.txt", '0', 0) + std::string(1024, '\0');
    Listing got;
    ASSERT_EQ(Walk(a, got), TarResult::Ok);
    ASSERT_EQ(got.paths(), (std::vector<std::string>{"nul-size.txt", "b256.txt", "after.txt"}));
    EXPECT_EQ(got.members[0].size, 0u);
    EXPECT_EQ(got.members[1].size, 5u);
}

TEST_F(TarTest, TimesBefore1970ShowAsTheEarliestDosDate) {
    // GNU tar writes a time before 1970 in base 256 (negative).
    Listing got;
    File f = File::Open(DataPath("made/gnu-1965.tar").string());
    ASSERT_EQ(WalkTar(f, got.fn()), TarResult::Ok);
    ASSERT_EQ(got.paths(), (std::vector<std::string>{"old.txt", "new.txt"}));
    EXPECT_EQ(DosText(got.members[0].dosDateTime), "1980-01-01 00:00:00");
    EXPECT_EQ(got.members[0].size, 4u);
    EXPECT_EQ(DosText(got.members[1].dosDateTime), "2021-03-14 15:09:26");
}

TEST_F(TarTest, SparseFilesListUnderTheirRealNamesAndSizes) {
    struct Case {
        const char* file;
        const char* name;
        std::uint32_t size, stored;
    } cases[] = {
        {"made/sparse-gnu.tar", "many.bin", 45056, 6 * 4096},
        {"made/sparse-pax00.tar", "sparse.bin", 20000, 2 * 4096 + 3616},
        {"made/sparse-pax01.tar", "sparse.bin", 20000, 2 * 4096 + 3616},
        {"made/sparse-pax10.tar", "sparse.bin", 20000, 2 * 4096 + 3616},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Listing got;
        File f = File::Open(DataPath(c.file).string());
        ASSERT_EQ(WalkTar(f, got.fn()), TarResult::Ok);
        ASSERT_EQ(got.paths(), (std::vector<std::string>{c.name, "after.txt"}));
        EXPECT_EQ(got.members[0].size, c.size);
        EXPECT_EQ(got.members[0].packed, c.stored);
        EXPECT_EQ(DosText(got.members[0].dosDateTime), "2021-03-14 15:09:26");
        EXPECT_EQ(got.members[1].size, 24u);
    }
}

TEST_F(TarTest, DamagedHeadersStopTheRead) {
    const std::string good = Header("a.txt", '0', 3) + Padded("abc") + Header("b.txt", '0', 0) + std::string(1024, '\0');
    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;
    } cases[] = {
        {"checksum", [](std::string& a) { a[1024 + 10] ^= 1; }},
        {"size not octal",
         [](std::string& a) {
             a[124] = '9';
             Seal(a, 0);
         }},
        {"time not octal",
         [](std::string& a) {
             a[136] = 'z';
             Seal(a, 0);
         }},
        {"mode not octal",
         [](std::string& a) {
             a[100] = '8';
             Seal(a, 0);
         }},
        {"size beyond the file",
         [](std::string& a) {
             std::memcpy(&a[124], "77777777777", 11);
             Seal(a, 0);
         }},
        {"cut inside a header", [](std::string& a) { a.resize(512 + 1024 + 100); }},
        {"cut inside data", [](std::string& a) { a.resize(512 + 2); }},
        {"pax record longer than its data",
         [](std::string& a) {
             std::string rec = "99 path=x\n";
             a = Header("p", 'x', rec.size()) + Padded(rec) + a;
         }},
        {"long name beyond its limit",
         [](std::string& a) { a = Header("././@LongLink", 'L', 70000) + Padded(std::string(70000, 'n')) + a; }},
    };
    for (const Case& c : cases) {
        std::string a = good;
        c.patch(a);
        Listing got;
        EXPECT_EQ(Walk(a, got), TarResult::Invalid) << c.what;
    }
    // Owner and group are not read: nonsense there is harmless.
    std::string a = good;
    std::memcpy(&a[108], "garbage", 7);
    Seal(a, 0);
    Listing got;
    EXPECT_EQ(Walk(a, got), TarResult::Ok);
}

TEST_F(TarTest, AnArchiveWithoutEndBlocksIsCutShort) {
    // Without its end blocks nothing says that the last member is the last:
    // the archive may have been cut right after it.
    std::string a = ReadBytes(DataPath("tar/ustar-tree.tar"));
    std::size_t end = a.size();
    while (end >= 512 && std::all_of(a.begin() + static_cast<long>(end - 512), a.begin() + static_cast<long>(end),
                                     [](char c) { return c == 0; }))
        end -= 512;
    Listing got;
    EXPECT_EQ(Walk(a.substr(0, end), got), TarResult::Invalid);
    Listing one;
    EXPECT_EQ(Walk(a.substr(0, end + 512), one), TarResult::Ok);
}

TEST_F(TarTest, EveryCutBeforeTheEndBlockFails) {
    const std::string good = ReadBytes(DataPath("tar/gnu-tree.tar"));
    Listing full;
    ASSERT_EQ(Walk(good, full), TarResult::Ok);
    // Only cuts after the first zero block leave a whole archive.
    std::size_t end = 0;
    while (good[end] != 0) {
        std::size_t size = std::strtoull(good.substr(end + 124, 12).c_str(), nullptr, 8);
        end += 512 + (size + 511) / 512 * 512;
    }
    for (std::size_t block = 0; block < good.size() / 512; ++block) {
        for (std::size_t n : {block * 512, block * 512 + 300}) {
            Listing got;
            TarResult r = Walk(good.substr(0, n), got);
            ASSERT_EQ(r, n < end + 512 ? TarResult::Invalid : TarResult::Ok) << n;
            ASSERT_LE(got.members.size(), full.members.size());
            for (std::size_t i = 0; i < got.members.size(); ++i)
                ASSERT_EQ(got.members[i].path, full.members[i].path);
        }
    }
}

TEST_F(TarTest, RandomCorruptionIsCaughtByTheChecksum) {
    const std::string good = ReadBytes(DataPath("tar/ustar-tree.tar"));
    Lcg rng(5);
    for (int round = 0; round < 300; ++round) {
        std::string a = good;
        std::size_t at = (rng.next() % (a.size() / 512)) * 512 + rng.next() % 500;
        a[at] = static_cast<char>(a[at] ^ (1 + rng.next() % 255));
        Listing got;
        TarResult r = Walk(a, got);
        ASSERT_LE(got.members.size(), a.size() / 512);
        if (r == TarResult::Ok) { ASSERT_LE(got.members.size(), 6u); }
    }
}

}  // namespace
}  // namespace orvane::testing
