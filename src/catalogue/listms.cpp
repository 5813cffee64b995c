// Microsoft-compress (SZDD and KWAJ) directory reader.
//
// Such a file holds one member. SZDD files are named after their member with
// the last character replaced by "_", and keep that character in header
// byte 9 (or 0 when it was not recorded); the expanded size is at 10. KWAJ
// headers may store the member's name and extension and its size; the
// LZ codec (codecs/lzexpand) reads them. The member's time is the file's own.
#include <array>
#include <cstring>

#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "catalogue/readutil.h"
#include "formats/member_name.h"
#include "codecs/lzexpand.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

constexpr int kLzHelpTopic = 174;

enum class MsHeader { Ok, NotMsCompress, Cancelled, Unreadable };

std::string FilePartOf(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

MsHeader ReadHeader(File& file, std::string_view archivePath, std::string& name, std::uint64_t* size) {
    std::array<std::uint8_t, 14> h{};
    if (!file.seek(0) || !file.readExact(h)) return MsHeader::NotMsCompress;
    static constexpr std::uint8_t kSzddTail[4] = {0x88, 0xF0, 0x27, 0x33};
    if (std::memcmp(h.data(), "SZDD", 4) == 0 || std::memcmp(h.data() + 4, kSzddTail, 4) == 0) {
        file.seek(0);
        const std::string fileName = FilePartOf(archivePath);
        const MemberNameGuess derived = MemberNameFromFileName(fileName, CompressedKind::Szdd, h[9]);
        name = derived.name;
        if (derived.guess) {
            // The header lost the last character: the user completes it.
            // The content test asks nothing and keeps the file's own name.
            if (!size) {
                name = fileName;
            } else {
                name = AskMemberName(derived.name, nullptr);
                if (name.empty()) return MsHeader::Cancelled;
            }
        }
        if (size) *size = Le32(&h[10]);
        return MsHeader::Ok;
    }

    std::array<std::uint8_t, 18> k{};
    if (!file.seek(0) || !file.readExact(k) || std::memcmp(k.data(), "KWAJ", 4) != 0)
        return MsHeader::NotMsCompress;
    file.seek(0);
    codecs::LzInfo info;
    if (codecs::LzReadInfo(file.fd(), archivePath, info) != codecs::LzStatus::Ok) {
        if (size) ShowError(kLzHelpTopic, nullptr, 616);
        return MsHeader::Unreadable;
    }
    file.seek(0);
    name = info.expandedName;
    if (size) *size = info.expandedSize ? EntrySize(*info.expandedSize) : kUnknownSize;
    return MsHeader::Ok;
}

}  // namespace

bool ReadMsCompressHeader(File& file, std::string_view archivePath, std::string& name, std::uint64_t* size) {
    return ReadHeader(file, archivePath, name, size) == MsHeader::Ok;
}

bool ReadMsCompressDirectory(File& file) {
    return ReadMembers([&file] {
        std::uint64_t fileSize = 0;
        std::int64_t fileTime = 0;
        std::string name;
        std::uint64_t size = 0;
        MsHeader r = FileSizeAndTime(file, fileSize, fileTime) ? ReadHeader(file, Open().path, name, &size)
                                                               : MsHeader::Unreadable;
        if (r != MsHeader::Ok) {
            // A cancelled name question is the user's choice, not a damaged file.
            if (r != MsHeader::Cancelled) ShowError(kReaderHelpTopic, nullptr, 502);
            CloseArchive();
            return false;
        }
        AddEntry(name, false, UnixToDosTime(fileTime), size, EntrySize(fileSize));
        return true;
    });
}

}  // namespace orvane
