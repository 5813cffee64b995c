#include "engine/unzip/zip_records.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/unzip/unzip_crc.h"

namespace orvane::engine {

namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kLocator64Sig = 0x07064b50;

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kMaxComment = 0xFFFF;

// The extra field's blocks: a 2-byte id, a 2-byte length, the data. A block
// that runs past the field ends the walk.
template <typename F>
void ForEachExtra(const std::uint8_t* p, std::size_t n, F&& f) {
    std::size_t i = 0;
    while (i + 4 <= n) {
        std::uint16_t id = Le16(p + i);
        std::size_t len = Le16(p + i + 2);
        if (i + 4 + len > n) return;
        f(id, p + i + 4, len);
        i += 4 + len;
    }
}

}  // namespace

bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* buf, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return false;
        buf += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        char32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not text.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool SameStoredName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] == '\\' ? '/' : a[i];
        char y = b[i] == '\\' ? '/' : b[i];
        if (x != y) return false;
    }
    return true;
}

std::string_view ZipDirectory::rawName(const ZipMember& m) const {
    return {reinterpret_cast<const char*>(block.data()) + m.nameOffset, m.nameLength};
}

std::string ZipDirectory::name(const ZipMember& m) const {
    std::string_view raw = rawName(m);
    if ((m.flags & 0x0800) && ValidUtf8(raw)) return std::string(raw);

    // Info-ZIP's Unicode path field holds the UTF-8 name, valid while its
    // CRC matches the name stored in the header.
    std::string unicode;
    ForEachExtra(block.data() + m.extraOffset, m.extraLength,
                 [&](std::uint16_t id, const std::uint8_t* p, std::size_t len) {
                     if (id != 0x7075 || len < 5 || p[0] != 1) return;
                     std::uint32_t crc = Crc32(0, reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
                     std::string_view text(reinterpret_cast<const char*>(p + 5), len - 5);
                     if (Le32(p + 1) == crc && ValidUtf8(text)) unicode = std::string(text);
                 });
    if (!unicode.empty()) return unicode;

    if ((m.versionMadeBy >> 8) == 3 && ValidUtf8(raw)) return std::string(raw);
    return Cp437ToUtf8(raw);
}

ZipReadError ReadZipDirectory(int fd, std::uint64_t fileSize, ZipDirectory& out) {
    out = ZipDirectory{};
    out.fileSize = fileSize;
    if (fileSize < kEndSize) return ZipReadError::NoEndRecord;

    // The end record lies in the last 22 bytes plus the longest comment; the
    // ZIP64 locator, when there is one, right before it.
    std::size_t tailSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(fileSize, kEndSize + kMaxComment + kLocatorSize));
    std::uint64_t tailStart = fileSize - tailSize;
    std::vector<std::uint8_t> tail(tailSize);
    if (!ReadAt(fd, tailStart, tail.data(), tailSize)) return ZipReadError::ReadFailed;

    // From the back, the first record whose comment ends exactly at the end
    // of the file; failing that, the first whose comment fits in the file.
    std::size_t found = SIZE_MAX, loose = SIZE_MAX;
    for (std::size_t i = tailSize - kEndSize + 1; i-- > 0;) {
        if (Le32(&tail[i]) != kEndSig) continue;
        std::size_t end = i + kEndSize + Le16(&tail[i + 20]);
        if (end == tailSize) { found = i; break; }
        if (end < tailSize && loose == SIZE_MAX) loose = i;
    }
    if (found == SIZE_MAX) found = loose;
    if (found == SIZE_MAX) return ZipReadError::NoEndRecord;

    const std::uint8_t* end = &tail[found];
    std::uint64_t endPos = tailStart + found;
    std::uint64_t entries = Le16(end + 8);
    std::uint64_t cdSize = Le32(end + 12);
    std::uint64_t cdOffset = Le32(end + 16);
    std::uint64_t recordPos = endPos;   // the record that follows the directory

    if (found >= kLocatorSize && Le32(end - kLocatorSize) == kLocator64Sig) {
        // ZIP64: the real counts live in the ZIP64 end record. Its recorded
        // offset does not count a prefix; when nothing is there, the record
        // is looked for right before the locator, where writers put it.
        std::uint64_t recorded = Le64(end - kLocatorSize + 8);
        std::uint64_t locatorPos = endPos - kLocatorSize;
        std::uint8_t rec[kEnd64Size];
        std::uint64_t at = recorded;
        bool ok = recorded + kEnd64Size <= locatorPos && ReadAt(fd, at, rec, kEnd64Size) &&
                  Le32(rec) == kEnd64Sig;
        if (!ok && locatorPos >= kEnd64Size) {
            at = locatorPos - kEnd64Size;
            ok = ReadAt(fd, at, rec, kEnd64Size) && Le32(rec) == kEnd64Sig;
        }
        if (!ok) return ZipReadError::Damaged;
        entries = Le64(rec + 24);
        cdSize = Le64(rec + 40);
        cdOffset = Le64(rec + 48);
        recordPos = at;
    }

    // The directory ends where the end record begins; what the offsets do
    // not account for is a prefix (a self-extractor's program, for one).
    if (cdSize > recordPos || cdOffset > recordPos - cdSize) return ZipReadError::Damaged;
    out.prefix = recordPos - cdSize - cdOffset;
    std::uint64_t cdPos = cdOffset + out.prefix;
    if (entries > cdSize / kCentralSize) return ZipReadError::Damaged;

    out.block.resize(static_cast<std::size_t>(cdSize));
    if (cdSize && !ReadAt(fd, cdPos, out.block.data(), out.block.size())) return ZipReadError::ReadFailed;
    out.members.reserve(static_cast<std::size_t>(entries));

    const std::uint8_t* b = out.block.data();
    std::size_t pos = 0;
    for (std::uint64_t e = 0; e < entries; ++e) {
        if (pos + kCentralSize > out.block.size() || Le32(b + pos) != kCentralSig) return ZipReadError::Damaged;
        const std::uint8_t* h = b + pos;
        std::size_t n = Le16(h + 28), m = Le16(h + 30), k = Le16(h + 32);
        if (pos + kCentralSize + n + m + k > out.block.size()) return ZipReadError::Damaged;
        ZipMember z;
        z.versionMadeBy = Le16(h + 4);
        z.flags = Le16(h + 8);
        z.method = Le16(h + 10);
        z.dosDateTime = (static_cast<std::uint32_t>(Le16(h + 14)) << 16) | Le16(h + 12);
        z.crc = Le32(h + 16);
        z.packedSize = Le32(h + 20);
        z.size = Le32(h + 24);
        std::uint64_t local = Le32(h + 42);
        z.nameOffset = static_cast<std::uint32_t>(pos + kCentralSize);
        z.nameLength = static_cast<std::uint16_t>(n);
        z.extraOffset = static_cast<std::uint32_t>(pos + kCentralSize + n);
        z.extraLength = static_cast<std::uint16_t>(m);

        // ZIP64 sizes and offset, each present only when its 32-bit field
        // holds the marker, in this order.
        bool needSize = z.size == 0xFFFFFFFF, needPacked = z.packedSize == 0xFFFFFFFF,
             needLocal = local == 0xFFFFFFFF;
        if (needSize || needPacked || needLocal) {
            bool found64 = false;
            ForEachExtra(b + z.extraOffset, m, [&](std::uint16_t id, const std::uint8_t* p, std::size_t len) {
                if (id != 0x0001 || found64) return;
                found64 = true;
                std::size_t at = 0;
                if (needSize && at + 8 <= len) { z.size = Le64(p + at); at += 8; needSize = false; }
                if (needPacked && at + 8 <= len) { z.packedSize = Le64(p + at); at += 8; needPacked = false; }
                if (needLocal && at + 8 <= len) { local = Le64(p + at); needLocal = false; }
            });
            if (needSize || needPacked || needLocal) return ZipReadError::Damaged;
        }
        if (local > UINT64_MAX - out.prefix) return ZipReadError::Damaged;
        z.localOffset = local + out.prefix;
        out.members.push_back(z);
        pos += kCentralSize + n + m + k;
    }
    return ZipReadError::None;
}

bool ParseLocalHeader(const std::uint8_t* h, LocalHeader& out, std::size_t& nameLength, std::size_t& extraLength) {
    if (Le32(h) != kLocalSig) return false;
    out.flags = Le16(h + 6);
    out.method = Le16(h + 8);
    nameLength = Le16(h + 26);
    extraLength = Le16(h + 28);
    return true;
}

}  // namespace orvane::engine
