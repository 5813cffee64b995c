// Bit input and windowed output shared by the legacy decoders (the ZIP
// methods unshrink, unreduce and explode; the LZH and ARJ methods). They are not hot enough to need inflate's machinery;
// what matters is that nothing read from the stream can index out of range.
#pragma once

#include "codecs/codecs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvane::codecs::legacy {

// Bits least significant first. Past the end of the source it supplies zero
// bits and counts them, so a decoder can look ahead freely and ask
// afterwards whether it used any (pastEnd).
class BitInput {
public:
    explicit BitInput(ByteSource& source) : source_(source), buf_(kBufSize) {}

    // n <= 32.
    void need(unsigned n) {
        while (count_ < n) {
            if (next_ == end_ && !refill()) {
                ++pad_;
            } else {
                bits_ |= std::uint64_t{buf_[next_++]} << count_;
            }
            count_ += 8;
        }
    }
    std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1)); }
    void drop(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    std::uint32_t take(unsigned n) {
        need(n);
        const std::uint32_t v = peek(n);
        drop(n);
        return v;
    }
    // True when n more bits are all real input.
    bool has(unsigned n) {
        need(n);
        return count_ >= n + 8 * pad_;
    }
    // True once a bit from past the end was taken.
    bool pastEnd() const { return 8 * pad_ > count_; }
    // Bytes of input used: everything read, less whole bytes not yet used.
    std::uint64_t consumed() const {
        const unsigned held = count_ / 8 > pad_ ? count_ / 8 - pad_ : 0;
        return fetched_ - (end_ - next_) - held;
    }

private:
    static constexpr std::size_t kBufSize = 16 * 1024;
    bool refill() {
        if (ended_) return false;
        next_ = 0;
        end_ = source_.read(buf_.data(), buf_.size());
        fetched_ += end_;
        if (end_ == 0) ended_ = true;
        return end_ > 0;
    }

    ByteSource& source_;
    std::vector<std::uint8_t> buf_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    std::uint64_t fetched_ = 0;
    bool ended_ = false;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    unsigned pad_ = 0;  // zero bytes supplied after the end
};

// Bits most significant first, as the LZH and ARJ formats pack them.
// Past the end of the source it supplies zero bits and counts them, so
// that a decoder may look ahead freely and ask afterwards (pastEnd) whether
// it used any.
class MsbBitInput {
public:
    explicit MsbBitInput(ByteSource& source) : source_(source), buf_(kBufSize) {}

    // n <= 32.
    void need(unsigned n) {
        while (count_ < n) {
            std::uint8_t b = 0;
            if (next_ == end_ && !refill()) ++pad_;
            else b = buf_[next_++];
            bits_ = (bits_ << 8) | b;
            count_ += 8;
        }
    }
    std::uint32_t peek(unsigned n) {
        need(n);
        return static_cast<std::uint32_t>((bits_ >> (count_ - n)) & ((std::uint64_t{1} << n) - 1));
    }
    void drop(unsigned n) {
        need(n);
        count_ -= n;
        bits_ &= (std::uint64_t{1} << count_) - 1;
    }
    std::uint32_t take(unsigned n) {
        if (n == 0) return 0;
        const std::uint32_t v = peek(n);
        drop(n);
        return v;
    }
    std::uint32_t bit() { return take(1); }
    // True once a bit from past the end was taken.
    bool pastEnd() const { return 8 * pad_ > count_; }
    std::uint64_t consumed() const {
        const unsigned held = count_ / 8 > pad_ ? count_ / 8 - pad_ : 0;
        return fetched_ - (end_ - next_) - held;
    }

private:
    static constexpr std::size_t kBufSize = 16 * 1024;
    bool refill() {
        if (ended_) return false;
        next_ = 0;
        end_ = source_.read(buf_.data(), buf_.size());
        fetched_ += end_;
        if (end_ == 0) ended_ = true;
        return end_ > 0;
    }

    ByteSource& source_;
    std::vector<std::uint8_t> buf_;
    std::size_t next_ = 0, end_ = 0;
    std::uint64_t fetched_ = 0;
    bool ended_ = false;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
    unsigned pad_ = 0;
};

// Output with kHistory bytes of history, which start as zeros: the formats
// say that data before the start of the output reads as zeros, so a
// distance that reaches back there is not an error. The caller keeps every
// write within room().
class HistoryOutput {
public:
    static constexpr std::size_t kHistory = 8192;

    HistoryOutput(ByteSink& sink, std::uint64_t limit) : sink_(sink), limit_(limit), buf_(kHistory + kChunk, 0) {}

    std::uint64_t room() const { return limit_ - produced_; }
    std::uint64_t produced() const { return produced_; }
    bool failed() const { return failed_; }

    void put(std::uint8_t b) {
        if (pos_ == buf_.size()) slide();
        buf_[pos_++] = b;
        ++produced_;
    }
    void put(const std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) put(p[i]);
    }
    // 1 <= dist <= kHistory.
    void copy(std::size_t dist, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) {
            if (pos_ == buf_.size()) slide();
            buf_[pos_] = buf_[pos_ - dist];
            ++pos_;
            ++produced_;
        }
    }
    Status flush() {
        if (!failed_ && pos_ > flushed_ && !sink_.write(buf_.data() + flushed_, pos_ - flushed_)) failed_ = true;
        flushed_ = pos_;
        return failed_ ? Status::SinkError : Status::Ok;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    void slide() {
        flush();
        std::memmove(buf_.data(), buf_.data() + buf_.size() - kHistory, kHistory);
        pos_ = flushed_ = kHistory;
    }

    ByteSink& sink_;
    std::uint64_t limit_;
    std::uint64_t produced_ = 0;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = kHistory;
    std::size_t flushed_ = kHistory;
    bool failed_ = false;
};

inline Status Finish(Status st, BitInput& in, HistoryOutput& out, DecodeResult* result) {
    const Status f = out.flush();
    if (st == Status::Ok) st = f;
    if (result) {
        result->produced = out.produced();
        result->consumed = in.consumed();
    }
    return st;
}

}  // namespace orvane::codecs::legacy
