#include "engine/unzip/unzip_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <limits>

#include "formats/dostime.h"

namespace orvane::engine {

namespace {

long RealNameMax(int dirfd) {
    struct statvfs vs;
    if (::fstatvfs(dirfd, &vs) != 0) return 255;
    return static_cast<long>(vs.f_namemax);
}

NameMaxProbe g_nameMax = &RealNameMax;

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Why an openat of a directory component failed, told apart by a look that
// does not follow links either.
OutputTree::Status Classify(int dirfd, const std::string& name) {
    struct stat st;
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return OutputTree::Status::LinkInTheWay;
        if (!S_ISDIR(st.st_mode)) return OutputTree::Status::FileInTheWay;
    }
    return OutputTree::Status::CannotCreate;
}

// Temporary names need only be unlikely to collide: O_EXCL settles the rest.
std::uint64_t NextTempNumber() {
    static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                                 static_cast<std::uint64_t>(
                                     std::chrono::steady_clock::now().time_since_epoch().count());
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// A hidden name beside the member's for the file being written, retried
// with a fresh number while it is taken.
constexpr int kTempNameAttempts = 100;
std::string TemporaryName() {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::uint64_t n = NextTempNumber();
    std::string temp = ".orvane-";
    for (int i = 0; i < 10; ++i, n /= 36) temp += kDigits[n % 36];
    temp += ".tmp";
    return temp;
}

}  // namespace

void SetNameMaxProbe(NameMaxProbe probe) { g_nameMax = probe ? probe : &RealNameMax; }

// ---------------------------------------------------------------- OutputTree

OutputTree::~OutputTree() {
    closeChain(0);
    if (root_ >= 0) ::close(root_);
}

void OutputTree::closeChain(std::size_t keep) {
    while (chain_.size() > keep) {
        ::close(chain_.back().fd);
        chain_.pop_back();
    }
}

OutputTree::Result OutputTree::open(std::string_view target) {
    closeChain(0);
    if (root_ >= 0) ::close(root_);
    root_ = -1;
    prefix_ = std::string(target);
    if (!prefix_.empty() && prefix_.back() != '/') prefix_ += '/';

    std::string path = target.empty() ? std::string(".") : std::string(target);
    root_ = ::open(path.c_str(), kDirFlags);
    if (root_ < 0 && errno == ENOENT) {
        // Make the missing directories of the target, outermost first.
        for (std::size_t i = 1; i <= path.size(); ++i) {
            if (i < path.size() && path[i] != '/') continue;
            std::string part = path.substr(0, i);
            if (::mkdir(part.c_str(), 0777) == 0 || errno == EEXIST) {
                struct stat st;
                if (::stat(part.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                    return {Status::FileInTheWay, part};
                continue;
            }
            struct stat st;
            if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
            return {Status::CannotCreate, part};
        }
        root_ = ::open(path.c_str(), kDirFlags);
    }
    if (root_ < 0) return {errno == ENOTDIR ? Status::FileInTheWay : Status::CannotCreate, path};
    shortNames_ = g_nameMax(root_) < 13;
    return {};
}

OutputTree::Result OutputTree::parentOf(std::string_view relPath, int& dirfd) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < relPath.size(); ++i) {
        if (relPath[i] == '/') {
            parts.push_back(relPath.substr(start, i - start));
            start = i + 1;
        }
    }
    std::size_t common = 0;
    while (common < parts.size() && common < chain_.size() && chain_[common].name == parts[common])
        ++common;
    closeChain(common);

    for (std::size_t i = common; i < parts.size(); ++i) {
        int parent = i == 0 ? root_ : chain_[i - 1].fd;
        std::string name(parts[i]);
        int fd = ::openat(parent, name.c_str(), kDirFlags | O_NOFOLLOW);
        if (fd < 0 && errno == ENOENT) {
            if (::mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) {
                std::string failed = prefix_ + std::string(relPath.substr(0, parts[i].data() + parts[i].size() - relPath.data()));
                closeChain(i);
                return {Status::CannotCreate, failed};
            }
            fd = ::openat(parent, name.c_str(), kDirFlags | O_NOFOLLOW);
        }
        if (fd < 0) {
            std::string failed = prefix_ + std::string(relPath.substr(0, parts[i].data() + parts[i].size() - relPath.data()));
            Status why = Classify(parent, name);
            closeChain(i);
            return {why, failed};
        }
        chain_.push_back({std::move(name), fd});
    }
    dirfd = parts.empty() ? root_ : chain_.back().fd;
    return {};
}

Existing ProbeOutput(int dirfd, const std::string& name) {
    Existing e;
    struct stat st;
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return e;
    if (S_ISREG(st.st_mode)) e.kind = Existing::Kind::Regular;
    else if (S_ISLNK(st.st_mode)) e.kind = Existing::Kind::Link;
    else if (S_ISDIR(st.st_mode)) e.kind = Existing::Kind::Directory;
    else e.kind = Existing::Kind::Other;
    e.size = static_cast<std::uint64_t>(st.st_size);
    e.mtime = st.st_mtime;
    return e;
}

// Unnamed files (O_TMPFILE) are named by linking their /proc descriptor
// path, which needs no privilege; without /proc the named temporary file is
// used instead.
static bool AnonymousFilesWork() {
    static const bool works = ::access("/proc/self/fd", X_OK) == 0;
    return works;
}

static bool LinkAnonymous(int fd, int dirfd, const std::string& name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// ---------------------------------------------------------------- OutputFile

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::create(int dirfd, std::string_view name, bool replacing) {
    abandon();
    dirfd_ = dirfd;
    name_ = std::string(name);
    temp_.clear();
    anonymous_ = false;
    error_ = 0;
    if (!replacing && AnonymousFilesWork()) {
        // An unnamed file in the target directory: a failed, aborted or
        // killed member leaves nothing behind, and success gives it its name
        // in one step without the cost of a rename.
        fd_ = ::openat(dirfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            anonymous_ = true;
            return true;
        }
        // Not every file system has unnamed files (vfat, some network ones).
    }
    return createTemporary(dirfd);
}

bool OutputFile::createTemporary(int dirfd) {
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        std::string temp = TemporaryName();
        int fd = ::openat(dirfd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST) break;
    }
    error_ = errno;
    return false;
}

bool OutputFile::write(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd_, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        if (done == 0) {
            error_ = ENOSPC;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

bool OutputFile::skip(std::uint64_t n) {
    if (n == 0) return true;
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (at < 0 || n > kMaxOffset - static_cast<std::uint64_t>(at)) {
        error_ = at < 0 ? errno : EFBIG;
        return false;
    }
    // The file grows at once, so that it is whole even when it ends in a hole.
    const auto end = static_cast<off_t>(static_cast<std::uint64_t>(at) + n);
    if (::ftruncate(fd_, end) != 0 || ::lseek(fd_, end, SEEK_SET) != end) {
        error_ = errno;
        return false;
    }
    return true;
}

OutputFile::Commit OutputFile::commit(std::uint32_t dosDateTime) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<std::time_t>(DosTimeToUnix(dosDateTime));
    times[1].tv_nsec = 0;
    ::futimens(fd_, times);   // a file system without times still gets the data
    if (anonymous_) {
        // Name the unnamed file. When the name was taken meanwhile the file
        // gets a temporary name and the rename below replaces it, as for a
        // replacement the user agreed to.
        if (!LinkAnonymous(fd_, dirfd_, name_)) {
            if (errno != EEXIST || !linkTemporary()) {
                error_ = errno;
                ::close(fd_);
                fd_ = -1;
                anonymous_ = false;
                return Commit::WriteFailed;
            }
        } else {
            int fd = fd_;
            fd_ = -1;
            anonymous_ = false;
            // A file whose last writes failed at close goes; this run named
            // it a moment ago.
            if (::close(fd) != 0 && errno != EINTR) {
                error_ = errno;
                ::unlinkat(dirfd_, name_.c_str(), 0);
                return Commit::WriteFailed;
            }
            return Commit::Ok;
        }
        anonymous_ = false;
    }
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        error_ = errno;
        ::unlinkat(dirfd_, temp_.c_str(), 0);
        return Commit::WriteFailed;
    }
    if (::renameat(dirfd_, temp_.c_str(), dirfd_, name_.c_str()) != 0) {
        error_ = errno;
        ::unlinkat(dirfd_, temp_.c_str(), 0);
        return Commit::RenameFailed;
    }
    return Commit::Ok;
}

void OutputFile::abandon() {
    if (fd_ < 0) return;
    struct stat st;
    bool known = ::fstat(fd_, &st) == 0;
    ::close(fd_);
    fd_ = -1;
    if (anonymous_) {
        anonymous_ = false;   // an unnamed file vanishes with its descriptor
    } else if (!temp_.empty()) {
        ::unlinkat(dirfd_, temp_.c_str(), 0);
    } else if (known) {
        removeOwn(st);
    }
}

bool OutputFile::linkTemporary() {
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        std::string temp = TemporaryName();
        if (LinkAnonymous(fd_, dirfd_, temp)) {
            temp_ = std::move(temp);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void OutputFile::removeOwn(const struct stat& own) {
    // Only the file this run made goes, not whatever took its name since.
    struct stat now;
    if (::fstatat(dirfd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == own.st_dev &&
        now.st_ino == own.st_ino)
        ::unlinkat(dirfd_, name_.c_str(), 0);
}

}  // namespace orvane::engine
