// ARJ directory reader: the catalogue's walk over the member headers that
// formats/arj_header.h reads (the layout is described there).
#include "catalogue/listarj.h"

#include "catalogue/detect.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "formats/arj_header.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

ArjResult ResultOf(ArjHeaderRead r) {
    switch (r) {
    case ArjHeaderRead::Header:
    case ArjHeaderRead::End: return ArjResult::Ok;
    case ArjHeaderRead::Truncated: return ArjResult::ReadError;
    case ArjHeaderRead::BadHeader: return ArjResult::BadHeader;
    case ArjHeaderRead::CrcError: return ArjResult::CrcError;
    }
    return ArjResult::BadHeader;
}

}  // namespace

ArjResult WalkArj(File& file, const MemberFn& onMember) {
    std::int64_t length = file.size();
    if (length < 0) return ArjResult::ReadError;

    std::optional<std::uint64_t> start = LocateArjHeader(file);
    if (!start || !file.seek(*start)) return ArjResult::NotArj;

    const ArjReadFn read = [&file](std::span<std::uint8_t> out) {
        std::size_t done = 0;
        while (done < out.size()) {
            std::ptrdiff_t got = file.read(out.subspan(done));
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    };
    ArjHeaderFields h;
    if (ReadArjHeader(read, h) != ArjHeaderRead::Header) return ArjResult::NotArj;

    for (;;) {
        ArjHeaderRead r = ReadArjHeader(read, h);
        if (r != ArjHeaderRead::Header) return ResultOf(r);

        if (!h.isLabel()) {
            ListedMember m;
            m.path = h.nameText();
            // A directory is handed on with a final separator, so that the
            // entry list counts its name but does not list it.
            if (h.isDirectory()) m.path.push_back('/');
            m.encrypted = h.garbled();
            m.dosDateTime = h.dosDateTime();
            m.size = h.size;
            m.packed = h.packed;
            m.method = h.method == 0 ? std::string("Stored") : "Method " + std::to_string(h.method);
            onMember(m);
        }

        std::int64_t at = file.tell();
        if (at < 0 || static_cast<std::uint64_t>(at) + h.packed > static_cast<std::uint64_t>(length) ||
            !file.seek(static_cast<std::uint64_t>(at) + h.packed))
            return ArjResult::ReadError;
    }
}

bool ReadArjDirectory(File& file) {
    return ReadMembers([&file] {
        ArjResult r = WalkArj(file, [](const ListedMember& m) {
            AddEntry(m.path, m.encrypted, m.dosDateTime, m.size, m.packed, m.method);
        });
        if (r == ArjResult::Ok) return true;
        ShowError(kReaderHelpTopic, nullptr, static_cast<int>(r));
        CloseArchive();
        return false;
    });
}

}  // namespace orvane
