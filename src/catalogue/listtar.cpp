// TAR directory reader.
//
// The walk itself, with every check of headers, checksums, sizes and the
// archive's end, is formats/tar.h: the extraction walks with the same code,
// so the list shows exactly what extraction will write. Here the regular
// files become entries: sparse files under the name and size of the file
// they stand for, with the bytes stored for them as the packed size. Any
// fault stops the read with "Invalid archive directory". Names are UTF-8
// when they decode as such, else code page 437.
#include "catalogue/listtar.h"

#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "formats/tar.h"
#include "platform/msgbox.h"

namespace orvane {

TarResult WalkTar(File& file, const MemberFn& onMember) {
    std::int64_t length = file.size();
    if (length < 0) return TarResult::Invalid;
    auto read = [&file](std::uint64_t offset, std::span<std::uint8_t> out) {
        return file.seek(offset) && file.readExact(out);
    };
    TarWalkResult r = WalkTarArchive(static_cast<std::uint64_t>(length), read, [&](const TarMember& t) {
        if (t.kind != TarEntryKind::File) return true;
        ListedMember m;
        m.path = TarNameText(t.name);
        m.dosDateTime = UnixToDosTime(t.mtime);
        m.size = EntrySize(t.size);
        m.packed = EntrySize(t.storedSize);
        m.method = "Stored";
        onMember(m);
        return true;
    });
    return r == TarWalkResult::Ok ? TarResult::Ok : TarResult::Invalid;
}

bool ReadTarDirectory(File& file) {
    return ReadMembers([&file] {
        TarResult r = WalkTar(file, [](const ListedMember& m) {
            AddEntry(m.path, false, m.dosDateTime, m.size, m.packed, m.method);
        });
        if (r == TarResult::Ok) return true;
        ShowError(kReaderHelpTopic, nullptr, 502);
        CloseArchive();
        return false;
    });
}

}  // namespace orvane
