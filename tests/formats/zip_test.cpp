// The ZIP records and the member-name rule of src/formats, case by case.
#include "formats/zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Put64(Bytes& b, std::uint64_t v) {
    Put32(b, static_cast<std::uint32_t>(v));
    Put32(b, static_cast<std::uint32_t>(v >> 32));
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

Bytes Block(std::uint16_t tag, const Bytes& data) {
    Bytes b;
    Put16(b, tag);
    Put16(b, static_cast<std::uint32_t>(data.size()));
    Append(b, data);
    return b;
}

std::uint32_t Crc(std::string_view s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// A Unicode path block written by hand (version, CRC of `crcOf`, text).
Bytes UnicodePath(std::string_view utf8, std::string_view crcOf, std::uint8_t version = 1) {
    Bytes data{version};
    Put32(data, Crc(crcOf));
    Append(data, B(utf8));
    return Block(kZipExtraUnicodePath, data);
}

constexpr std::uint16_t kDos = 0x0014;    // made by MS-DOS, 2.0
constexpr std::uint16_t kUnix = 0x031E;   // made by Unix, 3.0

const std::string kCafe = "caf\xC3\xA9.txt";

TEST(ZipName, TheOneRuleCaseByCase) {
    struct Case {
        const char* what;
        std::string field;
        Bytes extra;
        std::uint16_t flags;
        std::uint16_t madeBy;
        std::string name;
    };
    const Case cases[] = {
        {"plain ASCII", "docs/a.txt", {}, 0, kDos, "docs/a.txt"},
        {"bit 11: the stored name is UTF-8", kCafe, {}, kZipFlagUtf8, kDos, kCafe},
        {"bit 11 wins over a matching Unicode path", kCafe, UnicodePath("other.txt", kCafe), kZipFlagUtf8, kDos,
         kCafe},
        {"bit 11 over bytes that are not UTF-8: code page 437", "\x94L.TXT", {}, kZipFlagUtf8, kUnix,
         "\xC3\xB6L.TXT"},
        {"Unicode path with a matching CRC", "M\x81LLER.TXT", UnicodePath("M\xC3\xBCller.txt", "M\x81LLER.TXT"), 0,
         kDos, "M\xC3\xBCller.txt"},
        {"Unicode path over an ASCII name", "_.txt", UnicodePath("\xE6\x97\xA5.txt", "_.txt"), 0, kDos,
         "\xE6\x97\xA5.txt"},
        {"Unicode path behind another block", "_.txt",
         [] {
             Bytes e = Block(kZipExtraTime, {1, 2, 3, 4, 5});
             Append(e, UnicodePath("\xE6\x97\xA5.txt", "_.txt"));
             return e;
         }(),
         0, kDos, "\xE6\x97\xA5.txt"},
        {"Unicode path with a stale CRC: the stored name", "M\x81LLER.TXT", UnicodePath("old.txt", "OLD.TXT"), 0,
         kDos, "M\xC3\xBCLLER.TXT"},
        {"Unicode path of another version", "a.txt", UnicodePath("b.txt", "a.txt", 2), 0, kDos, "a.txt"},
        {"Unicode path that is not UTF-8", "a.txt", UnicodePath("\xFF.txt", "a.txt"), 0, kDos, "a.txt"},
        {"Unicode path with an empty name", "a.txt", UnicodePath("", "a.txt"), 0, kDos, "a.txt"},
        {"Unicode path too short for its CRC", "a.txt", Block(kZipExtraUnicodePath, {1, 0, 0}), 0, kDos, "a.txt"},
        {"Unicode path cut off by the field's end", "a.txt",
         [] {
             Bytes e = UnicodePath("b.txt", "a.txt");
             e.pop_back();
             e[2] = static_cast<std::uint8_t>(e[2] + 1);   // claims a byte more than there is
             return e;
         }(),
         0, kDos, "a.txt"},
        {"Unix host, valid UTF-8", kCafe, {}, 0, kUnix, kCafe},
        {"Unix host, not UTF-8: code page 437", "M\x81LLER", {}, 0, kUnix, "M\xC3\xBCLLER"},
        {"DOS host, bytes that happen to be UTF-8: code page 437", kCafe, {}, 0, kDos,
         "caf\xE2\x94\x9C\xE2\x8C\x90.txt"},
        {"the name ends at a NUL", std::string("nul\0byte", 8), {}, 0, kUnix, "nul"},
        {"a NUL before code page 437 bytes", std::string("a\0\x81", 3), {}, 0, kDos, "a"},
        {"Unicode path CRC covers the whole field, NUL included", std::string("a\0b", 3),
         UnicodePath("full.txt", std::string("a\0b", 3)), 0, kDos, "full.txt"},
        {"empty name", "", {}, 0, kDos, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string scratch;
        EXPECT_EQ(DecodeZipName(c.field, c.extra, c.flags, c.madeBy, scratch), c.name);
        EXPECT_EQ(ZipMemberName(c.field, c.extra, c.flags, c.madeBy), c.name);
    }
}

TEST(ZipName, StoredNamesNeedNoCopy) {
    std::string scratch;
    const std::string field = "docs/readme.txt";
    const std::string_view plain = DecodeZipName(field, {}, 0, kDos, scratch);
    EXPECT_EQ(plain.data(), field.data()) << "a view of the field itself";
    EXPECT_TRUE(scratch.empty());
    const std::string_view decoded = DecodeZipName("\x81", {}, 0, kDos, scratch);
    EXPECT_EQ(decoded.data(), scratch.data());
    EXPECT_EQ(decoded, "\xC3\xBC");
}

TEST(ZipName, UnicodePathBlocksWrittenHereReadBack) {
    const std::string field = "M\x81LLER.TXT";
    const Bytes block = ZipUnicodePathBlock(field, "M\xC3\xBCller.txt");
    EXPECT_EQ(block, UnicodePath("M\xC3\xBCller.txt", field));
    EXPECT_EQ(ZipMemberName(field, block, 0, kDos), "M\xC3\xBCller.txt");
}

TEST(ZipExtra, BlocksAreWalkedUntilOneIsCutShort) {
    Bytes extra = Block(kZipExtraTime, {1, 2, 3});
    Append(extra, Block(kZipExtraZip64, {}));
    const std::size_t whole = extra.size();
    Append(extra, Block(kZipExtraUnicodePath, {9, 9, 9, 9}));
    extra.resize(extra.size() - 1);   // the last block runs past the end

    ZipExtraBlocks blocks(extra);
    std::uint16_t tag = 0;
    std::span<const std::uint8_t> data;
    ASSERT_TRUE(blocks.next(tag, data));
    EXPECT_EQ(tag, kZipExtraTime);
    EXPECT_EQ(Bytes(data.begin(), data.end()), (Bytes{1, 2, 3}));
    ASSERT_TRUE(blocks.next(tag, data));
    EXPECT_EQ(tag, kZipExtraZip64);
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(blocks.next(tag, data));
    EXPECT_TRUE(blocks.truncated());
    EXPECT_EQ(blocks.position(), whole);

    EXPECT_TRUE(FindZipExtra(extra, kZipExtraZip64).has_value());
    EXPECT_FALSE(FindZipExtra(extra, kZipExtraUnicodePath).has_value());

    // Dropping keeps the other blocks and the malformed tail as they were.
    const std::uint16_t drop[] = {kZipExtraTime};
    Bytes kept = Block(kZipExtraZip64, {});
    kept.insert(kept.end(), extra.begin() + static_cast<std::ptrdiff_t>(whole), extra.end());
    EXPECT_EQ(DropZipExtraBlocks(extra, drop), kept);

    for (std::size_t n : {1u, 2u, 3u}) {   // fewer bytes than a block header
        SCOPED_TRACE(n);
        const Bytes stub(n, 0x01);
        ZipExtraBlocks b(stub);
        EXPECT_FALSE(b.next(tag, data));
        EXPECT_TRUE(b.truncated());
    }
    ZipExtraBlocks empty{std::span<const std::uint8_t>{}};
    EXPECT_FALSE(empty.next(tag, data));
    EXPECT_FALSE(empty.truncated());
}

TEST(ZipExtra, Zip64ValuesArePresentOnlyForMarkedFields) {
    Bytes data;
    Put64(data, 0x100000000ull);   // the first marked field
    Put64(data, 77);               // the second
    Put32(data, 3);                // a disk number
    const Bytes extra = Block(kZipExtraZip64, data);

    Zip64Values v{1, 2, 3, 4};
    ASSERT_TRUE(ResolveZip64(extra, true, true, false, false, v));
    EXPECT_EQ(v.size, 0x100000000ull);
    EXPECT_EQ(v.compressedSize, 77u);
    EXPECT_EQ(v.localOffset, 3u) << "an unmarked field keeps its value";

    v = {1, 2, 3, 4};
    ASSERT_TRUE(ResolveZip64(extra, false, false, true, false, v));
    EXPECT_EQ(v.localOffset, 0x100000000ull) << "the offset comes first when the sizes are not marked";
    EXPECT_EQ(v.size, 1u);

    v = {1, 2, 3, 4};
    ASSERT_TRUE(ResolveZip64(extra, false, true, true, true, v));
    EXPECT_EQ(v.diskStart, 3u);

    v = {1, 2, 3, 4};
    EXPECT_FALSE(ResolveZip64(extra, true, true, true, false, v)) << "three values asked of two";
    EXPECT_FALSE(ResolveZip64({}, true, false, false, false, v)) << "a marker and no block";
    EXPECT_TRUE(ResolveZip64({}, false, false, false, false, v)) << "nothing marked, nothing needed";
}

Bytes EndRecord(std::uint16_t entries, std::uint32_t size, std::uint32_t offset, std::uint16_t commentLength) {
    Bytes b;
    Put32(b, kZipEndSig);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, entries);
    Put16(b, entries);
    Put32(b, size);
    Put32(b, offset);
    Put16(b, commentLength);
    return b;
}

TEST(ZipEnd, TheSearchPrefersTheRecordWhoseCommentEndsTheFile) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<std::size_t> found;
    };
    Bytes fake = EndRecord(9, 9, 9, 0);   // inside the real record's comment
    Bytes withFake = B("data");
    Append(withFake, EndRecord(1, 46, 0, static_cast<std::uint16_t>(fake.size() + 3)));
    Append(withFake, fake);
    Append(withFake, B("xyz"));

    Bytes appended = B("data");
    Append(appended, EndRecord(1, 46, 0, 0));
    Append(appended, B("trailing garbage"));

    Bytes cut = B("data");
    Append(cut, EndRecord(1, 46, 0, 500));
    Append(cut, B("the comment was cut"));

    Bytes longest(kZipMaxComment + 10, 'c');
    const Bytes maxRecord = EndRecord(0, 0, 0, kZipMaxComment);
    std::copy(maxRecord.begin(), maxRecord.end(), longest.begin() + 10);

    Bytes tooFar(kZipMaxComment + 40, 'c');
    const Bytes early = EndRecord(0, 0, 0, 0);
    std::copy(early.begin(), early.end(), tooFar.begin() + 1);

    const Case cases[] = {
        {"a record alone", EndRecord(0, 0, 0, 0), 0},
        {"a signature inside the comment is passed by", withFake, 4},
        {"data appended after the record", appended, 4},
        {"a comment cut short", cut, 4},
        {"the longest comment", longest, 10},
        {"a record before the last 65,557 bytes is not looked at", tooFar, std::nullopt},
        {"21 bytes cannot hold a record",
         [] {
             Bytes b = EndRecord(0, 0, 0, 0);
             b.pop_back();
             return b;
         }(),
         std::nullopt},
        {"no signature", B("PK\x03\x04 and nothing more than that, no end"), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindZipEnd(c.bytes), c.found);
    }
}

