// LZH (LHA) directory reader.
//
// Members follow each other, each a header and its data; there is no
// central directory and no end record beyond a zero byte (or an old 0x1A).
// Three header levels are read:
//   level 0: size byte, checksum byte, fixed fields, the name, and on Unix
//            hosts an extension holding the Unix time;
//   level 1: the level-0 layout ending in the size of the first extended
//            header; extended headers follow and count in the packed size;
//   level 2: a 16-bit total size and extended headers inside the header;
//            the time field holds Unix seconds.
// Extended header 1 is the file name, 2 the directory (parts separated by
// 0xFF), 0x54 the Unix time. Every size read from the file is checked
// against the bytes that are there: a header that does not fit ends the
// list, keeping the members read before it.
#include "catalogue/listlzh.h"

#include <array>
#include <vector>

#include "catalogue/detect.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "platform/msgbox.h"
#include "platform/texts.h"

namespace orvane {

namespace {

constexpr std::uint8_t kExtCommon = 0x00;
constexpr std::uint8_t kExtName = 0x01;
constexpr std::uint8_t kExtDirectory = 0x02;
constexpr std::uint8_t kExtUnixTime = 0x54;
// Level-1 extended headers live outside the header; their total is bounded
// by the packed size and by this, so a hostile chain cannot run long.
constexpr std::uint64_t kMaxExtendedTotal = 1 << 20;

struct Pieces {
    std::string name;
    std::string directory;
    bool unixHost = false;
    bool haveUnixTime = false;
    std::uint32_t unixTime = 0;
    bool sawCommon = false;
};

void ApplyExtended(std::uint8_t type, const std::uint8_t* data, std::size_t n, Pieces& p) {
    switch (type) {
    case kExtCommon: p.sawCommon = true; break;
    case kExtName: p.name.assign(reinterpret_cast<const char*>(data), n); break;
    case kExtDirectory: p.directory.assign(reinterpret_cast<const char*>(data), n); break;
    case kExtUnixTime:
        if (n >= 4) {
            p.haveUnixTime = true;
            p.unixTime = Le32(data);
        }
        break;
    default: break;   // attributes, owners, comments: not shown in the list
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
    return DecodeName(raw, p.unixHost ? NameCoding::Utf8OrCp437 : NameCoding::Cp437);
}

}  // namespace

LzhRead ReadLzhHeader(File& file, std::uint64_t offset, LzhHeader& h) {
    std::array<std::uint8_t, 257> b{};
    if (!file.seek(offset)) return LzhRead::End;
    std::ptrdiff_t got = file.read(std::span<std::uint8_t>(b.data(), 21));
    if (got < 21 || b[0] == 0) return LzhRead::End;
    if (b[2] != '-' || b[6] != '-') return LzhRead::End;
    for (int i = 3; i <= 5; ++i)
        if (b[i] == '-') return LzhRead::End;

    h = LzhHeader{};
    for (int i = 0; i < 5; ++i) h.method[i] = static_cast<char>(b[2 + i]);
    h.level = b[20];
    std::uint32_t packed = Le32(&b[7]);
    h.size = Le32(&b[11]);
    std::uint32_t stamp = Le32(&b[15]);
    Pieces p;

    if (h.level == 0 || h.level == 1) {
        std::size_t total = std::size_t(b[0]) + 2;
        if (total < 22) return LzhRead::End;
        if (!file.readExact(std::span<std::uint8_t>(b.data() + 21, total - 21))) return LzhRead::End;
        unsigned sum = 0;
        for (std::size_t i = 2; i < total; ++i) sum += b[i];
        if ((sum & 0xFF) != b[1]) return LzhRead::End;
        std::size_t n = b[21];
        if (22 + n > total) return LzhRead::End;
        p.name.assign(reinterpret_cast<const char*>(&b[22]), n);

        if (h.level == 0) {
            // Level 0 has nowhere else to keep a name.
            if (n == 0) return LzhRead::End;
            if (total > 24 + n) p.unixHost = b[24 + n] == 'U';
            // The Unix extension: system id, minor version, time, mode, owner.
            if (p.unixHost && total >= 30 + n) {
                p.haveUnixTime = true;
                p.unixTime = Le32(&b[26 + n]);
            }
            h.next = offset + total + packed;
        } else {
            // Data CRC, system id and the first extended size end the header.
            if (total < 27 + n) return LzhRead::End;
            p.unixHost = b[24 + n] == 'U';
            std::uint64_t extTotal = 0;
            std::vector<std::uint8_t> ext;
            for (std::size_t size = Le16(&b[total - 2]); size != 0;) {
                if (size < 3) return LzhRead::End;
                extTotal += size;
                if (extTotal > packed || extTotal > kMaxExtendedTotal) return LzhRead::End;
                ext.resize(size);
                if (!file.readExact(ext)) return LzhRead::End;
                ApplyExtended(ext[0], ext.data() + 1, size - 3, p);
                size = Le16(&ext[size - 2]);
            }
            h.next = offset + total + packed;
            packed -= static_cast<std::uint32_t>(extTotal);
        }
        if (p.haveUnixTime)
            h.dosDateTime = UnixToDosTime(p.unixTime);
        else
            h.dosDateTime = stamp;
    } else if (h.level == 2) {
        std::size_t total = Le16(&b[0]);
        if (total < 26) return LzhRead::End;
        std::vector<std::uint8_t> all(total);
        std::copy(b.begin(), b.begin() + 21, all.begin());
        if (!file.readExact(std::span<std::uint8_t>(all.data() + 21, total - 21))) return LzhRead::End;
        p.unixHost = all[23] == 'U';
        std::size_t at = 26;
        for (std::size_t size = Le16(&all[24]); size != 0;) {
            if (size < 3 || at + size > total) return LzhRead::End;
            ApplyExtended(all[at], &all[at + 1], size - 3, p);
            std::size_t following = Le16(&all[at + size - 2]);
            at += size;
            size = following;
        }
        if (!p.sawCommon) return LzhRead::End;
        h.dosDateTime = UnixToDosTime(p.haveUnixTime ? p.unixTime : stamp);
        h.next = offset + total + packed;
    } else {
        return LzhRead::End;
    }
    h.packed = packed;
    h.path = JoinPath(p);
    return LzhRead::Member;
}

bool WalkLzh(File& file, const MemberFn& onMember) {
    std::optional<std::uint64_t> start = LocateLzhHeader(file);
    if (!start) return false;
    LzhHeader h;
    for (std::uint64_t at = *start; ReadLzhHeader(file, at, h) == LzhRead::Member; at = h.next) {
        ListedMember m;
        m.path = std::move(h.path);
        m.dosDateTime = h.dosDateTime;
        m.size = h.size;
        m.packed = h.packed;
        onMember(m);
    }
    return true;
}

bool ReadLzhDirectory(File& file) {
    return ReadMembers([&file] {
        bool found = WalkLzh(file, [](const ListedMember& m) {
            AddEntry(m.path, false, m.dosDateTime, m.size, m.packed);
        });
        if (found) return true;
        // Not an LZH archive at all: say so rather than close without a word.
        ShowFormatted(kReaderHelpTopic, nullptr, MsgIcon::Error, MsgButtons::Ok, 307,
                      {std::string_view(Open().display_path)});
        CloseArchive();
        return false;
    });
}

}  // namespace orvane
