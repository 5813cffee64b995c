// gzip and compress directory reader.
//
// A gzip or compress file holds one member. gzip (RFC 1952) may store the
// member's name and time in its header; compress stores neither. When the
// name is missing it is made from the file's own name ("x.tgz" holds
// "x.tar"), and where that is only a guess the user is asked to confirm it.
// The uncompressed size is not recorded in a way that can be trusted (the
// gzip trailer keeps it modulo 4 GiB, and only for the last member), so the
// entry shows it as unknown.
//
// Header flag 0x02 is the header CRC-16 of RFC 1952 and is stepped over;
// 0x20 (encrypted), 0x40 and 0x80 are refused. Stored names are UTF-8 when
// they decode as such, otherwise ISO 8859-1 as the RFC says; only their file
// part is kept, as gzip itself does when it restores a name.
#include "catalogue/listgz.h"

#include <array>
#include <climits>

#include "catalogue/list.h"
#include "catalogue/namedlg.h"
#include "catalogue/readers.h"
#include "catalogue/readutil.h"
#include "formats/member_name.h"
#include "platform/ascii.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

constexpr std::uint8_t kFlagHeaderCrc = 0x02;
constexpr std::uint8_t kFlagExtra = 0x04;
constexpr std::uint8_t kFlagName = 0x08;
constexpr std::uint8_t kFlagComment = 0x10;
constexpr std::uint8_t kFlagEncrypted = 0x20;
constexpr std::uint8_t kFlagsReserved = 0xC0;
constexpr std::uint8_t kMethodDeflate = 8;

// Reads a file from its start byte by byte through a small buffer.
class HeaderBytes {
public:
    HeaderBytes(File& file, std::uint64_t offset) : file_(file), offset_(offset) {}

    bool get(std::uint8_t& c) {
        if (pos_ == len_) {
            std::ptrdiff_t got = file_.read(buf_);
            if (got <= 0) return false;
            len_ = static_cast<std::size_t>(got);
            pos_ = 0;
        }
        c = buf_[pos_++];
        ++offset_;
        return true;
    }
    bool skip(std::size_t n) {
        std::uint8_t c;
        while (n-- > 0)
            if (!get(c)) return false;
        return true;
    }
    std::uint64_t offset() const { return offset_; }

private:
    File& file_;
    std::array<std::uint8_t, 4096> buf_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t offset_ = 0;
};

std::string FilePartOf(std::string_view name) {
    std::size_t sep = name.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

}  // namespace

GzipHeaderResult ReadGzipHeader(File& file, GzipHeader& h, std::uint64_t offset) {
    h = GzipHeader{};
    if (!file.seek(offset)) return GzipHeaderResult::ReadFailed;
    HeaderBytes in(file, offset);
    std::uint8_t magic[2];
    if (!in.get(magic[0]) || !in.get(magic[1])) return GzipHeaderResult::ReadFailed;
    if (magic[0] == 0x1F && magic[1] == 0x9D) {
        h.kind = ContainerKind::Compress;
        h.dataOffset = in.offset();
        return GzipHeaderResult::Ok;
    }
    if (magic[0] != 0x1F || (magic[1] != 0x8B && magic[1] != 0x9E)) {
        h.kind = ContainerKind::Other;
        h.dataOffset = in.offset();
        return GzipHeaderResult::Ok;
    }
    h.kind = ContainerKind::Gzip;
    std::uint8_t fixed[8];
    for (std::uint8_t& c : fixed)
        if (!in.get(c)) return GzipHeaderResult::ReadFailed;
    std::uint8_t method = fixed[0];
    std::uint8_t flags = fixed[1];
    if (method != kMethodDeflate) return GzipHeaderResult::UnknownMethod;
    if (flags & kFlagEncrypted) return GzipHeaderResult::Encrypted;
    if (flags & kFlagsReserved) return GzipHeaderResult::Reserved;
    h.mtime = Le32(&fixed[2]);

    if (flags & kFlagExtra) {
        std::uint8_t len[2];
        if (!in.get(len[0]) || !in.get(len[1]) || !in.skip(Le16(len))) return GzipHeaderResult::ReadFailed;
    }
    if (flags & kFlagName) {
        std::string raw;
        for (std::uint8_t c;;) {
            if (!in.get(c)) return GzipHeaderResult::ReadFailed;
            if (c == 0) break;
            if (raw.size() >= PATH_MAX) return GzipHeaderResult::NameTooLarge;
            raw.push_back(static_cast<char>(c));
        }
        h.name = FilePartOf(DecodeName(raw, NameCoding::Utf8OrLatin1));
        if (h.name.size() > NAME_MAX) return GzipHeaderResult::NameTooLarge;
        h.hasName = !h.name.empty();
    }
    if (flags & kFlagComment) {
        for (std::uint8_t c;;) {
            if (!in.get(c)) return GzipHeaderResult::ReadFailed;
            if (c == 0) break;
        }
    }
    if ((flags & kFlagHeaderCrc) && !in.skip(2)) return GzipHeaderResult::ReadFailed;
    h.dataOffset = in.offset();
    return GzipHeaderResult::Ok;
}

namespace {

bool ListGzipMember(File& file) {
    auto fail = [] {
        ShowError(kReaderHelpTopic, nullptr, 502);
        CloseArchive();
        return false;
    };
    std::uint64_t fileSize = 0;
    std::int64_t fileTime = 0;
    if (!FileSizeAndTime(file, fileSize, fileTime)) return fail();

    GzipHeader h;
    GzipHeaderResult r = ReadGzipHeader(file, h);
    if (r == GzipHeaderResult::NameTooLarge) {
        ShowError(kReaderHelpTopic, nullptr, kGzipNameTooLargeText);
        return fail();
    }
    if (r != GzipHeaderResult::Ok) {
        if (r != GzipHeaderResult::ReadFailed) ShowError(kReaderHelpTopic, nullptr, static_cast<int>(r));
        return fail();
    }

    std::string name = h.name;
    if (!h.hasName) {
        const FileId& id = Open().file_id;
        const std::string fileName = id.has_extension ? id.name + "." + id.extension : id.name;
        const MemberNameGuess derived = MemberNameFromFileName(fileName, CompressedKind::Gzip);
        name = derived.name;
        if (derived.guess) {
            // The "." invites the extension the name is likely missing.
            name = AskMemberName(derived.name + ".", nullptr);
            if (name.empty()) {
                // Cancelled: nothing to show and nothing more to say.
                CloseArchive();
                return false;
            }
        }
    }
    std::int64_t stamp = h.mtime != 0 ? h.mtime : fileTime;
    Open().data_offset = h.dataOffset;
    AddEntry(name, false, UnixToDosTime(stamp), kUnknownSize, EntrySize(fileSize));
    return true;
}

}  // namespace

bool ReadGzipDirectory(File& file) {
    return ReadMembers([&file] { return ListGzipMember(file); });
}

}  // namespace orvane