TEST(ZipEnd, RecordsReadBackAsStored) {
    ZipEndRecord r{1, 2, 3, 4, 0x12345678, 0x9ABCDEF0, 22};
    Bytes b(kZipEndSize);
    StoreZipEnd(r, b.data());
    const std::optional<ZipEndRecord> back = ParseZipEnd(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->thisDisk, 1);
    EXPECT_EQ(back->centralDisk, 2);
    EXPECT_EQ(back->entriesOnDisk, 3);
    EXPECT_EQ(back->entriesTotal, 4);
    EXPECT_EQ(back->centralSize, 0x12345678u);
    EXPECT_EQ(back->centralOffset, 0x9ABCDEF0u);
    EXPECT_EQ(back->commentLength, 22);
    EXPECT_FALSE(back->hasZip64Markers());
    EXPECT_FALSE(ParseZipEnd(std::span(b).first(kZipEndSize - 1)));
    b[0] = 'X';
    EXPECT_FALSE(ParseZipEnd(b));
}

TEST(ZipEnd, Zip64MarkersAndRecords) {
    for (int field = 0; field < 6; ++field) {
        SCOPED_TRACE(field);
        ZipEndRecord r;
        switch (field) {
        case 0: r.thisDisk = 0xFFFF; break;
        case 1: r.centralDisk = 0xFFFF; break;
        case 2: r.entriesOnDisk = 0xFFFF; break;
        case 3: r.entriesTotal = 0xFFFF; break;
        case 4: r.centralSize = 0xFFFFFFFF; break;
        case 5: r.centralOffset = 0xFFFFFFFF; break;
        }
        EXPECT_TRUE(r.hasZip64Markers());
    }

    // The directory, a ZIP64 end record, its locator and the end record.
    Bytes file(100, 'd');
    const std::size_t end64At = file.size();
    Put32(file, kZip64EndSig);
    Put64(file, 44);
    Put16(file, 45);
    Put16(file, 45);
    Put32(file, 0);
    Put32(file, 0);
    Put64(file, 2);
    Put64(file, 2);
    Put64(file, 92);
    Put64(file, 8);
    Put32(file, kZip64LocatorSig);
    Put32(file, 0);
    Put64(file, end64At);
    Put32(file, 1);
    const std::size_t endAt = file.size();
    Append(file, EndRecord(2, 92, 8, 0));

    ASSERT_EQ(FindZipEnd(file), endAt);
    EXPECT_EQ(FindZip64Locator(file, endAt), end64At);
    EXPECT_FALSE(FindZip64Locator(file, end64At)) << "no locator before the ZIP64 record";
    ASSERT_EQ(FindZip64End(file, 0, endAt), end64At);
    const std::optional<Zip64EndRecord> end64 = ParseZip64End(std::span(file).subspan(end64At));
    ASSERT_TRUE(end64);
    EXPECT_EQ(end64->recordLength, kZip64EndSize);
    EXPECT_EQ(end64->entriesTotal, 2u);
    EXPECT_EQ(end64->centralSize, 92u);
    EXPECT_EQ(end64->centralOffset, 8u);
    const ZipEndRecord end = *ParseZipEnd(std::span(file).subspan(endAt));
    EXPECT_TRUE(Zip64EndAgrees(end, *end64));

    // Read as a tail that starts later in the file, and with a prefix in
    // front that the recorded offset does not count: found before the locator.
    EXPECT_EQ(FindZip64End(std::span(file).subspan(50), 50, endAt - 50), end64At - 50);
    Bytes prefixed(7, 'p');
    Append(prefixed, file);
    EXPECT_EQ(FindZip64End(prefixed, 0, endAt + 7), end64At + 7);

    Zip64EndRecord other = *end64;
    other.centralSize = 0x100000000ull;
    EXPECT_FALSE(Zip64EndAgrees(end, other));
    other = *end64;
    other.entriesOnDisk = 3;
    EXPECT_FALSE(Zip64EndAgrees(end, other));
    ZipEndRecord marked = end;
    marked.centralOffset = 0xFFFFFFFF;
    EXPECT_FALSE(Zip64EndAgrees(marked, *end64)) << "a marker means the value is only in the ZIP64 record";

    // A locator pointing nowhere, with no record before it either.
    Bytes lonely(30, 'd');
    Put32(lonely, kZip64LocatorSig);
    Put32(lonely, 0);
    Put64(lonely, 3);
    Put32(lonely, 1);
    const std::size_t lonelyEnd = lonely.size();
    Append(lonely, EndRecord(0, 0, 0, 0));
    EXPECT_TRUE(FindZip64Locator(lonely, lonelyEnd));
    EXPECT_FALSE(FindZip64End(lonely, 0, lonelyEnd));
}

