// ARC directory reader.
//
// Each member is a header and its data: marker 0x1A, method, a 13-byte name
// field, packed size, DOS date and time, CRC-16 and original size (29 bytes;
// the original ARC 1 method has no original-size field, 25 bytes). Method 0
// ends the archive. Methods 20 and above carry information records of later
// archivers and are stepped over; method 30 opens an ARC-6 subdirectory,
// which the external ARC programs cannot process. Names are code page 437.
#include "catalogue/listarc.h"

#include <array>
#include <cstring>

#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

constexpr std::uint8_t kMarker = 0x1A;
constexpr std::uint8_t kMethodEnd = 0;
constexpr std::uint8_t kMethodOldStored = 1;   // header without the original size
constexpr std::uint8_t kMethodFirstInfo = 20;
constexpr std::uint8_t kMethodSubdirectory = 30;
constexpr std::size_t kHeaderSize = 29;
constexpr std::size_t kOldHeaderSize = 25;
constexpr std::size_t kNameField = 13;

}  // namespace

ArcResult WalkArc(File& file, const MemberFn& onMember) {
    std::uint64_t at = 0;
    std::array<std::uint8_t, kHeaderSize> b;
    for (;;) {
        b.fill(0);
        if (!file.seek(at)) return ArcResult::HeaderIo;
        std::ptrdiff_t got = file.read(b);
        if (got < 2) return ArcResult::HeaderIo;
        if (b[0] != kMarker) return ArcResult::InvalidHeader;
        std::uint8_t method = b[1];
        if (method == kMethodEnd) return ArcResult::Ok;
        if (method == kMethodSubdirectory) return ArcResult::Subdirectory;
        std::size_t headerSize = method == kMethodOldStored ? kOldHeaderSize : kHeaderSize;
        if (static_cast<std::size_t>(got) < headerSize) return ArcResult::HeaderIo;

        // The name field is 13 bytes; its last byte is taken as the end even
        // when the archive left no zero inside it.
        b[2 + kNameField - 1] = 0;
        std::string_view rawName(reinterpret_cast<const char*>(&b[2]),
                                 std::strlen(reinterpret_cast<const char*>(&b[2])));
        std::uint32_t packed = Le32(&b[15]);
        std::uint32_t date = Le16(&b[19]);
        std::uint32_t time = Le16(&b[21]);
        std::uint32_t original = method == kMethodOldStored ? packed : Le32(&b[25]);

        if (method < kMethodFirstInfo) {
            ListedMember m;
            m.path = DecodeName(rawName, NameCoding::Cp437);
            m.dosDateTime = (date << 16) | time;
            m.size = original;
            m.packed = packed;
            onMember(m);
        }
        at += headerSize + packed;
    }
}

bool ReadArcDirectory(File& file) {
    return ReadMembers([&file] {
        ArcResult r = WalkArc(file, [](const ListedMember& m) {
            AddEntry(m.path, false, m.dosDateTime, m.size, m.packed);
        });
        if (r == ArcResult::Ok) return true;
        ShowError(kReaderHelpTopic, nullptr, static_cast<int>(r));
        CloseArchive();
        return false;
    });
}

}  // namespace orvane
