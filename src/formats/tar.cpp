#include "formats/tar.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvane {

namespace {

// Sizes beyond this cannot be real and would overflow the offset sums.
constexpr std::uint64_t kMaxSize = std::uint64_t(1) << 62;
// Long names and pax records are read whole; anything larger is not a name.
constexpr std::uint64_t kMaxLongName = 64 * 1024;
constexpr std::uint64_t kMaxPaxData = 1024 * 1024;
// A sparse map larger than this is not a file's map but damage; the bound
// keeps a crafted header from making the walk hold gigabytes.
constexpr std::uint64_t kMaxSparseRuns = std::uint64_t(1) << 22;
constexpr std::uint64_t kMaxSparseMapText = 64 * 1024 * 1024;

// Old GNU sparse headers: four runs in the header, 21 in each extension
// block, each run an offset and a length field of 12 bytes.
constexpr std::size_t kGnuSparseAt = 386;
constexpr std::size_t kGnuIsExtendedAt = 482;
constexpr std::size_t kGnuRealSizeAt = 483;
constexpr std::size_t kGnuRunsInHeader = 4;
constexpr std::size_t kGnuRunsInExtension = 21;
constexpr std::size_t kGnuExtensionFlagAt = 504;

bool IsBlank(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::uint64_t Padded(std::uint64_t n) { return (n + kTarBlock - 1) / kTarBlock * kTarBlock; }

bool AllZero(std::span<const std::uint8_t> p) {
    return std::all_of(p.begin(), p.end(), [](std::uint8_t c) { return c == 0; });
}

std::string FieldText(std::span<const std::uint8_t> block, std::size_t at, std::size_t width) {
    const std::uint8_t* field = block.data() + at;
    const void* nul = std::memchr(field, 0, width);
    std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field) : width;
    return std::string(reinterpret_cast<const char*>(field), n);
}

std::optional<std::int64_t> Number(std::span<const std::uint8_t> block, std::size_t at, std::size_t width) {
    return ParseTarNumber(block.subspan(at, width));
}

// A size or offset: a number from 0 to kMaxSize.
std::optional<std::uint64_t> Size(std::span<const std::uint8_t> block, std::size_t at, std::size_t width) {
    std::optional<std::int64_t> v = Number(block, at, width);
    if (!v || *v < 0 || static_cast<std::uint64_t>(*v) > kMaxSize) return std::nullopt;
    return static_cast<std::uint64_t>(*v);
}

std::optional<std::uint64_t> Decimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || v > kMaxSize / 10) return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > kMaxSize) return std::nullopt;
    return v;
}

// pax times: decimal seconds, possibly negative, with an optional fraction
// (dropped: the list and the file times keep whole seconds).
std::optional<std::int64_t> PaxTime(std::string_view value) {
    bool negative = !value.empty() && value[0] == '-';
    if (negative) value.remove_prefix(1);
    std::size_t dot = value.find('.');
    std::string_view whole = value.substr(0, dot);
    if (dot != std::string_view::npos) {
        std::string_view fraction = value.substr(dot + 1);
        if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
    }
    std::optional<std::uint64_t> v = Decimal(whole);
    if (!v) return std::nullopt;
    auto s = static_cast<std::int64_t>(*v);
    return negative ? -s : s;
}

TarEntryKind KindOf(std::uint8_t type) {
    switch (type) {
    case '0': case 0: case '7': case 'S': return TarEntryKind::File;
    case '5': case 'D': return TarEntryKind::Directory;
    case '1': case '2': return TarEntryKind::Link;
    default: return TarEntryKind::Other;
    }
}

// What the extension entries in front of a member said about it.
struct Pending {
    std::optional<std::string> longName;   // GNU "L"
    std::optional<std::string> longLink;   // GNU "K"
    std::vector<TarPaxRecord> pax;         // "x", in order
    bool any() const { return longName || longLink || !pax.empty(); }
};

