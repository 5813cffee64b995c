// The compression methods' common interface: a byte source feeding a decoder
// or compressor and a byte sink taking its output. The engines, the tests and
// the fuzz targets all drive the methods through these two classes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::methods {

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
};

}  // namespace orvane::methods
