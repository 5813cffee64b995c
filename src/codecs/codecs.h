// The compression methods' common interface: a byte source feeding a decoder
// or compressor and a byte sink taking its output. The engines, the tests and
// the fuzz targets all drive the methods through these two classes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::codecs {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to n bytes into buf; returns the count, 0 at the end.
    virtual std::size_t read(std::uint8_t* buf, std::size_t n) = 0;
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes n bytes; false stops the method with Status::SinkError.
    virtual bool write(const std::uint8_t* data, std::size_t n) = 0;
};

enum class Status {
    Ok,            // the stream ended properly
    DataError,     // the stream is invalid
    Truncated,     // the source ended before the stream did
    OutputLimit,   // the decoder would produce more than the limit allows
    SinkError,     // the sink refused the output
    NoMemory,
    BadLevel,      // a compression level outside 1 to 9 ("bad pack level")
};

// What a decoder did: bytes written to the sink and bytes of the compressed
// data it used. For a stream that ended properly, consumed is where the
// method's data ends (the rest of the last byte is padding); the engine goes
// on reading the archive from there.
struct DecodeResult {
    std::uint64_t produced = 0;
    std::uint64_t consumed = 0;
};

// A short name for a status, for logs and test failures.
const char* StatusName(Status status);

}  // namespace orvane::codecs
