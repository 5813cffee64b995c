// The catalogue's half of a TAR file opened from inside a gzip or compress
// file (x.tgz, x.tar.gz, x.tar.Z): which member may be offered, and the open
// archive that is a decompressed copy in a private temporary directory. The
// offer itself, with its question and the decompression through the unzip
// engine, is an operation (operations/open_gztar.cpp).
//
// Exactly the extracted file is opened and later deleted
// (RemoveTemporaryTar, from CloseArchive), with its directory; the
// compressed file itself is never touched.
#include <unistd.h>

#include <string>

#include "catalogue/fileid.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "platform/ascii.h"
#include "platform/misc.h"

namespace orvane {

namespace {

std::string DirectoryOf(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

bool HasTarExtension(std::string_view name) {
    std::size_t dot = name.find_last_of('.');
    return dot != std::string_view::npos && EqualsNoCase(name.substr(dot + 1), "tar");
}

// Only the file directly inside the private directory is ever removed.
void RemoveInside(const std::string& directory, const std::string& file) {
    const std::string inside = AddBackslash(directory);
    if (!directory.empty() && file.size() > inside.size() && file.compare(0, inside.size(), inside) == 0 &&
        file.find('/', inside.size()) == std::string::npos)
        ::unlink(file.c_str());
    if (!directory.empty()) ::rmdir(directory.c_str());
}

}  // namespace

std::optional<std::string> TarMemberToOffer() {
    const OpenArchive& a = Open();
    if (a.kind != KIND_GZIP || a.temporary_tar || a.list.count() != 1) return std::nullopt;
    const ArchiveEntry& entry = *a.list.entries.front();
    std::string member(entry.file_part());
    if (!HasTarExtension(member) || member == "." || member == "..") return std::nullopt;
    return entry.path;
}

bool OpenTemporaryTar(const std::string& directory, const std::string& tarPath) {
    OpenArchive& a = Open();
    const std::string original = a.path;
    CloseArchive();
    a.candidate = tarPath;
    if (CheckArchiveName(false, nullptr) != CHECK_EXISTING || !OpenArchiveFile(false)) {
        // The TAR reader has said what is wrong with it.
        RemoveInside(directory, tarPath);
        return false;
    }
    a.temporary_tar = true;
    a.original_path = original;
    a.temporary_dir = directory;
    return true;
}

void RemoveTemporaryTar() {
    OpenArchive& a = Open();
    if (!a.temporary_tar) return;
    RemoveInside(a.temporary_dir, a.path);
    // Quietly: the compressed file's directory may be gone by now.
    if (!a.original_path.empty() && ::chdir(DirectoryOf(a.original_path).c_str()) != 0) {
    }
    a.temporary_tar = false;
    a.original_path.clear();
    a.temporary_dir.clear();
}

}  // namespace orvane
