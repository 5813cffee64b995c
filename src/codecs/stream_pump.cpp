/*
 * Moves bytes between source, library and sink through two buffers of kBuffer bytes. A caller
 * refills once its input is used up, runs the library on input() and output(), then passes the
 * counts to used() and deliver(). The limit is measured against produced_, which grows only after
 * the sink accepts a write.
 */
#include "codecs/stream_pump.h"

#include <algorithm>
#include <cstring>

namespace orvane::codecs {

StreamPump::StreamPump(ByteSource& in, ByteSink& out, std::uint64_t limit)
    : source_(in),
      sink_(out),
      limit_(limit),
      inBuf_(std::make_unique_for_overwrite<std::uint8_t[]>(kBuffer)),
      outBuf_(std::make_unique_for_overwrite<std::uint8_t[]>(kBuffer)) {}

bool StreamPump::refill() {
    if (inLeft_ > 0) return true;
    if (ended_) return false;
    std::size_t got = 0;
    // A short read does not end the source; only a read of zero does, and ended_ then stops
    // further reads.
    while (got < kBuffer) {
        const std::size_t r = source_.read(inBuf_.get() + got, kBuffer - got);
        if (r == 0) {
            ended_ = true;
            break;
        }
        got += r;
    }
    inNext_ = inBuf_.get();
    inLeft_ = got;
    return got > 0;
}

bool StreamPump::ensure(std::size_t n) {
    if (inLeft_ >= n) return true;
    if (ended_) return false;
    // Old and new places may overlap, and earlier input() pointers go stale.
    std::memmove(inBuf_.get(), inNext_, inLeft_);
    inNext_ = inBuf_.get();
    while (inLeft_ < kBuffer) {
        const std::size_t r = source_.read(inBuf_.get() + inLeft_, kBuffer - inLeft_);
        if (r == 0) {
            ended_ = true;
            break;
        }
        inLeft_ += r;
    }
    return inLeft_ >= n;
}

std::size_t StreamPump::outputRoom() const {
    // Never wraps below zero; with nothing left to allow, the room is still 1.
    const std::uint64_t allowed = limit_ - std::min(limit_, produced_);
    // One byte more than the limit allows: a byte there is proof of excess.
    return allowed >= kBuffer ? kBuffer : static_cast<std::size_t>(allowed) + 1;
}

Status StreamPump::deliver(std::size_t n) {
    const std::uint64_t allowed = limit_ - std::min(limit_, produced_);
    // With 10 allowed and n = 11, 10 are written before OutputLimit.
    const std::size_t within = static_cast<std::size_t>(std::min<std::uint64_t>(n, allowed));
    if (within && !sink_.write(outBuf_.get(), within)) return Status::SinkError;
    produced_ += within;
    return within < n ? Status::OutputLimit : Status::Ok;
}

}  // namespace orvane::codecs
