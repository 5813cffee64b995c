// Content tests that decide an archive's kind when its extension does not.
// Each reads from the start of the file and leaves the file positioned at
// the header it found (or anywhere, when it found none).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/files.h"

namespace orvane {

// An ARJ main header (id 0x60 0xEA, size at most 2600, matching CRC-32)
// within the first 500,000 bytes: self-extracting programs are found too.
bool FindArjHeader(File& file);
// A readable LZH member header within the first 20,000 bytes.
bool FindLzhHeader(File& file);
// A TAR archive: its first block is a header with a matching checksum, or
// carries the ustar magic.
bool IsTarFile(File& file);
// A Microsoft-compress file: the SZDD or KWAJ signature.
bool IsMsCompressFile(File& file);
// A ZIP end-of-central-directory signature in the file's last 65,557 bytes
// (the end record and the longest comment): self-extracting programs and
// ZIP files under any name are found.
bool HasZipEndRecord(File& file, std::int64_t length);
// The gzip (1F 8B) or compress (1F 9D, and the old 1F 9E) signature.
bool HasGzipSignature(File& file);

// The offsets the searches found, for the readers.
std::optional<std::uint64_t> LocateArjHeader(File& file);
std::optional<std::uint64_t> LocateLzhHeader(File& file);

}  // namespace orvane
