// Inflate: the decoder of deflated data (ZIP method 8, RFC 1951), streaming
// from a ByteSource into a ByteSink with a 32 KiB history.
#pragma once

#include "codecs/codecs.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace orvane::codecs {

using InflateResult = DecodeResult;

// Nothing is ever produced beyond this many bytes: a stream that would give
// more ends with Status::OutputLimit, and the excess never reaches the sink.
constexpr std::uint64_t kNoOutputLimit = std::numeric_limits<std::uint64_t>::max();

// A decoder with its work area, reusable for one member after another so a
// run allocates it once. Not thread-safe; one per thread.
class Inflater {
public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Decodes one deflate stream (up to and including its last block). The
    // source may be read past the end of the stream; result->consumed says
    // where the stream ended. result may be null.
    Status run(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result);
    // The same for a Deflate64 stream (codecs/deflate64.h).
    Status runDeflate64(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result);

    struct State;

private:
    template <bool Deflate64>
    Status start(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result);

    std::unique_ptr<State> state_;
};

// Our own decoder.
Status InflateOwn(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result);
// The same contract over zlib's raw inflate.
Status InflateZlib(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result);
// The one the build selected (ORVANE_DEFLATE_BACKEND).
Status Inflate(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result);

}  // namespace orvane::codecs