// The GNU sparse records of a pax header (formats 0.0, 0.1 and 1.0).
struct PaxSparse {
    bool present = false;
    std::optional<std::uint64_t> major, minor;
    std::optional<std::string> name;
    std::optional<std::uint64_t> realSize;
    std::optional<std::uint64_t> numBlocks;
    std::optional<std::string> map;        // 0.1
    std::vector<TarSparseRun> runs;        // 0.0: offset and numbytes records
    bool lengthDue = false;                // 0.0: an offset waits for its numbytes
};

// Applies pax records to the member; false when a record we rely on is
// not well formed.
bool ApplyPax(const std::vector<TarPaxRecord>& records, bool global, TarMember& m,
              std::optional<std::uint64_t>& size, PaxSparse& sparse) {
    for (const TarPaxRecord& r : records) {
        const std::string& k = r.key;
        if (k == "mtime") {
            std::optional<std::int64_t> t = PaxTime(r.value);
            if (!t) return false;
            m.mtime = *t;
        }
        // Names, sizes and sparse maps belong to one file: in a global
        // header they would give every member the same one.
        if (global) continue;
        if (k == "path") {
            m.name = r.value;
        } else if (k == "linkpath") {
            m.linkName = r.value;
        } else if (k == "size") {
            size = Decimal(r.value);
            if (!size) return false;
        } else if (k.rfind("GNU.sparse.", 0) == 0) {
            sparse.present = true;
            std::string_view key = std::string_view(k).substr(11);
            if (key == "name") {
                sparse.name = r.value;
                continue;
            }
            if (key == "map") {
                sparse.map = r.value;
                continue;
            }
            std::optional<std::uint64_t> v = Decimal(r.value);
            if (!v) return false;
            if (key == "major") sparse.major = v;
            else if (key == "minor") sparse.minor = v;
            else if (key == "realsize" || key == "size") sparse.realSize = v;
            else if (key == "numblocks") sparse.numBlocks = v;
            else if (key == "offset") {
                if (sparse.lengthDue || sparse.runs.size() >= kMaxSparseRuns) return false;
                sparse.runs.push_back({*v, 0});
                sparse.lengthDue = true;
            } else if (key == "numbytes") {
                if (!sparse.lengthDue) return false;
                sparse.runs.back().length = *v;
                sparse.lengthDue = false;
            }
        }
    }
    return true;
}

bool RunsFromList(const std::vector<std::uint64_t>& numbers, std::vector<TarSparseRun>& runs) {
    if (numbers.size() % 2 != 0 || numbers.size() / 2 > kMaxSparseRuns) return false;
    runs.clear();
    for (std::size_t i = 0; i < numbers.size(); i += 2) runs.push_back({numbers[i], numbers[i + 1]});
    return true;
}

// The runs lie in order inside the file and their lengths add up to the
// stored data: otherwise the data would be put in the wrong places.
bool RunsFit(const TarMember& m) {
    std::uint64_t end = 0;
    std::uint64_t total = 0;
    for (const TarSparseRun& r : m.runs) {
        if (r.offset < end || r.offset > m.size || r.length > m.size - r.offset) return false;
        end = r.offset + r.length;
        total += r.length;
    }
    return total == m.storedSize;
}

bool ReadText(const TarReadFn& read, std::uint64_t at, std::uint64_t size, std::string& out) {
    out.assign(static_cast<std::size_t>(size), '\0');
    return size == 0 ||
           read(at, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
}

// Nothing but zero bytes from `at` to the end.
TarWalkResult RestIsZero(const TarReadFn& read, std::uint64_t at, std::uint64_t archiveSize) {
    std::vector<std::uint8_t> buf(64 * 1024);
    while (at < archiveSize) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), archiveSize - at));
        std::span<std::uint8_t> part(buf.data(), n);
        if (!read(at, part)) return TarWalkResult::ReadFailed;
        if (!AllZero(part)) return TarWalkResult::Invalid;
        at += n;
    }
    return TarWalkResult::Ok;
}

