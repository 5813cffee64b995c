// File wrappers: every file-system call of the program goes through these.
// Paths are UTF-8 with "/" separators. Files are RAII objects; a File that
// failed to open is falsy and remembers errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

class File {
public:
    enum class Mode { Read, Write, Append, ReadWrite };

    File() = default;
    static File Open(std::string_view path, Mode mode = Mode::Read);
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    int error() const { return error_; }   // errno of the failed call
    int fd() const { return fd_; }

    // Reads up to buf.size() bytes; returns the count, or -1 on error.
    std::ptrdiff_t read(std::span<std::uint8_t> buf);
    // Reads exactly buf.size() bytes; false on error or end of file.
    bool readExact(std::span<std::uint8_t> buf);
    bool write(std::span<const std::uint8_t> buf);
    bool seek(std::uint64_t offset);
    std::int64_t tell() const;
    std::int64_t size() const;   // -1 on error
    void close();

private:
    int fd_ = -1;
    int error_ = 0;
};

// Reads at most `limit` bytes of a regular file into `out` (for tests and
// small files); false when it is not a regular file or cannot be read.
bool ReadWholeFile(std::string_view path, std::string& out, std::size_t limit = std::size_t(1) << 30);

bool IsRegularFile(std::string_view path);
bool IsDirectory(std::string_view path);
bool PathExists(std::string_view path);   // lstat: a dangling link exists

}  // namespace orvane
