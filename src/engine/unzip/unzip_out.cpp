#include "engine/unzip/unzip_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "engine/tempfiles.h"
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

// The hidden name of an output file between its completion and its rename.
constexpr TempNaming kOutputTemp{".orvane-", ".tmp"};

// Replacements of at least this size are written out before they are named.
constexpr off_t kWriteOutFirst = 1 << 20;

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
    sweepOnce(dirfd);
    return {};
}

void OutputTree::sweepOnce(int dirfd) {
    // What a killed run left in a directory this run writes to goes the
    // first time the run comes there.
    struct stat st;
    if (::fstat(dirfd, &st) != 0 || !swept_.insert({st.st_dev, st.st_ino}).second) return;
    SweepStaleTemps(dirfd, kOutputTemp);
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

bool OutputTree::linkAt(const std::string& relPath) const {
    struct stat st;
    return root_ >= 0 && ::fstatat(root_, relPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// ---------------------------------------------------------------- OutputFile

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::create(int dirfd, std::string_view name, bool replacing) {
    abandon();
    dirfd_ = dirfd;
    name_ = std::string(name);
    temp_.clear();
    anonymous_ = false;
    replacing_ = replacing;
    error_ = 0;
    // An unnamed file in the target directory: a failed, aborted or killed
    // member leaves nothing behind, and success gives it its name in one
    // step (a free name) or a hidden name that is renamed over the old file.
    fd_ = OpenUnnamed(dirfd, O_WRONLY, 0666);
    if (fd_ >= 0) {
        anonymous_ = true;
        return true;
    }
    if (!NoUnnamedFiles(errno)) {
        error_ = errno;
        return false;
    }
    // Not every file system has unnamed files (vfat, some network ones).
    fd_ = CreateNamedTemp(dirfd, kOutputTemp, O_WRONLY, 0666, temp_);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    return true;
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

OutputFile::Commit OutputFile::commit(std::uint32_t dosDateTime, const UnixDetails& unix, mode_t umask) {
    struct timespec times[2];
    times[0].tv_sec = unix.accessed ? static_cast<std::time_t>(*unix.accessed) : 0;
    times[0].tv_nsec = unix.accessed ? 0 : UTIME_OMIT;
    times[1].tv_sec = unix.modified ? static_cast<std::time_t>(*unix.modified)
                                    : static_cast<std::time_t>(DosTimeToUnix(dosDateTime));
    times[1].tv_nsec = 0;
    ::futimens(fd_, times);   // a file system without times still gets the data
    // The file was made 0666 less the umask; a stored mode narrows or
    // widens that within the umask, never to setuid, setgid or sticky.
    if (unix.mode) (void)::fchmod(fd_, RestoredMode(*unix.mode, umask));
    if (anonymous_) {
        // Name the unnamed file: a free name at once; an existing file (the
        // replacement the user agreed to, or a file that took the free name
        // meanwhile) through a hidden name renamed over it below.
        bool named = !replacing_ && LinkUnnamed(fd_, dirfd_, name_);
        if (named) {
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
        if (!replacing_ && errno != EEXIST) {
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            anonymous_ = false;
            return Commit::WriteFailed;
        }
        // A rename over another file makes ext4 write out the renamed file's
        // data first, which for a large file takes long enough for a kill to
        // land in it and leave the file under its hidden name. A large file
        // is therefore written out while it is still unnamed; small ones
        // (where that wait would cost more than it saves) are not.
        struct stat st;
        if (::fstat(fd_, &st) == 0 && st.st_size >= kWriteOutFirst)
            (void)::sync_file_range(fd_, 0, 0,
                                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        if (!LinkUnnamedTemp(fd_, dirfd_, kOutputTemp, temp_)) {
            error_ = errno;
            ::close(fd_);
            fd_ = -1;
            anonymous_ = false;
            return Commit::WriteFailed;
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

void OutputFile::removeOwn(const struct stat& own) {
    // Only the file this run made goes, not whatever took its name since.
    struct stat now;
    if (::fstatat(dirfd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == own.st_dev &&
        now.st_ino == own.st_ino)
        ::unlinkat(dirfd_, name_.c_str(), 0);
}

}  // namespace orvane::engine