TEST(ZipHeaders, CentralAndLocalHeadersReadBackAsStored) {
    ZipCentralHeader c;
    c.versionMadeBy = 0x031E;
    c.versionNeeded = 20;
    c.flags = 0x0808;
    c.method = 8;
    c.dosDateTime = 0x52A37A4D;
    c.crc = 0xDEADBEEF;
    c.compressedSize = 1000;
    c.size = 2000;
    c.nameLength = 5;
    c.extraLength = 9;
    c.commentLength = 3;
    c.diskStart = 1;
    c.internalAttributes = 1;
    c.externalAttributes = 0x81A40000;
    c.localOffset = 0x01020304;
    Bytes b(kZipCentralSize);
    StoreZipCentral(c, b.data());
    EXPECT_EQ(b[12], 0x4D) << "time in the low half, stored first";
    EXPECT_EQ(b[15], 0x52);
    const std::optional<ZipCentralHeader> back = ParseZipCentral(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->host(), kZipHostUnix);
    EXPECT_EQ(back->dosDateTime, c.dosDateTime);
    EXPECT_EQ(back->crc, c.crc);
    EXPECT_EQ(back->localOffset, c.localOffset);
    EXPECT_EQ(back->externalAttributes, c.externalAttributes);
    EXPECT_EQ(back->recordLength(), kZipCentralSize + 5 + 9 + 3);
    EXPECT_FALSE(back->hasZip64Markers());
    EXPECT_FALSE(ParseZipCentral(std::span(b).first(kZipCentralSize - 1)));
    ZipCentralHeader m = c;
    m.localOffset = kZip64Marker32;
    EXPECT_TRUE(m.hasZip64Markers());
    m = c;
    m.diskStart = kZip64Marker16;
    EXPECT_TRUE(m.hasZip64Markers());

    ZipLocalHeader l;
    l.versionNeeded = 45;
    l.flags = 8;
    l.method = 8;
    l.dosDateTime = 0x5D9F22DC;
    l.crc = 7;
    l.compressedSize = kZip64Marker32;
    l.size = kZip64Marker32;
    l.nameLength = 1;
    l.extraLength = 20;
    Bytes lb(kZipLocalSize);
    StoreZipLocal(l, lb.data());
    const std::optional<ZipLocalHeader> lback = ParseZipLocal(lb);
    ASSERT_TRUE(lback);
    EXPECT_EQ(lback->dosDateTime, l.dosDateTime);
    EXPECT_EQ(lback->compressedSize, kZip64Marker32);
    EXPECT_EQ(lback->dataStart(), kZipLocalSize + 1 + 20);
    EXPECT_FALSE(ParseZipLocal(b)) << "a central header is not a local one";
    std::uint8_t shared[24];
    StoreZipSharedFields(l, shared);
    EXPECT_TRUE(std::equal(shared, shared + 24, lb.begin() + 4));
}

