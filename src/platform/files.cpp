#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvane {

File File::Open(std::string_view path, Mode mode) {
    File f;
    std::string p(path);
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY | O_NONBLOCK; break;
    case Mode::Write: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    }
    f.fd_ = ::open(p.c_str(), flags, 0666);
    if (f.fd_ < 0) { f.error_ = errno; return f; }
    if (mode == Mode::Read) {
        // Only regular files are read: a FIFO or device would block or never end.
        struct stat st;
        if (::fstat(f.fd_, &st) != 0) {
            f.error_ = errno;
            f.close();
            return f;
        }
        if (!S_ISREG(st.st_mode)) {
            f.error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            f.close();
            return f;
        }
        ::fcntl(f.fd_, F_SETFL, ::fcntl(f.fd_, F_GETFL) & ~O_NONBLOCK);
    }
    return f;
}

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

void File::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::ptrdiff_t File::read(std::span<std::uint8_t> buf) {
    std::size_t done = 0;
    while (done < buf.size()) {
        ssize_t n = ::read(fd_, buf.data() + done, buf.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(done);
}

bool File::readExact(std::span<std::uint8_t> buf) {
    return read(buf) == static_cast<std::ptrdiff_t>(buf.size());
}

bool File::write(std::span<const std::uint8_t> buf) {
    std::size_t done = 0;
    while (done < buf.size()) {
        ssize_t n = ::write(fd_, buf.data() + done, buf.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool File::seek(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) { error_ = EINVAL; return false; }
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) { error_ = errno; return false; }
    return true;
}

std::int64_t File::tell() const { return ::lseek(fd_, 0, SEEK_CUR); }

std::int64_t File::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

bool ReadWholeFile(std::string_view path, std::string& out, std::size_t limit) {
    File f = File::Open(path);
    if (!f) return false;
    std::int64_t n = f.size();
    if (n < 0 || static_cast<std::uint64_t>(n) > limit) return false;
    out.resize(static_cast<std::size_t>(n));
    auto* p = reinterpret_cast<std::uint8_t*>(out.data());
    return f.readExact({p, out.size()});
}

bool IsRegularFile(std::string_view path) {
    struct stat st;
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(std::string_view path) {
    struct stat st;
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(std::string_view path) {
    struct stat st;
    return ::lstat(std::string(path).c_str(), &st) == 0;
}

}  // namespace orvane
