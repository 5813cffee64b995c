// The stages ARC's methods are built from, shared by arc.cpp (stored,
// packed, squeezed) and arc_crunch.cpp (the LZW methods).
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/arc.h"

namespace orvane::codecs::arc {

// The end of every method: counts the bytes, keeps the CRC-16, and refuses
// anything past the limit (after giving the sink exactly `limit` bytes).
class Output final : public ByteSink {
public:
    Output(ByteSink& sink, std::uint64_t limit) : sink_(sink), limit_(limit), buf_(kChunk) {}

    bool write(const std::uint8_t* data, std::size_t n) override {
        while (n > 0) {
            if (used_ == buf_.size() && !flush()) return false;
            std::size_t step = n < buf_.size() - used_ ? n : buf_.size() - used_;
            for (std::size_t i = 0; i < step; ++i) buf_[used_ + i] = data[i];
            used_ += step;
            data += step;
            n -= step;
        }
        return true;
    }
    bool put(std::uint8_t b) {
        if (used_ == buf_.size() && !flush()) return false;
        buf_[used_++] = b;
        return true;
    }
    // Hands the buffer on; false when the sink refuses or the limit is passed.
    bool flush() {
        if (failed_ || over_) return false;
        std::size_t n = used_;
        if (n > limit_ - produced_) {
            n = static_cast<std::size_t>(limit_ - produced_);
            over_ = true;
        }
        used_ = 0;
        if (n > 0) {
            if (!sink_.write(buf_.data(), n)) {
                failed_ = true;
                return false;
            }
            crc_ = Crc16(crc_, std::span<const std::uint8_t>(buf_.data(), n));
            produced_ += n;
        }
        return !over_;
    }
    // The status a method ends with: `st` unless the output stopped it.
    Status finish(Status st, ArcResult* result, std::uint64_t consumed) {
        flush();
        if (failed_) st = Status::SinkError;
        else if (over_) st = Status::OutputLimit;
        if (result) {
            result->produced = produced_;
            result->consumed = consumed;
            result->crc = crc_;
        }
        return st;
    }

private:
    static constexpr std::size_t kChunk = 32 * 1024;
    ByteSink& sink_;
    std::uint64_t limit_;
    std::uint64_t produced_ = 0;
    std::vector<std::uint8_t> buf_;
    std::size_t used_ = 0;
    std::uint16_t crc_ = 0;
    bool failed_ = false;
    bool over_ = false;
};

// Run-length decoding. 0x90 n repeats the byte before it until it has
// appeared n times in all; 0x90 0 stands for one 0x90 byte, which does not
// become the byte a later repeat copies (ARC writes every 0x90 as 0x90 0 and
// never repeats one; its reader, and nomarch's, repeat the byte before).
class RunLength final : public ByteSink {
public:
    explicit RunLength(Output& out) : out_(out) {}
    bool write(const std::uint8_t* data, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i)
            if (!put(data[i])) return false;
        return true;
    }
    bool put(std::uint8_t c) {
        if (!inRepeat_) {
            if (c == kMarker) {
                inRepeat_ = true;
                return true;
            }
            last_ = c;
            return out_.put(c);
        }
        inRepeat_ = false;
        if (c == 0) return out_.put(kMarker);
        // The byte before the marker has gone out once already.
        for (unsigned k = 1; k < c; ++k)
            if (!out_.put(last_)) return false;
        return true;
    }

private:
    static constexpr std::uint8_t kMarker = 0x90;
    Output& out_;
    std::uint8_t last_ = 0;
    bool inRepeat_ = false;
};

// The crunched and squashed methods, in arc_crunch.cpp; `stage` takes the
// LZW output (the run-length stage or the output itself).
Status UncrunchHashed(ByteSource& in, ByteSink& stage, bool newHash, std::uint64_t& consumed);
Status UncrunchCompress(ByteSource& in, ByteSink& stage, int bits, bool leadingBitsByte, std::uint64_t& consumed);

}  // namespace orvane::codecs::arc
