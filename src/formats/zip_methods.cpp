#include "formats/zip_methods.h"

namespace orvane::formats {

ZipMethodSupport ZipMethodSupportOf(std::uint16_t method) {
    switch (method) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 8:
        return ZipMethodSupport::Classic;
    case 9: case 12: case 14: case 93: case 95:
        return ZipMethodSupport::OtherArchivers;
    default:
        return ZipMethodSupport::Unknown;
    }
}

std::string ZipMethodName(std::uint16_t method) {
    switch (method) {
    case 0: return "Stored";
    case 1: return "Shrunk";
    case 2: return "Reduced1";
    case 3: return "Reduced2";
    case 4: return "Reduced3";
    case 5: return "Reduced4";
    case 6: return "Imploded";
    case 7: return "Tokenized";
    case 8: return "Deflated";
    case 9: return "Deflate64";
    case 10: return "TERSE";     // PKWARE's old IBM TERSE
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 93: return "Zstd";
    case 95: return "XZ";
    case 96: return "JPEG";      // WinZip's JPEG recompression
    case 97: return "WavPack";
    case 98: return "PPMd";
    case 99: return "AES";       // WinZip's encryption; the real method is in its extra block
    default: return "Method " + std::to_string(method);
    }
}

}  // namespace orvane::formats
