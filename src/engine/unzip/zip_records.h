// The ZIP directory as the unzip engine holds it: the end record (and its
// ZIP64 form) and the central directory, read with the record parsers of
// formats/zip.h.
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
// there before it is used, and no two members may share bytes: the
// directory alone shows most such archives, and each local header, once
// read, must leave its data room before the next member.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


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
    std::uint32_t externalAttributes = 0;   // the high half: Unix mode bits on host 3
    // Where the next member, or the central directory, begins: the member's
    // data, however long its local header turns out to be, must end by then.
    std::uint64_t limit = 0;
    bool last = false;               // the last member in the file: the central directory follows it

    bool encrypted() const { return (flags & 0x0001) != 0; }
};

struct ZipDirectory {
    std::vector<std::uint8_t> block;   // the central directory as read from the file
    std::vector<ZipMember> members;    // in directory order
    std::uint64_t fileSize = 0;
    std::uint64_t prefix = 0;          // bytes before the archive proper (self-extractors)

    // The stored name field, all of it (a local header must repeat it).
    std::string_view rawName(const ZipMember& m) const;
    // The name as UTF-8, by the one ZIP name rule (formats::DecodeZipName),
    // so the engine finds a member under the name the catalogue lists.
    std::string name(const ZipMember& m) const;
};

enum class ZipReadError {
    None,
    ReadFailed,    // the file could not be read where it should hold data
    NoEndRecord,   // no end of central directory record: not a (complete) ZIP archive
    Damaged,       // records that contradict each other or the file's size
    Overlapping,   // members that share bytes or reach into the central directory (a zip bomb)
};

// Reads the end record and the whole central directory of the open file,
// and refuses an archive whose members, by what the directory says of them,
// cannot all have bytes of their own (formats::ZipExtentsApart).
ZipReadError ReadZipDirectory(int fd, std::uint64_t fileSize, ZipDirectory& out);

// Two member names agree byte for byte, "/" and "\" counting as the same:
// a local header's and the central directory's, or a member's and one the
// caller asked for.
bool SameStoredName(std::string_view a, std::string_view b);

// pread of exactly n bytes at offset; false on an error or the file's end.
bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* buf, std::size_t n);

}  // namespace orvane::engine
