// The ZIP records and the member-name rule, for every reader of ZIP
// archives: the catalogue's directory reader, the unzip engine and the zip
// engine read each field through these and nowhere else, so that they can
// never disagree about what an archive holds or what its members are called.
//
// An archive is an optional prefix (a self-extracting program, say), the
// members (local header, name, extra field, data, and a data descriptor
// when flag bit 3 is set), the central directory (one header per member)
// and the end record with the archive comment. ZIP64 archives add a ZIP64
// end record and its locator before the end record, and keep 64-bit values
// in an extra block whose 32-bit fields hold all ones.
//
// Nothing here reads a file or keeps state: a function gets bytes, with
// their length, and returns values or refuses. The record parsers take a
// span and check that the whole fixed part is in it; lengths taken from the
// records (name, extra field, comment) are the caller's to check against
// the bytes it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/littleendian.h"

namespace orvane::formats {

inline constexpr std::uint32_t kZipLocalSig = 0x04034b50;       // PK 3 4
inline constexpr std::uint32_t kZipCentralSig = 0x02014b50;     // PK 1 2
inline constexpr std::uint32_t kZipEndSig = 0x06054b50;         // PK 5 6
inline constexpr std::uint32_t kZipDescriptorSig = 0x08074b50;  // PK 7 8, also the spanning marker
inline constexpr std::uint32_t kZip64EndSig = 0x06064b50;       // PK 6 6
inline constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;   // PK 6 7

inline constexpr std::size_t kZipLocalSize = 30;
inline constexpr std::size_t kZipCentralSize = 46;
inline constexpr std::size_t kZipEndSize = 22;
inline constexpr std::size_t kZip64LocatorSize = 20;
inline constexpr std::size_t kZip64EndSize = 56;
inline constexpr std::size_t kZipMaxComment = 0xFFFF;
// The end record lies within the last bytes of this many: itself and the
// longest comment the 16-bit length allows.
inline constexpr std::size_t kZipEndSearch = kZipEndSize + kZipMaxComment;
// What a reader takes from the end of the file to find the end record and
// the ZIP64 locator right before it, however long the comment.
inline constexpr std::size_t kZipTailRead = kZipEndSearch + kZip64LocatorSize;

// General-purpose flag bits.
inline constexpr std::uint16_t kZipFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kZipFlagDescriptor = 0x0008;
inline constexpr std::uint16_t kZipFlagUtf8 = 0x0800;

// Host systems: the high byte of "version made by".
inline constexpr std::uint8_t kZipHostDos = 0;
inline constexpr std::uint8_t kZipHostUnix = 3;

// Extra-field blocks known by name.
inline constexpr std::uint16_t kZipExtraZip64 = 0x0001;
inline constexpr std::uint16_t kZipExtraNtfs = 0x000a;
inline constexpr std::uint16_t kZipExtraTime = 0x5455;         // "UT" extended timestamps
inline constexpr std::uint16_t kZipExtraUnixOld = 0x5855;      // "UX" times and ids
inline constexpr std::uint16_t kZipExtraUnicodePath = 0x7075;  // "up" the name in UTF-8
inline constexpr std::uint16_t kZipExtraAes = 0x9901;          // AES encryption: strength and the real method
inline constexpr std::uint16_t kZipExtraUnixIds = 0x7875;      // "ux" user and group ids

// A 32-bit or 16-bit field holding all ones: the value is in the ZIP64
// records instead.
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFF;

// The signature a record starts with (0 when fewer than 4 bytes are given):
// what the first bytes of a file say it begins with.
inline std::uint32_t ZipSignature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 ? Le32(bytes.data()) : 0;
}

// ---------------------------------------------------------------------------
// The end record and its search.

struct ZipEndRecord {
    std::uint16_t thisDisk = 0;
    std::uint16_t centralDisk = 0;     // the disk where the central directory starts
    std::uint16_t entriesOnDisk = 0;
    std::uint16_t entriesTotal = 0;
    std::uint32_t centralSize = 0;
    std::uint32_t centralOffset = 0;   // from the start of the first disk, prefix not counted
    std::uint16_t commentLength = 0;