// GNU sparse 1.0: the map is decimal lines in front of the data (the run
// count, then offset and length of each run), padded to whole blocks.
// Sets `mapLength` to the bytes the map takes.
TarWalkResult ReadMapInData(const TarReadFn& read, const TarMember& m, std::vector<TarSparseRun>& runs,
                            std::uint64_t& mapLength) {
    std::string text;
    std::vector<std::uint64_t> numbers;
    std::uint64_t need = 1;
    std::size_t pos = 0;
    std::array<std::uint8_t, kTarBlock> block;
    while (numbers.size() < need) {
        if (text.size() >= m.storedSize || text.size() >= kMaxSparseMapText) return TarWalkResult::Invalid;
        if (!read(m.dataOffset + text.size(), block)) return TarWalkResult::ReadFailed;
        text.append(reinterpret_cast<const char*>(block.data()), block.size());
        for (std::size_t nl; numbers.size() < need && (nl = text.find('\n', pos)) != std::string::npos;) {
            std::optional<std::uint64_t> v = Decimal(std::string_view(text).substr(pos, nl - pos));
            pos = nl + 1;
            if (!v) return TarWalkResult::Invalid;
            numbers.push_back(*v);
            if (numbers.size() == 1) {
                if (*v > kMaxSparseRuns) return TarWalkResult::Invalid;
                need = 1 + 2 * *v;
            }
        }
    }
    numbers.erase(numbers.begin());
    if (!RunsFromList(numbers, runs)) return TarWalkResult::Invalid;
    mapLength = Padded(pos);
    return TarWalkResult::Ok;
}

// GNU's old sparse header ("S"): up to four runs in the header, more in
// extension blocks that follow it while the "isextended" byte is set. A run
// whose length field starts with NUL ends the list. Moves `dataOffset`
// past the extension blocks.
TarWalkResult ReadOldGnuSparse(const TarReadFn& read, std::uint64_t archiveSize,
                               std::span<const std::uint8_t, kTarBlock> header, TarMember& m) {
    std::optional<std::uint64_t> realSize = Size(header, kGnuRealSizeAt, 12);
    if (!realSize) return TarWalkResult::Invalid;
    m.size = *realSize;
    bool ended = false;
    auto addRuns = [&](std::span<const std::uint8_t> block, std::size_t at, std::size_t count) {
        for (std::size_t i = 0; i < count && !ended; ++i, at += 24) {
            if (block[at + 12] == 0) {
                ended = true;
                break;
            }
            std::optional<std::uint64_t> offset = Size(block, at, 12);
            std::optional<std::uint64_t> length = Size(block, at + 12, 12);
            if (!offset || !length || m.runs.size() >= kMaxSparseRuns) return false;
            m.runs.push_back({*offset, *length});
        }
        return true;
    };
    if (!addRuns(header, kGnuSparseAt, kGnuRunsInHeader)) return TarWalkResult::Invalid;
    bool extended = header[kGnuIsExtendedAt] != 0;
    std::array<std::uint8_t, kTarBlock> block;
    while (extended) {
        if (archiveSize - m.dataOffset < kTarBlock) return TarWalkResult::Invalid;
        if (!read(m.dataOffset, block)) return TarWalkResult::ReadFailed;
        m.dataOffset += kTarBlock;
        if (!addRuns(block, 0, kGnuRunsInExtension)) return TarWalkResult::Invalid;
        extended = block[kGnuExtensionFlagAt] != 0;
    }
    return TarWalkResult::Ok;
}

}  // namespace

std::optional<std::int64_t> ParseTarNumber(std::span<const std::uint8_t> field) {
    if (field.empty()) return std::nullopt;
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (field[0] & 0x80) {
        // Bit 6 of the first byte is the sign of the two's-complement
        // number in the remaining bits; a negative one is read through its
        // complement, which is the magnitude less one.
        bool negative = (field[0] & 0x40) != 0;
        std::uint8_t flip = negative ? 0xFF : 0x00;
        std::uint64_t v = (field[0] ^ flip) & 0x3F;
        for (std::size_t i = 1; i < field.size(); ++i) {
            if (v > (kMax >> 8)) return std::nullopt;
            v = (v << 8) | static_cast<std::uint8_t>(field[i] ^ flip);
        }
        return negative ? -static_cast<std::int64_t>(v) - 1 : static_cast<std::int64_t>(v);
    }
    std::size_t i = 0;
    while (i < field.size() && IsBlank(field[i])) ++i;
    std::uint64_t v = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (v > (kMax >> 3)) return std::nullopt;
        v = (v << 3) | static_cast<std::uint64_t>(field[i] - '0');
    }
    if (i < field.size() && field[i] != 0 && !IsBlank(field[i])) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

