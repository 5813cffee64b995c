#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <set>

#include "catalogue/fixture.h"
#include "catalogue/list.h"
#include "catalogue/manifest.h"
#include "catalogue/zipbuilder.h"
#include "platform/files.h"

namespace orvane {
namespace {

using testing::BuildZip;
using testing::CatalogueTest;
using testing::DataPath;
using testing::Put16;
using testing::Put32;
using testing::ZipLayout;
using testing::ZipMember;

class ZipReaderTest : public CatalogueTest {
protected:
    // After a refused read: exactly one message, the given one, and no archive.
    void expectRefused(int text, int topic) {
        EXPECT_TRUE(ui_.shown(text, topic)) << ui_.transcript();
        EXPECT_EQ(ui_.messages().size(), 1u) << ui_.transcript();
        EXPECT_TRUE(Open().path.empty());
        EXPECT_EQ(Open().kind, KIND_NONE);
        EXPECT_EQ(Open().list.count(), 0u);
    }
};

// Archives that other tools made list exactly what those tools found.
TEST_F(ZipReaderTest, FixturesListAsTheManifestSays) {
    const std::set<std::string>& refused = testing::RefusedZipFixtures();
    int archives = 0;
    for (const auto& [archive, rows] : testing::ManifestFilesByArchive("zip")) {
        if (refused.count(archive)) continue;
        SCOPED_TRACE(archive);
        ui_.clear();
        ASSERT_TRUE(open(DataPath(archive).string())) << ui_.transcript();
        EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
        const auto& display = Open().list.display;
        ASSERT_EQ(display.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ArchiveEntry& e = *display[i];
            EXPECT_EQ(e.path, rows[i].member);
            EXPECT_EQ(std::to_string(e.size), rows[i].size) << rows[i].member;
            EXPECT_EQ(std::to_string(e.packed_size), rows[i].packed) << rows[i].member;
            if (rows[i].mtime != "-") {
                EXPECT_EQ(testing::DosDateTimeText(e.date_time), rows[i].mtime) << rows[i].member;
            }
            EXPECT_EQ(e.encrypted, rows[i].encrypted) << rows[i].member;
        }
        ++archives;
    }
    EXPECT_GE(archives, 30) << "the manifest was read";
}

TEST_F(ZipReaderTest, MalformedFixturesAreRefusedWithTheirMessage) {
    struct Case {
        const char* file;
        int text;
        int topic;
    };
    const Case cases[] = {
        {"bad/zip-bad-cd-offset.zip", 416, 1},         // the directory starts before the file
        {"bad/zip-spanmarker-no-eocd.zip", 411, 93},   // first disk of a backup set
        {"bad/zip-tiny-17.zip", 502, 1},
        {"bad/zip-truncated.zip", 410, 93},
    };
    std::set<std::string> named;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        named.insert(c.file);
        ui_.clear();
        EXPECT_FALSE(open(DataPath(c.file).string()));
        expectRefused(c.text, c.topic);
    }
    // Every fixture that the listing tests leave out has its message here.
    for (const std::string& file : testing::RefusedZipFixtures()) EXPECT_EQ(named.count(file), 1u) << file;
}

TEST_F(ZipReaderTest, EmptyFileIsAnEmptyArchive) {
    ASSERT_TRUE(open(DataPath("bad/zip-empty-0.zip").string()));
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(Open().list.count(), 0u);
    EXPECT_EQ(Open().kind, KIND_ZIP);
}

TEST_F(ZipReaderTest, ShortFiles) {
    for (std::size_t n = 1; n <= 25; ++n) {
        SCOPED_TRACE(n);
        ui_.clear();
        std::string bytes = std::string("PK\x05\x06", 4) + std::string(30, '\0');
        bytes.resize(n);
        // Below 18 bytes no directory fits; up to 21 the end record cannot
        // be complete, so there is none to find.
        const bool opened = open(write("short" + std::to_string(n) + ".zip", bytes));
        if (n < 18) {
            expectRefused(502, 1);
        } else if (n < 22) {
            expectRefused(410, 93);
        } else {
            // A complete end record of an empty archive, and then a comment.
            EXPECT_TRUE(opened) << ui_.transcript();
            EXPECT_EQ(Open().list.count(), 0u);
        }
    }
}

TEST_F(ZipReaderTest, SelfExtractorStubShiftsTheDataOffset) {
    const std::vector<ZipMember> members = {{.name = "readme.txt", .data = "hello"}, {.name = "b", .data = "x"}};
    ZipLayout layout;
    layout.prefix = std::string(20000, 'S');
    ASSERT_TRUE(open(write("sfx.exe", BuildZip(members, layout)))) << ui_.transcript();
    EXPECT_EQ(Open().data_offset, 20000u);
    EXPECT_TRUE(Open().is_exe);
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"readme.txt", "b"}));

    // The same with offsets already counting the stub (as "zip -A" leaves them).
    layout.offsets_include_prefix = true;
    ASSERT_TRUE(open(write("adjusted.exe", BuildZip(members, layout)))) << ui_.transcript();
    EXPECT_EQ(Open().data_offset, 20000u);

    ASSERT_TRUE(open(DataPath("zip/sfx-prefix-unadjusted.zip").string()));
    EXPECT_GT(Open().data_offset, 1000u);
    ASSERT_TRUE(open(DataPath("zip/sfx-unzipsfx-adjusted.zip").string()));
    EXPECT_GT(Open().data_offset, 50000u);
    ASSERT_TRUE(open(DataPath("zip/stored.zip").string()));
    EXPECT_EQ(Open().data_offset, 0u);
}