    // Some field holds the ZIP64 marker: its real value is elsewhere.
    bool hasZip64Markers() const;
};

// The 22 bytes of an end record, signature included; nullopt when they are
// fewer or do not start with its signature.
std::optional<ZipEndRecord> ParseZipEnd(std::span<const std::uint8_t> bytes);
void StoreZipEnd(const ZipEndRecord& r, std::uint8_t* out);

// Where the end record lies in `tail`, the last bytes of the file (at most
// kZipEndSearch of them are looked at). Searching from the back, the first
// record whose comment ends exactly at the end of the file wins; failing
// that, the first whose comment fits before the end (data was appended);
// failing that, the last whole record at all (the comment was cut short).
// A signature that happens to occur inside a comment is so passed by.
std::optional<std::size_t> FindZipEnd(std::span<const std::uint8_t> tail);

// The ZIP64 locator that sits right before the end record at `endAt` in
// `tail`: the file offset of the ZIP64 end record, as recorded (a prefix is
// not counted), or nullopt when there is none.
std::optional<std::uint64_t> FindZip64Locator(std::span<const std::uint8_t> tail, std::size_t endAt);

struct Zip64EndRecord {
    std::uint64_t recordLength = 0;   // the whole record, extensible data included
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint32_t thisDisk = 0;
    std::uint32_t centralDisk = 0;
    std::uint64_t entriesOnDisk = 0;
    std::uint64_t entriesTotal = 0;
    std::uint64_t centralSize = 0;
    std::uint64_t centralOffset = 0;
};

// The fixed 56 bytes of a ZIP64 end record, signature included.
std::optional<Zip64EndRecord> ParseZip64End(std::span<const std::uint8_t> bytes);
// The 20 bytes of a ZIP64 locator: the recorded offset of the ZIP64 end record.
std::optional<std::uint64_t> ParseZip64Locator(std::span<const std::uint8_t> bytes);
// The fixed 56 bytes (no extensible data: recordLength is ignored) and the
// 20 bytes of a locator for a single-disk archive.
void StoreZip64End(const Zip64EndRecord& r, std::uint8_t* out);
void StoreZip64Locator(std::uint64_t end64Offset, std::uint8_t* out);

// The ZIP64 end record that the locator before the end record at `endAt`
// points to, when it lies within `tail` (whose first byte is at file offset
// `tailOffset`): at its recorded offset, or else right before the locator,
// where writers put it (a prefix shifts the recorded offset).
// Returns its position in `tail`.
std::optional<std::size_t> FindZip64End(std::span<const std::uint8_t> tail, std::uint64_t tailOffset,
                                        std::size_t endAt);

// The end record holds every value itself: no marker, and the ZIP64 end
// record says the same. zip reading a pipe writes ZIP64 records for
// archives that need none; those can be read and written as plain ones.
bool Zip64EndAgrees(const ZipEndRecord& end, const Zip64EndRecord& end64);

// Where the central directory lies, with the counts and sizes every reader
// goes by: the end record's, or the ZIP64 end record's when a locator
// stands before the end record. One function finds them for the list and
// both engines, so that they cannot read different directories out of one
// file.
struct ZipDirectoryPlace {
    ZipEndRecord end;                 // the 32-bit record as stored
    bool zip64 = false;               // the values come from a ZIP64 end record
    std::uint32_t thisDisk = 0;
    std::uint32_t centralDisk = 0;
    std::uint64_t entriesOnDisk = 0;
    std::uint64_t entriesTotal = 0;
    std::uint64_t centralSize = 0;
    std::uint64_t centralOffset = 0;  // as recorded: a prefix is not counted
    std::uint64_t endAt = 0;          // file offset of the end record
    std::uint64_t recordAt = 0;       // file offset of the record after the directory
    std::uint64_t prefix = 0;         // bytes in front of the archive proper
};

enum class ZipLocateStatus {
    Found,
    NoEndRecord,   // not a (complete) ZIP archive
    ReadFailed,    // the reader could not read bytes the records point to
    Damaged,       // a locator without its ZIP64 record, or a directory that does not fit before it
};

