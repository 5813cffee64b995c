// TAR directory reader.
//
// A TAR archive is a run of 512-byte headers, each followed by its data
// padded to a multiple of 512 bytes, and ends with an all-zero block. Three
// dialects are read:
//   ustar  - the name is the prefix field (345, 155 bytes), "/", and the
//            name field;
//   GNU    - a header of type "L" holds the long name of the header after
//            it; the prefix area means something else ("ustar  " magic);
//   pax    - a header of type "x" holds "path", "size" and "mtime" records
//            that replace the fields of the header after it.
// Only regular files are listed. Every header's checksum is tested, and
// every size is checked before it is used, so that damaged data is never
// read as headers: any fault stops the read with "Invalid archive
// directory". Names are UTF-8 when they decode as such, else code page 437.
#include "catalogue/listtar.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

constexpr std::size_t kBlock = 512;
// Long names and pax records are read whole; anything larger is not a name.
constexpr std::uint64_t kMaxLongName = 64 * 1024;
constexpr std::uint64_t kMaxPaxData = 1024 * 1024;
// Sizes beyond this cannot be real and would overflow the offset sums.
constexpr std::uint64_t kMaxMemberSize = std::uint64_t(1) << 62;

bool IsBlank(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool ChecksumMatches(const std::uint8_t* b) {
    std::optional<std::uint64_t> stored = ParseTarNumber(b + 148, 8);
    if (!stored) return false;
    // The sum counts the checksum field as eight blanks. Some old writers
    // summed signed characters; both forms are accepted.
    std::uint64_t unsignedSum = 0;
    std::int64_t signedSum = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        std::uint8_t c = (i >= 148 && i < 156) ? ' ' : b[i];
        unsignedSum += c;
        signedSum += static_cast<std::int8_t>(c);
    }
    return *stored == unsignedSum || static_cast<std::int64_t>(*stored) == signedSum;
}

std::string FieldText(const std::uint8_t* field, std::size_t width) {
    const void* nul = std::memchr(field, 0, width);
    std::size_t n = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - field) : width;
    return std::string(reinterpret_cast<const char*>(field), n);
}

bool AllZero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t c) { return c == 0; });
}

// The rest of the file holds nothing but zero bytes.
bool RestIsZero(File& file) {
    std::vector<std::uint8_t> buf(64 * 1024);
    for (;;) {
        std::ptrdiff_t got = file.read(buf);
        if (got < 0) return false;
        if (got == 0) return true;
        if (!AllZero(buf.data(), static_cast<std::size_t>(got))) return false;
    }
}

struct PaxOverrides {
    std::optional<std::string> path;
    std::optional<std::uint64_t> size;
    std::optional<std::int64_t> mtime;
};

// Records "<length> <key>=<value>\n", the length counting the whole record.
bool ParsePax(std::string_view data, PaxOverrides& pax) {
    while (!data.empty()) {
        std::size_t i = 0;
        std::uint64_t length = 0;
        while (i < data.size() && data[i] >= '0' && data[i] <= '9') {
            length = length * 10 + static_cast<std::uint64_t>(data[i] - '0');
            if (length > data.size()) return false;
            ++i;
        }
        if (i == 0 || i >= data.size() || data[i] != ' ' || length <= i + 1) return false;
        std::string_view record = data.substr(i + 1, length - i - 1);
        if (record.empty() || record.back() != '\n') return false;
        record.remove_suffix(1);
        std::size_t eq = record.find('=');
        if (eq == std::string_view::npos) return false;
        std::string_view key = record.substr(0, eq);
        std::string_view value = record.substr(eq + 1);
        if (key == "path") {
            pax.path = std::string(value);
        } else if (key == "size") {
            std::uint64_t v = 0;
            if (value.empty()) return false;
            for (char c : value) {
                if (c < '0' || c > '9' || v > kMaxMemberSize / 10) return false;
                v = v * 10 + static_cast<std::uint64_t>(c - '0');
            }
            pax.size = v;
        } else if (key == "mtime") {
            // Decimal seconds with an optional fraction, possibly negative.
            bool negative = !value.empty() && value[0] == '-';
            if (negative) value.remove_prefix(1);
            std::int64_t v = 0;
            std::size_t k = 0;
            for (; k < value.size() && value[k] >= '0' && value[k] <= '9'; ++k) {
                if (v > (std::int64_t(1) << 50)) return false;
                v = v * 10 + (value[k] - '0');
            }
            if (k == 0 || (k < value.size() && value[k] != '.')) return false;
            pax.mtime = negative ? -v : v;
        }
        data.remove_prefix(length);
    }
    return true;
}

bool ReadData(File& file, std::uint64_t size, std::uint64_t limit, std::string& out) {
    if (size > limit) return false;
    out.resize(static_cast<std::size_t>(size));
    return file.readExact(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
}

}  // namespace

