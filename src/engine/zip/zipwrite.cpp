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

namespace {

constexpr std::uint16_t kStaleZip64[] = {kZipExtraZip64};
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint16_t kVersionMadeByZip64 = (kZipHostUnix << 8) | kVersionZip64;

std::uint32_t Field32(std::uint64_t value) {
    return ZipNeeds64(value) ? kZip64Marker32 : static_cast<std::uint32_t>(value);
}

}  // namespace

std::vector<std::uint8_t> LocalHeaderBytes(const Entry& e) {
    std::vector<std::uint8_t> extra = e.localExtra;
    if (e.localZip64) {
        const std::vector<std::uint8_t> block = Zip64Block(e.size, e.compressedSize, std::nullopt);
        extra.insert(extra.begin(), block.begin(), block.end());
    }
    ZipLocalHeader h;
    h.versionNeeded = e.versionNeeded;
    h.flags = e.localFlags;
    h.method = e.method;
    h.dosDateTime = e.dosDateTime;
    h.crc = e.crc;
    h.compressedSize = e.localZip64 ? kZip64Marker32 : static_cast<std::uint32_t>(e.compressedSize);
    h.size = e.localZip64 ? kZip64Marker32 : static_cast<std::uint32_t>(e.size);
    h.nameLength = static_cast<std::uint16_t>(e.rawName.size());
    h.extraLength = static_cast<std::uint16_t>(extra.size());
    std::vector<std::uint8_t> out(h.dataStart());
    StoreZipLocal(h, out.data());
    std::memcpy(out.data() + kZipLocalSize, e.rawName.data(), e.rawName.size());
    if (!extra.empty()) std::memcpy(out.data() + kZipLocalSize + e.rawName.size(), extra.data(), extra.size());
    return out;
}

std::vector<std::uint8_t> CentralHeaderBytes(const Entry& e) {
    std::vector<std::uint8_t> extra = DropZipExtraBlocks(e.centralExtra, kStaleZip64);
    auto wide = [](std::uint64_t v) { return ZipNeeds64(v) ? std::optional<std::uint64_t>(v) : std::nullopt; };
    const std::vector<std::uint8_t> block = Zip64Block(wide(e.size), wide(e.compressedSize), wide(e.localOffset));
    extra.insert(extra.begin(), block.begin(), block.end());
    if (extra.size() > 0xFFFF) return {};
    ZipCentralHeader h;
    h.versionMadeBy = e.versionMadeBy;
    h.versionNeeded = e.versionNeeded;
    h.flags = e.flags;
    h.method = e.method;
    h.dosDateTime = e.dosDateTime;
    h.crc = e.crc;
    h.compressedSize = Field32(e.compressedSize);
    h.size = Field32(e.size);
    h.nameLength = static_cast<std::uint16_t>(e.rawName.size());
    h.extraLength = static_cast<std::uint16_t>(extra.size());
    h.commentLength = static_cast<std::uint16_t>(e.comment.size());
    h.diskStart = e.diskStart;
    h.internalAttributes = e.internalAttributes;
    h.externalAttributes = e.externalAttributes;
    h.localOffset = Field32(e.localOffset);
    std::vector<std::uint8_t> out(h.recordLength());
    StoreZipCentral(h, out.data());
    std::uint8_t* p = out.data() + kZipCentralSize;
    std::memcpy(p, e.rawName.data(), e.rawName.size());
    p += e.rawName.size();
    if (!extra.empty()) std::memcpy(p, extra.data(), extra.size());
    p += extra.size();
    if (!e.comment.empty()) std::memcpy(p, e.comment.data(), e.comment.size());
    return out;
}

std::vector<std::uint8_t> EndRecordBytes(std::uint64_t entries, std::uint64_t centralSize,
                                         std::uint64_t centralOffset,
                                         std::span<const std::uint8_t> comment) {
    const bool zip64 = entries >= kZip64Marker16 || ZipNeeds64(centralSize) || ZipNeeds64(centralOffset);
    std::vector<std::uint8_t> out;
    if (zip64) {
        Zip64EndRecord r64;
        r64.versionMadeBy = kVersionMadeByZip64;
        r64.versionNeeded = kVersionZip64;
        r64.entriesOnDisk = r64.entriesTotal = entries;
        r64.centralSize = centralSize;
        r64.centralOffset = centralOffset;
        out.resize(kZip64EndSize + kZip64LocatorSize);
        StoreZip64End(r64, out.data());
        // The ZIP64 end record follows the directory at once.
        StoreZip64Locator(centralOffset + centralSize, out.data() + kZip64EndSize);
    }
    ZipEndRecord r;
    r.entriesOnDisk = r.entriesTotal =
        entries >= kZip64Marker16 ? kZip64Marker16 : static_cast<std::uint16_t>(entries);
    r.centralSize = Field32(centralSize);
    r.centralOffset = Field32(centralOffset);
    r.commentLength = static_cast<std::uint16_t>(comment.size());
    const std::size_t at = out.size();
    out.resize(at + kZipEndSize + comment.size());
    StoreZipEnd(r, out.data() + at);
    if (!comment.empty()) std::memcpy(out.data() + at + kZipEndSize, comment.data(), comment.size());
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
