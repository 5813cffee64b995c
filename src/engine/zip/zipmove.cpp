// The end of a move: the files that are now in the archive are deleted.
//
// A file goes only when its content is certainly in the new archive: this
// run wrote it there, the file did not change while it was read, and it is
// still the same file in the same state (inode, size, modification and
// change times) just before the unlink; or (a member found up to date) the
// file's size and CRC-32 equal the member's, read from a file that did not
// change during that read nor since. A DOS time, with its two-second steps,
// is no proof that a file is the member. Directories go last, deepest first,
// and only when they are empty.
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

// The state of what the name holds now. A symbolic link is judged by its
// file (that is what was read); the unlink then removes only the link.
bool StateNow(const std::string& path, struct stat& st) {
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode);
}

// Reads the file and compares it with the member; `seen` is its state when
// the read began, the same as when it ended.
bool SameContent(const Entry& e, struct stat& seen) {
    int fd = ::open(e.diskName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    bool same = ::fstat(fd, &seen) == 0 && S_ISREG(seen.st_mode) &&
                static_cast<std::uint64_t>(seen.st_size) == e.size;
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> buf(1 << 18);
    while (same) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) same = false;
        if (n <= 0) break;
        crc = codecs::Crc32(crc, {buf.data(), static_cast<std::size_t>(n)});
    }
    struct stat after;
    same = same && ::fstat(fd, &after) == 0 && SameFileState(seen, after);
    ::close(fd);
    return same && crc == e.crc;
}

// Whether the file may go: its content is the member's, and the name still
// holds that file in that state.
bool SafeToDelete(const Entry& e) {
    struct stat seen {};
    if (e.wrote) {
        if (e.changedWhileRead) return false;
        seen = e.zipped;
        if (static_cast<std::uint64_t>(seen.st_size) != e.size) return false;
    } else if (!SameContent(e, seen)) {
        return false;
    }
    struct stat now;
    return StateNow(e.diskName, now) && SameFileState(seen, now);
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
        if (!SafeToDelete(*e)) {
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