// Reads `out.size()` bytes at a file offset; false when they are not all there.
using ZipReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// Finds the end record in `tail` (the last bytes of a file of `fileSize`
// bytes, at least kZipTailRead of them when the file has so many), and
// with a locator before it the ZIP64 end record: at its recorded offset,
// else right before the locator (where writers put it; a prefix shifts the
// recorded offset). The ZIP64 record is read through `readAt` when it lies
// before the tail. The prefix is what the directory's offset and size
// leave unaccounted before the record that follows it.
ZipLocateStatus LocateZipDirectory(std::span<const std::uint8_t> tail, std::uint64_t fileSize,
                                   const ZipReadAt& readAt, ZipDirectoryPlace& out);

// ---------------------------------------------------------------------------
// Member headers.

struct ZipCentralHeader {
    std::uint16_t versionMadeBy = 0;   // low byte: version times 10; high byte: host system
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;     // date in the high half, time in the low half
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
    std::uint16_t commentLength = 0;
    std::uint16_t diskStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t localOffset = 0;

    std::uint8_t host() const { return static_cast<std::uint8_t>(versionMadeBy >> 8); }
    // The fixed part, the name, the extra field and the comment.
    std::size_t recordLength() const {
        return kZipCentralSize + std::size_t{nameLength} + extraLength + commentLength;
    }
    // Some size, offset or disk field holds the ZIP64 marker.
    bool hasZip64Markers() const;
};

// The fixed 46 bytes of a central header, signature included; nullopt when
// they are fewer or the signature is not there.
std::optional<ZipCentralHeader> ParseZipCentral(std::span<const std::uint8_t> bytes);
void StoreZipCentral(const ZipCentralHeader& h, std::uint8_t* out);

struct ZipLocalHeader {
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;

    // Where the member's data starts, from the start of the header.
    std::size_t dataStart() const { return kZipLocalSize + std::size_t{nameLength} + extraLength; }
};

// The fixed 30 bytes of a local header, signature included.
std::optional<ZipLocalHeader> ParseZipLocal(std::span<const std::uint8_t> bytes);
void StoreZipLocal(const ZipLocalHeader& h, std::uint8_t* out);

// The 24 bytes a local and a central header have in common (version needed
// to name length), in the local header's layout: the two headers describe
// the same member when these agree.
void StoreZipSharedFields(const ZipLocalHeader& h, std::uint8_t out[24]);

// The data descriptor after a member's data (flag bit 3). Its signature is
// optional; its sizes are 64-bit when the local header carries a ZIP64 block.
struct ZipDescriptor {
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::size_t length = 0;   // bytes it takes in the archive
};

inline constexpr std::size_t kZipDescriptorSize = 16;    // signed, 32-bit sizes
inline constexpr std::size_t kZip64DescriptorSize = 24;  // signed, 64-bit sizes

// The descriptor at the start of `bytes` when it has the signature;
// nullopt when it has not or is cut short.
std::optional<ZipDescriptor> ParseZipSignedDescriptor(std::span<const std::uint8_t> bytes, bool zip64);

// ---------------------------------------------------------------------------
// Where the members lie.
//
// Each member owns the bytes from its local header to the end of its data,
// and no two members share any: a member whose data holds another member's
// header, or several directory entries for the one header, lets a tiny
// archive unpack into any amount of output (a zip bomb), since the same
// compressed bytes are decoded once for every member that points at them.
// Nor may a member reach into the central directory, or start in front of
// the archive proper (in a self-extractor's program).

struct ZipExtent {
    std::uint64_t start = 0;   // the file offset of the local header
    std::uint64_t end = 0;     // one past the last byte of the data
    std::size_t member = 0;    // the caller's number for the member, carried through the sort
};

// The least a member can take, known from its central header alone: a
// local header repeats the member's name, so it holds the fixed part and
// the name before the data; its extra field can only add to that. A sum
// that does not fit 64 bits ends at the largest offset, which nothing fits
// before.
ZipExtent ZipLeastExtent(std::uint64_t localOffset, std::uint16_t nameLength, std::uint64_t compressedSize);

