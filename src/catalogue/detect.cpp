// Content tests for TAR, ZIP, gzip/compress, ARJ, LZH and Microsoft-compress files. They serve both
// the kind decision of ClassifyArchive and the readers, which start where the
// searches found the first header.
#include "catalogue/detect.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/zip.h"
#include "catalogue/listarj.h"
#include "catalogue/listlzh.h"
#include "catalogue/readutil.h"
#include "codecs/crc32.h"
#include "formats/arj_header.h"
#include "formats/gzip.h"
#include "formats/tar.h"

namespace orvane {

std::optional<std::uint64_t> LocateArjHeader(File& file) {
    std::int64_t length = file.size();
    if (length < 4 || !file.seek(0)) return std::nullopt;
    std::vector<std::uint8_t> buf(std::min<std::uint64_t>(static_cast<std::uint64_t>(length), kArjSearchWindow));
    std::ptrdiff_t got = file.read(buf);
    if (got < 4) return std::nullopt;
    buf.resize(static_cast<std::size_t>(got));
    return FindArjStart(buf);
}

bool FindArjHeader(File& file) {
    std::optional<std::uint64_t> at = LocateArjHeader(file);
    return at && file.seek(*at);
}

std::optional<std::uint64_t> LocateLzhHeader(File& file) {
    if (!file.seek(0)) return std::nullopt;
    std::vector<std::uint8_t> buf(kLzhSearchLimit + 5);
    std::ptrdiff_t got = file.read(buf);
    if (got < 0) return std::nullopt;
    buf.resize(static_cast<std::size_t>(got));
    return LocateLzhStart(buf, [&file](std::uint64_t at) {
        LzhHeader header;
        return ReadLzhHeader(file, at, header) == LzhRead::Member;
    });
}

bool FindLzhHeader(File& file) {
    std::optional<std::uint64_t> at = LocateLzhHeader(file);
    return at && file.seek(*at);
}

bool IsTarFile(File& file) {
    std::array<std::uint8_t, kTarBlock> head{};
    return file.seek(0) && file.readExact(head) && LooksLikeTarHeader(head);
}

bool IsMsCompressFile(File& file) {
    std::array<std::uint8_t, 14> head{};
    if (!file.seek(0) || !file.readExact(head)) return false;
    static constexpr std::uint8_t kSzddTail[4] = {0x88, 0xF0, 0x27, 0x33};
    if (std::memcmp(head.data(), "SZDD", 4) == 0 || std::memcmp(head.data() + 4, kSzddTail, 4) == 0)
        return true;
    // The KWAJ test reads 18 bytes, as the reader does.
    std::array<std::uint8_t, 18> kwaj{};
    if (!file.seek(0) || !file.readExact(kwaj)) return false;
    return std::memcmp(kwaj.data(), "KWAJ", 4) == 0;
}

// The end record may be followed by a comment of up to 65,535 bytes.
// One end-record search for every reader: formats::FindZipEnd over the last
// 65,557 bytes (the record and the longest comment).
bool HasZipEndRecord(File& file, std::int64_t length) {
    const auto tail = static_cast<std::size_t>(std::min<std::int64_t>(length, formats::kZipEndSearch));
    std::vector<std::uint8_t> buf(tail);
    if (!file.seek(static_cast<std::uint64_t>(length) - tail) || !file.readExact(buf)) return false;
    return formats::FindZipEnd(buf).has_value();
}

bool HasGzipSignature(File& file) {
    std::uint8_t magic[2];
    return file.seek(0) && file.readExact(magic) &&
           (IsGzipMagic(magic[0], magic[1]) || IsCompressMagic(magic[0], magic[1]));
}

}  // namespace orvane