TEST_F(ZipReaderTest, DirectoryBeforeTheFileStart) {
    std::string zip = BuildZip({{.name = "a", .data = "123"}});
    // The recorded directory offset is 7 bytes too large.
    const std::size_t end = zip.size() - 22;
    zip[end + 16] = static_cast<char>(zip[end + 16] + 7);
    EXPECT_FALSE(open(write("bad.exe", zip)));
    expectRefused(363, 1);   // not a self-extracting archive
    ui_.clear();
    EXPECT_FALSE(open(write("bad.zip", zip)));
    expectRefused(416, 1);
}

TEST_F(ZipReaderTest, LongCommentsAreSearchedThrough) {
    for (std::size_t length : {std::size_t{5099}, std::size_t{40000}, std::size_t{65535}}) {
        ZipLayout layout;
        layout.comment = std::string(length, 'c');
        // A comment holding something that looks like a signature further back.
        layout.comment.replace(10, 4, "PK\x01\x02");
        ui_.clear();
        ASSERT_TRUE(open(write("comment.zip", BuildZip({{.name = "m.txt", .data = "x"}}, layout))))
            << length << ui_.transcript();
        EXPECT_EQ(listedPaths(), std::vector<std::string>{"m.txt"});
    }
}

TEST_F(ZipReaderTest, NotAZipDiagnosis) {
    std::string marker = std::string("PK\x07\x08", 4) + std::string(100, 'd');
    EXPECT_FALSE(open(write("set.zip", marker)));
    expectRefused(411, 93);

    ui_.clear();
    EXPECT_FALSE(open(write("README.TX_", std::string(100, 'q'))));
    // An unknown extension with no content test is opened as the default kind.
    expectRefused(622, 176);

    ui_.clear();
    EXPECT_FALSE(open(write("plain.zip", std::string(100, 'q'))));
    expectRefused(410, 93);
}

TEST_F(ZipReaderTest, DirectoryMembers) {
    ASSERT_TRUE(open(write("dirs.zip", BuildZip({{.name = "DOCS/", .external_attributes = 0x10},
                                                 {.name = "DOCS/A.TXT", .data = "a"}}))));
    EXPECT_EQ(listedPaths(), std::vector<std::string>{"DOCS/A.TXT"});
    EXPECT_FALSE(Open().zip.dir_without_slash);

    ASSERT_TRUE(open(write("dirs2.zip", BuildZip({{.name = "DOCS", .external_attributes = 0x10},
                                                  {.name = "DOCS\\A.TXT", .data = "a"}}))));
    EXPECT_EQ(listedPaths(), std::vector<std::string>{"DOCS/A.TXT"});
    EXPECT_TRUE(Open().zip.dir_without_slash);

    // Only directories: nothing listed.
    ASSERT_TRUE(open(write("only.zip", BuildZip({{.name = "a/", .external_attributes = 0x10},
                                                 {.name = "a/b/"}}))));
    EXPECT_EQ(Open().list.count(), 0u);
}

