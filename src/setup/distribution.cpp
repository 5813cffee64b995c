#include "setup/distribution.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>

#include "codecs/lzexpand.h"
#include "formats/dostime.h"

namespace orvane::setup {
namespace {

constexpr DistributionFile kTable[] = {
    {"README.TXT", 0},
    {"ORVANE.TXT", 0},
#include "dist_help_files.inc"
    {"orvanen$", 't'},
    {"orvane-cl$", 'i'},
    {"q$", 'v'},
    {"liborvane-engine.s$", 'o'},
    {"LICENSE.TXT", 0},
    {"VENDOR.TXT", 0},
    {"WHATSNEW.TXT", 0},
    {"FILE_ID.DIZ", 0},
};

}  // namespace

std::span<const DistributionFile> DistributionTable() { return kTable; }

std::string InstalledName(const DistributionFile& file) {
    std::string name(file.diskName);
    if (file.lastChar != 0 && !name.empty()) name.back() = file.lastChar;
    return name;
}

std::optional<std::uint32_t> DosStampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Truncated, as a DOS directory entry shows a file's time: two files
    // stamped with the same second compare equal however the rounding goes.
    return UnixToDosTime(st.st_mtime, DosSeconds::Truncate);
}

std::optional<std::uint64_t> InstalledSize(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::uint64_t> size;
    struct stat st {};
    if (::fstat(fd, &st) == 0) size = static_cast<std::uint64_t>(st.st_size);
    codecs::LzInfo info;
    if (size && codecs::LzReadInfo(fd, path, info) == codecs::LzStatus::Ok && info.format == codecs::LzFormat::Szdd &&
        info.expandedSize) {
        size = info.expandedSize;
    }
    ::close(fd);
    return size;
}

std::optional<std::uint64_t> FreeBytes(const std::string& directory) {
    // The directory may not exist yet: setup makes it after the check, so
    // the nearest existing parent tells the file system.
    std::string at = directory.empty() ? std::string(".") : directory;
    for (;;) {
        struct statvfs vfs {};
        if (::statvfs(at.c_str(), &vfs) == 0) {
            return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
        }
        if (at == "/" || at == ".") return std::nullopt;
        while (at.size() > 1 && at.back() == '/') at.pop_back();
        const std::size_t slash = at.rfind('/');
        at = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : at.substr(0, slash);
    }
}

}  // namespace orvane::setup
