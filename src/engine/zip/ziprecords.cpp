// Encoding and decoding of the ZIP records (layouts in ziprecords.h).
#include "engine/zip/ziprecords.h"

#include <algorithm>

namespace orvane::zip {

// Converts the fixed part of each ZIP header between bytes and plain structs, and walks the tagged
// blocks of an extra field. Decoders take a pointer just past the 4-byte signature, while encoders
// start at the signature and write it themselves, so a field decoded at p + 2 is encoded at out +
// 6. Nothing here checks the buffer's length or a signature: the caller supplies the whole fixed
// part, and handles the name, extra field and comment that follow it. The functions share no
// state.
LocalFields DecodeLocal(const std::uint8_t* p) {
    LocalFields f;
    f.versionNeeded = Le16(p + 0);
    f.flags = Le16(p + 2);
    f.method = Le16(p + 4);
    // Two 16-bit halves, low half first: 0x6000 at p + 6 and 0x5A21 at p + 8 give 0x5A216000. The
    // high half is widened before the shift so that it stays unsigned.
    f.dosDateTime = Le16(p + 6) | (static_cast<std::uint32_t>(Le16(p + 8)) << 16);
    f.crc = Le32(p + 10);
    f.compressedSize = Le32(p + 14);
    f.size = Le32(p + 18);
    f.nameLength = Le16(p + 22);
    f.extraLength = Le16(p + 24);
    return f;
}

// Writes exactly kLocalSize bytes, the last field ending at 28 + 2 = 30. The lengths are stored as
// given, so they must match the name and extra field the caller writes next.
void EncodeLocal(const LocalFields& f, std::uint8_t* out) {
    StoreLe32(out + 0, kLocalSig);
    StoreLe16(out + 4, f.versionNeeded);
    StoreLe16(out + 6, f.flags);
    StoreLe16(out + 8, f.method);
    StoreLe16(out + 10, static_cast<std::uint16_t>(f.dosDateTime));
    StoreLe16(out + 12, static_cast<std::uint16_t>(f.dosDateTime >> 16));
    StoreLe32(out + 14, f.crc);
    StoreLe32(out + 18, f.compressedSize);
    StoreLe32(out + 22, f.size);
    StoreLe16(out + 26, f.nameLength);
    StoreLe16(out + 28, f.extraLength);
}

// Reads 42 bytes, ending at 38 + 4. From versionNeeded to nameLength the order is the local
// header's, shifted by the two bytes of versionMadeBy.
CentralFields DecodeCentral(const std::uint8_t* p) {
    CentralFields f;
    f.versionMadeBy = Le16(p + 0);
    f.versionNeeded = Le16(p + 2);
    f.flags = Le16(p + 4);
    f.method = Le16(p + 6);
    f.dosDateTime = Le16(p + 8) | (static_cast<std::uint32_t>(Le16(p + 10)) << 16);
    f.crc = Le32(p + 12);
    f.compressedSize = Le32(p + 16);
    f.size = Le32(p + 20);
    f.nameLength = Le16(p + 24);
    f.extraLength = Le16(p + 26);
    f.commentLength = Le16(p + 28);
    f.diskStart = Le16(p + 30);
    f.internalAttributes = Le16(p + 32);
    f.externalAttributes = Le32(p + 34);
    f.localOffset = Le32(p + 38);
    return f;
}

// The caller's buffer must hold kCentralSize bytes: the last field ends at 42 + 4 = 46.
void EncodeCentral(const CentralFields& f, std::uint8_t* out) {
    StoreLe32(out + 0, kCentralSig);
    StoreLe16(out + 4, f.versionMadeBy);
    StoreLe16(out + 6, f.versionNeeded);
    StoreLe16(out + 8, f.flags);
    StoreLe16(out + 10, f.method);
    StoreLe16(out + 12, static_cast<std::uint16_t>(f.dosDateTime));
    StoreLe16(out + 14, static_cast<std::uint16_t>(f.dosDateTime >> 16));
    StoreLe32(out + 16, f.crc);
    StoreLe32(out + 20, f.compressedSize);
    StoreLe32(out + 24, f.size);
    StoreLe16(out + 28, f.nameLength);
    StoreLe16(out + 30, f.extraLength);
    StoreLe16(out + 32, f.commentLength);
    StoreLe16(out + 34, f.diskStart);
    StoreLe16(out + 36, f.internalAttributes);
    StoreLe32(out + 38, f.externalAttributes);
    StoreLe32(out + 42, f.localOffset);
}

EndFields DecodeEnd(const std::uint8_t* p) {
    EndFields f;
    f.thisDisk = Le16(p + 0);
    f.centralDisk = Le16(p + 2);
    f.entriesOnDisk = Le16(p + 4);
    f.entriesTotal = Le16(p + 6);
    f.centralSize = Le32(p + 8);
    f.centralOffset = Le32(p + 12);
    f.commentLength = Le16(p + 16);
    return f;
}

// Writes the 22 fixed bytes only; the commentLength bytes of the comment are the caller's to
// append.
void EncodeEnd(const EndFields& f, std::uint8_t* out) {
    StoreLe32(out + 0, kEndSig);
    StoreLe16(out + 4, f.thisDisk);
    StoreLe16(out + 6, f.centralDisk);
    StoreLe16(out + 8, f.entriesOnDisk);
    StoreLe16(out + 10, f.entriesTotal);
    StoreLe32(out + 12, f.centralSize);
    StoreLe32(out + 16, f.centralOffset);
    StoreLe16(out + 20, f.commentLength);
}

// Offsets equal those in DecodeLocal, so a differing byte 10 means the first byte of the CRC.
// extraLength is left out.
void SharedBytes(std::uint16_t versionNeeded, std::uint16_t flags, std::uint16_t method,
                 std::uint32_t dosDateTime, std::uint32_t crc, std::uint32_t compressedSize,
                 std::uint32_t size, std::uint16_t nameLength, std::uint8_t out[24]) {
    StoreLe16(out + 0, versionNeeded);
    StoreLe16(out + 2, flags);
    StoreLe16(out + 4, method);
    StoreLe16(out + 6, static_cast<std::uint16_t>(dosDateTime));
    StoreLe16(out + 8, static_cast<std::uint16_t>(dosDateTime >> 16));
    StoreLe32(out + 10, crc);
    StoreLe32(out + 14, compressedSize);
    StoreLe32(out + 18, size);
    StoreLe16(out + 22, nameLength);
}

std::vector<std::uint8_t> DropExtraBlocks(std::span<const std::uint8_t> extra,
                                          std::span<const std::uint16_t> drop) {
    std::vector<std::uint8_t> out;
    out.reserve(extra.size());
    std::size_t pos = 0;
    // A block needs four bytes for its tag and length before either can be read.
    while (pos + 4 <= extra.size()) {
        std::uint16_t tag = Le16(extra.data() + pos);
        std::size_t len = Le16(extra.data() + pos + 2);
        // With 13 bytes, a first block of length 5 ends at 9; a second claiming 2 would end at 15,
        // so the walk stops with pos still at 9.
        if (pos + 4 + len > extra.size()) break;
        if (std::find(drop.begin(), drop.end(), tag) == drop.end())
            out.insert(out.end(), extra.begin() + static_cast<std::ptrdiff_t>(pos),
                       extra.begin() + static_cast<std::ptrdiff_t>(pos + 4 + len));
        pos += 4 + len;
    }
    // Appends whatever the walk did not consume, here bytes 9 to 12, without testing its tag;
    // after a clean walk the range is empty.
    out.insert(out.end(), extra.begin() + static_cast<std::ptrdiff_t>(pos), extra.end());
    return out;
}

bool FindExtraBlock(std::span<const std::uint8_t> extra, std::uint16_t tag,
                    std::span<const std::uint8_t>& data) {
    std::size_t pos = 0;
    while (pos + 4 <= extra.size()) {
        std::uint16_t t = Le16(extra.data() + pos);
        std::size_t len = Le16(extra.data() + pos + 2);
        if (pos + 4 + len > extra.size()) return false;
        if (t == tag) {
            // The span points into the caller's bytes and must not outlive them. It is assigned
            // only on a match, and a block of length 0 still returns true, so the result, not the
            // span's size, tells whether the tag was found.
            data = extra.subspan(pos + 4, len);
            return true;
        }
        pos += 4 + len;
    }
    return false;
}

}  // namespace orvane::zip
