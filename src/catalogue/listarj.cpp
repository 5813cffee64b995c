// ARJ directory reader.
//
// An ARJ archive is a chain of headers, each "60 EA", a 16-bit size, that
// many bytes of basic header, their CRC-32 and a list of extended headers;
// member data follows each member header. The first header describes the
// archive itself; a header of size 0 ends the chain. The archive may follow
// a self-extractor stub, so the walk starts where the header search found
// the main header.
//
// Debian's arj (host system 2, Unix) stores a Unix time in the DOS date-time
// field; every other host stores a DOS date and time. Member names from a
// Unix host are UTF-8 when they decode as such, otherwise code page 437.
#include "catalogue/listarj.h"

#include <array>
#include <cstring>
#include <vector>

#include "catalogue/detect.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "codecs/crc32.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

constexpr std::uint8_t kHostUnix = 2;
constexpr std::uint8_t kFlagEncrypted = 0x01;
constexpr std::uint8_t kTypeDirectory = 3;
constexpr std::uint8_t kTypeVolumeLabel = 4;
constexpr std::uint8_t kTypeChapterLabel = 5;
// The basic header fields read here end with the original size at 16..19.
constexpr std::uint32_t kFixedFields = 20;

// Reads the header at the file position into `header` (its basic part) and
// steps over its extended headers. `size` 0 means the end of the archive.
ArjResult ReadHeader(File& file, std::uint64_t fileSize, std::vector<std::uint8_t>& header,
                     std::uint32_t& size) {
    std::array<std::uint8_t, 4> head;
    if (!file.readExact(head)) return ArjResult::ReadError;
    if (head[0] != 0x60 || head[1] != 0xEA) return ArjResult::BadHeader;
    size = Le16(&head[2]);
    if (size == 0) return ArjResult::Ok;
    if (size > kArjMaxHeader) return ArjResult::BadHeader;
    header.resize(size + 4);
    if (!file.readExact(header)) return ArjResult::ReadError;
    std::uint32_t crc = codecs::Crc32(0, std::span<const std::uint8_t>(header.data(), size));
    if (crc != Le32(&header[size])) return ArjResult::CrcError;
    for (;;) {
        std::array<std::uint8_t, 2> ext;
        if (!file.readExact(ext)) return ArjResult::ReadError;
        std::uint32_t extSize = Le16(ext.data());
        if (extSize == 0) break;
        std::int64_t at = file.tell();
        std::uint64_t next = static_cast<std::uint64_t>(at) + extSize + 4;
        if (at < 0 || next > fileSize || !file.seek(next)) return ArjResult::ReadError;
    }
    return ArjResult::Ok;
}

}  // namespace

ArjResult WalkArj(File& file, const MemberFn& onMember) {
    std::int64_t length = file.size();
    if (length < 0) return ArjResult::ReadError;
    auto fileSize = static_cast<std::uint64_t>(length);

    std::optional<std::uint64_t> start = LocateArjHeader(file);
    if (!start || !file.seek(*start)) return ArjResult::NotArj;

    std::vector<std::uint8_t> header;
    header.reserve(kArjMaxHeader + 4);
    std::uint32_t size = 0;
    if (ReadHeader(file, fileSize, header, size) != ArjResult::Ok || size == 0) return ArjResult::NotArj;

    for (;;) {
        ArjResult r = ReadHeader(file, fileSize, header, size);
        if (r != ArjResult::Ok) return r;
        if (size == 0) return ArjResult::Ok;

        std::uint32_t nameAt = header[0];   // the first-header size is where the name starts
        if (nameAt < kFixedFields || nameAt >= size) return ArjResult::BadHeader;
        const std::uint8_t* b = header.data();
        const void* nul = std::memchr(b + nameAt, 0, size - nameAt);
        if (!nul) return ArjResult::BadHeader;
        std::string_view rawName(reinterpret_cast<const char*>(b + nameAt),
                                 static_cast<const std::uint8_t*>(nul) - (b + nameAt));

        std::uint8_t host = b[3];
        std::uint8_t flags = b[4];
        std::uint8_t type = b[6];
        std::uint32_t stamp = Le32(b + 8);
        std::uint32_t packed = Le32(b + 12);
        std::uint32_t original = Le32(b + 16);

        if (type != kTypeVolumeLabel && type != kTypeChapterLabel) {
            ListedMember m;
            m.path = DecodeName(rawName, host == kHostUnix ? NameCoding::Utf8OrCp437 : NameCoding::Cp437);
            // A directory is handed on with a final separator, so that the
            // entry list counts its name but does not list it.
            if (type == kTypeDirectory) m.path.push_back('/');
            m.encrypted = (flags & kFlagEncrypted) != 0;
            m.dosDateTime = host == kHostUnix ? UnixToDosTime(stamp) : stamp;
            m.size = original;
            m.packed = packed;
            onMember(m);
        }

        std::int64_t at = file.tell();
        if (at < 0 || !file.seek(static_cast<std::uint64_t>(at) + packed)) return ArjResult::ReadError;
    }
}

bool ReadArjDirectory(File& file) {
    return ReadMembers([&file] {
        ArjResult r = WalkArj(file, [](const ListedMember& m) {
            AddEntry(m.path, m.encrypted, m.dosDateTime, m.size, m.packed);
        });
        if (r == ArjResult::Ok) return true;
        ShowError(kReaderHelpTopic, nullptr, static_cast<int>(r));
        CloseArchive();
        return false;
    });
}

}  // namespace orvane
