// gzip members (RFC 1952): the header in front of each member's deflate
// data and the trailer after it. The list, the whole-file decompression and
// the extraction all read them here.
//
// Header, in file order: magic 1F 8B (or the older 1F 9E, read the same
// way), method (8 is deflate), flags, modification time (32-bit
// little-endian seconds since 1970, 0 when not stored), extra flags (XFL),
// operating system; then, as the flags say, the extra field (16-bit length
// and its bytes), the original name and the comment (each ended by a NUL),
// and the header's CRC-16. The trailer holds the CRC-32 and the length
// modulo 2^32 of the member's data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace orvane {

inline constexpr std::uint8_t kGzipFlagText = 0x01;
inline constexpr std::uint8_t kGzipFlagHeaderCrc = 0x02;
inline constexpr std::uint8_t kGzipFlagExtra = 0x04;
inline constexpr std::uint8_t kGzipFlagName = 0x08;
inline constexpr std::uint8_t kGzipFlagComment = 0x10;
inline constexpr std::uint8_t kGzipFlagEncrypted = 0x20;
inline constexpr std::uint8_t kGzipFlagsReserved = 0xC0;
inline constexpr std::uint8_t kGzipMethodDeflate = 8;
inline constexpr std::size_t kGzipTrailerSize = 8;

// The two bytes a gzip member starts with.
inline bool IsGzipMagic(std::uint8_t first, std::uint8_t second) {
    return first == 0x1F && (second == 0x8B || second == 0x9E);
}

// The two bytes a Unix compress (.Z) file starts with: the other container
// that the gzip kind's readers take.
inline bool IsCompressMagic(std::uint8_t first, std::uint8_t second) { return first == 0x1F && second == 0x9D; }

struct GzipMemberHeader {
    std::uint8_t method = 0;
    std::uint8_t flags = 0;
    std::uint32_t mtime = 0;        // 0: not stored
    std::uint8_t extraFlags = 0;
    std::uint8_t os = 0;
    std::uint16_t extraLength = 0;  // the extra field is stepped over
    bool hasName = false;
    std::string name;               // the stored bytes, as they are
    bool nameTooLong = false;       // longer than the caller's limit: `name` holds its start
    bool hasComment = false;        // the comment is stepped over
    bool hasHeaderCrc = false;
    std::uint16_t headerCrc = 0;
    std::uint64_t length = 0;       // bytes the header takes
};

enum class GzipHeaderStatus {
    Ok,
    NotGzip,         // another magic
    Truncated,       // the input ended inside the header
    UnknownMethod,
    Encrypted,       // flag 0x20
    Reserved,        // flags 0x40 or 0x80
};

// The header's bytes, one at a time; false when the input ends (or cannot
// be read: the caller tells the two apart).
using GzipByteFn = std::function<bool(std::uint8_t& byte)>;

// Reads one member header, taking exactly its bytes from `next`. Names
// longer than `maxName` bytes are read to their end but kept only in part.
GzipHeaderStatus ReadGzipMemberHeader(const GzipByteFn& next, GzipMemberHeader& header, std::size_t maxName);

struct GzipTrailer {
    std::uint32_t crc32 = 0;
    std::uint32_t size = 0;   // the member's data length modulo 2^32
};
GzipTrailer ParseGzipTrailer(std::span<const std::uint8_t, kGzipTrailerSize> bytes);

}  // namespace orvane
