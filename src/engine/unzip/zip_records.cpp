#include "engine/unzip/zip_records.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "formats/zip.h"

namespace orvane::engine {

bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* buf, std::size_t n) {
    while (n > 0) {
        ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return false;
        buf += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool SameStoredName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] == '\\' ? '/' : a[i];
        char y = b[i] == '\\' ? '/' : b[i];
        if (x != y) return false;
    }
    return true;
}

std::string_view ZipDirectory::rawName(const ZipMember& m) const {
    return {reinterpret_cast<const char*>(block.data()) + m.nameOffset, m.nameLength};
}

std::string ZipDirectory::name(const ZipMember& m) const {
    return formats::ZipMemberName(rawName(m), std::span(block).subspan(m.extraOffset, m.extraLength), m.flags,
                                  m.versionMadeBy);
}

ZipReadError ReadZipDirectory(int fd, std::uint64_t fileSize, ZipDirectory& out) {
    out = ZipDirectory{};
    out.fileSize = fileSize;
    if (fileSize < formats::kZipEndSize) return ZipReadError::NoEndRecord;

    // The end record lies in the last 22 bytes plus the longest comment; the
    // ZIP64 locator, when there is one, right before it.
    const auto tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, formats::kZipTailRead));
    const std::uint64_t tailStart = fileSize - tailSize;
    std::vector<std::uint8_t> tail(tailSize);
    if (!ReadAt(fd, tailStart, tail.data(), tailSize)) return ZipReadError::ReadFailed;

    formats::ZipDirectoryPlace place;
    const formats::ZipReadAt readAt = [fd](std::uint64_t at, std::span<std::uint8_t> bytes) {
        return ReadAt(fd, at, bytes.data(), bytes.size());
    };
    switch (formats::LocateZipDirectory(tail, fileSize, readAt, place)) {
    case formats::ZipLocateStatus::Found: break;
    case formats::ZipLocateStatus::NoEndRecord: return ZipReadError::NoEndRecord;
    case formats::ZipLocateStatus::ReadFailed: return ZipReadError::ReadFailed;
    case formats::ZipLocateStatus::Damaged: return ZipReadError::Damaged;
    }
    const std::uint64_t entries = place.entriesOnDisk;
    const std::uint64_t cdSize = place.centralSize;
    out.prefix = place.prefix;
    const std::uint64_t cdPos = place.centralOffset + out.prefix;
    if (entries > cdSize / formats::kZipCentralSize) return ZipReadError::Damaged;

    out.block.resize(static_cast<std::size_t>(cdSize));
    if (cdSize && !ReadAt(fd, cdPos, out.block.data(), out.block.size())) return ZipReadError::ReadFailed;
    out.members.reserve(static_cast<std::size_t>(entries));

    std::size_t pos = 0;
    for (std::uint64_t e = 0; e < entries; ++e) {
        const std::span<const std::uint8_t> rest = std::span(out.block).subspan(pos);
        const std::optional<formats::ZipCentralHeader> h = formats::ParseZipCentral(rest);
        if (!h || rest.size() < h->recordLength()) return ZipReadError::Damaged;
        ZipMember z;
        z.versionMadeBy = h->versionMadeBy;
        z.flags = h->flags;
        z.method = h->method;
        z.dosDateTime = h->dosDateTime;
        z.crc = h->crc;
        z.nameOffset = static_cast<std::uint32_t>(pos + formats::kZipCentralSize);
        z.nameLength = h->nameLength;
        z.extraOffset = static_cast<std::uint32_t>(z.nameOffset + h->nameLength);
        z.extraLength = h->extraLength;

        // ZIP64 sizes and offset, each in the ZIP64 block when its 32-bit
        // field holds the marker. The disk number is not used here.
        const std::optional<formats::Zip64Values> values =
            formats::ZipCentralValues(*h, rest.subspan(formats::kZipCentralSize + h->nameLength, h->extraLength));
        if (!values) return ZipReadError::Damaged;
        const formats::Zip64Values& v = *values;
        z.externalAttributes = h->externalAttributes;
        z.size = v.size;
        z.packedSize = v.compressedSize;
        if (v.localOffset > UINT64_MAX - out.prefix) return ZipReadError::Damaged;
        z.localOffset = v.localOffset + out.prefix;
        out.members.push_back(z);
        pos += h->recordLength();
    }

    // Members that share bytes are refused before anything is decoded. The
    // directory gives each member's least extent; the walk checks the real
    // one against the limit found here when it reads the local header.
    std::vector<formats::ZipExtent> extents;
    extents.reserve(out.members.size());
    for (std::size_t i = 0; i < out.members.size(); ++i) {
        const ZipMember& m = out.members[i];
        extents.push_back(formats::ZipLeastExtent(m.localOffset, m.nameLength, m.packedSize));
        extents.back().member = i;
    }
    if (!formats::ZipExtentsApart(extents, out.prefix, cdPos, fileSize)) return ZipReadError::Overlapping;
    for (std::size_t k = 0; k < extents.size(); ++k) {
        ZipMember& m = out.members[extents[k].member];
        m.last = k + 1 == extents.size();
        m.limit = m.last ? cdPos : extents[k + 1].start;
    }
    return ZipReadError::None;
}

}  // namespace orvane::engine