// True when no two extents share a byte (touching is fine) and all lie in
// [archiveStart, directoryStart). Sorts `extents` by start: each then needs
// comparing with its neighbour only, and the caller can read off where the
// next member begins. An extent that is empty (end not after start) comes
// from no header and is refused. The last member may run on past
// `fileSize`: that archive is cut short, not overlapping, and reading the
// member fails at the end of the file, which says so.
bool ZipExtentsApart(std::span<ZipExtent> extents, std::uint64_t archiveStart, std::uint64_t directoryStart,
                     std::uint64_t fileSize);

// The rule between neighbours: the member at `e` keeps clear of what
// follows it at `next` (the next member, or for the last member the central
// directory) when it ends by then, or when it is the last and runs on past
// the end of the file.
bool ZipExtentClear(const ZipExtent& e, std::uint64_t next, bool last, std::uint64_t fileSize);

// ---------------------------------------------------------------------------
// Extra fields: a run of blocks, each a 2-byte tag, a 2-byte length and the
// data. A block that runs past the field's end ends the walk: what follows
// it cannot be told apart from noise.

class ZipExtraBlocks {
public:
    explicit ZipExtraBlocks(std::span<const std::uint8_t> extra) : extra_(extra) {}

    // The next whole block; false at the end of the field or at a block cut
    // short (then truncated() is true).
    bool next(std::uint16_t& tag, std::span<const std::uint8_t>& data) {
        if (extra_.size() - pos_ < 4) {
            truncated_ = pos_ != extra_.size();
            return false;
        }
        const std::size_t length = Le16(extra_.data() + pos_ + 2);
        if (extra_.size() - pos_ - 4 < length) {
            truncated_ = true;
            return false;
        }
        tag = Le16(extra_.data() + pos_);
        data = extra_.subspan(pos_ + 4, length);
        pos_ += 4 + length;
        return true;
    }
    // Where the walk stopped: after next() returned false, the start of the
    // bytes that are no whole block.
    std::size_t position() const { return pos_; }
    bool truncated() const { return truncated_; }

private:
    std::span<const std::uint8_t> extra_;
    std::size_t pos_ = 0;
    bool truncated_ = false;
};

// The data of the first whole block with this tag.
std::optional<std::span<const std::uint8_t>> FindZipExtra(std::span<const std::uint8_t> extra,
                                                          std::uint16_t tag);

// The blocks of `extra` whose tag is not in `drop`, in their order; a
// malformed tail is kept as it is, since it is not the caller's to repair.
std::vector<std::uint8_t> DropZipExtraBlocks(std::span<const std::uint8_t> extra,
                                             std::span<const std::uint16_t> drop);

// The 64-bit values a ZIP64 block holds for the fields that carry the
// marker: each value present only when its field is marked, in the order
// size, compressed size, local-header offset, disk. `values` holds the
// 32-bit fields on entry and the resolved ones on return; false when a
// marked field has no value in the block (or there is no block).
struct Zip64Values {
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t localOffset = 0;
    std::uint32_t diskStart = 0;
};
bool ResolveZip64(std::span<const std::uint8_t> extra, bool sizeMarked, bool compressedMarked,
                  bool offsetMarked, bool diskMarked, Zip64Values& values);

// A central header's real sizes, offset and disk: each marked field from
// the ZIP64 block of its extra field. nullopt when a marked value is missing.
std::optional<Zip64Values> ZipCentralValues(const ZipCentralHeader& h, std::span<const std::uint8_t> extra);
// The same for a local header (sizes only; it has no offset or disk field).
std::optional<Zip64Values> ZipLocalValues(const ZipLocalHeader& h, std::span<const std::uint8_t> extra);

// A value that does not fit a 32-bit field (the marker itself included,
// since it would be read as "look in the ZIP64 block").
inline bool ZipNeeds64(std::uint64_t value) { return value >= kZip64Marker32; }

// The ZIP64 block (tag, length and data) holding the given values in the
// format's order: size, compressed size, local-header offset. A value that
// is absent is left out; with none at all the block is empty.
std::vector<std::uint8_t> Zip64Block(std::optional<std::uint64_t> size, std::optional<std::uint64_t> compressedSize,
                                     std::optional<std::uint64_t> localOffset);

