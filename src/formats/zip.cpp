// The ZIP records and the member-name rule (see zip.h).
#include "formats/zip.h"

#include <algorithm>
#include <cstring>

#include "codecs/crc32.h"
#include "formats/cp437.h"
#include "formats/utf8.h"

namespace orvane::formats {

namespace {

// The time half of the stored pair becomes the low 16 bits and the date half the high 16, so time
// 0x6000 and date 0x5821 give 0x58216000. With the date on top, two such values compare in order
// of time as plain numbers.
std::uint32_t DosDateTime(const std::uint8_t* time) {
    return Le16(time) | (static_cast<std::uint32_t>(Le16(time + 2)) << 16);
}

// The inverse of DosDateTime: the cast keeps the low half (the time) for the first two bytes, and
// the shift brings down the date for the next two.
void StoreDosDateTime(std::uint8_t* out, std::uint32_t dosDateTime) {
    StoreLe16(out, static_cast<std::uint16_t>(dosDateTime));
    StoreLe16(out + 2, static_cast<std::uint16_t>(dosDateTime >> 16));
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The UTF-8 name of a Unicode path block, when it is one of version 1 that
// still belongs to the stored name field.
std::optional<std::string_view> UnicodePath(std::span<const std::uint8_t> extra, std::string_view field) {
    const auto block = FindZipExtra(extra, kZipExtraUnicodePath);
    // Five bytes come before the name: the version and a CRC-32. The size test must come first, as
    // the reads below rely on it.
    if (!block || block->size() < 5 || (*block)[0] != 1) return std::nullopt;
    // The CRC covers the stored name field as it was when the block was made. A tool that renamed
    // the member without knowing the block leaves a mismatch, and the outdated name is then
    // ignored.
    if (Le32(block->data() + 1) != codecs::Crc32(0, Bytes(field))) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(block->data() + 5), block->size() - 5);
    if (text.empty() || !IsValidUtf8(text)) return std::nullopt;
    return text;
}

}  // namespace

// One field at its marker value is enough: that number did not fit here, and the real one is in
// the ZIP64 end record.
bool ZipEndRecord::hasZip64Markers() const {
    return thisDisk == kZip64Marker16 || centralDisk == kZip64Marker16 || entriesOnDisk == kZip64Marker16 ||
           entriesTotal == kZip64Marker16 || centralSize == kZip64Marker32 || centralOffset == kZip64Marker32;
}

// Longer input is fine, as only the fixed part is read. The comment's length is taken over but not
// checked against the bytes at hand; FindZipEnd weighs that.
std::optional<ZipEndRecord> ParseZipEnd(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kZipEndSize || Le32(bytes.data()) != kZipEndSig) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    ZipEndRecord r;
    r.thisDisk = Le16(p + 4);
    r.centralDisk = Le16(p + 6);
    r.entriesOnDisk = Le16(p + 8);
    r.entriesTotal = Le16(p + 10);
    r.centralSize = Le32(p + 12);
    r.centralOffset = Le32(p + 16);
    r.commentLength = Le16(p + 20);
    return r;
}

// Writes the fixed part only, at the offsets ParseZipEnd reads. `out` must have room for
// kZipEndSize bytes, and the comment, if any, is the caller's to append.
void StoreZipEnd(const ZipEndRecord& r, std::uint8_t* out) {
    StoreLe32(out, kZipEndSig);
    StoreLe16(out + 4, r.thisDisk);
    StoreLe16(out + 6, r.centralDisk);
    StoreLe16(out + 8, r.entriesOnDisk);
    StoreLe16(out + 10, r.entriesTotal);
    StoreLe32(out + 12, r.centralSize);
    StoreLe32(out + 16, r.centralOffset);
    StoreLe16(out + 20, r.commentLength);
}

