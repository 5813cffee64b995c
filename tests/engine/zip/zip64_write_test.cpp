// The records the zip engine writes when a size, an offset or the count
// does not fit 32 bits: markers in the fields, the values in a ZIP64 block
// or end record, read back with the parsers every reader uses.
#include <gtest/gtest.h>

#include "engine/zip/zipwrite.h"
#include "formats/zip.h"

namespace orvane::zip {
namespace {

using namespace formats;

Entry Member(std::uint64_t size, std::uint64_t packed, std::uint64_t offset) {
    Entry e;
    e.versionMadeBy = 0x0314;
    e.versionNeeded = 20;
    e.method = 8;
    e.rawName = "big.iso";
    e.name = e.rawName;
    e.size = size;
    e.compressedSize = packed;
    e.localOffset = offset;
    e.centralExtra = {0x55, 0x54, 0x05, 0x00, 0x01, 0x11, 0x22, 0x33, 0x44};   // a UT block, kept
    return e;
}

TEST(Zip64Write, CentralHeadersMarkOnlyWhatDoesNotFit) {
    struct Case {
        std::uint64_t size, packed, offset;
        std::size_t blockValues;
    };
    const Case cases[] = {
        {10, 5, 100, 0},
        {5000000000ull, 4300000000ull, 100, 2},
        {5000000000ull, 4000000000ull, 100, 1},   // 4,000,000,000 fits 32 bits
        {5000000000ull, 20000000ull, 100, 1},
        {10, 5, 0x100000000ull, 1},
        {0xFFFFFFFFull, 0xFFFFFFFEull, 0xFFFFFFFFull, 2},   // the marker value itself needs the block
        {6000000000ull, 6000000001ull, 7000000000ull, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<std::uint8_t> bytes = CentralHeaderBytes(Member(c.size, c.packed, c.offset));
        const std::optional<ZipCentralHeader> h = ParseZipCentral(bytes);
        ASSERT_TRUE(h);
        ASSERT_EQ(bytes.size(), h->recordLength());
        const std::span<const std::uint8_t> extra = std::span(bytes).subspan(kZipCentralSize + h->nameLength,
                                                                             h->extraLength);
        const std::optional<Zip64Values> v = ZipCentralValues(*h, extra);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->size, c.size);
        EXPECT_EQ(v->compressedSize, c.packed);
        EXPECT_EQ(v->localOffset, c.offset);
        const auto block = FindZipExtra(extra, kZipExtraZip64);
        EXPECT_EQ(block ? block->size() : 0u, 8 * c.blockValues);
        EXPECT_TRUE(FindZipExtra(extra, kZipExtraTime).has_value()) << "other blocks stay";
    }
    // An old ZIP64 block is replaced, not repeated.
    Entry e = Member(10, 5, 100);
    const std::vector<std::uint8_t> stale = Zip64Block(10, 5, std::nullopt);
    e.centralExtra.insert(e.centralExtra.end(), stale.begin(), stale.end());
    const std::vector<std::uint8_t> bytes = CentralHeaderBytes(e);
    const ZipCentralHeader h = *ParseZipCentral(bytes);
    EXPECT_FALSE(FindZipExtra(std::span(bytes).subspan(kZipCentralSize + h.nameLength, h.extraLength),
                              kZipExtraZip64));
    // An extra field that the block would push past 65,535 bytes.
    Entry full = Member(5000000000ull, 5, 100);
    full.centralExtra.assign(0xFFFF - 4, 0);
    full.centralExtra[2] = 0xFB;
    full.centralExtra[3] = 0xFF;
    EXPECT_TRUE(CentralHeaderBytes(full).empty());
}

TEST(Zip64Write, LocalHeadersWithAZip64BlockCarryBothSizes) {
    Entry e = Member(5000000000ull, 123, 0);
    e.localZip64 = true;
    const std::vector<std::uint8_t> bytes = LocalHeaderBytes(e);
    const std::optional<ZipLocalHeader> h = ParseZipLocal(bytes);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->size, kZip64Marker32);
    EXPECT_EQ(h->compressedSize, kZip64Marker32);
    const std::span<const std::uint8_t> extra = std::span(bytes).subspan(kZipLocalSize + h->nameLength);
    const auto block = FindZipExtra(extra, kZipExtraZip64);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), 16u);
    const std::optional<Zip64Values> v = ZipLocalValues(*h, extra);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size, 5000000000ull);
    EXPECT_EQ(v->compressedSize, 123u);
    // The same length before and after its sizes are known: the header is
    // rewritten in place.
    e.size = e.compressedSize = 0;
    EXPECT_EQ(LocalHeaderBytes(e).size(), bytes.size());

    e.localZip64 = false;
    e.size = 7;
    const ZipLocalHeader plain = *ParseZipLocal(LocalHeaderBytes(e));
    EXPECT_EQ(plain.extraLength, 0u);
    EXPECT_EQ(plain.size, 7u);
    EXPECT_TRUE(NeedsLocalZip64(0xFFFFFFFFull));
    EXPECT_FALSE(NeedsLocalZip64(4000000000ull)) << "as Info-ZIP: a 4,000 MB file keeps the plain header";
    EXPECT_TRUE(NeedsLocalZip64(4294500000ull)) << "deflate's worst case would pass 4 GiB";
}

TEST(Zip64Write, EndRecordsGainTheZip64RecordsWhenNeeded) {
    struct Case {
        std::uint64_t entries, size, offset;
        bool zip64;
    };
    const Case cases[] = {
        {3, 100, 1000, false},
        {65534, 100, 1000, false},
        {65535, 100, 1000, true},   // 0xFFFF would read as a marker
        {70000, 100, 1000, true},
        {3, 100, 0x100000000ull, true},
        {3, 0xFFFFFFFFull, 1000, true},
    };
    const std::vector<std::uint8_t> comment = {'h', 'i'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::vector<std::uint8_t> bytes = EndRecordBytes(c.entries, c.size, c.offset, comment);
        ASSERT_EQ(bytes.size(), (c.zip64 ? kZip64EndSize + kZip64LocatorSize : 0) + kZipEndSize + 2);
        // Placed where the engine puts it, after a directory at its offset:
        // every reader's search finds the same values.
        std::vector<std::uint8_t> file(static_cast<std::size_t>(std::min<std::uint64_t>(c.offset + c.size, 2000)));
        const std::uint64_t fileStart = c.offset + c.size - file.size();
        file.insert(file.end(), bytes.begin(), bytes.end());
        ZipDirectoryPlace place;
        const ZipReadAt none = [](std::uint64_t, std::span<std::uint8_t>) { return false; };
        std::span<const std::uint8_t> tail = file;
        ASSERT_EQ(LocateZipDirectory(tail.last(bytes.size()), fileStart + file.size(), none, place),
                  ZipLocateStatus::Found);
        EXPECT_EQ(place.zip64, c.zip64);
        EXPECT_EQ(place.entriesTotal, c.entries);
        EXPECT_EQ(place.centralSize, c.size);
        EXPECT_EQ(place.centralOffset, c.offset);
        EXPECT_EQ(place.prefix, 0u);
    }
}

}  // namespace
}  // namespace orvane::zip
