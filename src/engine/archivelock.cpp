// The lock file beside an archive and the OFD lock on it.
#include "engine/archivelock.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace orvane {

namespace {

constexpr std::string_view kSuffix = ".orvane-lock";
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// Rounds of "the name no longer leads to the file we locked" before giving
// up as busy: each takes another process's release in between.
constexpr int kNameRaces = 16;

std::string DirectoryPart(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string_view BasePart(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The lock file's mode: who may change the archive may take its lock (and
// its owner always may, even when a stale file of a read-only archive is
// left behind). Without an archive, what a new file gets (the umask's say).
// 0: no mode to set after creating.
mode_t LockMode(const std::string& archive) {
    struct stat st;
    if (::stat(archive.c_str(), &st) == 0) return (st.st_mode & 0666) | 0600;
    return 0;
}

void Pause() {
    struct timespec ts{0, static_cast<long>(std::chrono::nanoseconds(kPollInterval).count())};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace

std::string ArchiveRealPath(std::string_view archive) {
    const std::string name(archive);
    char buf[PATH_MAX];
    if (::realpath(name.c_str(), buf)) return buf;
    if (!::realpath(DirectoryPart(name).c_str(), buf)) return {};
    std::string out = buf;
    if (out.back() != '/') out += '/';
    out += BasePart(name);
    return out;
}

std::string ArchiveLockPath(std::string_view realPath) {
    std::string dir = DirectoryPart(realPath);
    if (dir.back() != '/') dir += '/';
    std::string_view base = BasePart(realPath);
    std::string name = "." + std::string(base) + std::string(kSuffix);
    if (name.size() > NAME_MAX) {
        // FNV-1a of the name: stable, and short enough for any directory.
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (unsigned char c : base) h = (h ^ c) * 0x100000001b3ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        name = "." + std::string(hex) + std::string(kSuffix);
    }
    return dir + name;
}

bool IsArchiveLockName(std::string_view name) {
    return name.size() > kSuffix.size() + 1 && name.front() == '.' && name.ends_with(kSuffix);
}

ArchiveLock::ArchiveLock(ArchiveLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      archive_(std::move(other.archive_)),
      lockPath_(std::move(other.lockPath_)) {}

ArchiveLock& ArchiveLock::operator=(ArchiveLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        error_ = other.error_;
        archive_ = std::move(other.archive_);
        lockPath_ = std::move(other.lockPath_);
    }
    return *this;
}

ArchiveLock::State ArchiveLock::tryAcquire(std::string_view archive) {
    release();
    error_ = 0;
    archive_ = ArchiveRealPath(archive);
    if (archive_.empty()) {
        // No directory to hold the archive: nothing can be put there.
        lockPath_.clear();
        return State::NotNeeded;
    }
    lockPath_ = ArchiveLockPath(archive_);
    const mode_t mode = LockMode(archive_);
    for (int round = 0; round < kNameRaces; ++round) {
        bool created = true;
        int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                        mode ? mode : 0666);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(lockPath_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
            if (fd < 0 && errno == ENOENT) continue;   // its holder removed it just now
        }
        if (fd < 0) {
            error_ = errno;
            struct stat st;
            // A directory we may not write to (or a read-only file system)
            // cannot take a new archive either: the run fails later with its
            // own message and changes nothing. A lock file that is there but
            // cannot be opened is another matter: it may be held.
            if (error_ == EROFS || error_ == ENOENT || error_ == ENOTDIR) return State::NotNeeded;
            if ((error_ == EACCES || error_ == EPERM) && ::lstat(lockPath_.c_str(), &st) != 0) return State::NotNeeded;
            return State::Failed;
        }
        struct stat mine;
        const bool statted = ::fstat(fd, &mine) == 0;
        if (!statted || !S_ISREG(mine.st_mode)) {
            error_ = statted ? EINVAL : errno;   // EINVAL: not a file a lock can live in
            ::close(fd);
            return State::Failed;
        }
        // The umask narrowed the mode of a file we made.
        if (created && mode) (void)::fchmod(fd, mode);
        struct flock fl{};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            int e = errno;
            ::close(fd);
            if (e == EAGAIN || e == EACCES) return State::Busy;
            error_ = e;
            return State::Failed;
        }
        struct stat named;
        if (::lstat(lockPath_.c_str(), &named) == 0 && SameInode(named, mine)) {
            fd_ = fd;
            return State::Held;
        }
        // The holder before us removed the file after we had opened it:
        // ours is no longer the one the name leads to.
        ::close(fd);
    }
    return State::Busy;
}

ArchiveLock::State ArchiveLock::acquire(std::string_view archive, std::chrono::milliseconds wait,
                                        const std::function<bool()>& idle) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        State s = tryAcquire(archive);
        if (s != State::Busy) return s;
        if (std::chrono::steady_clock::now() >= deadline) return s;
        if (idle && !idle()) return s;
        Pause();
    }
}

void ArchiveLock::release() noexcept {
    if (fd_ < 0) return;
    // The name goes while the lock is still held, and only when it still
    // leads to our file; a process waiting on the old file then finds that
    // out and starts again with a new one.
    struct stat mine, named;
    if (::fstat(fd_, &mine) == 0 && ::lstat(lockPath_.c_str(), &named) == 0 && SameInode(mine, named))
        ::unlink(lockPath_.c_str());
    ::close(fd_);
    fd_ = -1;
}

}  // namespace orvane
