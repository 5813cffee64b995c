// The end of a move: the files that are now in the archive are deleted.
//
// A file goes only when its content is certainly in the new archive: this
// run wrote it there and the file has not changed since (same inode, size
// and modification time), or (a member found up to date) the file's size
// and CRC-32 equal the member's. A DOS time, with its two-second steps, is no
// proof that a file is the member. Directories go last, deepest first, and
// only when they are empty.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/zip/zipentry.h"
#include "codecs/crc32.h"

namespace orvane::zip {

namespace {

constexpr std::string_view kDeleting = "was deleting moved files and directories";

bool SameContent(const Entry& e) {
    int fd = ::open(e.diskName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::uint64_t>(st.st_size) == e.size;
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> buf(1 << 18);
    while (same) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) same = false;
        if (n <= 0) break;
        crc = codecs::Crc32(crc, {buf.data(), static_cast<std::size_t>(n)});
    }
    ::close(fd);
    return same && crc == e.crc;
}

// The file is still the one whose content went into the archive: same file,
// same size, same modification time (to the nanosecond).
bool Unchanged(const Entry& e) {
    struct stat st;
    if (::stat(e.diskName.c_str(), &st) != 0) return false;
    const struct stat& z = e.zipped;
    return st.st_dev == z.st_dev && st.st_ino == z.st_ino && st.st_size == z.st_size &&
           static_cast<std::uint64_t>(st.st_size) == e.size && st.st_mtim.tv_sec == z.st_mtim.tv_sec &&
           st.st_mtim.tv_nsec == z.st_mtim.tv_nsec;
}

}  // namespace

void DeleteMovedFiles(ZipRun& run, const std::vector<Entry*>& written) {
    std::vector<Entry*> directories;
    for (Entry* e : written) {
        if (!e->mark && !e->trash) continue;
        if (e->diskName.empty()) continue;
        if (e->isDirectory() || e->diskName.back() == '/') {
            directories.push_back(e);
            continue;
        }
        if (e->wrote ? !Unchanged(*e) : !SameContent(*e)) {
            run.ctx.zipWarning("not deleted, differs from its member: ", e->diskName);
            continue;
        }
        if (::unlink(e->diskName.c_str()) != 0 && errno != ENOENT) run.ctx.failZip(ZIP_ERR_NOT_FOUND, kDeleting);
    }
    std::sort(directories.begin(), directories.end(),
              [](const Entry* a, const Entry* b) { return a->diskName > b->diskName; });
    for (Entry* d : directories) {
        std::string path = d->diskName;
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        if (::rmdir(path.c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST && errno != ENOENT)
            run.ctx.failZip(ZIP_ERR_NOT_FOUND, kDeleting);
    }
}

}  // namespace orvane::zip
