#include "codecs/lzma_stream.h"

namespace orvane::codecs {

Status LzmaFailure(lzma_ret rc) {
    switch (rc) {
    case LZMA_MEM_ERROR:
        return Status::NoMemory;
    case LZMA_BUF_ERROR:
        return Status::Truncated;
    default:
        // Damage, and also a stream that asks for more memory than the
        // limit allows: such a member is refused as damaged, not decoded.
        return Status::DataError;
    }
}

Status LzmaStream::pump(StreamPump& pump) {
    int idle = 0;   // calls in a row that neither took input nor gave output
    for (;;) {
        if (pump.inputLeft() == 0) pump.refill();
        s_.next_in = pump.input();
        s_.avail_in = pump.inputLeft();
        const std::size_t room = pump.outputRoom();
        s_.next_out = pump.output();
        s_.avail_out = room;
        const std::size_t inBefore = s_.avail_in;
        // LZMA_FINISH once the source is done: the library then says
        // whether the stream was complete.
        const lzma_ret rc = lzma_code(&s_, pump.sourceEnded() && inBefore == 0 ? LZMA_FINISH : LZMA_RUN);
        pump.used(inBefore - s_.avail_in);
        const std::size_t made = room - s_.avail_out;
        if (made) {
            if (const Status d = pump.deliver(made); d != Status::Ok) return d;
        }
        if (rc == LZMA_STREAM_END) return Status::Ok;
        if (rc != LZMA_OK) return LzmaFailure(rc);
        if (made || inBefore != s_.avail_in) {
            idle = 0;
        } else if (pump.sourceEnded() || ++idle > 2) {
            return pump.sourceEnded() ? Status::Truncated : Status::DataError;
        }
    }
}

}  // namespace orvane::codecs