TEST(ZipHeaders, DataDescriptorsInBothWidths) {
    Bytes d32;
    Put32(d32, kZipDescriptorSig);
    Put32(d32, 0xCAFEF00D);
    Put32(d32, 988);
    Put32(d32, 2345);
    const std::optional<ZipDescriptor> narrow = ParseZipSignedDescriptor(d32, false);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->crc, 0xCAFEF00Du);
    EXPECT_EQ(narrow->compressedSize, 988u);
    EXPECT_EQ(narrow->size, 2345u);
    EXPECT_EQ(narrow->length, kZipDescriptorSize);
    EXPECT_FALSE(ParseZipSignedDescriptor(d32, true)) << "16 bytes are too few for the 64-bit form";

    Bytes d64;
    Put32(d64, kZipDescriptorSig);
    Put32(d64, 1);
    Put64(d64, 988);
    Put64(d64, 0x100000929ull);
    const std::optional<ZipDescriptor> wide = ParseZipSignedDescriptor(d64, true);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->compressedSize, 988u);
    EXPECT_EQ(wide->size, 0x100000929ull);
    EXPECT_EQ(wide->length, kZip64DescriptorSize);

    d64[0] = 0;
    EXPECT_FALSE(ParseZipSignedDescriptor(d64, true)) << "no signature";
    EXPECT_EQ(ZipSignature(d32), kZipDescriptorSig);
    EXPECT_EQ(ZipSignature(std::span(d32).first(3)), 0u);
}

