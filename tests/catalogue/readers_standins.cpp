// Weak stand-ins for the catalogue core, so that the format walkers can be
// linked and tested before the entry list and the file identifiers exist in
// this tree. Any real definition replaces them at link time.
#include <string>

#include "catalogue/fileid.h"
#include "catalogue/list.h"
#include "platform/misc.h"

namespace orvane {

#define WEAK __attribute__((weak))

WEAK OpenArchive& Open() {
    static OpenArchive a;
    return a;
}
WEAK void ClearEntries() { Open().list = EntryList{}; }
WEAK void AddEntry(std::string_view path, bool encrypted, std::uint32_t dosDateTime, std::uint32_t size,
                   std::uint32_t packedSize) {
    auto e = std::make_unique<ArchiveEntry>();
    e->path = std::string(path);
    e->encrypted = encrypted;
    e->date_time = dosDateTime;
    e->size = size;
    e->packed_size = packedSize;
    Open().list.entries.push_back(std::move(e));
}
WEAK void FinishEntries() {}
WEAK void CloseArchive() { Open().path.clear(); }
WEAK CheckResult CheckArchiveName(bool, Owner, std::string_view) { return CHECK_FAILED; }
WEAK bool OpenArchiveFile(bool) { return false; }

WEAK std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
        else if (static_cast<unsigned char>(c) == 0x82) out += "\xc3\xa9";
        else out += "?";
    }
    return out;
}
WEAK bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > bytes.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}
WEAK std::string EscapeControls(std::string_view name) { return std::string(name); }

WEAK std::optional<std::string> MakeTempSubdirectory() { return std::nullopt; }
WEAK std::string AddBackslash(std::string_view path) {
    std::string p(path);
    if (p.empty() || p.back() != '/') p.push_back('/');
    return p;
}

}  // namespace orvane
