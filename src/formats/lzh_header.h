// LZH (LHA) member headers of every level: the one reader of their fields,
// for the catalogue's list and for extraction.
//
// An LZH archive is a run of members, each a header and its data, ended by
// a zero byte (or an old 0x1A, or simply the end of the file). The header
// comes in four levels:
//   level 0: size byte, checksum byte, fixed fields, the name, and on Unix
//            hosts an extension holding the Unix time;
//   level 1: the level-0 layout ending in the size of the first extended
//            header; the extended headers follow it and count in the
//            packed size;
//   level 2: a 16-bit total size and 16-bit-sized extended headers inside
//            the header; the time field holds Unix seconds;
//   level 3: 32-bit total size and 32-bit-sized extended headers (the first
//            field, the word size, is 4); Unix seconds.
// Extended headers used here: 0 common (its presence is checked at level 2),
// 1 file name, 2 directory (parts separated by 0xFF), 0x42 the 64-bit
// packed and original sizes of members of 4 GiB and more, 0x50 Unix mode,
// 0x54 Unix time.
//
// No state and no program services: the caller hands in a reader of the
// archive's bytes from the header's first byte on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace orvane {

// Fills as much of the span as the archive still holds, from where the last
// call ended, and returns that count (short only at the end of the file or
// on a read error).
using LzhReadFn = std::function<std::size_t(std::span<std::uint8_t>)>;

struct LzhHeaderFields {
    char method[6] = {};           // "-lh5-" and a terminator
    int level = 0;
    std::uint8_t system = 0;       // host id ('M' DOS, 'U' Unix, ...); 0 when not recorded
    std::string path;              // raw name bytes: directory, then name, "/" between parts
    std::uint64_t packed = 0;      // the member's data, extended headers not included
    std::uint64_t size = 0;        // original size
    std::uint64_t headerBytes = 0; // from the header's first byte to the data
    bool unixTime = false;         // `time` holds Unix seconds, otherwise a DOS date and time
    std::uint32_t time = 0;
    std::uint8_t attribute = 0;    // DOS attributes
    bool hasCrc = false;           // the CRC-16 of the original data is recorded
    std::uint16_t crc = 0;
    bool hasUnixMode = false;      // Unix file type and permission bits are recorded
    std::uint16_t unixMode = 0;
};

// The member's path as UTF-8: names from Unix hosts are UTF-8 when they
// are valid UTF-8, all others code page 437.
std::string LzhPathText(const LzhHeaderFields& fields);

// The Unix file-type bits say symbolic link, or a directory entry of a Unix
// host carries the "name|target" form LHa for Unix gives its links.
bool LzhIsSymbolicLink(const LzhHeaderFields& fields);

enum class LzhHeaderRead {
    Member,      // `fields` describe the member
    End,         // an end mark: a zero byte, an old 0x1A, or the end of the file
    Truncated,   // the file ends inside the header
    Damaged,     // not a header that can be read (checksum, sizes, level, method id)
};

// Reads one header. Every size inside it is checked against the bytes that
// are there before it is used; a level-1 chain of extended headers may not
// exceed the packed size nor kLzhMaxExtended bytes, a level-3 header not
// kLzhMaxLevel3Header bytes.
LzhHeaderRead ReadLzhHeaderFields(const LzhReadFn& read, LzhHeaderFields& fields);

// The first header of an archive that may have a prefix (a self-extracting
// program): a method id "-l??-" two bytes into a header that `readsAt`
// (given the header's offset) can read, within the first kLzhSearchLimit
// bytes. `head` holds the file's first bytes (kLzhSearchLimit + 5 of them
// or the whole file). The search moves on by one byte after every miss, so
// a header whose checksum byte happens to be "-" is still found.
std::optional<std::uint64_t> LocateLzhStart(std::span<const std::uint8_t> head,
                                            const std::function<bool(std::uint64_t)>& readsAt);

constexpr std::size_t kLzhSearchLimit = 20000;
constexpr std::uint64_t kLzhMaxExtended = 1 << 20;
constexpr std::uint64_t kLzhMaxLevel3Header = 1 << 20;

}  // namespace orvane