TEST(ZipExtents, MembersMustLieApartAndBeforeTheDirectory) {
    // Extents as [start, end); the archive proper starts at 100 (a prefix
    // before it), its central directory at 1000, and the file ends at 2000.
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;
        bool apart;
    };
    const Case cases[] = {
        {"no members", {}, true},
        {"one member", {{100, 400}}, true},
        {"members that touch, listed out of order", {{400, 1000}, {100, 300}, {300, 400}}, true},
        {"a gap between members", {{100, 200}, {500, 600}}, true},
        {"identical starts", {{100, 300}, {100, 300}}, false},
        {"identical starts, different lengths", {{500, 520}, {500, 900}}, false},
        {"fifty entries for one header", std::vector<std::pair<std::uint64_t, std::uint64_t>>(50, {100, 900}),
         false},
        {"partial overlap", {{100, 301}, {300, 500}}, false},
        {"one member's data holds the next header", {{100, 900}, {200, 900}}, false},
        {"one member holds another whole", {{100, 900}, {300, 400}}, false},
        {"data running into the central directory", {{100, 500}, {500, 1001}}, false},
        {"a member after the central directory", {{1000, 1100}}, false},
        {"a member starting in the prefix", {{99, 200}}, false},
        {"the last member cut short by the end of the file", {{100, 300}, {300, 2001}}, true},
        {"the last member ending inside the directory's bytes", {{100, 300}, {300, 2000}}, false},
        {"a cut-short member that starts after the directory", {{1500, 3000}}, false},
        {"a cut-short member over the next one", {{100, 3000}, {300, 400}}, false},
        {"an empty extent", {{100, 100}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ZipExtent> extents;
        for (std::size_t i = 0; i < c.extents.size(); ++i)
            extents.push_back({c.extents[i].first, c.extents[i].second, i});
        EXPECT_EQ(ZipExtentsApart(extents, 100, 1000, 2000), c.apart);
        // The sort keeps each extent with its member.
        for (const ZipExtent& e : extents) {
            EXPECT_EQ(e.start, c.extents[e.member].first);
            EXPECT_EQ(e.end, c.extents[e.member].second);
        }
        EXPECT_TRUE(std::is_sorted(extents.begin(), extents.end(),
                                   [](const ZipExtent& a, const ZipExtent& b) { return a.start < b.start; }));
    }
}

TEST(ZipExtents, TheLeastExtentCountsTheHeaderAndTheName) {
    const ZipExtent e = ZipLeastExtent(1000, 5, 200);
    EXPECT_EQ(e.start, 1000u);
    EXPECT_EQ(e.end, 1000u + kZipLocalSize + 5 + 200);
    // An empty member still has its header.
    EXPECT_EQ(ZipLeastExtent(0, 0, 0).end, kZipLocalSize);
    // Sizes that overflow end at the last offset: no directory lies beyond it.
    EXPECT_EQ(ZipLeastExtent(UINT64_MAX - 10, 5, 0).end, UINT64_MAX);
    EXPECT_EQ(ZipLeastExtent(10, 5, UINT64_MAX - 20).end, UINT64_MAX);
    // Such a member covers every one after it.
    std::vector<ZipExtent> huge{ZipLeastExtent(10, 5, UINT64_MAX - 20), ZipLeastExtent(100, 1, 10)};
    EXPECT_FALSE(ZipExtentsApart(huge, 0, 1000, 2000));
    // A member's real extent, once its local header is read, against what follows it.
    EXPECT_TRUE(ZipExtentClear({100, 200, 0}, 200, false, 2000));
    EXPECT_FALSE(ZipExtentClear({100, 201, 0}, 200, false, 2000));
    EXPECT_FALSE(ZipExtentClear({100, 3000, 0}, 200, false, 2000)) << "only the last may be cut short";
    EXPECT_TRUE(ZipExtentClear({100, 3000, 0}, 1000, true, 2000));
    EXPECT_FALSE(ZipExtentClear({100, 2000, 0}, 1000, true, 2000)) << "ends inside the file, past the directory";
}

}  // namespace
}  // namespace orvane::formats
