// The ZIP records as the unzip engine reads them: the end record (and its
// ZIP64 form), the central directory and the local headers.
//
// The central directory is the truth about an archive: it names every
// member and gives its sizes, CRC and where its local header lies. The
// engine reads it once into memory and walks the members in its order;
// each local header is read only to find where the data starts and to
// check that it names the same member. This also handles archives whose
// local headers carry no sizes (flag bit 3, written by streaming tools),
// whatever form their data descriptors take.
//
// Every length taken from the file is checked against the bytes really
// there before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cp437.h"
#include "formats/littleendian.h"

namespace orvane::engine {

struct ZipMember {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;   // date in the high half
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;   // file offset of the local header, prefix included
    std::uint32_t nameOffset = 0;    // the stored name, inside ZipDirectory::block
    std::uint16_t nameLength = 0;
    std::uint32_t extraOffset = 0;   // the central extra field, inside the block
    std::uint16_t extraLength = 0;

    bool encrypted() const { return (flags & 0x0001) != 0; }
};

struct ZipDirectory {
    std::vector<std::uint8_t> block;   // the central directory as read from the file
    std::vector<ZipMember> members;    // in directory order
    std::uint64_t fileSize = 0;
    std::uint64_t prefix = 0;          // bytes before the archive proper (self-extractors)

    std::string_view rawName(const ZipMember& m) const;
    // The name as UTF-8, decoded as the catalogue decodes it: UTF-8 when
    // flag bit 11, a matching Unicode path extra field, or a Unix host says
    // so (and the bytes are valid UTF-8), else code page 437.
    std::string name(const ZipMember& m) const;
};

enum class ZipReadError {
    None,
    ReadFailed,    // the file could not be read where it should hold data
    NoEndRecord,   // no end of central directory record: not a (complete) ZIP archive
    Damaged,       // records that contradict each other or the file's size
};

// Reads the end record and the whole central directory of the open file.
ZipReadError ReadZipDirectory(int fd, std::uint64_t fileSize, ZipDirectory& out);

struct LocalHeader {
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint64_t dataOffset = 0;   // where the member's compressed data starts
    std::string name;               // raw bytes as stored
};

constexpr std::size_t kLocalHeaderSize = 30;

// The fixed part of a local header (30 bytes at `p`): false when it is not
// one. Sets flags and method, and the lengths of the name and extra field
// that follow it.
bool ParseLocalHeader(const std::uint8_t* p, LocalHeader& out, std::size_t& nameLength, std::size_t& extraLength);

// Two member names agree byte for byte, "/" and "\" counting as the same:
// a local header's and the central directory's, or a member's and one the
// caller asked for.
bool SameStoredName(std::string_view a, std::string_view b);

// Code page 437 to UTF-8 is Cp437ToUtf8 (platform/cp437.h).
bool ValidUtf8(std::string_view bytes);

// pread of exactly n bytes at offset; false on an error or the file's end.
bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* buf, std::size_t n);

}  // namespace orvane::engine
