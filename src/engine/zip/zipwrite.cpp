// The new archive's output and its records.
#include "engine/zip/zipwrite.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "formats/zip.h"

namespace orvane::zip {

using namespace formats;   // the ZIP records

namespace {

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n, std::uint64_t at, int& error) {
    while (n) {
        ssize_t k = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            error = k < 0 ? errno : ENOSPC;
            return false;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
        at += static_cast<std::uint64_t>(k);
    }
    return true;
}

}  // namespace

bool OutArchive::write(const std::uint8_t* data, std::size_t n) {
    if (error_) return false;
    while (n) {
        if (used_ == 0 && n >= buf_.size()) {
            // Large blocks go straight to the file.
            if (!WriteAll(fd_, data, n, flushed_, error_)) return false;
            flushed_ += n;
            return true;
        }
        std::size_t k = std::min(n, buf_.size() - used_);
        std::memcpy(buf_.data() + used_, data, k);
        used_ += k;
        data += k;
        n -= k;
        if (used_ == buf_.size() && !flush()) return false;
    }
    return true;
}

bool OutArchive::flush() {
    if (error_) return false;
    if (used_ == 0) return true;
    if (!WriteAll(fd_, buf_.data(), used_, flushed_, error_)) return false;
    flushed_ += used_;
    used_ = 0;
    return true;
}

bool OutArchive::patch(std::uint64_t offset, std::span<const std::uint8_t> data) {
    if (error_) return false;
    std::uint64_t end = offset + data.size();
    // The part that is still in the buffer is changed there, the rest in
    // the file.
    if (end > flushed_) {
        std::uint64_t from = std::max(offset, flushed_);
        std::memcpy(buf_.data() + (from - flushed_), data.data() + (from - offset), end - from);
    }
    if (offset < flushed_) {
        std::size_t n = static_cast<std::size_t>(std::min(end, flushed_) - offset);
        if (!WriteAll(fd_, data.data(), n, offset, error_)) return false;
    }
    return true;
}

std::vector<std::uint8_t> LocalHeaderBytes(const Entry& e) {
    ZipLocalHeader h;
    h.versionNeeded = e.versionNeeded;
    h.flags = e.localFlags;
    h.method = e.method;
    h.dosDateTime = e.dosDateTime;
    h.crc = e.crc;
    h.compressedSize = e.compressedSize;
    h.size = e.size;
    h.nameLength = static_cast<std::uint16_t>(e.rawName.size());
    h.extraLength = static_cast<std::uint16_t>(e.localExtra.size());
    std::vector<std::uint8_t> out(h.dataStart());
    StoreZipLocal(h, out.data());
    std::memcpy(out.data() + kZipLocalSize, e.rawName.data(), e.rawName.size());
    if (!e.localExtra.empty())
        std::memcpy(out.data() + kZipLocalSize + e.rawName.size(), e.localExtra.data(), e.localExtra.size());
    return out;
}

std::vector<std::uint8_t> CentralHeaderBytes(const Entry& e) {
    ZipCentralHeader h;
    h.versionMadeBy = e.versionMadeBy;
    h.versionNeeded = e.versionNeeded;
    h.flags = e.flags;
    h.method = e.method;
    h.dosDateTime = e.dosDateTime;
    h.crc = e.crc;
    h.compressedSize = e.compressedSize;
    h.size = e.size;
    h.nameLength = static_cast<std::uint16_t>(e.rawName.size());
    h.extraLength = static_cast<std::uint16_t>(e.centralExtra.size());
    h.commentLength = static_cast<std::uint16_t>(e.comment.size());
    h.diskStart = e.diskStart;
    h.internalAttributes = e.internalAttributes;
    h.externalAttributes = e.externalAttributes;
    h.localOffset = static_cast<std::uint32_t>(e.localOffset);
    std::vector<std::uint8_t> out(h.recordLength());
    StoreZipCentral(h, out.data());
    std::uint8_t* p = out.data() + kZipCentralSize;
    std::memcpy(p, e.rawName.data(), e.rawName.size());
    p += e.rawName.size();
    if (!e.centralExtra.empty()) std::memcpy(p, e.centralExtra.data(), e.centralExtra.size());
    p += e.centralExtra.size();
    if (!e.comment.empty()) std::memcpy(p, e.comment.data(), e.comment.size());
    return out;
}

std::vector<std::uint8_t> EndRecordBytes(std::size_t entries, std::uint64_t centralSize,
                                         std::uint64_t centralOffset,
                                         std::span<const std::uint8_t> comment) {
    ZipEndRecord r;
    r.entriesOnDisk = r.entriesTotal = static_cast<std::uint16_t>(entries);
    r.centralSize = static_cast<std::uint32_t>(centralSize);
    r.centralOffset = static_cast<std::uint32_t>(centralOffset);
    r.commentLength = static_cast<std::uint16_t>(comment.size());
    std::vector<std::uint8_t> out(kZipEndSize + comment.size());
    StoreZipEnd(r, out.data());
    if (!comment.empty()) std::memcpy(out.data() + kZipEndSize, comment.data(), comment.size());
    return out;
}

void CopyOldBytes(ZipRun& run, OutArchive& out, std::uint64_t from, std::uint64_t length,
                  std::string_view detail) {
    constexpr std::size_t kBlock = 1 << 18;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlock)));
    while (length) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, kBlock));
        ssize_t n = ::pread(run.archiveFd, buf.data(), want, static_cast<off_t>(from));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) run.ctx.failZip(ZIP_ERR_READ, detail);
        if (n == 0) run.ctx.failZip(ZIP_ERR_EOF, detail);
        std::size_t got = static_cast<std::size_t>(n);
        if (!out.write(buf.data(), got)) run.ctx.failZip(ZIP_ERR_TEMP, detail);
        from += got;
        length -= got;
        run.ctx.progress(got);
    }
}

std::uint64_t MemberSpan(const Entry& e) {
    return kZipLocalSize + e.rawName.size() + e.localExtra.size() + e.compressedSize + e.descriptorLength;
}

void CopyMember(ZipRun& run, OutArchive& out, Entry& e) {
    std::string detail = "was copying " + e.name;
    std::uint64_t at = out.pos();
    CopyOldBytes(run, out, e.localOffset, MemberSpan(e), detail);
    e.localOffset = at;
}

}  // namespace orvane::zip
