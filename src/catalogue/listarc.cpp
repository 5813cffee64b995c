// ARC directory reader.
//
// The headers are read by formats/arc_header.h, the reader extraction uses
// too. Information records of later archivers (methods 20 to 29) are
// stepped over; an ARC-6 subdirectory (method 30) ends the read, since the
// external ARC programs cannot process one.
#include "catalogue/listarc.h"

#include <array>

#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "formats/arc_header.h"
#include "platform/msgbox.h"

namespace orvane {

ArcResult WalkArc(File& file, const MemberFn& onMember) {
    std::uint64_t at = 0;
    std::array<std::uint8_t, kArcHeaderSize> b;
    for (;;) {
        if (!file.seek(at)) return ArcResult::HeaderIo;
        std::ptrdiff_t got = file.read(b);
        if (got < 0) return ArcResult::HeaderIo;
        ArcHeaderFields h;
        switch (ReadArcHeaderFields(std::span<const std::uint8_t>(b.data(), static_cast<std::size_t>(got)), h)) {
        case ArcHeaderRead::End: return ArcResult::Ok;
        case ArcHeaderRead::Truncated: return ArcResult::HeaderIo;
        case ArcHeaderRead::NotHeader: return ArcResult::InvalidHeader;
        case ArcHeaderRead::Subdirectory: return ArcResult::Subdirectory;
        case ArcHeaderRead::Information: break;
        case ArcHeaderRead::Member: {
            ListedMember m;
            m.path = ArcMemberName(h);
            m.dosDateTime = h.dosDateTime();
            m.size = h.size;
            m.packed = h.packed;
            m.method = ArcMethodWord(h.method);
            onMember(m);
            break;
        }
        }
        at += h.headerBytes + h.packed;
    }
}

bool ReadArcDirectory(File& file) {
    return ReadMembers([&file] {
        ArcResult r = WalkArc(file, [](const ListedMember& m) {
            AddEntry(m.path, false, m.dosDateTime, m.size, m.packed, m.method);
        });
        if (r == ArcResult::Ok) return true;
        ShowError(kReaderHelpTopic, nullptr, static_cast<int>(r));
        CloseArchive();
        return false;
    });
}

}  // namespace orvane