// Searches backwards, since the record is followed by nothing but its comment. The result is an
// index into `bytes`, not into the shortened tail. The signature may also occur inside a comment
// or in data, so candidates are ranked: one whose comment ends exactly at the end of the bytes,
// then the last one whose comment fits, then the last one of all.
std::optional<std::size_t> FindZipEnd(std::span<const std::uint8_t> bytes) {
    const std::size_t offset = bytes.size() > kZipEndSearch ? bytes.size() - kZipEndSearch : 0;
    const std::span<const std::uint8_t> tail = bytes.subspan(offset);
    if (tail.size() < kZipEndSize) return std::nullopt;
    std::optional<std::size_t> fits, any;
    // Starts at the last place where a whole record fits, so the read at i + 20 stays inside the
    // tail. The test and decrement in one let the unsigned index reach 0 without wrapping.
    for (std::size_t i = tail.size() - kZipEndSize + 1; i-- > 0;) {
        if (tail[i] != 0x50 || Le32(&tail[i]) != kZipEndSig) continue;
        // In a tail of 100 bytes, a record at 70 with a comment of 8 ends at 70 + 22 + 8 = 100 and
        // is taken at once. With a comment of 3 it ends at 95: bytes trail it, and it is only
        // remembered while the search goes on.
        const std::size_t end = i + kZipEndSize + Le16(&tail[i + 20]);
        if (end == tail.size()) return offset + i;
        if (end < tail.size() && !fits) fits = offset + i;
        if (!any) any = offset + i;
    }
    return fits ? fits : any;
}

// Only the offset of the ZIP64 end record is taken; the two disk numbers around it are not looked
// at.
std::optional<std::uint64_t> ParseZip64Locator(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kZip64LocatorSize || Le32(bytes.data()) != kZip64LocatorSig) return std::nullopt;
    return Le64(bytes.data() + 8);
}

// `endAt` is the index of the plain end record in `tail`. The locator has to stand directly before
// it, so there is one place to test and no search.
std::optional<std::uint64_t> FindZip64Locator(std::span<const std::uint8_t> tail, std::size_t endAt) {
    if (endAt < kZip64LocatorSize || endAt > tail.size()) return std::nullopt;
    return ParseZip64Locator(tail.subspan(endAt - kZip64LocatorSize, kZip64LocatorSize));
}

// Gives the record's index in `tail`. The recorded offset is tried first; when it leads to no
// record, the place right before the locator is tried, which still works if bytes put in front of
// the archive have shifted every offset.
std::optional<std::size_t> FindZip64End(std::span<const std::uint8_t> tail, std::uint64_t tailOffset,
                                        std::size_t endAt) {
    const std::optional<std::uint64_t> recorded = FindZip64Locator(tail, endAt);
    if (!recorded) return std::nullopt;
    const std::size_t locatorAt = endAt - kZip64LocatorSize;
    // The order of the tests keeps the unsigned subtractions from wrapping. With tailOffset 1000,
    // a recorded offset of 1100 and the locator at index 156, the record is at index 100 and its
    // 56 bytes just fit before the locator.
    if (*recorded >= tailOffset && *recorded - tailOffset <= locatorAt &&
        locatorAt - (*recorded - tailOffset) >= kZip64EndSize) {
        const auto at = static_cast<std::size_t>(*recorded - tailOffset);
        if (ParseZip64End(tail.subspan(at, kZip64EndSize))) return at;
    }
    if (locatorAt < kZip64EndSize || !ParseZip64End(tail.subspan(locatorAt - kZip64EndSize, kZip64EndSize)))
        return std::nullopt;
    return locatorAt - kZip64EndSize;
}

// True when the ZIP64 record only repeats what the plain one says. A marker in the plain record
// rules that out, since a marker is no value to compare.
bool Zip64EndAgrees(const ZipEndRecord& end, const Zip64EndRecord& end64) {
    return !end.hasZip64Markers() && end64.thisDisk == end.thisDisk && end64.centralDisk == end.centralDisk &&
           end64.entriesOnDisk == end.entriesOnDisk && end64.entriesTotal == end.entriesTotal &&
           end64.centralSize == end.centralSize && end64.centralOffset == end.centralOffset;
}

