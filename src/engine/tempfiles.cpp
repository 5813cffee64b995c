// Unnamed files, temporary names with the creator's process id, and the
// sweep of what killed runs left.
#include "engine/tempfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace orvane::engine {

namespace {

TempFileHooks g_hooks;

constexpr int kNameAttempts = 100;
constexpr std::size_t kUniqueLength = 6;
constexpr char kUniqueChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Names need only be unlikely to collide: O_EXCL and link's EEXIST settle
// the rest.
std::uint64_t NextNumber() {
    static std::uint64_t state = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                                 static_cast<std::uint64_t>(
                                     std::chrono::steady_clock::now().time_since_epoch().count());
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

bool IsUniqueChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// The lock says "my creator is alive" to a sweep; a file system without
// locks loses only that second opinion, not the file.
void Hold(int fd) { (void)::flock(fd, LOCK_EX | LOCK_NB); }

// An unnamed file can be named only through /proc without privilege.
bool ProcFdWorks() {
    static const bool works = ::access("/proc/self/fd", X_OK) == 0;
    return works;
}

bool ProcessGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Whether the file `name` is a temporary of a dead process that nobody
// holds; `st` is its lstat.
bool Stale(int dirfd, const char* name, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened;
    bool stale = ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
    if (stale && ::flock(fd, LOCK_EX | LOCK_NB) != 0) stale = errno != EWOULDBLOCK;
    ::close(fd);
    return stale;
}

}  // namespace

TempFileHooks& TempFileTestHooks() { return g_hooks; }

std::string TempName(const TempNaming& naming) {
    std::string name(naming.stem);
    name += std::to_string(::getpid());
    name += '-';
    std::uint64_t n = NextNumber();
    for (std::size_t i = 0; i < kUniqueLength; ++i, n /= 36) name += kUniqueChars[n % 36];
    name += naming.suffix;
    return name;
}

pid_t TempNamePid(std::string_view name, const TempNaming& naming) {
    if (name.size() < naming.stem.size() + naming.suffix.size() + 2 + kUniqueLength) return 0;
    if (name.substr(0, naming.stem.size()) != naming.stem) return 0;
    if (name.substr(name.size() - naming.suffix.size()) != naming.suffix) return 0;
    std::string_view middle = name.substr(naming.stem.size(), name.size() - naming.stem.size() - naming.suffix.size());
    std::string_view unique = middle.substr(middle.size() - kUniqueLength);
    for (char c : unique)
        if (!IsUniqueChar(c)) return 0;
    std::string_view digits = middle.substr(0, middle.size() - kUniqueLength);
    if (digits.size() < 2 || digits.back() != '-') return 0;
    digits.remove_suffix(1);
    if (digits.size() > 9 || digits.front() == '0') return 0;
    pid_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool NoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

int OpenUnnamed(int dirfd, int access, mode_t mode) {
    if (g_hooks.noUnnamedFiles || !ProcFdWorks()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    int fd = ::openat(dirfd, ".", O_TMPFILE | access | O_CLOEXEC, mode);
    if (fd >= 0) Hold(fd);
    return fd;
}

int CreateNamedTemp(int dirfd, const TempNaming& naming, int access, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temp = TempName(naming);
        int fd = ::openat(dirfd, temp.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            Hold(fd);
            name = std::move(temp);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return -1;
}

bool LinkUnnamed(int fd, int dirfd, const std::string& name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, path, dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool LinkUnnamedTemp(int fd, int dirfd, const TempNaming& naming, std::string& name) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temp = TempName(naming);
        if (LinkUnnamed(fd, dirfd, temp)) {
            name = std::move(temp);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void SweepStaleTemps(int dirfd, const TempNaming& naming) {
    int listfd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listfd < 0) return;
    DIR* dir = ::fdopendir(listfd);
    if (!dir) {
        ::close(listfd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* d = ::readdir(dir)) {
        pid_t pid = TempNamePid(d->d_name, naming);
        if (pid <= 0 || pid == ::getpid() || !ProcessGone(pid)) continue;
        stale.emplace_back(d->d_name);
    }
    ::closedir(dir);
    for (const std::string& name : stale) {
        struct stat st;
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!Stale(dirfd, name.c_str(), st)) continue;
        // Still the same file that was judged: nothing took its name since.
        struct stat again;
        if (::fstatat(dirfd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == st.st_dev &&
            again.st_ino == st.st_ino)
            ::unlinkat(dirfd, name.c_str(), 0);
    }
}

}  // namespace orvane::engine
