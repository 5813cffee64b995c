// The buffers between a ByteSource/ByteSink and a compression library's
// streaming call (libbz2, liblzma, libzstd): input in large reads, output
// handed on only up to the limit. Each method's file drives its library
// through one of these, so the limit is kept in one place.
#pragma once

#include "codecs/codecs.h"

#include <cstdint>
#include <memory>

namespace orvane::codecs {

class StreamPump {
public:
    StreamPump(ByteSource& in, ByteSink& out, std::uint64_t limit);

    // Input not yet given to the library; refill() reads more once all is
    // used and says whether any came (false: the source has ended).
    const std::uint8_t* input() const { return inNext_; }
    std::size_t inputLeft() const { return inLeft_; }
    bool refill();
    // Makes at least n (at most a buffer's worth) bytes of input available
    // in one piece, unless the source ends first; says whether they are.
    bool ensure(std::size_t n);
    bool sourceEnded() const { return ended_; }
    // The library took n bytes of input.
    void used(std::size_t n) {
        inNext_ += n;
        inLeft_ -= n;
        consumed_ += n;
    }

    // Room for the library's output. It stops one byte past the limit, so
    // a stream that would produce more is caught without decoding far
    // beyond it.
    std::uint8_t* output() { return outBuf_.get(); }
    std::size_t outputRoom() const;
    // Hands on n bytes the library put into output(): the part within the
    // limit goes to the sink; anything past it gives OutputLimit.
    Status deliver(std::size_t n);

    std::uint64_t produced() const { return produced_; }
    void report(DecodeResult* result) const {
        if (result) *result = {produced_, consumed_};
    }

private:
    static constexpr std::size_t kBuffer = 64 * 1024;

    ByteSource& source_;
    ByteSink& sink_;
    std::uint64_t limit_;
    std::unique_ptr<std::uint8_t[]> inBuf_, outBuf_;
    const std::uint8_t* inNext_ = nullptr;
    std::size_t inLeft_ = 0;
    bool ended_ = false;
    std::uint64_t consumed_ = 0;
    std::uint64_t produced_ = 0;
};

}  // namespace orvane::codecs
