// A liblzma stream driven through a StreamPump: shared by the two methods
// liblzma decodes (ZIP's LZMA and xz).
#pragma once

#include <lzma.h>

#include "codecs/stream_pump.h"

namespace orvane::codecs {

class LzmaStream {
public:
    LzmaStream() = default;
    ~LzmaStream() { lzma_end(&s_); }
    LzmaStream(const LzmaStream&) = delete;
    LzmaStream& operator=(const LzmaStream&) = delete;
    lzma_stream& get() { return s_; }

    // Runs the stream to its end, to the end of the input, to the limit or
    // to damage.
    Status pump(StreamPump& pump);

private:
    lzma_stream s_ = LZMA_STREAM_INIT;
};

// What a liblzma code other than LZMA_OK and LZMA_STREAM_END means here.
Status LzmaFailure(lzma_ret rc);

}  // namespace orvane::codecs
