// ZIP compression methods by number: what each is called in the list, and
// which of them the unzip engine decodes. The catalogue (which archives the
// engines may take), the engine (which members it decodes) and the list's
// method column all ask here.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::formats {

enum class ZipMethodSupport {
    Classic,          // 0 to 6 and 8: the methods of the first PKZIP 2 generation
    OtherArchivers,   // 9, 12, 14, 93, 95: what 7-Zip, PKZIP 4 and later, WinZip write
    Unknown,          // tokenizing (7), PPMd, WavPack, AES, ...: never decoded here
};

ZipMethodSupport ZipMethodSupportOf(std::uint16_t method);

// The method's word in the list: "Stored", "Shrunk", "Reduced1" to
// "Reduced4", "Imploded", "Tokenized", "Deflated", "Deflate64", "BZip2",
// "LZMA", "Zstd", "XZ", and a few other known names; "Method N" for a
// number without one.
std::string ZipMethodName(std::uint16_t method);

}  // namespace orvane::formats
