// The hot loop of inflate. It runs while at least kFastInMargin input bytes
// and kFastOutMargin bytes of output room remain, so one branch-free refill
// per symbol gives enough bits for a whole length/distance pair (at most 48)
// and matches may be copied eight bytes at a time, overshooting into the
// slack. Everything that is near an edge is left to the careful loop in
// inflate.cpp, which returns here as soon as the margins hold again.
#include "engine/inflate_internal.h"

namespace orvane::methods::inflate_detail {

FastResult DecodeFast(Inflater::State& s, const std::uint32_t* lit, const std::uint32_t* dist) {
    const std::uint8_t* in = s.inNext;
    const std::uint8_t* const inLimit = s.inEnd - kFastInMargin;
    std::uint8_t* out = s.outNext;
    std::uint8_t* const outLimit = s.outStop - kFastOutMargin;
    const std::uint8_t* const base = s.window;
    std::uint64_t bits = s.bitBuf;
    unsigned count = s.bitCount;
    FastResult result = FastResult::Edge;

    while (in < inLimit && out < outLimit) {
        // Refill to 56..63 bits; see Inflater::State for why the partial
        // byte left above the count does no harm.
        bits |= Load64(in) << count;
        in += (63 - count) >> 3;
        count |= 56;

        std::uint32_t e = lit[bits & ((1u << kLitBits) - 1)];
        if (e & kEntrySub) {
            bits >>= kLitBits;
            count -= kLitBits;
            e = lit[(e >> 16) + LowBits(bits, (e >> 8) & 0x1F)];
        }
        if (e & kEntryLit) {
            bits >>= e & 0xFF;
            count -= e & 0xFF;
            *out++ = static_cast<std::uint8_t>(e >> 16);
            // A second literal fits in the bits left (at most 2 x 15 used).
            e = lit[bits & ((1u << kLitBits) - 1)];
            if ((e & kEntryLit) && !(e & kEntrySub)) {
                bits >>= e & 0xFF;
                count -= e & 0xFF;
                *out++ = static_cast<std::uint8_t>(e >> 16);
            }
            continue;
        }
        if (e & kEntryExc) {
            if ((e >> 16) == 0) {
                bits >>= e & 0xFF;
                count -= e & 0xFF;
                result = FastResult::EndOfBlock;
            } else {
                result = FastResult::BadData;
            }
            break;
        }
        unsigned total = (e >> 8) & 0x1F;
        const std::size_t length = (e >> 16) + (LowBits(bits, total) >> (e & 0xFF));
        bits >>= total;
        count -= total;

        e = dist[bits & ((1u << kDistBits) - 1)];
        if (e & kEntrySub) {
            bits >>= kDistBits;
            count -= kDistBits;
            e = dist[(e >> 16) + LowBits(bits, (e >> 8) & 0x1F)];
        }
        if (e & kEntryExc) {
            result = FastResult::BadData;
            break;
        }
        total = (e >> 8) & 0x1F;
        const std::size_t d = (e >> 16) + (LowBits(bits, total) >> (e & 0xFF));
        bits >>= total;
        count -= total;
        if (d > static_cast<std::size_t>(out - base)) {
            result = FastResult::BadData;
            break;
        }

        std::uint8_t* dst = out;
        const std::uint8_t* src = out - d;
        std::uint8_t* const end = out + length;
        if (d >= 8) {
            do {
                Store64(dst, Load64(src));
                dst += 8;
                src += 8;
            } while (dst < end);
        } else if (d == 1) {
            const std::uint64_t v = 0x0101010101010101ull * *src;
            do {
                Store64(dst, v);
                dst += 8;
            } while (dst < end);
        } else {
            // Each step makes d more bytes right; the rest is rewritten next.
            do {
                Store64(dst, Load64(src));
                dst += d;
                src += d;
            } while (dst < end);
        }
        out = end;
    }

    s.inNext = in;
    s.outNext = out;
    s.bitBuf = bits;
    s.bitCount = count;
    return result;
}

}  // namespace orvane::methods::inflate_detail
