#include "codecs/bzip2.h"

#include <bzlib.h>

#include "codecs/stream_pump.h"

namespace orvane::codecs {

namespace {

// The library's stream, ended on every way out.
class Bz2Stream {
public:
    Bz2Stream() = default;
    ~Bz2Stream() {
        if (open_) BZ2_bzDecompressEnd(&s_);
    }
    Bz2Stream(const Bz2Stream&) = delete;
    Bz2Stream& operator=(const Bz2Stream&) = delete;

    int open() {
        if (open_) {
            BZ2_bzDecompressEnd(&s_);
            open_ = false;
        }
        s_ = bz_stream{};
        const int rc = BZ2_bzDecompressInit(&s_, 0, 0);
        open_ = rc == BZ_OK;
        return rc;
    }
    bz_stream& get() { return s_; }

private:
    bz_stream s_{};
    bool open_ = false;
};

}  // namespace

Status Bunzip2(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result) {
    StreamPump pump(in, out, outputLimit);
    Bz2Stream stream;
    Status st = Status::Ok;
    bool streamEnded = false;
    bool outputFull = false;   // the last call filled the room: it may hold more
    if (stream.open() != BZ_OK) st = Status::NoMemory;
    while (st == Status::Ok) {
        if (pump.inputLeft() == 0 && !pump.refill() && !(outputFull && !streamEnded)) {
            // The source is done: a stream is complete only at its end mark.
            if (!streamEnded) st = Status::Truncated;
            break;
        }
        if (streamEnded) {
            // More data after a complete stream: another stream, or nothing
            // to decode (padding is not bzip2).
            if (stream.open() != BZ_OK) {
                st = Status::NoMemory;
                break;
            }
            streamEnded = false;
        }
        bz_stream& s = stream.get();
        s.next_in = const_cast<char*>(reinterpret_cast<const char*>(pump.input()));
        s.avail_in = static_cast<unsigned>(pump.inputLeft());
        const std::size_t room = pump.outputRoom();
        s.next_out = reinterpret_cast<char*>(pump.output());
        s.avail_out = static_cast<unsigned>(room);
        const unsigned inBefore = s.avail_in;
        const int rc = BZ2_bzDecompress(&s);
        pump.used(inBefore - s.avail_in);
        const std::size_t made = room - s.avail_out;
        outputFull = s.avail_out == 0;
        if (rc == BZ_STREAM_END) {
            streamEnded = true;
        } else if (rc == BZ_MEM_ERROR) {
            st = Status::NoMemory;
        } else if (rc != BZ_OK) {
            st = Status::DataError;
        } else if (made == 0 && inBefore == s.avail_in) {
            // No progress: the input ran out inside the stream, or the
            // library is stuck on what it has.
            st = pump.sourceEnded() ? Status::Truncated : Status::DataError;
        }
        if (made) {
            const Status d = pump.deliver(made);
            if (d != Status::Ok) st = d;
        }
    }
    pump.report(result);
    return st;
}

}  // namespace orvane::codecs
