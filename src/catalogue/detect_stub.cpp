// The catalogue without the ARJ, LZH, ARC, TAR, gzip and Microsoft-compress
// readers (readers.cmake adds them): no file is recognised as ARJ or LZH by
// its content, and a file opened as one of those kinds by its extension is
// refused with "Invalid archive directory".
#include <unistd.h>

#include <cstring>

#include "catalogue/detect.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

bool Refuse() {
    ShowError(kReaderHelpTopic, nullptr, 502);
    CloseArchive();
    return false;
}

}  // namespace

bool FindArjHeader(File&) { return false; }
bool FindLzhHeader(File&) { return false; }

bool IsMsCompressFile(File& file) {
    static constexpr std::uint8_t kSzdd[] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
    static constexpr std::uint8_t kKwaj[] = {'K', 'W', 'A', 'J', 0x88, 0xF0, 0x27, 0xD1};
    std::uint8_t head[14];
    if (!file.seek(0) || !file.readExact(head)) return false;
    return std::memcmp(head, kSzdd, 8) == 0 || std::memcmp(head, kKwaj, 8) == 0;
}

bool ReadLzhDirectory(File&) { return Refuse(); }
bool ReadArjDirectory(File&) { return Refuse(); }
bool ReadArcDirectory(File&) { return Refuse(); }
bool ReadTarDirectory(File&) { return Refuse(); }
bool ReadGzipDirectory(File&) { return Refuse(); }
bool ReadMsCompressDirectory(File&) { return Refuse(); }

void RemoveTemporaryTar() {
    OpenArchive& a = Open();
    if (!a.temporary_tar) return;
    if (!a.path.empty()) ::unlink(a.path.c_str());
    if (!a.temporary_dir.empty()) ::rmdir(a.temporary_dir.c_str());
    if (!a.original_path.empty()) {
        FileId original;
        ParseFileId(a.original_path, original);
        // Quietly: the compressed file's directory may be gone by now.
        if (::chdir(original.directory.empty() ? "/" : original.directory.c_str()) != 0) {
        }
    }
    a.temporary_tar = false;
    a.original_path.clear();
    a.temporary_dir.clear();
}

}  // namespace orvane
