// Deflate: the compressor of ZIP method 8 (RFC 1951), with the decisions the
// zip engine needs around it: the general-purpose flag bits for the level,
// the text/binary guess for the internal attributes, and storing a small
// file as it is (method 0) when compressing would not make it smaller.
#pragma once

#include "codecs/codecs.h"

#include <cstdint>
#include <memory>

namespace orvane::codecs {

struct DeflateOptions {
    int level = 6;  // 1 (fastest) to 9 (smallest); anything else is Status::BadLevel
};

struct DeflateResult {
    Status status = Status::Ok;
    // 8: the sink holds a deflate stream. 0: the input fitted in one block
    // and would not shrink, so the sink holds the input bytes unchanged and
    // the entry is stored (version needed 10 instead of 20).
    std::uint16_t method = 8;
    // General-purpose flag bits 1 and 2 of the entry: 4 for level 1, 2 for
    // level 9, else 0; always 0 when the result is stored.
    std::uint16_t flags = 0;
    bool text = false;            // internal attribute bit 0
    std::uint32_t crc32 = 0;      // of the input
    std::uint64_t inputSize = 0;
    std::uint64_t outputSize = 0;  // bytes written to the sink
};

// The flag bits a deflated entry gets at a level.
std::uint16_t DeflateFlagBits(int level);

// A compressor with its work area (about 700 KB), reusable for one member
// after another. Not thread-safe; one per thread.
class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Reads the source to its end (a read of 0 bytes ends the input) and
    // writes the compressed form to the sink.
    DeflateResult run(ByteSource& in, ByteSink& out, const DeflateOptions& options);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Our own compressor.
DeflateResult DeflateOwn(ByteSource& in, ByteSink& out, const DeflateOptions& options);
// zlib's raw deflate (window bits -15, memory level 8, default strategy) with
// the same decisions made around it.
DeflateResult DeflateZlib(ByteSource& in, ByteSink& out, const DeflateOptions& options);
// The one the build selected (ORVANE_DEFLATE_BACKEND).
DeflateResult Deflate(ByteSource& in, ByteSink& out, const DeflateOptions& options);

// The text guess on byte counts: text when the bytes 0 to 6 and 128 to 255
// number at most a quarter of the bytes 7 to 127.
bool LooksLikeText(const std::uint64_t counts[256]);

}  // namespace orvane::codecs
