// The offset adjustment of a stub prepended to a ZIP archive.
//
// The archive may already carry bytes in front of it (a self-extractor made
// before, or data a tool put there): its recorded offsets then count from
// where its members begin, and the difference between where the directory
// lies and where the end record says it lies is that prefix. Every offset
// is moved by that prefix plus the stub, so the result is right whatever
// the input was; the members' local headers are checked to be where the
// moved offsets point before anything is written.
#include "engine/zip/zip_adjust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "formats/littleendian.h"
#include "formats/zip.h"

namespace orvane::zip {
namespace {

using namespace orvane::formats;

constexpr std::size_t kCopyBlock = 1 << 16;

bool ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> out, int& error) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Copies bytes [from, to) of `in` to `out`; false with `readFailed` telling
// which side failed.
bool Copy(int in, std::uint64_t from, std::uint64_t to, int out, int& error, bool& readFailed) {
    std::vector<std::uint8_t> buf(kCopyBlock);
    while (from < to) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBlock, to - from));
        if (!ReadAt(in, from, std::span(buf.data(), want), error)) {
            readFailed = true;
            return false;
        }
        if (!WriteAll(out, std::span(buf.data(), want), error)) {
            readFailed = false;
            return false;
        }
        from += want;
    }
    return true;
}

std::optional<std::uint64_t> SizeOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

AdjustOutcome Failed(AdjustStatus status, int error = 0) {
    AdjustOutcome o;
    o.status = status;
    o.error = error;
    return o;
}

}  // namespace

AdjustOutcome WriteSelfExtractor(int stub, int archive, int out) {
    const auto stubSize = SizeOf(stub);
    const auto size = SizeOf(archive);
    if (!stubSize || !size || *stubSize == 0) return Failed(AdjustStatus::ReadFailed, EINVAL);
    int error = 0;

    // The end record, and what it says of the directory.
    const std::uint64_t tailStart = *size > kZipTailRead ? *size - kZipTailRead : 0;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(*size - tailStart));
    if (!ReadAt(archive, tailStart, tail, error)) return Failed(AdjustStatus::ReadFailed, error);
    const auto endAt = FindZipEnd(tail);
    if (!endAt) return Failed(AdjustStatus::NotZip);
    auto end = ParseZipEnd(std::span(tail).subspan(*endAt));
    if (!end) return Failed(AdjustStatus::NotZip);
    if (end->hasZip64Markers() || FindZip64Locator(tail, *endAt)) return Failed(AdjustStatus::Zip64);
    if (end->thisDisk != 0 || end->centralDisk != 0 || end->entriesOnDisk != end->entriesTotal)
        return Failed(AdjustStatus::Spanned);
    const std::uint64_t endOffset = tailStart + *endAt;
    if (end->centralSize > endOffset) return Failed(AdjustStatus::Damaged);
    const std::uint64_t directoryStart = endOffset - end->centralSize;
    if (end->centralOffset > directoryStart) return Failed(AdjustStatus::Damaged);
    const std::uint64_t prefix = directoryStart - end->centralOffset;
    const std::uint64_t shift = *stubSize + prefix;
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
    if (*stubSize + *size > kLimit) return Failed(AdjustStatus::TooLarge);

    // Every central header moved, after its member's local header was
    // found where the old offset points.
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(end->centralSize));
    if (!ReadAt(archive, directoryStart, directory, error)) return Failed(AdjustStatus::ReadFailed, error);
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < end->entriesTotal; ++i) {
        if (directory.size() - at < kZipCentralSize) return Failed(AdjustStatus::Damaged);
        auto header = ParseZipCentral(std::span(directory).subspan(at));
        if (!header) return Failed(AdjustStatus::Damaged);
        if (header->hasZip64Markers()) return Failed(AdjustStatus::Zip64);
        if (header->recordLength() > directory.size() - at) return Failed(AdjustStatus::Damaged);
        const std::uint64_t local = prefix + header->localOffset;
        std::uint8_t signature[4] = {};
        if (local + kZipLocalSize > directoryStart || !ReadAt(archive, local, signature, error) ||
            Le32(signature) != kZipLocalSig)
            return Failed(AdjustStatus::Damaged);
        header->localOffset = static_cast<std::uint32_t>(header->localOffset + shift);
        StoreZipCentral(*header, directory.data() + at);
        at += header->recordLength();
    }
    if (at != directory.size()) return Failed(AdjustStatus::Damaged);
    end->centralOffset = static_cast<std::uint32_t>(end->centralOffset + shift);
    std::uint8_t endBytes[kZipEndSize];
    StoreZipEnd(*end, endBytes);

    // Stub, the archive up to its directory, the moved directory and end
    // record, and whatever followed the end record (its comment).
    AdjustOutcome o;
    o.shift = shift;
    bool readFailed = false;
    if (!Copy(stub, 0, *stubSize, out, error, readFailed) || !Copy(archive, 0, directoryStart, out, error, readFailed))
        return Failed(readFailed ? AdjustStatus::ReadFailed : AdjustStatus::WriteFailed, error);
    if (!WriteAll(out, directory, error) || !WriteAll(out, endBytes, error))
        return Failed(AdjustStatus::WriteFailed, error);
    if (!Copy(archive, endOffset + kZipEndSize, *size, out, error, readFailed))
        return Failed(readFailed ? AdjustStatus::ReadFailed : AdjustStatus::WriteFailed, error);
    o.written = *stubSize + *size;
    return o;
}

}  // namespace orvane::zip
