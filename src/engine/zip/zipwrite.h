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

// The local header of a new entry (name and local extra field included):
// with `localZip64` its size fields hold the marker and a ZIP64 block both
// sizes, as the format asks of a local header.
std::vector<std::uint8_t> LocalHeaderBytes(const Entry& e);
// The central header: each size or offset that does not fit 32 bits goes
// into a ZIP64 block (made anew; an old one is dropped) with the marker in
// its field, the way Info-ZIP writes them. Empty when the extra field would
// pass its 65,535 bytes.
std::vector<std::uint8_t> CentralHeaderBytes(const Entry& e);
// The end of the archive for a directory of `entries` headers written at
// `centralOffset`: the end record, and before it the ZIP64 end record and
// its locator when the count, the size or the offset does not fit the end
// record's fields (which then hold markers).
std::vector<std::uint8_t> EndRecordBytes(std::uint64_t entries, std::uint64_t centralSize,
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

// A new member whose file is this large or larger gets a ZIP64 block in its
// local header, which must be written before the data and cannot grow
// afterwards. Info-ZIP gives the block to files past 4 GiB only; files just
// below that get it here too, since the stored copy of a file of
// 0xFFFFFFFF bytes needs the marker and deflate may grow data by its
// stored blocks' 5 bytes in 65,535. Smaller files keep the plain header.
inline std::uint64_t LocalZip64Threshold() { return 0xFFFFFFFFull - (0xFFFFFFFFull >> 13) - 1024; }
inline bool NeedsLocalZip64(std::uint64_t fileSize) { return fileSize >= LocalZip64Threshold(); }

}  // namespace orvane::zip
