// Decompressing a whole gzip or compress file, for the TAR kept inside one
// (gztar.cpp). gzip members are inflated one after another with their
// CRC-32 and length checked; compress data goes through the LZW decoder.
// A stream that ends early or fails its check is an error, never a short
// success.
#pragma once

#include <cstdint>

#include "codecs/codecs.h"
#include "platform/files.h"

namespace orvane {

enum class UnpackResult {
    Ok,
    NotCompressed,   // neither a gzip nor a compress signature
    DataError,       // a damaged stream, or a CRC or length that does not match
    Truncated,       // the file ends inside a stream
    ReadError,
    WriteError,
    NoMemory,
    OutputLimit,
};

UnpackResult UnpackContainer(File& file, codecs::ByteSink& sink, std::uint64_t limit);

}  // namespace orvane
