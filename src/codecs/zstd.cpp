#include "codecs/zstd.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <memory>

#include "codecs/stream_pump.h"

namespace orvane::codecs {

namespace {

struct FreeContext {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

constexpr std::uint32_t kFrameMagic = 0xFD2FB528;
constexpr std::uint32_t kSkippableMagic = 0x184D2A50;   // to 0x184D2A5F

// Frames of the format ZIP's method 93 means (RFC 8878) and skippable
// ones. The library would also take the frames of its pre-1.0 releases,
// which no ZIP writer ever used and whose decoders are the least tried.
bool KnownFrame(const std::uint8_t* p) {
    const std::uint32_t magic = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return magic == kFrameMagic || (magic & 0xFFFFFFF0u) == kSkippableMagic;
}

}  // namespace

Status Unzstd(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result) {
    StreamPump pump(in, out, outputLimit);
    const std::unique_ptr<ZSTD_DCtx, FreeContext> context(ZSTD_createDCtx());
    if (!context) return Status::NoMemory;
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, kZstdWindowLogMax);

    Status st = Status::Ok;
    bool frameOpen = false;   // inside a frame that has not ended
    bool anyFrame = false;
    bool outputFull = false;  // the last call filled the room: it may hold more
    int idle = 0;
    for (;;) {
        if (pump.inputLeft() == 0 && !pump.refill() && !(frameOpen && outputFull)) {
            // The source is done: complete only between frames, and only
            // when there was at least one.
            if (frameOpen || !anyFrame) st = Status::Truncated;
            break;
        }
        if (!frameOpen && pump.inputLeft() > 0) {
            if (!pump.ensure(4)) {
                st = Status::Truncated;
                break;
            }
            if (!KnownFrame(pump.input())) {
                st = Status::DataError;
                break;
            }
        }
        ZSTD_inBuffer input{pump.input(), pump.inputLeft(), 0};
        const std::size_t room = pump.outputRoom();
        ZSTD_outBuffer output{pump.output(), room, 0};
        const std::size_t rc = ZSTD_decompressStream(context.get(), &output, &input);
        pump.used(input.pos);
        outputFull = output.pos == room;
        if (output.pos) {
            if (const Status d = pump.deliver(output.pos); d != Status::Ok) {
                st = d;
                break;
            }
        }
        if (ZSTD_isError(rc)) {
            st = ZSTD_getErrorCode(rc) == ZSTD_error_memory_allocation ? Status::NoMemory : Status::DataError;
            break;
        }
        anyFrame = true;
        // 0: a frame ended and everything it holds has been given out.
        frameOpen = rc != 0;
        if (input.pos || output.pos) {
            idle = 0;
        } else if (++idle > 2) {
            st = Status::DataError;
            break;
        }
    }
    pump.report(result);
    return st;
}

}  // namespace orvane::codecs
