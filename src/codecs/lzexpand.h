// Microsoft-compress expansion: what the system's LZ library (LZInit, LZRead,
// GetExpandedName) gives on Windows, backed here by libmspack, which reads
// SZDD files and every KWAJ method (stored, XOR, LZSS, LZ+Huffman, MSZIP).
//
//   LzInfo info;
//   if (LzReadInfo(fd, path, info) == LzStatus::Ok) ... info.expandedName ...
//   LzExpandResult r;
//   LzExpand(fd, writer, limit, r);   // a file it does not know is copied as is
//
// The input is an open descriptor, read with pread: the caller's file
// position is left alone, and whoever owns the descriptor (a platform File,
// an engine's archive handle) keeps owning it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane::codecs {

enum class LzFormat { Unknown, Szdd, Kwaj };

enum class LzStatus {
    Ok,
    NotRecognised,   // neither SZDD nor KWAJ (LzExpand copied the file unchanged)
    NoMemory,
    DataError,       // a damaged header or compressed stream
    ReadError,
    WriteError,      // the writer refused the output
    OutputLimit,     // the file would expand to more than the limit
};

struct LzInfo {
    LzFormat format = LzFormat::Unknown;
    // The file part of the expanded name: SZDD replaces a final "_" of the
    // compressed file's name by the character its header keeps; KWAJ uses
    // the name and extension stored in its header, and without them the
    // compressed file's name without its extension.
    std::string expandedName;
    std::optional<std::uint64_t> expandedSize;   // when the header records it
    int kwajMethod = -1;                         // KWAJ compression type
};

// Reads the header of the file open on `fd` (named `path`).
LzStatus LzReadInfo(int fd, std::string_view path, LzInfo& info);

struct LzExpandResult {
    LzStatus status = LzStatus::Ok;
    LzFormat format = LzFormat::Unknown;
    std::uint64_t written = 0;
};

// Takes the expanded bytes in order; false stops the expansion.
using LzWriter = std::function<bool(std::span<const std::uint8_t>)>;

// Expands the whole file through `write`, at most `limit` bytes. A file that
// is not SZDD or KWAJ is copied unchanged, as the system library does, and
// reported as NotRecognised.
LzStatus LzExpand(int fd, const LzWriter& write, std::uint64_t limit, LzExpandResult& result);

// For tests: every allocation of the library fails while this is on.
void LzFailAllocationsForTesting(bool fail);

// The texts the unzip engine sends for these outcomes.
inline constexpr std::string_view kLzNoMemoryText = "Insufficient memory";
inline constexpr std::string_view kLzNotExpandedText =
    "File not expanded: you need a more recent version of libmspack for this file";

}  // namespace orvane::codecs
