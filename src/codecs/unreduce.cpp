// Unreduce (ZIP methods 2 to 5). Two layers: a probabilistic one, where each
// byte is coded relative to the byte before it through that byte's follower
// set (up to 32 likely successors, sent first in the stream), and under it
// a simple LZ77 with the escape byte 144 (DLE) introducing a length and a
// distance. The follower sets and every index into them are checked.
#include "codecs/unreduce.h"

#include "codecs/legacy_io.h"

#include <array>
#include <bit>

namespace orvane::codecs {

namespace {

constexpr unsigned kDle = 144;

// Bits needed for an index into a set of n followers (n >= 1).
unsigned IndexBits(unsigned n) { return n <= 2 ? 1 : static_cast<unsigned>(std::bit_width(n - 1)); }

}  // namespace

Status Unreduce(ByteSource& source, ByteSink& sink, int factor, std::uint64_t size, DecodeResult* result) {
    legacy::BitInput in(source);
    legacy::HistoryOutput out(sink, size);
    if (factor < 1 || factor > 4) return legacy::Finish(Status::DataError, in, out, result);

    std::array<std::array<std::uint8_t, 32>, 256> followers;
    std::array<std::uint8_t, 256> count;
    for (int j = 255; j >= 0; --j) {
        const unsigned n = in.take(6);
        if (n > 32) return legacy::Finish(Status::DataError, in, out, result);
        count[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(n);
        for (unsigned i = 0; i < n; ++i) followers[static_cast<std::size_t>(j)][i] = static_cast<std::uint8_t>(in.take(8));
    }
    if (in.pastEnd()) return legacy::Finish(Status::Truncated, in, out, result);

    const unsigned lengthMask = 0xFFu >> factor;   // L(X): the low 8 - factor bits
    const unsigned distShift = 8u - static_cast<unsigned>(factor);
    unsigned last = 0;
    int state = 0;
    unsigned v = 0, len = 0;
    Status st = Status::Ok;
    while (out.room() > 0) {
        unsigned c;
        const unsigned n = count[last];
        if (n == 0 || in.take(1)) {
            c = in.take(8);
        } else {
            const unsigned i = in.take(IndexBits(n));
            if (i >= n) {
                st = Status::DataError;
                break;
            }
            c = followers[last][i];
        }
        if (in.pastEnd()) {
            st = Status::Truncated;
            break;
        }
        last = c;
        switch (state) {
            case 0:
                if (c != kDle)
                    out.put(static_cast<std::uint8_t>(c));
                else
                    state = 1;
                break;
            case 1:
                if (c != 0) {
                    v = c;
                    len = v & lengthMask;
                    state = len == lengthMask ? 2 : 3;
                } else {
                    out.put(kDle);
                    state = 0;
                }
                break;
            case 2:
                len += c;
                state = 3;
                break;
            default: {
                const std::size_t dist = ((v >> distShift) << 8) + c + 1;
                out.copy(dist, static_cast<std::size_t>(std::min<std::uint64_t>(len + 3, out.room())));
                state = 0;
                break;
            }
        }
    }
    return legacy::Finish(st, in, out, result);
}

}  // namespace orvane::codecs