std::optional<Zip64EndRecord> ParseZip64End(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kZip64EndSize || Le32(bytes.data()) != kZip64EndSig) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    Zip64EndRecord r;
    // The size field counts the bytes after itself.
    const std::uint64_t rest = Le64(p + 4);
    // The 12 bytes added are the signature and the size field itself: a plain record stores 44 and
    // is 56 long. A size near the top of the range stays at the maximum, as a wrapped sum would
    // look like a tiny record.
    r.recordLength = rest > UINT64_MAX - 12 ? UINT64_MAX : rest + 12;
    r.versionMadeBy = Le16(p + 12);
    r.versionNeeded = Le16(p + 14);
    r.thisDisk = Le32(p + 16);
    r.centralDisk = Le32(p + 20);
    r.entriesOnDisk = Le64(p + 24);
    r.entriesTotal = Le64(p + 32);
    r.centralSize = Le64(p + 40);
    r.centralOffset = Le64(p + 48);
    return r;
}

// Writes the fixed record without extensible data, so the size field is constant whatever
// recordLength says.
void StoreZip64End(const Zip64EndRecord& r, std::uint8_t* out) {
    StoreLe32(out, kZip64EndSig);
    StoreLe64(out + 4, kZip64EndSize - 12);
    StoreLe16(out + 12, r.versionMadeBy);
    StoreLe16(out + 14, r.versionNeeded);
    StoreLe32(out + 16, r.thisDisk);
    StoreLe32(out + 20, r.centralDisk);
    StoreLe64(out + 24, r.entriesOnDisk);
    StoreLe64(out + 32, r.entriesTotal);
    StoreLe64(out + 40, r.centralSize);
    StoreLe64(out + 48, r.centralOffset);
}

void StoreZip64Locator(std::uint64_t end64Offset, std::uint8_t* out) {
    StoreLe32(out, kZip64LocatorSig);
    StoreLe32(out + 4, 0);   // the disk holding the ZIP64 end record
    StoreLe64(out + 8, end64Offset);
    StoreLe32(out + 16, 1);  // disks in all
}

ZipLocateStatus LocateZipDirectory(std::span<const std::uint8_t> tail, std::uint64_t fileSize,
                                   const ZipReadAt& readAt, ZipDirectoryPlace& out) {
    // Reset first, so that a failed call leaves nothing from an earlier one. Later failures can
    // still leave part of the fields set; `out` is complete only with Found.
    out = ZipDirectoryPlace{};
    if (tail.size() > fileSize) return ZipLocateStatus::Damaged;
    const std::uint64_t tailOffset = fileSize - tail.size();
    const std::optional<std::size_t> found = FindZipEnd(tail);
    if (!found) return ZipLocateStatus::NoEndRecord;
    // FindZipEnd has already checked the signature and the room for the record, so the parse
    // cannot fail and the result may be dereferenced.
    const ZipEndRecord end = *ParseZipEnd(tail.subspan(*found));
    out.end = end;
    out.endAt = tailOffset + *found;
    out.recordAt = out.endAt;
    out.thisDisk = end.thisDisk;
    out.centralDisk = end.centralDisk;
    out.entriesOnDisk = end.entriesOnDisk;
    out.entriesTotal = end.entriesTotal;
    out.centralSize = end.centralSize;
    out.centralOffset = end.centralOffset;

    // The locator alone decides, not the markers: once one is there, the ZIP64 record must be
    // found too, and its numbers replace all the plain ones below.
    if (const std::optional<std::uint64_t> recorded = FindZip64Locator(tail, *found)) {
        // Within the tail, as it nearly always is; else read from the file,
        // at the recorded offset and then right before the locator.
        std::optional<Zip64EndRecord> end64;
        std::uint64_t at = 0;
        if (const std::optional<std::size_t> inTail = FindZip64End(tail, tailOffset, *found)) {
            at = tailOffset + *inTail;
            end64 = ParseZip64End(tail.subspan(*inTail));
        } else {
            // Cannot wrap: FindZip64Locator gave a result only because the locator's bytes fit
            // between the tail's start and the end record.
            const std::uint64_t locatorAt = out.endAt - kZip64LocatorSize;
            bool readFailed = false;
            auto readRecord = [&](std::uint64_t from) -> std::optional<Zip64EndRecord> {
                readFailed = false;
                // A record must end at or before the locator. One that begins inside the tail is
                // declined, because FindZip64End has already tried it there; what is left needs
                // bytes from before the tail.
                if (from > locatorAt || locatorAt - from < kZip64EndSize || from >= tailOffset) return std::nullopt;
                std::uint8_t rec[kZip64EndSize];
                // A missing reader counts as a failed read, so the caller learns that the bytes
                // were not seen rather than that they were bad.
                readFailed = !readAt || !readAt(from, rec);
                return readFailed ? std::nullopt : ParseZip64End(rec);
            };
            at = *recorded;
            end64 = readRecord(at);
            // Same fallback as in FindZip64End, for a record that begins before the tail. `at`
            // moves along with it, as it becomes recordAt.
            if (!end64 && locatorAt >= kZip64EndSize) {
                at = locatorAt - kZip64EndSize;
                end64 = readRecord(at);
            }
            if (!end64) return readFailed ? ZipLocateStatus::ReadFailed : ZipLocateStatus::Damaged;
        }
        out.zip64 = true;
        // The directory now ends at the ZIP64 record instead of the plain one, and the prefix is
        // reckoned from here.
        out.recordAt = at;
        out.thisDisk = end64->thisDisk;
        out.centralDisk = end64->centralDisk;
        out.entriesOnDisk = end64->entriesOnDisk;
        out.entriesTotal = end64->entriesTotal;
        out.centralSize = end64->centralSize;
        out.centralOffset = end64->centralOffset;
    }

    // The directory ends where the record after it begins; what its offset
    // does not account for is a prefix (a self-extractor's program).
    if (out.centralSize > out.recordAt || out.centralOffset > out.recordAt - out.centralSize)
        return ZipLocateStatus::Damaged;
    // With the record at 5000, a directory of 300 bytes and a stored offset of 4200, the directory
    // really begins at 4700 and the prefix is 500. The check above tests the size first, so
    // neither subtraction can wrap.
    out.prefix = out.recordAt - out.centralSize - out.centralOffset;
    return ZipLocateStatus::Found;
}

