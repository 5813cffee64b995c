// Byte sources and sinks over memory: a span read front to back, a vector
// that grows, a sink that only counts. The tests, the fuzz targets and the
// benchmark use them; the engines use them for small in-memory members.
#pragma once

#include "codecs/codecs.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace orvane::codecs {

class SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> data) : data_(data) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        n = std::min(n, data_.size() - pos_);
        if (n) std::memcpy(buf, data_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    std::size_t position() const { return pos_; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

class VectorSink final : public ByteSink {
public:
    bool write(const std::uint8_t* data, std::size_t n) override {
        bytes.insert(bytes.end(), data, data + n);
        return true;
    }
    std::vector<std::uint8_t> bytes;
};

// Keeps nothing; counts what went through.
class CountingSink final : public ByteSink {
public:
    bool write(const std::uint8_t*, std::size_t n) override {
        count += n;
        return true;
    }
    std::uint64_t count = 0;
};

}  // namespace orvane::codecs
