// ARJ headers: the one reader of their fields, for the catalogue's list and
// for extraction.
//
// An ARJ archive is a chain of headers, each the id bytes 0x60 0xEA, a
// 16-bit size (0 ends the archive, at most 2600), that many bytes of basic
// header, their CRC-32, and a list of extended headers (16-bit size, data,
// CRC-32; a size of 0 ends the list). The first header describes the
// archive; each later one a member, whose data follows it. The archive may
// follow a self-extractor stub, so its start is found by searching for a
// header whose CRC holds.
//
// Basic header fields, by offset: 0 the first-header size (where the name
// starts), 1 version, 2 version needed, 3 host system, 4 flags, 5 method,
// 6 file type, 7 the garble modifier, 8 the date and time, 12 packed size,
// 16 original size, 20 CRC-32 of the data, 24 where the file part of the
// name starts, 26 access mode, 28 chapter range (the archive header keeps
// its encryption version at 28), 30 with the "continued" flag the offset of
// this piece in the whole file. Then the name and the comment, both ended
// by a zero byte.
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

constexpr std::uint32_t kArjMaxHeader = 2600;
constexpr std::uint64_t kArjSearchLimit = 500000;

constexpr std::uint8_t kArjHostUnix = 2;

constexpr std::uint8_t kArjFlagGarbled = 0x01;
constexpr std::uint8_t kArjFlagVolume = 0x04;   // the member goes on in the next volume
constexpr std::uint8_t kArjFlagExtFile = 0x08;  // the member began in the previous volume
constexpr std::uint8_t kArjFlagPathSym = 0x10;  // "\" in the name was written as "/"

enum class ArjFileType : std::uint8_t {
    Binary = 0,
    Text = 1,
    Comment = 2,  // the archive header
    Directory = 3,
    VolumeLabel = 4,
    ChapterLabel = 5,
};

// Fills as much of the span as the archive still holds, from where the last
// call ended, and returns that count (short only at the end of the file or
// on a read error).
using ArjReadFn = std::function<std::size_t(std::span<std::uint8_t>)>;

struct ArjHeaderFields {
    std::uint8_t version = 0;
    std::uint8_t host = 0;
    std::uint8_t flags = 0;
    std::uint8_t method = 0;
    std::uint8_t fileType = 0;
    std::uint8_t garbleModifier = 0;
    std::uint8_t encryptionVersion = 0;  // the archive header only
    std::uint32_t stamp = 0;             // as stored: see dosDateTime()
    std::uint32_t packed = 0;
    std::uint32_t size = 0;
    std::uint32_t crc = 0;
    std::uint16_t mode = 0;
    std::uint32_t pieceOffset = 0;  // with kArjFlagExtFile
    std::string name;               // raw bytes
    std::uint64_t headerBytes = 0;  // from the id to the data, extended headers included

    bool garbled() const { return (flags & kArjFlagGarbled) != 0; }
    bool continues() const { return (flags & kArjFlagVolume) != 0; }
    bool continuation() const { return (flags & kArjFlagExtFile) != 0; }
    bool isDirectory() const { return fileType == static_cast<std::uint8_t>(ArjFileType::Directory); }
    // Volume and chapter labels are no files.
    bool isLabel() const {
        return fileType == static_cast<std::uint8_t>(ArjFileType::VolumeLabel) ||
               fileType == static_cast<std::uint8_t>(ArjFileType::ChapterLabel);
    }
    // Debian's arj writes host 2 (Unix) and puts Unix seconds in the date
    // field; every other host stores a DOS date and time there.
    std::uint32_t dosDateTime() const;
    // The name as UTF-8: from a Unix host UTF-8 when it is valid, otherwise
    // (and from every other host) code page 437.
    std::string nameText() const;
};

enum class ArjHeaderRead {
    Header,     // `fields` describe the header
    End,        // the size-0 header that ends the archive
    Truncated,  // the file ends inside the header or its extended headers
    BadHeader,  // a wrong id, a size above 2600, or fields that do not fit
    CrcError,   // the basic header's CRC-32 does not match
};

// Reads one header and steps over its extended headers.
ArjHeaderRead ReadArjHeader(const ArjReadFn& read, ArjHeaderFields& fields);

// Where the first (archive) header starts in `bytes`, the file's first
// bytes: the first position up to kArjSearchLimit holding the id and a
// size whose CRC-32 holds. `bytes` should hold kArjSearchWindow bytes where
// the file is that long.
std::optional<std::size_t> FindArjStart(std::span<const std::uint8_t> bytes);
constexpr std::size_t kArjSearchWindow = kArjSearchLimit + 4 + kArjMaxHeader + 4;

}  // namespace orvane
