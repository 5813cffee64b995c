// The ZIP64 records every reader shares (the directory's place, the ZIP64
// block of a header, the records written) and the Unix details of members.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "formats/zip.h"

namespace orvane::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the low byte first, the byte order of ZIP fields. Bits above the sixteenth are dropped
// by the casts. Put32 and Put64 build on this, so 0x100000001 as 64 bits becomes 01 00 00 00 01 00
// 00 00.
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
// Builds one extra-field block: tag, data length, data. The length does not count the four bytes
// before the data, so tag 0x5455 with five data bytes gives nine bytes in all.
Bytes Block(std::uint16_t tag, const Bytes& data) {
    Bytes b;
    Put16(b, tag);
    Put16(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// A file of `directory` bytes of directory after `prefix` bytes, then the
// ZIP64 end record (unless `noEnd64`), its locator and the end record with
// markers.
struct Tail {
    Bytes file;
    // Absolute offset at which the ZIP64 end record starts. When that record is left out, the
    // locator stands here instead.
    std::size_t end64At = 0;
};
// With prefix 300 and directory 1000, end64At is 1300. The locator then records 1000, or 1300 when
// recordedPrefix is set.
Tail MakeTail(std::size_t prefix, std::uint64_t entries, std::uint64_t directory, bool recordedPrefix = false,
              bool noEnd64 = false) {
    Tail t;
    t.file.assign(prefix + directory, 'd');
    t.end64At = t.file.size();
    if (!noEnd64) {
        Zip64EndRecord r;
        r.versionMadeBy = 0x032D;
        r.versionNeeded = 45;
        r.entriesOnDisk = r.entriesTotal = entries;
        r.centralSize = directory;
        // Zero is relative to the end of the prefix, so a reader has to work the prefix out from
        // where the record really stands: 1300 - 1000 - 0 = 300.
        r.centralOffset = 0;
        std::uint8_t rec[kZip64EndSize];
        StoreZip64End(r, rec);
        t.file.insert(t.file.end(), rec, rec + sizeof rec);
    }
    std::uint8_t loc[kZip64LocatorSize];
    StoreZip64Locator(recordedPrefix ? t.end64At : t.end64At - prefix, loc);
    t.file.insert(t.file.end(), loc, loc + sizeof loc);
    ZipEndRecord end;
    // Markers in these fields tell the reader that the real values are in the ZIP64 end record.
    end.entriesOnDisk = end.entriesTotal = 0xFFFF;
    end.centralSize = kZip64Marker32;
    end.centralOffset = kZip64Marker32;
    std::uint8_t e[kZipEndSize];
    StoreZipEnd(end, e);
    t.file.insert(t.file.end(), e, e + sizeof e);
    return t;
}

// Hands LocateZipDirectory the last tailSize bytes, or the whole file for 0, with a callback that
// can reach the rest. tailSize must not exceed the file's size, as last() requires.
ZipLocateStatus Locate(const Bytes& file, ZipDirectoryPlace& place, std::size_t tailSize = 0) {
    const std::size_t n = tailSize ? tailSize : file.size();
    const std::span<const std::uint8_t> tail = std::span(file).last(n);
    const ZipReadAt readAt = [&](std::uint64_t at, std::span<std::uint8_t> out) {
        // The offset is compared first so that the subtraction cannot wrap around; a range that
        // runs past the end fails whole, with nothing copied.
        if (at > file.size() || file.size() - at < out.size()) return false;
        std::memcpy(out.data(), file.data() + at, out.size());
        return true;
    };
    return LocateZipDirectory(tail, file.size(), readAt, place);
}

// The values are too large for the plain ZIP fields: 70000 does not fit 16 bits, and the size and
// offset do not fit 32. A field stored or parsed too narrowly would come back changed.
TEST(Zip64Records, StoredRecordsReadBack) {
    Zip64EndRecord r;
    r.versionMadeBy = 0x032D;
    r.versionNeeded = 45;
    r.thisDisk = 0;
    r.entriesOnDisk = r.entriesTotal = 70000;
    r.centralSize = 0x123456789ull;
    r.centralOffset = 0x1000000000ull;
    std::uint8_t rec[kZip64EndSize];
    StoreZip64End(r, rec);
    const std::optional<Zip64EndRecord> back = ParseZip64End(rec);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->recordLength, kZip64EndSize);
    EXPECT_EQ(back->versionMadeBy, 0x032D);
    EXPECT_EQ(back->versionNeeded, 45);
    EXPECT_EQ(back->entriesOnDisk, 70000u);
    EXPECT_EQ(back->entriesTotal, 70000u);
    EXPECT_EQ(back->centralSize, 0x123456789ull);
    EXPECT_EQ(back->centralOffset, 0x1000000000ull);

    std::uint8_t loc[kZip64LocatorSize];
    StoreZip64Locator(0xABCDEF012345ull, loc);
    EXPECT_EQ(ParseZip64Locator(loc), 0xABCDEF012345ull);
    EXPECT_EQ(Le32(loc + 16), 1u) << "one disk in all";
}

TEST(Zip64Records, TheDirectoryIsFoundThroughTheZip64EndRecord) {
    struct Case {
        const char* what;
        std::size_t prefix;
        bool recordedPrefix;   // the locator's offset counts the prefix (an adjusted self-extractor)
        std::size_t tail;      // bytes of the file's end the reader holds (0: all)
    };
    // In the last row, 60 bytes hold the end record (22), the locator (20) and only the final 18
    // bytes of the ZIP64 end record, so its start has to come through the callback.
    const Case cases[] = {
        {"plain", 0, false, 0},
        {"a prefix the recorded offset does not count", 300, false, 0},
        {"a prefix the recorded offset counts", 300, true, 0},
        {"the ZIP64 end record before the tail", 0, false, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The directory is filler and 70000 entries could not fit in 1000 bytes, yet Found is
        // expected: locating checks where things stand, not the directory's content or the entry
        // count.
        const Tail t = MakeTail(c.prefix, 70000, 1000, c.recordedPrefix);
        ZipDirectoryPlace place;
        ASSERT_EQ(Locate(t.file, place, c.tail), ZipLocateStatus::Found);
        EXPECT_TRUE(place.zip64);
        EXPECT_EQ(place.entriesOnDisk, 70000u);
        EXPECT_EQ(place.entriesTotal, 70000u);
        EXPECT_EQ(place.centralSize, 1000u);
        EXPECT_EQ(place.centralOffset, 0u);
        EXPECT_EQ(place.recordAt, t.end64At);
        // The prefix must come out as 300 whether or not the locator counted it, because the
        // directory offset in the record leaves it out in both cases.
        EXPECT_EQ(place.prefix, c.prefix);
        EXPECT_EQ(place.endAt, t.file.size() - kZipEndSize);
    }
}

TEST(Zip64Records, ALocatorWithoutItsRecordIsDamage) {
    // The locator names offset 100, but with the record left out the locator itself starts there.
    const Tail t = MakeTail(0, 1, 100, false, true);
    ZipDirectoryPlace place;
    EXPECT_EQ(Locate(t.file, place), ZipLocateStatus::Damaged);
    // A directory larger than what stands before the record.
    Tail big = MakeTail(0, 1, 100);
    // The record is changed in place to claim 101 bytes of directory where only 100 stand before
    // it, so the directory would have to begin before the file does.
    Zip64EndRecord r = *ParseZip64End(std::span(big.file).subspan(big.end64At));
    r.centralSize = 101;
    StoreZip64End(r, big.file.data() + big.end64At);
    EXPECT_EQ(Locate(big.file, place), ZipLocateStatus::Damaged);
    // A reader that cannot read where the record must be says so.
    const Tail far = MakeTail(0, 1, 100);
    const ZipReadAt failing = [](std::uint64_t, std::span<std::uint8_t>) { return false; };
    // The last 42 bytes hold just the locator and the end record, which forces a call to the
    // failing callback. The answer must be ReadFailed, so that an I/O error is not taken for a
    // damaged archive.
    EXPECT_EQ(LocateZipDirectory(std::span(far.file).last(42), far.file.size(), failing, place),
              ZipLocateStatus::ReadFailed);
}

TEST(Zip64Records, APlainEndRecordGivesItsOwnValues) {
    Bytes file(50, 'd');
    ZipEndRecord end;
    end.entriesOnDisk = end.entriesTotal = 3;
    // The directory covers bytes 10 to 49 and the end record starts at 50, so 50 - 40 - 10 leaves
    // a prefix of 0.
    end.centralSize = 40;
    end.centralOffset = 10;
    std::uint8_t e[kZipEndSize];
    StoreZipEnd(end, e);
    file.insert(file.end(), e, e + sizeof e);
    ZipDirectoryPlace place;
    ASSERT_EQ(Locate(file, place), ZipLocateStatus::Found);
    EXPECT_FALSE(place.zip64);
    EXPECT_EQ(place.entriesOnDisk, 3u);
    EXPECT_EQ(place.prefix, 0u);
    EXPECT_EQ(Locate(Bytes(40, 'x'), place), ZipLocateStatus::NoEndRecord);
}

// Only the marked fields have values in the block, in the format's order.
TEST(Zip64Records, CentralValuesComeFromTheBlockForMarkedFieldsOnly) {
    struct Case {
        bool size, packed, offset, disk;
    };
    // Each of the four bits marks one field, so the loop runs through all 16 combinations. For
    // bits 5, size and offset are marked: the data is 16 bytes, with the offset directly after the
    // size and no gap for the packed size.
    for (int bits = 0; bits < 16; ++bits) {
        const Case c{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        SCOPED_TRACE(bits);
        ZipCentralHeader h;
        h.size = c.size ? kZip64Marker32 : 11;
        h.compressedSize = c.packed ? kZip64Marker32 : 22;
        h.localOffset = c.offset ? kZip64Marker32 : 33;
        h.diskStart = c.disk ? kZip64Marker16 : 0;
        Bytes data;
        // The values differ from each other and exceed 32 bits, so a swapped or truncated field
        // shows. The disk number takes four bytes here, though its header field has two.
        if (c.size) Put64(data, 0x100000001ull);
        if (c.packed) Put64(data, 0x200000002ull);
        if (c.offset) Put64(data, 0x300000003ull);
        if (c.disk) Put32(data, 7);
        // A block with another tag comes first, so the reader has to step over it by its length to
        // find the ZIP64 one.
        Bytes extra = Block(0x5455, {1, 0, 0, 0, 0});
        const Bytes block = Block(kZipExtraZip64, data);
        extra.insert(extra.end(), block.begin(), block.end());
        const std::optional<Zip64Values> v = ZipCentralValues(h, extra);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->size, c.size ? 0x100000001ull : 11u);
        EXPECT_EQ(v->compressedSize, c.packed ? 0x200000002ull : 22u);
        EXPECT_EQ(v->localOffset, c.offset ? 0x300000003ull : 33u);
        EXPECT_EQ(v->diskStart, c.disk ? 7u : 0u);
        // A block one byte short of what the markers ask is refused.
        if (bits) {
            // Block writes the shorter length too, so the block is well formed and can only be
            // refused for holding too few values. With no field marked there is no last byte to
            // drop, hence the condition.
            Bytes cut = Block(kZipExtraZip64, Bytes(data.begin(), data.end() - 1));
            EXPECT_FALSE(ZipCentralValues(h, cut));
            EXPECT_FALSE(ZipCentralValues(h, {})) << "no block at all";
        }
    }
    ZipLocalHeader lh;
    // Local headers take just the two sizes from the block. The packed size 4000000000 would fit
    // 32 bits, but once its field is marked the block's value counts.
    lh.size = lh.compressedSize = kZip64Marker32;
    Bytes data;
    Put64(data, 5000000000ull);
    Put64(data, 4000000000ull);
    const std::optional<Zip64Values> lv = ZipLocalValues(lh, Block(kZipExtraZip64, data));
    ASSERT_TRUE(lv);
    EXPECT_EQ(lv->size, 5000000000ull);
    EXPECT_EQ(lv->compressedSize, 4000000000ull);
}

TEST(Zip64Records, WrittenBlocksHoldWhatIsGivenInOrder) {
    // With nothing to store there must be no block at all, not even a tag with length zero.
    EXPECT_TRUE(Zip64Block(std::nullopt, std::nullopt, std::nullopt).empty());
    // The missing packed size leaves no gap: the size is at byte 4, the offset follows at byte 12,
    // and the length field says 16.
    const Bytes b = Zip64Block(5000000000ull, std::nullopt, 0x1FFFFFFFFull);
    ASSERT_EQ(b.size(), 4u + 16u);
    EXPECT_EQ(Le16(b.data()), kZipExtraZip64);
    EXPECT_EQ(Le16(b.data() + 2), 16u);
    EXPECT_EQ(Le64(b.data() + 4), 5000000000ull);
    EXPECT_EQ(Le64(b.data() + 12), 0x1FFFFFFFFull);
    // Read back through the header rule.
    ZipCentralHeader h;
    // The markers have to match the values given to Zip64Block. Were the packed size marked as
    // well, the reader would take the offset's eight bytes for it.
    h.size = kZip64Marker32;
    h.compressedSize = 9;
    h.localOffset = kZip64Marker32;
    const std::optional<Zip64Values> v = ZipCentralValues(h, b);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size, 5000000000ull);
    EXPECT_EQ(v->compressedSize, 9u);
    EXPECT_EQ(v->localOffset, 0x1FFFFFFFFull);
    EXPECT_TRUE(ZipNeeds64(0xFFFFFFFFull)) << "the marker itself cannot be a value";
    EXPECT_FALSE(ZipNeeds64(0xFFFFFFFEull));
}

// Flag bit 1 announces a modification time and bit 2 an access time. A time counts only if its
// bytes are present too, so flags of 7 with a single value give no access time.
TEST(ZipUnixDetails, TimesFromTheExtendedTimestampElseTheOldUnixBlock) {
    struct Case {
        const char* what;
        Bytes extra;
        std::optional<std::int64_t> modified, accessed;
    };
    // The flags are passed apart from the times so that a block can announce more times than it
    // carries, as central headers do.
    auto ut = [](std::uint8_t flags, std::vector<std::uint32_t> times) {
        Bytes d{flags};
        for (std::uint32_t t : times) Put32(d, t);
        return Block(kZipExtraTime, d);
    };
    Bytes ux;
    Put32(ux, 1000);   // access
    Put32(ux, 2000);   // modification
    Put16(ux, 0);
    Put16(ux, 0);
    Bytes both = ut(3, {1623760497, 1700000000});
    const Bytes uxBlock = Block(kZipExtraUnixOld, ux);
    // This UT block has no access time while the UX block has 1000. The expected result has none
    // either: UX is not used to fill gaps once UT is there.
    Bytes utThenUx = ut(1, {1623760497});
    utThenUx.insert(utThenUx.end(), uxBlock.begin(), uxBlock.end());
    // 0xF0000000 is 4026531840 unsigned but would be negative as a signed 32-bit number, which is
    // why the expected value is written as 64 bits.
    const Case cases[] = {
        {"local UT: modification and access", both, 1623760497, 1700000000},
        {"central UT: flags for three, modification only", ut(7, {1623760497}), 1623760497, std::nullopt},
        {"UT without the modification bit", ut(2, {1700000000}), std::nullopt, 1700000000},
        {"UT cut short", Block(kZipExtraTime, {1, 0x11, 0x22}), std::nullopt, std::nullopt},
        {"UX only", uxBlock, 2000, 1000},
        {"UT wins over UX", utThenUx, 1623760497, std::nullopt},
        {"past 2038: unsigned seconds", ut(1, {0xF0000000u}), 0xF0000000ll, std::nullopt},
        {"nothing", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ZipUnixTimes t = ReadZipUnixTimes(c.extra);
        EXPECT_EQ(t.modified, c.modified);
        EXPECT_EQ(t.accessed, c.accessed);
    }
}

// The high byte of the first argument names the host, 3 for Unix, and the mode sits in the upper
// 16 bits of the second. In 0x20 that upper half is zero, so there is no mode to report even for a
// Unix host.
TEST(ZipUnixDetails, ModesOnlyFromUnixHosts) {
    EXPECT_EQ(ZipUnixMode(0x031E, 0100755u << 16), 0100755u);
    EXPECT_EQ(ZipUnixMode(0x0014, 0100755u << 16), std::nullopt) << "a DOS host";
    EXPECT_EQ(ZipUnixMode(0x031E, 0x20), std::nullopt) << "a Unix host without mode bits";
    // The file type bits decide: 0120000 is a symbolic link and 0100000 a regular file, while the
    // permissions 0777 are the same in both.
    EXPECT_TRUE(ZipIsSymbolicLink(0x031E, 0120777u << 16));
    EXPECT_FALSE(ZipIsSymbolicLink(0x031E, 0100777u << 16));
    EXPECT_FALSE(ZipIsSymbolicLink(0x0B14, 0120777u << 16)) << "NTFS host: not a Unix mode";
}

}  // namespace
}  // namespace orvane::formats
