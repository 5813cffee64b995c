// ARC member headers: the one reader of their fields, for the catalogue's
// list and for extraction.
//
// An ARC archive is a run of members, each a header and its data, ended by
// a header whose method byte is 0. A header is 29 bytes:
//    0  marker 0x1A
//    1  method (1 to 19 members; 20 to 29 information records of later
//       archivers; 30 an ARC-6 subdirectory, whose data is a nested list)
//    2  name, 13 bytes, zero-terminated, code page 437, no directories
//   15  packed size (4)
//   19  DOS date (2)
//   21  DOS time (2)
//   23  CRC-16 of the original data (2)
//   25  original size (4)
// Method 1, the stored method of the first ARC versions, has the 25-byte
// header without the original size: the data is the file.
//
// No state and no program services: the caller hands in the archive's bytes
// from the header's first byte on, as many as there are up to 29.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orvane {

constexpr std::size_t kArcHeaderSize = 29;
constexpr std::size_t kArcOldHeaderSize = 25;

struct ArcHeaderFields {
    std::uint8_t method = 0;
    std::string rawName;            // the name field up to its terminator (at most 12 bytes)
    std::uint32_t packed = 0;       // bytes of data after the header
    std::uint32_t size = 0;         // original size
    std::uint16_t date = 0;         // DOS date
    std::uint16_t time = 0;         // DOS time
    std::uint16_t crc = 0;          // CRC-16 of the original data
    std::size_t headerBytes = 0;    // 29, or 25 for method 1

    // The DOS date in the high and the time in the low half.
    std::uint32_t dosDateTime() const { return (std::uint32_t{date} << 16) | time; }
};

enum class ArcHeaderRead {
    Member,         // a member of methods 1 to 19
    Information,    // methods 20 to 29: nothing to list or extract, its data is stepped over
    End,            // method 0
    Subdirectory,   // method 30
    Truncated,      // the bytes end inside the header
    NotHeader,      // no 0x1A marker
};

constexpr std::uint8_t kArcMethodSubdirectory = 30;

// Reads one header from `bytes` (the archive from the header on; more than
// 29 bytes are not looked at). `fields` is filled for Member and
// Information; the next header is at headerBytes + packed from this one.
ArcHeaderRead ReadArcHeaderFields(std::span<const std::uint8_t> bytes, ArcHeaderFields& fields);

// A member's name as UTF-8: the stored bytes are code page 437.
std::string ArcMemberName(const ArcHeaderFields& fields);
// The method's word in the list: "Stored" (1, 2), "Packed" (3), "Squeezed"
// (4), "Crunched" (5 to 8), "Squashed" (9), "Crushed" (10), "Distilled"
// (11), else "Method N".
std::string ArcMethodWord(std::uint8_t method);

}  // namespace orvane
