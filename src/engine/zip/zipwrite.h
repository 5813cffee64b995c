// Writing the new archive: the buffered output file and the records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codecs/codecs.h"
#include "engine/zip/zipentry.h"

namespace orvane::zip {

// The temporary archive, written front to back through a buffer; a local
// header is rewritten in place once its member's data is known. Write
// errors are remembered (errno) and reported by the caller, which knows
// what was being written.
class OutArchive final : public codecs::ByteSink {
public:
    OutArchive() : buf_(kBufferSize) {}
    void attach(int fd) { fd_ = fd; }
    int fd() const { return fd_; }

    std::uint64_t pos() const { return flushed_ + used_; }
    bool write(const std::uint8_t* data, std::size_t n) override;
    bool put(std::span<const std::uint8_t> data) { return write(data.data(), data.size()); }
    // Rewrites bytes already written (the buffer or the file).
    bool patch(std::uint64_t offset, std::span<const std::uint8_t> data);
    bool flush();
    int error() const { return error_; }

private:
    static constexpr std::size_t kBufferSize = 1 << 18;
    int fd_ = -1;
    std::vector<std::uint8_t> buf_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
    int error_ = 0;
};

// The local header of an entry (name and local extra field included).
std::vector<std::uint8_t> LocalHeaderBytes(const Entry& e);
std::vector<std::uint8_t> CentralHeaderBytes(const Entry& e);
std::vector<std::uint8_t> EndRecordBytes(std::size_t entries, std::uint64_t centralSize,
                                         std::uint64_t centralOffset,
                                         std::span<const std::uint8_t> comment);

// Copies bytes [from, from + length) of the old archive to the output, with
// progress; fatal errors carry `detail`.
void CopyOldBytes(ZipRun& run, OutArchive& out, std::uint64_t from, std::uint64_t length,
                  std::string_view detail);

// The old member's bytes as they stand: local header, data, descriptor.
std::uint64_t MemberSpan(const Entry& e);
// Copies an untouched member; its offset becomes its new position.
void CopyMember(ZipRun& run, OutArchive& out, Entry& e);

// The ZIP format's 32-bit limits: the largest size or offset a field may
// hold (0xFFFFFFFF itself tells readers to look for ZIP64 values).
inline constexpr std::uint64_t kZipLimit = 0xFFFFFFFEull;
inline constexpr std::size_t kMaxEntries = 65535;

}  // namespace orvane::zip