// Unlike in the end record, the disk number here has a 16-bit marker while the sizes and the
// offset have 32-bit ones. ZipCentralValues looks up the real numbers.
bool ZipCentralHeader::hasZip64Markers() const {
    return compressedSize == kZip64Marker32 || size == kZip64Marker32 || localOffset == kZip64Marker32 ||
           diskStart == kZip64Marker16;
}

// Reads the fixed part only. Name, extra field and comment follow it in that order, and the caller
// must check that their three lengths fit. Sizes and offset may still be ZIP64 markers.
std::optional<ZipCentralHeader> ParseZipCentral(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kZipCentralSize || Le32(bytes.data()) != kZipCentralSig) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    ZipCentralHeader h;
    h.versionMadeBy = Le16(p + 4);
    h.versionNeeded = Le16(p + 6);
    h.flags = Le16(p + 8);
    h.method = Le16(p + 10);
    h.dosDateTime = DosDateTime(p + 12);
    h.crc = Le32(p + 16);
    h.compressedSize = Le32(p + 20);
    h.size = Le32(p + 24);
    h.nameLength = Le16(p + 28);
    h.extraLength = Le16(p + 30);
    h.commentLength = Le16(p + 32);
    h.diskStart = Le16(p + 34);
    h.internalAttributes = Le16(p + 36);
    h.externalAttributes = Le32(p + 38);
    h.localOffset = Le32(p + 42);
    return h;
}

// Mirrors ParseZipCentral offset by offset; a change to one needs the same change in the other.
// Values are written as given, so a number too large for its field must already be a marker.
void StoreZipCentral(const ZipCentralHeader& h, std::uint8_t* out) {
    StoreLe32(out, kZipCentralSig);
    StoreLe16(out + 4, h.versionMadeBy);
    StoreLe16(out + 6, h.versionNeeded);
    StoreLe16(out + 8, h.flags);
    StoreLe16(out + 10, h.method);
    StoreDosDateTime(out + 12, h.dosDateTime);
    StoreLe32(out + 16, h.crc);
    StoreLe32(out + 20, h.compressedSize);
    StoreLe32(out + 24, h.size);
    StoreLe16(out + 28, h.nameLength);
    StoreLe16(out + 30, h.extraLength);
    StoreLe16(out + 32, h.commentLength);
    StoreLe16(out + 34, h.diskStart);
    StoreLe16(out + 36, h.internalAttributes);
    StoreLe32(out + 38, h.externalAttributes);
    StoreLe32(out + 42, h.localOffset);
}