// The methods other archivers write (Deflate64, bzip2, LZMA, zstd, xz) are
// the engines' while no external unzip program is configured; with one,
// those archives go to it as before. Other unknown methods always do.
TEST_F(ZipReaderTest, MethodFlags) {
    struct Case {
        std::uint16_t method;
        bool above6, notBuiltIn, otherArchivers, builtInHandles;
    };
    const Case cases[] = {
        {0, false, false, false, true},  {1, false, false, false, true}, {6, false, false, false, true},
        {7, true, true, false, false},   {8, true, false, false, true},  {9, true, false, true, true},
        {12, true, false, true, true},   {14, true, false, true, true},  {93, true, false, true, true},
        {95, true, false, true, true},   {98, true, true, false, false}, {99, true, true, false, false},
        {10, true, true, false, false},
    };
    for (const bool pkunzip : {false, true}) {
        CurrentSettings().programs.pkunzip = pkunzip ? "/opt/pkunzip" : "";
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "method " << c.method << (pkunzip ? ", pkunzip configured" : ""));
            ASSERT_TRUE(open(write("m.zip", BuildZip({{.name = "a", .data = "x"},
                                                      {.name = "b", .data = "y", .method = c.method}}))));
            EXPECT_EQ(Open().list.count(), 2u) << "a member with any method lists";
            EXPECT_EQ(Open().zip.method_above_6, c.above6);
            EXPECT_EQ(Open().zip.method_not_built_in, c.notBuiltIn);
            EXPECT_EQ(Open().zip.method_of_other_archivers, c.otherArchivers);
            EXPECT_EQ(BuiltInHandlesArchive(), c.builtInHandles && !(pkunzip && c.otherArchivers));
        }
    }
    CurrentSettings().programs.pkunzip.clear();
}

TEST_F(ZipReaderTest, EncryptedDirectoryRaisesTheFlag) {
    ASSERT_TRUE(open(write("e.zip", BuildZip({{.name = "d/", .flags = 1, .external_attributes = 0x10},
                                              {.name = "plain", .data = "x"}}))));
    EXPECT_TRUE(Open().list.any_encrypted);
    EXPECT_FALSE(EntryAt(0).encrypted);
    // The engines decrypt, unless the user configured the external unzip program.
    EXPECT_TRUE(BuiltInHandlesArchive());
    CurrentSettings().programs.pkunzip = "/opt/dos/pkunzip.exe";
    EXPECT_FALSE(BuiltInHandlesArchive());
    CurrentSettings().programs.pkunzip.clear();
}

TEST_F(ZipReaderTest, SpannedSets) {
    const auto onDisk = [](std::uint16_t disk) {
        return std::vector<ZipMember>{{.name = "a", .data = "x", .start_disk = disk},
                                      {.name = "b", .data = "y", .start_disk = disk}};
    };
    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        ZipLayout layout;
        bool opens;
        bool needsExternal;
    };
    ZipLayout lastDisk;
    lastDisk.this_disk = 1;
    lastDisk.start_disk = 1;
    ZipLayout partial = lastDisk;
    partial.override_total = true;
    partial.total_entries = 5;
    ZipLayout marker = lastDisk;
    marker.first_bytes = std::string("PK\x07\x08", 4);
    ZipLayout firstDiskOfTwo;
    firstDiskOfTwo.this_disk = 0;
    firstDiskOfTwo.start_disk = 1;
    ZipLayout spans;
    spans.this_disk = 2;
    spans.start_disk = 1;
    std::vector<ZipMember> mixed = onDisk(1);
    mixed[0].start_disk = 0;

    const Case cases[] = {
        {"whole set on the last disk", onDisk(1), lastDisk, true, false},
        {"a member starts on disk 0", mixed, lastDisk, true, true},
        {"entries on other disks", onDisk(1), partial, true, true},
        {"data after a spanning marker", onDisk(1), marker, true, true},
        {"disk 0 with the directory on disk 1", onDisk(0), firstDiskOfTwo, true, false},
        {"directory across disks", onDisk(1), spans, false, false},
        {"single disk", onDisk(0), ZipLayout{}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui_.clear();
        const bool opened = open(write("span.zip", BuildZip(c.members, c.layout)));
        EXPECT_EQ(opened, c.opens) << ui_.transcript();
        if (!opened) {
            expectRefused(413, 95);
            continue;
        }
        EXPECT_EQ(Open().zip.needs_external_unzip, c.needsExternal);
        EXPECT_EQ(BuiltInHandlesArchive(), !c.needsExternal);
    }
}

