// TAR archives: the 512-byte header, its numbers, the records that extend
// it (GNU long names and links, pax records, GNU sparse maps) and the walk
// over a whole archive. The list and the extraction both walk with this, so
// that they always see the same members with the same names, sizes, times
// and end.
//
// Three dialects are read:
//   ustar  - the name is the prefix field (345, 155 bytes), "/", and the
//            name field;
//   GNU    - "ustar  " magic; a header of type "L" ("K") holds the long name
//            (link target) of the header after it; the prefix area holds
//            times and the old sparse map instead; numbers too large or
//            negative for octal are in base 256;
//   pax    - a header of type "x" holds records ("path", "size", "mtime",
//            "GNU.sparse.*") that replace the fields of the header after it;
//            "g" holds defaults for every later member.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cp437.h"

namespace orvane {

inline constexpr std::size_t kTarBlock = 512;

// A numeric header field. Octal text: leading blanks skipped, digits 0 to 7
// ended by the field's end, a NUL or a blank. GNU's base 256: the first byte
// has its top bit set and the rest of the field is a two's-complement number
// (0x80 positive, 0xFF negative). A field of nothing but NULs or blanks is 0
// (old writers left unused fields empty). Anything else, or a value beyond
// 64 bits, is not a number.
std::optional<std::int64_t> ParseTarNumber(std::span<const std::uint8_t> field);

// The header's checksum: the sum of its bytes with the checksum field taken
// as eight blanks, as unsigned bytes or (as some old writers did) signed.
bool TarChecksumMatches(std::span<const std::uint8_t, kTarBlock> block);

// The block could be the first header of a TAR archive: its checksum
// matches, or it carries the ustar magic at 257.
bool LooksLikeTarHeader(std::span<const std::uint8_t> firstBlock);

// One stretch of a sparse file's data: `length` bytes that belong at
// `offset` of the real file; everything between stretches is zeros.
struct TarSparseRun {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// pax records "<length> <key>=<value>\n", the length counting the whole
// record, in the order they were written (GNU sparse 0.0 repeats its keys).
struct TarPaxRecord {
    std::string key;
    std::string value;
};
bool ParseTarPaxRecords(std::string_view data, std::vector<TarPaxRecord>& out);

// The numbers of a sparse map written as decimal text: GNU sparse 1.0 keeps
// the run count and then offset and length of each run, one per line, in
// front of the data; 0.1 keeps "offset,length,..." in one record.
// `separator` is '\n' or ','.
bool ParseTarDecimalList(std::string_view text, char separator, std::vector<std::uint64_t>& out);

enum class TarEntryKind {
    File,        // a regular file ("0", NUL, "7" contiguous, "S" GNU sparse)
    Directory,   // "5", and GNU's "D" dump directory
    Link,        // "1" hard link, "2" symbolic link
    Other,       // devices, FIFOs, volume labels and anything unknown
};

// A member as both the list and the extraction use it: every extension
// record already applied.
struct TarMember {
    std::string name;             // raw bytes; UTF-8 when they decode as such
    std::string linkName;
    TarEntryKind kind = TarEntryKind::Other;
    std::uint8_t type = 0;        // the type flag byte
    std::int64_t mtime = 0;       // seconds since 1970, may be negative
    std::uint64_t size = 0;       // the size of the file it stands for
    std::uint64_t dataOffset = 0; // where its stored data begins
    std::uint64_t storedSize = 0; // the bytes stored there (size, unless sparse)
    bool sparse = false;
    std::vector<TarSparseRun> runs;   // sparse only: the stored data, run by run, in file order
};

enum class TarWalkResult {
    Ok,           // the end blocks were reached (or the archive is empty)
    Invalid,      // a bad header, checksum or field; or the archive ends where a header or data was due
    ReadFailed,   // the reader said the bytes could not be read
    Stopped,      // the member callback asked to stop
};

// Reads `out.size()` bytes at `offset` (always inside the archive); false
// when they cannot be read.
using TarReadFn = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;
// Gets every member in archive order; false stops the walk.
using TarMemberFn = std::function<bool(const TarMember& member)>;

// Walks an archive of `archiveSize` bytes from its start. A member's data
// is checked to be inside the archive before the member is handed on.
// A member name as UTF-8: the list and the extraction show and write the
// same name.
inline std::string TarNameText(std::string_view raw) { return Utf8OrCp437(raw); }

TarWalkResult WalkTarArchive(std::uint64_t archiveSize, const TarReadFn& read, const TarMemberFn& onMember);

}  // namespace orvane
