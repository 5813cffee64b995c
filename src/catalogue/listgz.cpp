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
// The header is read by formats/gzip.h. Flag 0x02 is the header CRC-16 of
// RFC 1952 and is stepped over; 0x20 (encrypted), 0x40 and 0x80 are refused. Stored names are UTF-8 when
// they decode as such, otherwise ISO 8859-1 as the RFC says; only their file
// part is kept, as gzip itself does when it restores a name.
#include "catalogue/listgz.h"

#include <array>
#include <climits>

#include "catalogue/list.h"
#include "catalogue/namedlg.h"
#include "catalogue/readers.h"
#include "catalogue/readutil.h"
#include "formats/gzip.h"
#include "formats/member_name.h"
#include "platform/ascii.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

// Reads a file from an offset byte by byte through a small buffer.
class HeaderBytes {
public:
    explicit HeaderBytes(File& file) : file_(file) {}

    bool get(std::uint8_t& c) {
        if (pos_ == len_) {
            std::ptrdiff_t got = file_.read(buf_);
            if (got <= 0) return false;
            len_ = static_cast<std::size_t>(got);
            pos_ = 0;
        }
        c = buf_[pos_++];
        return true;
    }

private:
    File& file_;
    std::array<std::uint8_t, 4096> buf_{};
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

std::string FilePartOf(std::string_view name) {
    std::size_t sep = name.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

}  // namespace

GzipHeaderResult ReadGzipHeader(File& file, GzipHeader& h, std::uint64_t offset) {
    h = GzipHeader{};
    std::array<std::uint8_t, 2> magic{};
    if (!file.seek(offset) || !file.readExact(magic)) return GzipHeaderResult::ReadFailed;
    if (!IsGzipMagic(magic[0], magic[1])) {
        h.kind = IsCompressMagic(magic[0], magic[1]) ? ContainerKind::Compress : ContainerKind::Other;
        h.dataOffset = offset + 2;
        return GzipHeaderResult::Ok;
    }
    h.kind = ContainerKind::Gzip;
    if (!file.seek(offset)) return GzipHeaderResult::ReadFailed;
    HeaderBytes in(file);
    GzipMemberHeader m;
    switch (ReadGzipMemberHeader([&in](std::uint8_t& c) { return in.get(c); }, m, PATH_MAX)) {
    case GzipHeaderStatus::Ok: break;
    case GzipHeaderStatus::UnknownMethod: return GzipHeaderResult::UnknownMethod;
    case GzipHeaderStatus::Encrypted: return GzipHeaderResult::Encrypted;
    case GzipHeaderStatus::Reserved: return GzipHeaderResult::Reserved;
    // A name that runs past the limit is too large even where the file
    // then ends without its NUL.
    case GzipHeaderStatus::Truncated:
        return m.nameTooLong ? GzipHeaderResult::NameTooLarge : GzipHeaderResult::ReadFailed;
    case GzipHeaderStatus::NotGzip: return GzipHeaderResult::ReadFailed;
    }
    h.mtime = m.mtime;
    if (m.hasName) {
        if (m.nameTooLong) return GzipHeaderResult::NameTooLarge;
        h.name = FilePartOf(DecodeName(m.name, NameCoding::Utf8OrLatin1));
        if (h.name.size() > NAME_MAX) return GzipHeaderResult::NameTooLarge;
        h.hasName = !h.name.empty();
    }
    h.dataOffset = offset + m.length;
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
    AddEntry(name, false, UnixToDosTime(stamp), kUnknownSize, EntrySize(fileSize),
             h.kind == ContainerKind::Compress ? "LZW" : "Deflated");
    return true;
}

}  // namespace

bool ReadGzipDirectory(File& file) {
    return ReadMembers([&file] { return ListGzipMember(file); });
}

}  // namespace orvane
