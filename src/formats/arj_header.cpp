// ARJ headers (see arj_header.h for the layout).
#include "formats/arj_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/crc32.h"
#include "formats/cp437.h"
#include "formats/dostime.h"
#include "formats/littleendian.h"
#include "formats/utf8.h"

namespace orvane {

namespace {

// The fixed fields every member header has, up to the access mode and the
// chapter range.
constexpr std::uint32_t kFixedFields = 30;
// The archive header of old versions ends at 28; its encryption version
// sits there in later ones.
constexpr std::uint32_t kMainFixedFields = 28;

bool ReadAll(const ArjReadFn& read, std::span<std::uint8_t> out) { return read(out) == out.size(); }

}  // namespace

// The stamp is unsigned, so widening it to 64 bits keeps Unix seconds past 2038 positive.
std::uint32_t ArjHeaderFields::dosDateTime() const {
    return host == kArjHostUnix ? UnixToDosTime(static_cast<std::int64_t>(stamp)) : stamp;
}

std::string ArjHeaderFields::nameText() const {
    return host == kArjHostUnix ? Utf8OrCp437(name) : Cp437ToUtf8(name);
}

// Takes bytes strictly in order, so after Header the reader stands at the first byte past the
// extended headers. `f` is untouched until the CRC and the name's bounds have been checked; a
// later BadHeader or Truncated leaves it partly filled.
ArjHeaderRead ReadArjHeader(const ArjReadFn& read, ArjHeaderFields& f) {
    std::array<std::uint8_t, 4> head;
    if (!ReadAll(read, head)) return ArjHeaderRead::Truncated;
    if (head[0] != 0x60 || head[1] != 0xEA) return ArjHeaderRead::BadHeader;
    const std::uint32_t size = Le16(&head[2]);
    if (size == 0) return ArjHeaderRead::End;
    if (size > kArjMaxHeader) return ArjHeaderRead::BadHeader;
    // The CRC is read together with the bytes it covers: a size of 40 gives 44 bytes, with the CRC
    // at 40 to 43.
    std::vector<std::uint8_t> h(size + 4);
    if (!ReadAll(read, h)) return ArjHeaderRead::Truncated;
    if (codecs::Crc32(0, std::span<const std::uint8_t>(h.data(), size)) != Le32(&h[size]))
        return ArjHeaderRead::CrcError;

    // The name starts at the first-header size and must end inside the
    // header; the fields read below must lie before it.
    const std::uint32_t nameAt = h[0];
    if (nameAt < kMainFixedFields || nameAt >= size) return ArjHeaderRead::BadHeader;
    // The search ends at `size`, so a zero byte in the CRC is not taken for the name's end.
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(&h[nameAt], 0, size - nameAt));
    if (!nul) return ArjHeaderRead::BadHeader;

    f = ArjHeaderFields{};
    f.version = h[1];
    f.host = h[3];
    f.flags = h[4];
    f.method = h[5];
    f.fileType = h[6];
    f.garbleModifier = h[7];
    f.stamp = Le32(&h[8]);
    f.packed = Le32(&h[12]);
    f.size = Le32(&h[16]);
    f.crc = Le32(&h[20]);
    f.mode = Le16(&h[26]);
    if (f.fileType == static_cast<std::uint8_t>(ArjFileType::Comment)) {
        // With the name at 28, that offset already holds its first byte and there is no encryption
        // version to read.
        if (nameAt > kMainFixedFields) f.encryptionVersion = h[28];
    } else {
        if (nameAt < kFixedFields) return ArjHeaderRead::BadHeader;
        if (f.continuation()) {
            // The piece offset takes bytes 30 to 33, so the name cannot start before 34.
            if (nameAt < kFixedFields + 4) return ArjHeaderRead::BadHeader;
            f.pieceOffset = Le32(&h[kFixedFields]);
        }
    }
    f.name.assign(reinterpret_cast<const char*>(&h[nameAt]), static_cast<std::size_t>(nul - &h[nameAt]));

    std::uint64_t bytes = 4 + size + 4;
    std::vector<std::uint8_t> skip;
    for (;;) {
        std::array<std::uint8_t, 2> ext;
        if (!ReadAll(read, ext)) return ArjHeaderRead::Truncated;
        bytes += 2;
        const std::uint32_t extSize = Le16(ext.data());
        // The closing size of 0 has no data or CRC after it, but its two bytes are counted: a size
        // of 40 with no extended headers gives 48 + 2 = 50.
        if (extSize == 0) break;
        skip.resize(extSize + 4);
        if (!ReadAll(read, skip)) return ArjHeaderRead::Truncated;
        bytes += extSize + 4;
    }
    f.headerBytes = bytes;
    return ArjHeaderRead::Header;
}

std::optional<std::size_t> FindArjStart(std::span<const std::uint8_t> buf) {
    if (buf.size() < 4) return std::nullopt;
    // Stopping two bytes from the end keeps buf[p + 1] in range: 100 bytes give a last position of
    // 98.
    const std::size_t last = std::min<std::size_t>(buf.size() - 2, kArjSearchLimit);
    for (std::size_t p = 0; p <= last; ++p) {
        const void* hit = std::memchr(buf.data() + p, 0x60, last + 1 - p);
        if (!hit) break;
        // Jumps to the hit; when a candidate fails, the loop's increment resumes one byte after
        // it, so an id inside a false match is still found.
        p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - buf.data());
        if (buf[p + 1] != 0xEA || p + 4 > buf.size()) continue;
        const std::uint32_t size = Le16(&buf[p + 2]);
        // A size of 0 is the end marker, never the first header.
        if (size == 0 || size > kArjMaxHeader || p + 4 + size + 4 > buf.size()) continue;
        if (codecs::Crc32(0, buf.subspan(p + 4, size)) == Le32(&buf[p + 4 + size])) return p;
    }
    return std::nullopt;
}

}  // namespace orvane