std::optional<ZipLocalHeader> ParseZipLocal(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kZipLocalSize || Le32(bytes.data()) != kZipLocalSig) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    ZipLocalHeader h;
    h.versionNeeded = Le16(p + 4);
    h.flags = Le16(p + 6);
    h.method = Le16(p + 8);
    h.dosDateTime = DosDateTime(p + 10);
    h.crc = Le32(p + 14);
    h.compressedSize = Le32(p + 18);
    h.size = Le32(p + 22);
    h.nameLength = Le16(p + 26);
    h.extraLength = Le16(p + 28);
    return h;
}

// The 24 shared bytes fill offsets 4 to 27, directly between the signature and the extra length.
void StoreZipLocal(const ZipLocalHeader& h, std::uint8_t* out) {
    StoreLe32(out, kZipLocalSig);
    StoreZipSharedFields(h, out + 4);
    StoreLe16(out + 28, h.extraLength);
}

// From the needed version to the name length, the local and the central header have the same
// layout: it begins at offset 4 in the one and at 6 in the other.
void StoreZipSharedFields(const ZipLocalHeader& h, std::uint8_t out[24]) {
    StoreLe16(out, h.versionNeeded);
    StoreLe16(out + 2, h.flags);
    StoreLe16(out + 4, h.method);
    StoreDosDateTime(out + 6, h.dosDateTime);
    StoreLe32(out + 10, h.crc);
    StoreLe32(out + 14, h.compressedSize);
    StoreLe32(out + 18, h.size);
    StoreLe16(out + 22, h.nameLength);
}

// Recognizes only a descriptor that starts with the signature. The bytes do not tell the width of
// the sizes, so the caller must: with `zip64` they take 8 bytes each and the second moves from
// offset 12 to 16. `length` says how much to skip.
std::optional<ZipDescriptor> ParseZipSignedDescriptor(std::span<const std::uint8_t> bytes, bool zip64) {
    const std::size_t length = zip64 ? kZip64DescriptorSize : kZipDescriptorSize;
    if (bytes.size() < length || Le32(bytes.data()) != kZipDescriptorSig) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    ZipDescriptor d;
    d.crc = Le32(p + 4);
    d.compressedSize = zip64 ? Le64(p + 8) : Le32(p + 8);
    d.size = zip64 ? Le64(p + 16) : Le32(p + 12);
    d.length = length;
    return d;
}

// The least a member can occupy: header, name and data. The local extra field and a descriptor are
// not counted, so the real end may be later but not earlier. Offset 100, a name of 10 and 50 bytes
// of data give 100 + 40 + 50 = 190.
ZipExtent ZipLeastExtent(std::uint64_t localOffset, std::uint16_t nameLength, std::uint64_t compressedSize) {
    const std::uint64_t header = kZipLocalSize + std::uint64_t{nameLength};
    constexpr std::uint64_t kLast = UINT64_MAX;
    ZipExtent e;
    e.start = localOffset;
    // Tested by subtraction before adding, and the second test relies on the first having failed.
    // A sum beyond 64 bits becomes the maximum instead of wrapping to a small end that would seem
    // to fit.
    e.end = localOffset > kLast - header || compressedSize > kLast - header - localOffset
                ? kLast
                : localOffset + header + compressedSize;
    return e;
}

