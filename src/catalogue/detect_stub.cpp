// The catalogue without the ARJ, LZH, ARC, TAR, gzip and Microsoft-compress
// readers (readers.cmake adds them): no file is recognised as one of those
// kinds by its content, and a file opened as one by its extension is
// refused with "Invalid archive directory".
#include "catalogue/detect.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

bool Refuse() {
    ShowError(1, nullptr, 502);
    CloseArchive();
    return false;
}

}  // namespace

bool FindArjHeader(File&) { return false; }
bool FindLzhHeader(File&) { return false; }

bool ReadLzhDirectory(File&) { return Refuse(); }
bool ReadArjDirectory(File&) { return Refuse(); }
bool ReadArcDirectory(File&) { return Refuse(); }
bool ReadTarDirectory(File&) { return Refuse(); }
bool ReadGzipDirectory(File&) { return Refuse(); }
bool ReadMsCompressDirectory(File&) { return Refuse(); }

}  // namespace orvane
