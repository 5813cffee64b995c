// ARC member headers (see arc_header.h for the layout).
#include "formats/arc_header.h"


#include "formats/cp437.h"
#include "formats/littleendian.h"

namespace orvane {

namespace {

constexpr std::uint8_t kMarker = 0x1A;
constexpr std::uint8_t kMethodEnd = 0;
constexpr std::uint8_t kMethodOldStored = 1;
constexpr std::uint8_t kMethodFirstInfo = 20;
constexpr std::size_t kNameField = 13;

}  // namespace

ArcHeaderRead ReadArcHeaderFields(std::span<const std::uint8_t> b, ArcHeaderFields& h) {
    // The marker and the method byte come first: an end record may be just
    // those two bytes.
    if (b.size() < 2) return ArcHeaderRead::Truncated;
    if (b[0] != kMarker) return ArcHeaderRead::NotHeader;
    const std::uint8_t method = b[1];
    if (method == kMethodEnd) return ArcHeaderRead::End;
    if (method == kArcMethodSubdirectory) return ArcHeaderRead::Subdirectory;
    const std::size_t headerBytes = method == kMethodOldStored ? kArcOldHeaderSize : kArcHeaderSize;
    if (b.size() < headerBytes) return ArcHeaderRead::Truncated;

    h = ArcHeaderFields{};
    h.method = method;
    h.headerBytes = headerBytes;
    // The name field's last byte is taken as the end even when the archive
    // left no zero inside it.
    const char* name = reinterpret_cast<const char*>(&b[2]);
    std::size_t n = 0;
    while (n < kNameField - 1 && name[n] != '\0') ++n;
    h.rawName.assign(name, n);
    h.packed = Le32(&b[15]);
    h.date = Le16(&b[19]);
    h.time = Le16(&b[21]);
    h.crc = Le16(&b[23]);
    h.size = method == kMethodOldStored ? h.packed : Le32(&b[25]);
    return method < kMethodFirstInfo ? ArcHeaderRead::Member : ArcHeaderRead::Information;
}

std::string ArcMemberName(const ArcHeaderFields& fields) { return Cp437ToUtf8(fields.rawName); }

std::string ArcMethodWord(std::uint8_t method) {
    switch (method) {
    case 1: case 2: return "Stored";
    case 3: return "Packed";
    case 4: return "Squeezed";
    case 5: case 6: case 7: case 8: return "Crunched";
    case 9: return "Squashed";
    case 10: return "Crushed";
    case 11: return "Distilled";
    default: return "Method " + std::to_string(method);
    }
}

}  // namespace orvane