// ---------------------------------------------------------------------------
// Unix details: file times from the extended timestamp block (0x5455, "UT":
// a flags byte, then the times its bits 0, 1 and 2 announce, each 4 bytes
// of seconds since 1970 in UTC; a central block carries the modification
// time only, whatever its flags say) or else from the old Info-ZIP Unix
// block (0x5855, "UX": access time, modification time, then ids that are
// not used here). The mode bits are the high half of the external
// attributes of a member made on a Unix host.

struct ZipUnixTimes {
    std::optional<std::int64_t> modified;   // seconds since 1970, UTC
    std::optional<std::int64_t> accessed;
};
ZipUnixTimes ReadZipUnixTimes(std::span<const std::uint8_t> extra);

// The Unix mode (type and permission bits) of a member whose host is Unix;
// nullopt for other hosts or an external-attributes field without one.
std::optional<std::uint32_t> ZipUnixMode(std::uint16_t versionMadeBy, std::uint32_t externalAttributes);
// The member is a symbolic link: its data is the link's target.
bool ZipIsSymbolicLink(std::uint16_t versionMadeBy, std::uint32_t externalAttributes);

// ---------------------------------------------------------------------------
// AES-encrypted members: method 99, and a 0x9901 block of 7 bytes giving
// the vendor version (1 AE-1, 2 AE-2), "AE", the key strength (1, 2, 3 for
// 128, 192, 256 bits) and the method the data was compressed with.

inline constexpr std::uint16_t kZipMethodAes = 99;

struct ZipAesInfo {
    std::uint16_t version = 2;   // AE-2 leaves the CRC-32 at 0: the MAC checks the data
    std::uint8_t strength = 3;
    std::uint16_t method = 0;
};

// The AES block of an extra field; none when there is no well-formed one
// (wrong size, vendor or a version or strength not listed above).
std::optional<ZipAesInfo> ParseZipAesExtra(std::span<const std::uint8_t> extra);
// The whole block (tag, length and data) for `info`.
std::vector<std::uint8_t> ZipAesExtraBlock(const ZipAesInfo& info);
// The method that decodes a member's data: the AES block's for method 99,
// the stored one otherwise (also for method 99 without a block, which no
// decoder reads).
std::uint16_t ZipDataMethod(std::uint16_t method, std::span<const std::uint8_t> extra);

// ---------------------------------------------------------------------------
// Member names.

// The stored name as far as its first NUL byte: what C programs that wrote
// such names meant, and all that would survive a C interface later.
std::string_view ZipStoredName(std::string_view field);

// The name of a member as UTF-8, from its stored name field, its extra
// field (the central one), its flags and "version made by":
//  1. the name ends at its first NUL byte;
//  2. flag bit 11 set: the stored name is UTF-8 and is the name; should the
//     bytes not be UTF-8 after all, they are read as code page 437;
//  3. otherwise a Unicode path block (0x7075, version 1) whose CRC-32 is that
//     of the stored name field and whose text is UTF-8 gives the name: a
//     CRC that does not match means a program that knew nothing of the
//     block renamed the member, and the stored name is the true one;
//  4. otherwise a name written on a Unix host that is valid UTF-8 is taken
//     as it is (Info-ZIP stores such names without flag or block);
//  5. otherwise the name is code page 437, as DOS and Windows wrote it.
// When the stored bytes are the name, the returned view points into
// `field`; otherwise the decoded text is put in `scratch` and the view
// points there. So a plain name costs no allocation.
std::string_view DecodeZipName(std::string_view field, std::span<const std::uint8_t> extra,
                               std::uint16_t flags, std::uint16_t versionMadeBy, std::string& scratch);

// The Unicode path block (tag, length and data) that gives `utf8` as the
// name of a member whose name field holds `field`.
std::vector<std::uint8_t> ZipUnicodePathBlock(std::string_view field, std::string_view utf8);

// The same, as a string of its own.
std::string ZipMemberName(std::string_view field, std::span<const std::uint8_t> extra, std::uint16_t flags,
                          std::uint16_t versionMadeBy);

}  // namespace orvane::formats
