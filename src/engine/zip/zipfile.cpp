// Disk files as the zip engine sees them: DOS time, attributes, size.
#include <sys/stat.h>

#include "engine/zip/zipentry.h"
#include "formats/dostime.h"

namespace orvane::zip {

bool TakeFileInfo(std::string_view path, FileInfo& info, bool allowDirectory) {
    struct stat st;
    std::string p(path);
    if (!p.empty() && p.size() > 1 && p.back() == '/') p.pop_back();
    if (::stat(p.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        if (!allowDirectory) return false;
        info.directory = true;
    } else if (!S_ISREG(st.st_mode)) {
        return false;
    } else {
        info.directory = false;
    }
    // Rounded up to an even second, so that an unchanged file is never newer
    // than its member.
    info.dosDateTime = UnixToDosTime(static_cast<std::int64_t>(st.st_mtim.tv_sec));
    info.attributes = (static_cast<std::uint32_t>(st.st_mode & 0xFFFF) << 16) |
                      ((st.st_mode & S_IWUSR) ? 0u : 1u);
    info.size = info.directory ? 0 : static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool SameFileState(const struct stat& a, const struct stat& b) {
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace orvane::zip
