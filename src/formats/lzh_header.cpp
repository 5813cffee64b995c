// LZH member headers, levels 0 to 3 (see lzh_header.h for the layouts).
#include "formats/lzh_header.h"

#include <algorithm>
#include <vector>

#include "formats/cp437.h"
#include "formats/littleendian.h"
#include "formats/utf8.h"

namespace orvane {

namespace {

constexpr std::size_t kFixedBytes = 21;   // up to and including the level byte
constexpr std::size_t kLevel2Fixed = 26;  // fixed fields and the first extended size
constexpr std::size_t kLevel3Fixed = 32;
constexpr std::uint8_t kOldEndMark = 0x1A;

constexpr std::uint8_t kExtCommon = 0x00;
constexpr std::uint8_t kExtName = 0x01;
constexpr std::uint8_t kExtDirectory = 0x02;
constexpr std::uint8_t kExtSizes = 0x42;
constexpr std::uint8_t kExtUnixMode = 0x50;
constexpr std::uint8_t kExtUnixTime = 0x54;

struct Pieces {
    std::string name;
    std::string directory;
    bool sawCommon = false;
    bool haveUnixTime = false;
    std::uint32_t unixTime = 0;
    bool haveMode = false;
    std::uint16_t mode = 0;
    bool haveSizes = false;
    std::uint64_t packed = 0;
    std::uint64_t size = 0;
};

void ApplyExtended(std::uint8_t type, const std::uint8_t* data, std::size_t n, Pieces& p) {
    switch (type) {
    case kExtCommon: p.sawCommon = true; break;
    case kExtName: p.name.assign(reinterpret_cast<const char*>(data), n); break;
    case kExtDirectory: p.directory.assign(reinterpret_cast<const char*>(data), n); break;
    case kExtSizes:
        if (n >= 16) {
            p.haveSizes = true;
            p.packed = Le64(data);
            p.size = Le64(data + 8);
        }
        break;
    case kExtUnixMode:
        if (n >= 2) {
            p.haveMode = true;
            p.mode = Le16(data);
        }
        break;
    case kExtUnixTime:
        if (n >= 4) {
            p.haveUnixTime = true;
            p.unixTime = Le32(data);
        }
        break;
    default: break;   // attributes, owners, comments: not needed for the list
    }
}

// "\", "/" and 0xFF all separate directories inside LZH names.
void NormaliseSeparators(std::string& s) {
    for (char& c : s)
        if (c == '\\' || static_cast<unsigned char>(c) == 0xFF) c = '/';
}

std::string JoinPath(Pieces& p) {
    NormaliseSeparators(p.directory);
    NormaliseSeparators(p.name);
    std::string raw = p.directory;
    if (!raw.empty() && raw.back() != '/') raw.push_back('/');
    raw += p.name;
    return raw;
}

// Appends n bytes from the reader to `buf`; false when the file ends first.
bool ReadMore(const LzhReadFn& read, std::vector<std::uint8_t>& buf, std::size_t n) {
    const std::size_t at = buf.size();
    buf.resize(at + n);
    return read(std::span<std::uint8_t>(buf.data() + at, n)) == n;
}

// The extended headers inside a level-2 or level-3 header: each is a type
// byte, its data and the size of the next one, in `width` bytes; the first
// size sits just before `at`. Every one must lie inside the header.
bool WalkInnerExtended(const std::vector<std::uint8_t>& h, std::size_t at, std::size_t width, Pieces& p) {
    auto sizeAt = [&h, width](std::size_t pos) -> std::uint64_t {
        return width == 2 ? Le16(&h[pos]) : Le32(&h[pos]);
    };
    for (std::uint64_t size = sizeAt(at - width); size != 0;) {
        if (size < width + 1 || size > h.size() - at) return false;
        const std::size_t n = static_cast<std::size_t>(size);
        ApplyExtended(h[at], &h[at + 1], n - width - 1, p);
        const std::uint64_t following = sizeAt(at + n - width);
        at += n;
        size = following;
    }
    return true;
}

}  // namespace

LzhHeaderRead ReadLzhHeaderFields(const LzhReadFn& read, LzhHeaderFields& h) {
    std::vector<std::uint8_t> b(kFixedBytes);
    const std::size_t got = read(b);
    if (got == 0 || b[0] == 0) return LzhHeaderRead::End;
    const bool oldEnd = b[0] == kOldEndMark;
    // Past an old end mark anything may follow: what cannot be read there
    // ends the list quietly.
    const LzhHeaderRead bad = oldEnd ? LzhHeaderRead::End : LzhHeaderRead::Damaged;
    if (got < kFixedBytes) return oldEnd ? LzhHeaderRead::End : LzhHeaderRead::Truncated;
    if (b[2] != '-' || b[6] != '-') return bad;
    for (int i = 3; i <= 5; ++i)
        if (b[i] == '-') return bad;

    h = LzhHeaderFields{};
    for (int i = 0; i < 5; ++i) h.method[i] = static_cast<char>(b[2 + i]);
    h.level = b[20];
    const std::uint32_t packed32 = Le32(&b[7]);
    h.size = Le32(&b[11]);
    h.time = Le32(&b[15]);
    h.attribute = b[19];
    Pieces p;
    std::uint64_t packed = packed32;

    if (h.level == 0 || h.level == 1) {
        const std::size_t total = std::size_t(b[0]) + 2;
        if (total < 22) return bad;
        if (!ReadMore(read, b, total - kFixedBytes))
            return oldEnd ? LzhHeaderRead::End : LzhHeaderRead::Truncated;
        unsigned sum = 0;
        for (std::size_t i = 2; i < total; ++i) sum += b[i];
        if ((sum & 0xFF) != b[1]) return bad;
        const std::size_t n = b[21];
        if (22 + n > total) return bad;
        p.name.assign(reinterpret_cast<const char*>(&b[22]), n);
        h.headerBytes = total;

        if (total >= 24 + n) {
            h.hasCrc = true;
            h.crc = Le16(&b[22 + n]);
        }
        if (h.level == 0) {
            // Level 0 has nowhere else to keep a name.
            if (n == 0) return bad;
            // The Unix extension: system id, minor version, time, mode, owner.
            if (total > 24 + n) h.system = b[24 + n];
            if (h.system == 'U' && total >= 30 + n) {
                p.haveUnixTime = true;
                p.unixTime = Le32(&b[26 + n]);
            }
            if (h.system == 'U' && total >= 32 + n) {
                p.haveMode = true;
                p.mode = Le16(&b[30 + n]);
            }
        } else {
            // Data CRC, system id and the first extended size end the header.
            if (total < 27 + n) return bad;
            h.system = b[24 + n];
            std::uint64_t extTotal = 0;
            std::vector<std::uint8_t> ext;
            for (std::size_t size = Le16(&b[total - 2]); size != 0;) {
                if (size < 3) return bad;
                extTotal += size;
                if (extTotal > packed32 || extTotal > kLzhMaxExtended) return bad;
                ext.clear();
                if (!ReadMore(read, ext, size)) return LzhHeaderRead::Truncated;
                ApplyExtended(ext[0], ext.data() + 1, size - 3, p);
                size = Le16(&ext[size - 2]);
            }
            h.headerBytes = total + extTotal;
            packed = packed32 - extTotal;
        }
    } else if (h.level == 2) {
        const std::size_t total = Le16(&b[0]);
        if (total < kLevel2Fixed) return bad;
        if (!ReadMore(read, b, total - kFixedBytes)) return LzhHeaderRead::Truncated;
        h.system = b[23];
        h.hasCrc = true;
        h.crc = Le16(&b[21]);
        if (!WalkInnerExtended(b, kLevel2Fixed, 2, p)) return bad;
        if (!p.sawCommon) return bad;
        h.unixTime = true;
        h.headerBytes = total;
    } else if (h.level == 3) {
        // The word size, 4 in every level-3 header written.
        if (Le16(&b[0]) != 4) return bad;
        if (!ReadMore(read, b, kLevel3Fixed - kFixedBytes)) return LzhHeaderRead::Truncated;
        const std::uint64_t total = Le32(&b[24]);
        if (total < kLevel3Fixed || total > kLzhMaxLevel3Header) return bad;
        if (!ReadMore(read, b, static_cast<std::size_t>(total) - kLevel3Fixed))
            return LzhHeaderRead::Truncated;
        h.system = b[23];
        h.hasCrc = true;
        h.crc = Le16(&b[21]);
        if (!WalkInnerExtended(b, kLevel3Fixed, 4, p)) return bad;
        h.unixTime = true;
        h.headerBytes = total;
    } else {
        return bad;
    }

    if (p.haveSizes) {
        // The 32-bit fields of a member of 4 GiB or more hold only the low
        // bits; the extended header has the whole sizes.
        packed = p.packed;
        h.size = p.size;
    }
    if (p.haveUnixTime) {
        h.unixTime = true;
        h.time = p.unixTime;
    }
    h.hasUnixMode = p.haveMode;
    h.unixMode = p.mode;
    h.packed = packed;
    h.path = JoinPath(p);
    return LzhHeaderRead::Member;
}

std::optional<std::uint64_t> LocateLzhStart(std::span<const std::uint8_t> head,
                                            const std::function<bool(std::uint64_t)>& readsAt) {
    if (head.size() < 7) return std::nullopt;
    const std::size_t last = std::min<std::size_t>(head.size() - 5, kLzhSearchLimit - 1);
    for (std::size_t p = 2; p <= last; ++p) {
        if (head[p] != '-' || head[p + 1] != 'l' || head[p + 4] != '-') continue;
        if (readsAt(p - 2)) return p - 2;
    }
    return std::nullopt;
}

std::string LzhPathText(const LzhHeaderFields& fields) {
    return fields.system == 'U' ? Utf8OrCp437(fields.path) : Cp437ToUtf8(fields.path);
}

bool LzhIsSymbolicLink(const LzhHeaderFields& fields) {
    constexpr std::uint16_t kTypeMask = 0xF000, kTypeLink = 0xA000;
    if (fields.hasUnixMode && (fields.unixMode & kTypeMask) == kTypeLink) return true;
    return fields.system == 'U' && std::string_view(fields.method, 5) == "-lhd-" &&
           fields.path.find('|') != std::string::npos;
}

}  // namespace orvane