std::optional<std::uint64_t> ParseTarNumber(const std::uint8_t* field, std::size_t width) {
    if (width == 0) return std::nullopt;
    if (field[0] & 0x80) {
        if (field[0] != 0x80) return std::nullopt;   // negative, or bits we do not expect
        std::uint64_t v = 0;
        for (std::size_t i = 1; i < width; ++i) {
            if (v >> 56) return std::nullopt;
            v = (v << 8) | field[i];
        }
        return v;
    }
    std::size_t i = 0;
    while (i < width && IsBlank(field[i])) ++i;
    if (i == width) return std::nullopt;   // nothing but blanks
    std::uint64_t v = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (v >> 60) return std::nullopt;
        v = (v << 3) | static_cast<std::uint64_t>(field[i] - '0');
    }
    if (i < width && field[i] != 0 && !IsBlank(field[i])) return std::nullopt;
    return v;
}

TarResult WalkTar(File& file, const MemberFn& onMember) {
    std::int64_t length = file.size();
    if (length < 0 || !file.seek(0)) return TarResult::Invalid;
    auto fileSize = static_cast<std::uint64_t>(length);

    std::array<std::uint8_t, kBlock> b;
    std::uint64_t at = 0;
    bool anyHeader = false;
    std::optional<std::string> longName;
    PaxOverrides pax;

    for (;;) {
        if (at == fileSize && anyHeader) return TarResult::Ok;   // no end blocks: all members are there
        if (at >= fileSize || !file.seek(at) || !file.readExact(b)) return TarResult::Invalid;
        if (b[0] == 0) {
            if (anyHeader) return TarResult::Ok;
            // An empty archive is nothing but zero blocks. A zero block in
            // front of real headers is damage, not an empty archive.
            return AllZero(b.data(), kBlock) && RestIsZero(file) ? TarResult::Ok : TarResult::Invalid;
        }
        if (!ChecksumMatches(b.data())) return TarResult::Invalid;
        anyHeader = true;

        std::optional<std::uint64_t> mode = ParseTarNumber(&b[100], 8);
        std::optional<std::uint64_t> size = ParseTarNumber(&b[124], 12);
        std::optional<std::uint64_t> mtime = ParseTarNumber(&b[136], 12);
        if (!mode || !size || !mtime || *size > kMaxMemberSize) return TarResult::Invalid;
        std::uint8_t type = b[156];
        std::uint64_t dataAt = at + kBlock;
        std::uint64_t dataSize = *size;
        std::uint64_t next = dataAt + ((dataSize + kBlock - 1) / kBlock) * kBlock;
        if (next > fileSize) return TarResult::Invalid;

        if (type == 'L') {
            std::string name;
            if (!ReadData(file, dataSize, kMaxLongName, name)) return TarResult::Invalid;
            std::size_t end = name.find('\0');
            if (end != std::string::npos) name.resize(end);
            longName = std::move(name);
        } else if (type == 'x') {
            std::string data;
            if (!ReadData(file, dataSize, kMaxPaxData, data) || !ParsePax(data, pax)) return TarResult::Invalid;
        } else if (type == 'g' || type == 'K') {
            // Global pax records and long link targets do not name a member.
        } else {
            std::string raw;
            if (pax.path) {
                raw = *pax.path;
            } else if (longName) {
                raw = *longName;
            } else {
                raw = FieldText(&b[0], 100);
                bool posix = std::memcmp(&b[257], "ustar\0", 6) == 0;
                std::string prefix = posix ? FieldText(&b[345], 155) : std::string();
                if (!prefix.empty()) raw = prefix + "/" + raw;
            }
            if (pax.size) {
                dataSize = *pax.size;
                next = dataAt + ((dataSize + kBlock - 1) / kBlock) * kBlock;
                if (next > fileSize) return TarResult::Invalid;
            }
            std::int64_t seconds = pax.mtime ? *pax.mtime : static_cast<std::int64_t>(*mtime);
            if (type == '0' || type == 0) {
                ListedMember m;
                m.path = DecodeName(raw, NameCoding::Utf8OrCp437);
                m.dosDateTime = UnixToDosTime(seconds);
                m.size = EntrySize(dataSize);
                m.packed = m.size;
                onMember(m);
            }
            longName.reset();
            pax = PaxOverrides{};
        }
        at = next;
    }
}

bool ReadTarDirectory(File& file) {
    return ReadMembers([&file] {
        TarResult r = WalkTar(file, [](const ListedMember& m) {
            AddEntry(m.path, false, m.dosDateTime, m.size, m.packed);
        });
        if (r == TarResult::Ok) return true;
        ShowError(kReaderHelpTopic, nullptr, 502);
        CloseArchive();
        return false;
    });
}

}  // namespace orvane