std::string UnicodePathField(const std::string& stored, const std::string& utf8, bool rightCrc) {
    std::string f;
    Put16(f, 0x7075);
    Put16(f, static_cast<std::uint32_t>(5 + utf8.size()));
    f += '\x01';
    auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(stored.data()),
                                                static_cast<uInt>(stored.size())));
    Put32(f, rightCrc ? crc : crc ^ 1);
    f += utf8;
    return f;
}

TEST_F(ZipReaderTest, MemberNameEncodings) {
    struct Case {
        const char* what;
        ZipMember member;
        const char* shown;
    };
    const Case cases[] = {
        {"DOS host, code page 437", {.name = "M\x81LLER.TXT", .data = "x"}, "MüLLER.TXT"},
        {"flag bit 11", {.name = "r\xC3\xA9sum\xC3\xA9", .data = "x", .flags = 0x800}, "résumé"},
        {"flag bit 11 but not UTF-8", {.name = "M\x81LLER", .data = "x", .flags = 0x800}, "MüLLER"},
        {"Unix host, valid UTF-8", {.name = "\xE6\x97\xA5.txt", .data = "x", .host = 3}, "日.txt"},
        {"Unix host, not UTF-8", {.name = "\x94L.TXT", .data = "x", .host = 3}, "öL.TXT"},
        {"Windows host, UTF-8 bytes without the flag", {.name = "\xC3\xA9", .data = "x", .host = 11}, "├⌐"},
        {"Unicode path field", {.name = "M?LLER.TXT", .data = "x", .extra = UnicodePathField("M?LLER.TXT", "Müller.txt", true)}, "Müller.txt"},
        {"stale Unicode path field", {.name = "M\x81LLER.TXT", .data = "x", .extra = UnicodePathField("M\x81LLER.TXT", "Other.txt", false)}, "MüLLER.TXT"},
        {"a NUL byte ends the name", {.name = std::string("ab\0/../cd", 9), .data = "x"}, "ab"},
        {"control characters kept for escaping", {.name = "a\x1b[31m.txt", .data = "x", .host = 3}, "a\x1b[31m.txt"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(open(write("names.zip", BuildZip({c.member})))) << c.what << ui_.transcript();
        ASSERT_EQ(Open().list.count(), 1u) << c.what;
        EXPECT_EQ(EntryAt(0).path, c.shown) << c.what;
        EXPECT_TRUE(IsValidUtf8(EntryAt(0).path)) << c.what;
    }
}

TEST_F(ZipReaderTest, HeadersMustLieInsideTheDirectory) {
    // One header more than the directory holds.
    std::string zip = BuildZip({{.name = "a", .data = "x"}});
    std::size_t end = zip.size() - 22;
    zip[end + 8] = 2;
    zip[end + 10] = 2;
    EXPECT_FALSE(open(write("count.zip", zip)));
    expectRefused(416, 1);

    // A name length that runs past the end of the file.
    ui_.clear();
    zip = BuildZip({{.name = "a", .data = "x"}});
    end = zip.size() - 22;
    const std::size_t central = end - (46 + 1);
    zip[central + 28] = static_cast<char>(0xFF);
    zip[central + 29] = static_cast<char>(0x7F);
    EXPECT_FALSE(open(write("name.zip", zip)));
    expectRefused(416, 1);

    // A wrong signature where the second header should be.
    ui_.clear();
    zip = BuildZip({{.name = "a", .data = "x"}, {.name = "b", .data = "y"}});
    end = zip.size() - 22;
    zip[end - (46 + 1)] = 'X';
    EXPECT_FALSE(open(write("sig.zip", zip)));
    expectRefused(416, 1);
}

// A marker with no value behind it (no ZIP64 block, or a locator that
// points at no ZIP64 end record) is damage: never read as a size.
TEST_F(ZipReaderTest, Zip64MarkersWithoutTheirValuesAreDamage) {
    struct Case {
        const char* what;
        std::vector<ZipMember> members;
        ZipLayout layout;
    };
    ZipLayout locator;
    locator.zip64_locator = true;
    ZipLayout count;
    count.override_total = true;
    count.total_entries = 0xFFFF;
    const Case cases[] = {
        {"size marker", {{.name = "a", .data = "x", .size_override = 0xFFFFFFFF, .override_sizes = true}}, {}},
        {"offset marker", {{.name = "a", .data = "x", .offset_override = 0xFFFFFFFF, .override_offset = true}}, {}},
        {"disk marker", {{.name = "a", .data = "x", .start_disk = 0xFFFF}}, {}},
        {"end locator", {{.name = "a", .data = "x"}}, locator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui_.clear();
        EXPECT_FALSE(open(write("z64.zip", BuildZip(c.members, c.layout))));
        expectRefused(416, 1);
    }
    // A total of 65,535 without a locator is a count like any other: the
    // headers read are the ones this disk says it holds.
    ui_.clear();
    ASSERT_TRUE(open(write("count.zip", BuildZip({{.name = "a", .data = "x"}}, count)))) << ui_.transcript();
    EXPECT_EQ(Open().list.count(), 1u);
}

// ZIP64 end records that say what the end record says (zip reading a pipe
// writes them for any archive) list like any other, and the directory is
// found before them. One that says otherwise is believed over the 32-bit
// record: here its values are past the file, which is damage.
TEST_F(ZipReaderTest, Zip64EndRecordsAreTheTruth) {
    const std::string bytes = testing::ReadTextFile(DataPath("made/zip64-locator.zip"));
    ASSERT_TRUE(open(write("same.zip", bytes)));
    EXPECT_TRUE(ui_.messages().empty());
    ASSERT_EQ(Open().list.count(), 1u);
    EXPECT_EQ(EntryAt(0).path, "note.txt");
    EXPECT_EQ(Open().data_offset, 0u);

    const std::size_t end64 = bytes.rfind(std::string("PK\6\6", 4));
    ASSERT_NE(end64, std::string::npos);
    for (std::size_t field : {24u, 40u, 48u}) {   // the count on this disk, the size, the offset
        SCOPED_TRACE(field);
        std::string other = bytes;
        other[end64 + field + 4] = 1;   // a value past 32 bits
        ui_.clear();
        EXPECT_FALSE(open(write("other.zip", other)));
        expectRefused(416, 1);
    }
}

// Cut and damaged archives never crash the reader: each read either lists
// or refuses with one message and leaves no archive open.
void CheckOutcome(bool opened, const testing::ScriptedUi& ui) {
    if (opened) {
        EXPECT_FALSE(Open().path.empty());
        for (const auto& e : Open().list.entries) EXPECT_TRUE(IsValidUtf8(e->path));
    } else {
        EXPECT_TRUE(Open().path.empty());
        EXPECT_EQ(ui.messages().size(), 1u) << ui.transcript();
    }
}

TEST_F(ZipReaderTest, EveryPrefixOfAnArchive) {
    for (const char* fixture : {"zip/with-comment.zip", "zip/dos-cp437-names.zip", "zip/unicode-infozip.zip",
                                "zip/sfx-prefix-unadjusted.zip"}) {
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(DataPath(fixture).string(), bytes));
        const std::string path = (dir_ / "cut.zip").string();
        for (std::size_t n = 0; n <= bytes.size(); ++n) {
            write("cut.zip", bytes.substr(0, n));
            ui_.clear();
            CheckOutcome(open(path), ui_);
            if (::testing::Test::HasFailure()) FAIL() << fixture << " cut at " << n;
        }
        // The whole file lists.
        EXPECT_FALSE(Open().path.empty()) << fixture;
    }
}

TEST_F(ZipReaderTest, RandomCorruption) {
    std::mt19937 random(20261231);
    const char* fixtures[] = {"zip/deflate-normal.zip", "zip/unicode-infozip.zip", "zip/7z-utf8-flag.zip",
                              "zip/encrypted-zipcrypto.zip"};
    const std::string path = (dir_ / "damaged.zip").string();
    for (const char* fixture : fixtures) {
        std::string original;
        ASSERT_TRUE(ReadWholeFile(DataPath(fixture).string(), original));
        // Damage concentrates on the directory, where the reader looks.
        const std::size_t directoryStart = original.rfind("PK\x01\x02", original.size(), 4) > 2000
                                               ? original.size() - 2000
                                               : 0;
        for (int round = 0; round < 800; ++round) {
            std::string bytes = original;
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int k = 0; k < changes; ++k) {
                const std::size_t at = directoryStart + random() % (bytes.size() - directoryStart);
                bytes[at] = static_cast<char>(random() % 4 == 0 ? 0xFF : random());
            }
            write("damaged.zip", bytes);
            ui_.clear();
            CheckOutcome(open(path), ui_);
            if (::testing::Test::HasFailure()) FAIL() << fixture << " round " << round;
        }
    }
}

}  // namespace
}  // namespace orvane
