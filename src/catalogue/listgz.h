// gzip and compress files holding one member: the header reader (listgz.cpp).
// A member without a stored name is named by formats/member_name.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvane {

enum class ContainerKind {
    Gzip,       // 1F 8B, or the older 1F 9E
    Compress,   // 1F 9D
    Other,      // any other start: read as a file without name or time
};

// Why the header was refused; the values are the numbers of the texts shown.
enum class GzipHeaderResult : int {
    Ok = 0,
    ReadFailed = 502,       // the file ends inside the header
    UnknownMethod = 618,
    Encrypted = 619,
    MultiPart = 620,
    Reserved = 621,
    NameTooLarge = -1,      // shown as kGzipNameTooLargeText, which has no number
};

inline constexpr std::string_view kGzipNameTooLargeText = "corrupted input -- file name too large";

struct GzipHeader {
    ContainerKind kind = ContainerKind::Other;
    bool hasName = false;
    std::string name;               // UTF-8 file part of the stored name
    std::int64_t mtime = 0;         // 0: not stored
    std::uint64_t dataOffset = 0;   // where the compressed data starts
};

// Reads the header of the member starting at `offset` (the file's start for
// the list; later members when the whole file is decompressed).
GzipHeaderResult ReadGzipHeader(File& file, GzipHeader& header, std::uint64_t offset = 0);

}  // namespace orvane
