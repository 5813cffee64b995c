// ZIP record layouts as the zip engine reads and writes them: the local
// header, the data descriptor, the central header and the end record. All
// numbers are little-endian; every field is read and written one byte at a
// time so the layout never depends on the compiler's struct packing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/littleendian.h"

namespace orvane::zip {

inline constexpr std::uint32_t kLocalSig = 0x04034b50;       // PK 3 4
inline constexpr std::uint32_t kCentralSig = 0x02014b50;     // PK 1 2
inline constexpr std::uint32_t kEndSig = 0x06054b50;         // PK 5 6
inline constexpr std::uint32_t kDescriptorSig = 0x08074b50;  // PK 7 8
inline constexpr std::uint32_t kZip64EndSig = 0x06064b50;    // PK 6 6
inline constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;  // PK 6 7

inline constexpr std::size_t kLocalSize = 30;
inline constexpr std::size_t kCentralSize = 46;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kDescriptorSize = 16;

// General-purpose flag bits.
inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8 = 0x0800;

// Host systems (high byte of "version made by").
inline constexpr std::uint8_t kHostDos = 0;
inline constexpr std::uint8_t kHostUnix = 3;

// Extra-field tags the engine knows by name.
inline constexpr std::uint16_t kExtraZip64 = 0x0001;
inline constexpr std::uint16_t kExtraNtfs = 0x000a;
inline constexpr std::uint16_t kExtraTime = 0x5455;       // "UT" extended timestamps
inline constexpr std::uint16_t kExtraUnixOld = 0x5855;    // "UX" times and ids
inline constexpr std::uint16_t kExtraUnicodePath = 0x7075;  // "up"


// The fields a local header carries after its signature.
struct LocalFields {
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;   // date in the high half, time in the low half
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint16_t nameLength = 0;
    std::uint16_t extraLength = 0;
};

// The 26 bytes after the signature.
LocalFields DecodeLocal(const std::uint8_t* p);
// The whole 30-byte header, signature included.
void EncodeLocal(const LocalFields& f, std::uint8_t* out);

struct CentralFields {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;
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
};

// The 42 bytes after the signature.
CentralFields DecodeCentral(const std::uint8_t* p);
void EncodeCentral(const CentralFields& f, std::uint8_t* out);

struct EndFields {
    std::uint16_t thisDisk = 0;
    std::uint16_t centralDisk = 0;
    std::uint16_t entriesOnDisk = 0;
    std::uint16_t entriesTotal = 0;
    std::uint32_t centralSize = 0;
    std::uint32_t centralOffset = 0;
    std::uint16_t commentLength = 0;
};

// The 18 bytes after the signature.
EndFields DecodeEnd(const std::uint8_t* p);
void EncodeEnd(const EndFields& f, std::uint8_t* out);

// The 24 bytes that a local and a central header share (version needed to
// name length), in the local header's order, for comparing the two.
void SharedBytes(std::uint16_t versionNeeded, std::uint16_t flags, std::uint16_t method,
                 std::uint32_t dosDateTime, std::uint32_t crc, std::uint32_t compressedSize,
                 std::uint32_t size, std::uint16_t nameLength, std::uint8_t out[24]);

// Extra fields: a run of (tag, length, data) blocks.
// Copies the blocks of `extra` whose tag is not in `drop`; a malformed tail
// (a block running past the end) is kept as it is, since it is not ours to
// repair.
std::vector<std::uint8_t> DropExtraBlocks(std::span<const std::uint8_t> extra,
                                          std::span<const std::uint16_t> drop);
// The data of the first block with this tag, or an empty span.
bool FindExtraBlock(std::span<const std::uint8_t> extra, std::uint16_t tag,
                    std::span<const std::uint8_t>& data);

}  // namespace orvane::zip