// Sorts the caller's extents in place. Once they are ordered by start, comparing each with its
// neighbour is enough to find an overlap among any two. Two members with the same start fail, as
// the first one's end lies past that start. An empty list passes.
bool ZipExtentsApart(std::span<ZipExtent> extents, std::uint64_t archiveStart, std::uint64_t directoryStart,
                     std::uint64_t fileSize) {
    std::sort(extents.begin(), extents.end(), [](const ZipExtent& a, const ZipExtent& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    for (std::size_t i = 0; i < extents.size(); ++i) {
        const ZipExtent& e = extents[i];
        if (e.end <= e.start || e.start < archiveStart || e.start >= directoryStart) return false;
        const bool last = i + 1 == extents.size();
        if (!ZipExtentClear(e, last ? directoryStart : extents[i + 1].start, last, fileSize)) return false;
    }
    return true;
}

// Ends are exclusive, so an extent may touch the next one. The last is measured against the
// directory, but an end past the whole file passes as well: with the directory at 900 and 1000
// bytes in the file, an end of 950 fails and 1200 does not.
bool ZipExtentClear(const ZipExtent& e, std::uint64_t next, bool last, std::uint64_t fileSize) {
    return e.end <= next || (last && e.end > fileSize);
}

// The first block with the tag wins over later duplicates. The result points into `extra` and
// lives only as long as those bytes.
std::optional<std::span<const std::uint8_t>> FindZipExtra(std::span<const std::uint8_t> extra,
                                                          std::uint16_t tag) {
    ZipExtraBlocks blocks(extra);
    std::uint16_t t;
    std::span<const std::uint8_t> data;
    while (blocks.next(t, data))
        if (t == tag) return data;
    return std::nullopt;
}

std::vector<std::uint8_t> DropZipExtraBlocks(std::span<const std::uint8_t> extra,
                                             std::span<const std::uint16_t> drop) {
    std::vector<std::uint8_t> out;
    out.reserve(extra.size());
    ZipExtraBlocks blocks(extra);
    std::uint16_t tag;
    std::span<const std::uint8_t> data;
    while (blocks.next(tag, data)) {
        if (std::find(drop.begin(), drop.end(), tag) != drop.end()) continue;
        // Steps back over the tag and the length, two bytes each, so that a kept block is copied
        // with its header unchanged.
        const std::uint8_t* start = data.data() - 4;
        out.insert(out.end(), start, data.data() + data.size());
    }
    // What the walk did not take as blocks, such as padding or a broken tail, is carried over as
    // it is, so no bytes but the dropped blocks are lost.
    out.insert(out.end(), extra.begin() + static_cast<std::ptrdiff_t>(blocks.position()), extra.end());
    return out;
}

// The block holds only the values whose header fields are marked, without saying which, so each
// position depends on the flags. With only the compressed size and the offset marked, these are at
// 0 and 8. Unmarked entries of `values` stay as they were; after a false result some may already
// be replaced.
bool ResolveZip64(std::span<const std::uint8_t> extra, bool sizeMarked, bool compressedMarked,
                  bool offsetMarked, bool diskMarked, Zip64Values& values) {
    if (!sizeMarked && !compressedMarked && !offsetMarked && !diskMarked) return true;
    const auto block = FindZipExtra(extra, kZipExtraZip64);
    if (!block) return false;
    std::size_t at = 0;
    auto take = [&](bool marked, std::size_t width, auto& value) {
        if (!marked) return true;
        if (block->size() - at < width) return false;
        value = width == 8 ? Le64(block->data() + at) : Le32(block->data() + at);
        at += width;
        return true;
    };
    // The order is fixed by the format, and `&&` runs the calls from left to right, each moving
    // `at` on for the next. Swapping two would exchange their values.
    return take(sizeMarked, 8, values.size) && take(compressedMarked, 8, values.compressedSize) &&
           take(offsetMarked, 8, values.localOffset) && take(diskMarked, 4, values.diskStart);
}

// Starts from the header's own fields, so that ResolveZip64 has to replace only the marked ones. A
// marker with no value behind it gives nothing, rather than a marker passed off as a size.
std::optional<Zip64Values> ZipCentralValues(const ZipCentralHeader& h, std::span<const std::uint8_t> extra) {
    Zip64Values v{h.size, h.compressedSize, h.localOffset, h.diskStart};
    if (!ResolveZip64(extra, h.size == kZip64Marker32, h.compressedSize == kZip64Marker32,
                      h.localOffset == kZip64Marker32, h.diskStart == kZip64Marker16, v))
        return std::nullopt;
    return v;
}

// A local header has no offset or disk number: the zeros only fill the struct and say nothing
// about the member.
std::optional<Zip64Values> ZipLocalValues(const ZipLocalHeader& h, std::span<const std::uint8_t> extra) {
    Zip64Values v{h.size, h.compressedSize, 0, 0};
    if (!ResolveZip64(extra, h.size == kZip64Marker32, h.compressedSize == kZip64Marker32, false, false, v))
        return std::nullopt;
    return v;
}

// The writing side of ResolveZip64, in the same order. Each value given here needs its header
// field set to the marker, or a reader would assign the numbers wrongly. A size and an offset make
// 4 + 16 = 20 bytes; no values make no block at all.
std::vector<std::uint8_t> Zip64Block(std::optional<std::uint64_t> size, std::optional<std::uint64_t> compressedSize,
                                     std::optional<std::uint64_t> localOffset) {
    std::vector<std::uint8_t> block;
    const std::size_t length = 8 * (std::size_t{size.has_value()} + compressedSize.has_value() +
                                    localOffset.has_value());
    if (length == 0) return block;
    block.resize(4 + length);
    StoreLe16(block.data(), kZipExtraZip64);
    StoreLe16(block.data() + 2, static_cast<std::uint16_t>(length));
    std::uint8_t* p = block.data() + 4;
    for (const std::optional<std::uint64_t>& v : {size, compressedSize, localOffset}) {
        if (!v) continue;
        StoreLe64(p, *v);
        p += 8;
    }
    return block;
}

ZipUnixTimes ReadZipUnixTimes(std::span<const std::uint8_t> extra) {
    ZipUnixTimes t;
    if (const auto ut = FindZipExtra(extra, kZipExtraTime); ut && !ut->empty()) {
        const std::uint8_t flags = (*ut)[0];
        std::size_t at = 1;
        // Each time the flags announce follows in bit order, as far as the
        // block holds it (a central block keeps the flags but only the first).
        auto take = [&](int bit, std::optional<std::int64_t>& value) {
            // An unannounced time takes no room, so `at` stays put: with flags 2 the access time
            // is at 1, with flags 3 it is at 5. With flags 3 in a block of 5 bytes, only the
            // modification time is read.
            if (!(flags & (1 << bit))) return;
            if (ut->size() - at < 4) return;
            value = Le32(ut->data() + at);
            at += 4;
        };
        take(0, t.modified);
        take(1, t.accessed);
        // Either time is enough to settle on this block; times from the two kinds of block are not
        // mixed.
        if (t.modified || t.accessed) return t;
    }
    // The older block has no flags and puts the access time first, the reverse of the order above.
    if (const auto ux = FindZipExtra(extra, kZipExtraUnixOld); ux && ux->size() >= 8) {
        t.accessed = Le32(ux->data());
        t.modified = Le32(ux->data() + 4);
    }
    return t;
}

// The high byte of versionMadeBy names the host system, and only a Unix host's upper attribute
// half is read as a mode: 0x81A40000 gives 0x81A4, octal 100644. A mode of 0 counts as not
// recorded.
std::optional<std::uint32_t> ZipUnixMode(std::uint16_t versionMadeBy, std::uint32_t externalAttributes) {
    if ((versionMadeBy >> 8) != kZipHostUnix) return std::nullopt;
    const std::uint32_t mode = externalAttributes >> 16;
    if (mode == 0) return std::nullopt;
    return mode;
}

bool ZipIsSymbolicLink(std::uint16_t versionMadeBy, std::uint32_t externalAttributes) {
    const std::optional<std::uint32_t> mode = ZipUnixMode(versionMadeBy, externalAttributes);
    // The file type is a number in the top four mode bits, not a set of flags, so the whole masked
    // value is compared: 0120777 is a link, 0100777 a regular file.
    return mode && (*mode & 0170000u) == 0120000u;
}

// Cuts the field at its first NUL; the result is a view into `field`.
std::string_view ZipStoredName(std::string_view field) {
    const std::size_t nul = field.find('\0');
    return nul == std::string_view::npos ? field : field.substr(0, nul);
}

// The result may point into `field`, `extra` or `scratch`, so all three must outlive it. The UTF-8
// flag is believed only if the bytes bear it out, and a flagged name never consults the Unicode
// path block. Bytes that qualify as nothing else are read as code page 437.
std::string_view DecodeZipName(std::string_view field, std::span<const std::uint8_t> extra,
                               std::uint16_t flags, std::uint16_t versionMadeBy, std::string& scratch) {
    const std::string_view name = ZipStoredName(field);
    if (flags & kZipFlagUtf8) {
        if (IsValidUtf8(name)) return name;
    } else {
        // Gets the whole field, not the name cut at a NUL, because the block's CRC is compared
        // with the field as stored.
        if (const auto unicode = UnicodePath(extra, field)) return *unicode;
        if (IsAscii(name)) return name;
        // Unix tools often store UTF-8 without setting the flag. From other hosts the same bytes
        // are taken as code page 437.
        if ((versionMadeBy >> 8) == kZipHostUnix && IsValidUtf8(name)) return name;
    }
    scratch = Cp437ToUtf8(name);
    return scratch;
}

// Builds what UnicodePath reads: `field` must be exactly the bytes stored in the header, or the
// CRC will not match. The block's length has 16 bits, which leaves at most 65,530 bytes for
// `utf8`.
std::vector<std::uint8_t> ZipUnicodePathBlock(std::string_view field, std::string_view utf8) {
    const std::size_t length = 5 + utf8.size();
    std::vector<std::uint8_t> block(4 + length);
    StoreLe16(block.data(), kZipExtraUnicodePath);
    StoreLe16(block.data() + 2, static_cast<std::uint16_t>(length));
    block[4] = 1;   // version
    StoreLe32(block.data() + 5, codecs::Crc32(0, Bytes(field)));
    std::copy(utf8.begin(), utf8.end(), block.begin() + 9);
    return block;
}

std::string ZipMemberName(std::string_view field, std::span<const std::uint8_t> extra, std::uint16_t flags,
                          std::uint16_t versionMadeBy) {
    std::string scratch;
    // Copied into a string of its own, since the view may point into the local scratch.
    return std::string(DecodeZipName(field, extra, flags, versionMadeBy, scratch));
}

// The 7 bytes are the version, the letters "AE", the strength and the method the data was packed
// with before encryption. A block of another length, version or strength counts as none.
std::optional<ZipAesInfo> ParseZipAesExtra(std::span<const std::uint8_t> extra) {
    const std::optional<std::span<const std::uint8_t>> block = FindZipExtra(extra, kZipExtraAes);
    if (!block || block->size() != 7) return std::nullopt;
    const std::uint8_t* d = block->data();
    ZipAesInfo info;
    info.version = Le16(d);
    info.strength = d[4];
    info.method = Le16(d + 5);
    if ((info.version != 1 && info.version != 2) || d[2] != 'A' || d[3] != 'E') return std::nullopt;
    if (info.strength < 1 || info.strength > 3) return std::nullopt;
    return info;
}

// Writes the 11 bytes ParseZipAesExtra accepts: tag, length 7 (low byte first) and data. The
// values are not checked here.
std::vector<std::uint8_t> ZipAesExtraBlock(const ZipAesInfo& info) {
    return {static_cast<std::uint8_t>(kZipExtraAes & 0xFF), static_cast<std::uint8_t>(kZipExtraAes >> 8), 7, 0,
            static_cast<std::uint8_t>(info.version & 0xFF), static_cast<std::uint8_t>(info.version >> 8), 'A', 'E',
            info.strength, static_cast<std::uint8_t>(info.method & 0xFF), static_cast<std::uint8_t>(info.method >> 8)};
}

// An encrypted member's header names only the encryption; the real method is in the extra block.
// Without a valid block the AES method itself comes back, so a caller can tell that the real one
// is unknown.
std::uint16_t ZipDataMethod(std::uint16_t method, std::span<const std::uint8_t> extra) {
    if (method != kZipMethodAes) return method;
    const std::optional<ZipAesInfo> aes = ParseZipAesExtra(extra);
    return aes ? aes->method : method;
}

}  // namespace orvane::formats