bool TarChecksumMatches(std::span<const std::uint8_t, kTarBlock> b) {
    std::optional<std::int64_t> stored = ParseTarNumber(std::span<const std::uint8_t>(b).subspan(148, 8));
    if (!stored) return false;
    std::int64_t unsignedSum = 0;
    std::int64_t signedSum = 0;
    for (std::size_t i = 0; i < kTarBlock; ++i) {
        std::uint8_t c = (i >= 148 && i < 156) ? ' ' : b[i];
        unsignedSum += c;
        signedSum += static_cast<std::int8_t>(c);
    }
    return *stored == unsignedSum || *stored == signedSum;
}

bool LooksLikeTarHeader(std::span<const std::uint8_t> first) {
    if (first.size() < kTarBlock) return false;
    if (std::memcmp(first.data() + 257, "ustar", 5) == 0) return true;
    return TarChecksumMatches(first.first<kTarBlock>());
}

bool ParseTarPaxRecords(std::string_view data, std::vector<TarPaxRecord>& out) {
    while (!data.empty()) {
        std::size_t i = 0;
        std::uint64_t length = 0;
        while (i < data.size() && data[i] >= '0' && data[i] <= '9') {
            length = length * 10 + static_cast<std::uint64_t>(data[i] - '0');
            if (length > data.size()) return false;
            ++i;
        }
        if (i == 0 || i >= data.size() || data[i] != ' ' || length <= i + 1) return false;
        std::string_view record = data.substr(i + 1, static_cast<std::size_t>(length) - i - 1);
        if (record.empty() || record.back() != '\n') return false;
        record.remove_suffix(1);
        std::size_t eq = record.find('=');
        if (eq == std::string_view::npos || eq == 0) return false;
        out.push_back({std::string(record.substr(0, eq)), std::string(record.substr(eq + 1))});
        data.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

bool ParseTarDecimalList(std::string_view text, char separator, std::vector<std::uint64_t>& out) {
    out.clear();
    if (!text.empty() && text.back() == separator) text.remove_suffix(1);
    if (text.empty()) return true;
    for (;;) {
        std::size_t end = text.find(separator);
        std::optional<std::uint64_t> v = Decimal(text.substr(0, end));
        if (!v) return false;
        out.push_back(*v);
        if (end == std::string_view::npos) return true;
        text.remove_prefix(end + 1);
    }
}

TarWalkResult WalkTarArchive(std::uint64_t archiveSize, const TarReadFn& read, const TarMemberFn& onMember) {
    std::array<std::uint8_t, kTarBlock> b;
    std::uint64_t at = 0;
    bool anyHeader = false;
    Pending pending;
    std::vector<TarPaxRecord> global;

    for (;;) {
        // The archive ends with zero blocks; running out where a header is
        // due means it was cut short.
        if (archiveSize - at < kTarBlock) return TarWalkResult::Invalid;
        if (!read(at, b)) return TarWalkResult::ReadFailed;
        if (b[0] == 0) {
            // An empty archive is nothing but zero blocks; a zero block in
            // front of real headers is damage that would hide them all.
            if (!anyHeader)
                return AllZero(b) ? RestIsZero(read, at + kTarBlock, archiveSize) : TarWalkResult::Invalid;
            // Extension entries announce a member that is missing.
            return pending.any() ? TarWalkResult::Invalid : TarWalkResult::Ok;
        }
        if (!TarChecksumMatches(b)) return TarWalkResult::Invalid;
        anyHeader = true;

        std::optional<std::int64_t> mode = Number(b, 100, 8);
        std::optional<std::uint64_t> headerSize = Size(b, 124, 12);
        std::optional<std::int64_t> mtime = Number(b, 136, 12);
        if (!mode || !headerSize || !mtime) return TarWalkResult::Invalid;
        const std::uint8_t type = b[156];
        const std::uint64_t dataAt = at + kTarBlock;
        if (Padded(*headerSize) > archiveSize - dataAt) return TarWalkResult::Invalid;

        if (type == 'L' || type == 'K' || type == 'x' || type == 'g') {
            std::string data;
            std::uint64_t limit = (type == 'L' || type == 'K') ? kMaxLongName : kMaxPaxData;
            if (*headerSize > limit) return TarWalkResult::Invalid;
            if (!ReadText(read, dataAt, *headerSize, data)) return TarWalkResult::ReadFailed;
            if (type == 'L' || type == 'K') {
                std::size_t end = data.find('\0');
                if (end != std::string::npos) data.resize(end);
                (type == 'L' ? pending.longName : pending.longLink) = std::move(data);
            } else if (!ParseTarPaxRecords(data, type == 'x' ? pending.pax : global)) {
                return TarWalkResult::Invalid;
            }
            at = dataAt + Padded(*headerSize);
            continue;
        }

        TarMember m;
        m.type = type;
        m.kind = KindOf(type);
        m.mtime = *mtime;
        m.dataOffset = dataAt;
        m.name = FieldText(b, 0, 100);
        m.linkName = FieldText(b, 157, 100);
        // POSIX ustar keeps the leading directories in the prefix field;
        // the GNU form uses those bytes for times and the sparse map.
        if (std::memcmp(&b[257], "ustar\0", 6) == 0) {
            std::string prefix = FieldText(b, 345, 155);
            if (!prefix.empty()) m.name = prefix + "/" + m.name;
        }
        if (pending.longName) m.name = *pending.longName;
        if (pending.longLink) m.linkName = *pending.longLink;

        std::optional<std::uint64_t> paxSize;
        PaxSparse paxSparse;
        if (!ApplyPax(global, true, m, paxSize, paxSparse) ||
            !ApplyPax(pending.pax, false, m, paxSize, paxSparse))
            return TarWalkResult::Invalid;
        const std::uint64_t stored = paxSize.value_or(*headerSize);

        if (type == 'S') {
            m.sparse = true;
            if (TarWalkResult r = ReadOldGnuSparse(read, archiveSize, b, m); r != TarWalkResult::Ok) return r;
        }
        if (Padded(stored) > archiveSize - m.dataOffset) return TarWalkResult::Invalid;
        const std::uint64_t next = m.dataOffset + Padded(stored);
        m.storedSize = stored;
        if (!m.sparse) m.size = stored;

        if (paxSparse.present && type != 'S' && m.kind == TarEntryKind::File) {
            m.sparse = true;
            if (paxSparse.lengthDue || !paxSparse.realSize) return TarWalkResult::Invalid;
            m.size = *paxSparse.realSize;
            if (paxSparse.name) m.name = *paxSparse.name;
            if (paxSparse.major == 1u && paxSparse.minor == 0u) {
                std::uint64_t mapLength = 0;
                TarWalkResult r = ReadMapInData(read, m, m.runs, mapLength);
                if (r != TarWalkResult::Ok) return r;
                m.dataOffset += mapLength;
                m.storedSize = stored > mapLength ? stored - mapLength : 0;
            } else if (paxSparse.major || paxSparse.minor) {
                return TarWalkResult::Invalid;   // a sparse format we cannot place the data of
            } else if (paxSparse.map) {
                std::vector<std::uint64_t> numbers;
                if (!ParseTarDecimalList(*paxSparse.map, ',', numbers) || !RunsFromList(numbers, m.runs))
                    return TarWalkResult::Invalid;
            } else {
                m.runs = std::move(paxSparse.runs);
            }
            if (paxSparse.numBlocks && *paxSparse.numBlocks != m.runs.size()) return TarWalkResult::Invalid;
        }
        if (m.sparse && !RunsFit(m)) return TarWalkResult::Invalid;

        pending = Pending{};
        if (!onMember(m)) return TarWalkResult::Stopped;
        at = next;
    }
}

}  // namespace orvane
