// The hot loop of inflate. It runs while at least kFastInMargin input bytes
// and kFastOutMargin bytes of output room remain, so it needs no checks of
// either edge inside:
// - one branch-free refill gives 56 or more bits, enough for a whole
//   length/distance pair (at most 48) or two literals and the next lookup;
// - a refill only adds bits above the ones held, so a table entry looked up
//   before it stays valid: the next symbol's entry is fetched before a
//   match is copied, hiding the table's latency behind the copy;
// - matches are copied eight bytes at a time (at least sixteen), running
//   into the slack past the output.
// Near an edge it returns, and the careful loop in inflate.cpp takes over
// until the margins hold again.
//
// Deflate64 gets its own instance of the loop: its length and distance may
// take 60 bits together, so the bit buffer is refilled between them, and a
// match longer than deflate's 258 bytes goes back, unconsumed, to the
// careful loop, which has the room checks for it. On x86-64 a second build of the loop uses
// BMI2 (single-cycle variable shifts and bit extraction) where the
// processor has it.
#include "codecs/inflate_internal.h"

namespace orvane::codecs::inflate_detail {

namespace {

#if defined(__GNUC__) || defined(__clang__)
#define ORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ORVANE_ALWAYS_INLINE inline
#endif

template <bool Deflate64>
ORVANE_ALWAYS_INLINE FastResult DecodeFastBody(Inflater::State& s, const std::uint32_t* lit,
                                               const std::uint32_t* dist) {
    const std::uint8_t* in = s.inNext;
    const std::uint8_t* const inLimit = s.inEnd - kFastInMargin;
    std::uint8_t* out = s.outNext;
    std::uint8_t* const outLimit = s.outStop - kFastOutMargin;
    const std::uint8_t* const base = s.window;
    std::uint64_t bits = s.bitBuf;
    unsigned count = s.bitCount;
    FastResult result = FastResult::Edge;
    constexpr std::uint64_t kLitMask = (1u << kLitBits) - 1;
    constexpr std::uint64_t kDistMask = (1u << kDistBits) - 1;

#define REFILL()                             \
    do {                                     \
        bits |= Load64(in) << count;         \
        in += (63 - count) >> 3;             \
        count |= 56;                         \
    } while (0)
#define CONSUME(n)       \
    do {                 \
        bits >>= (n);    \
        count -= (n);    \
    } while (0)

    if (in >= inLimit || out >= outLimit) return result;
    REFILL();
    std::uint32_t e = lit[bits & kLitMask];
    while (in < inLimit && out < outLimit) {
        // Where this symbol began, to give a long Deflate64 match back.
        [[maybe_unused]] const std::uint8_t* const symbolIn = in;
        [[maybe_unused]] const std::uint64_t symbolBits = bits;
        [[maybe_unused]] const unsigned symbolCount = count;
        if (e & kEntryLit) {
            CONSUME(e & 0xFF);
            *out++ = static_cast<std::uint8_t>(e >> 16);
            e = lit[bits & kLitMask];
            if (e & kEntryLit) {
                CONSUME(e & 0xFF);
                *out++ = static_cast<std::uint8_t>(e >> 16);
                e = lit[bits & kLitMask];
            }
            REFILL();
            continue;
        }
        if (e & kEntrySub) {
            CONSUME(kLitBits);
            e = lit[(e >> 16) + LowBits(bits, (e >> 8) & 0x1F)];
            if (e & kEntryLit) {
                CONSUME(e & 0xFF);
                *out++ = static_cast<std::uint8_t>(e >> 16);
                REFILL();
                e = lit[bits & kLitMask];
                continue;
            }
        }
        if (e & kEntryExc) {
            if ((e >> 16) == 0) {
                CONSUME(e & 0xFF);
                result = FastResult::EndOfBlock;
            } else {
                result = FastResult::BadData;
            }
            break;
        }
        unsigned total = (e >> 8) & 0x1F;
        const std::size_t length = (e >> 16) + (LowBits(bits, total) >> (e & 0xFF));
        CONSUME(total);
        if constexpr (Deflate64) {
            if (length > kFastMaxMatch) {
                in = symbolIn;
                bits = symbolBits;
                count = symbolCount;
                break;
            }
            REFILL();
        }

        e = dist[bits & kDistMask];
        if (e & kEntrySub) {
            CONSUME(kDistBits);
            e = dist[(e >> 16) + LowBits(bits, (e >> 8) & 0x1F)];
        }
        if (e & kEntryExc) {
            result = FastResult::BadData;
            break;
        }
        total = (e >> 8) & 0x1F;
        const std::size_t d = (e >> 16) + (LowBits(bits, total) >> (e & 0xFF));
        CONSUME(total);
        if (d > static_cast<std::size_t>(out - base)) {
            result = FastResult::BadData;
            break;
        }
        REFILL();
        e = lit[bits & kLitMask];

        std::uint8_t* dst = out;
        const std::uint8_t* src = out - d;
        std::uint8_t* const end = out + length;
        if (d >= 8) {
            Store64(dst, Load64(src));
            Store64(dst + 8, Load64(src + 8));
            if (length > 16) {
                dst += 16;
                src += 16;
                do {
                    Store64(dst, Load64(src));
                    dst += 8;
                    src += 8;
                } while (dst < end);
            }
        } else if (d == 1) {
            const std::uint64_t v = 0x0101010101010101ull * *src;
            Store64(dst, v);
            Store64(dst + 8, v);
            if (length > 16) {
                dst += 16;
                do {
                    Store64(dst, v);
                    dst += 8;
                } while (dst < end);
            }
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
#undef REFILL
#undef CONSUME

    s.inNext = in;
    s.outNext = out;
    s.bitBuf = bits;
    s.bitCount = count;
    return result;
}

template <bool Deflate64>
FastResult DecodeFastGeneric(Inflater::State& s, const std::uint32_t* lit, const std::uint32_t* dist) {
    return DecodeFastBody<Deflate64>(s, lit, dist);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
template <bool Deflate64>
__attribute__((target("bmi2"))) FastResult DecodeFastBmi2(Inflater::State& s, const std::uint32_t* lit,
                                                           const std::uint32_t* dist) {
    return DecodeFastBody<Deflate64>(s, lit, dist);
}
using FastFn = FastResult (*)(Inflater::State&, const std::uint32_t*, const std::uint32_t*);
template <bool Deflate64>
FastFn PickFast() {
    return __builtin_cpu_supports("bmi2") ? DecodeFastBmi2<Deflate64> : DecodeFastGeneric<Deflate64>;
}
#endif

}  // namespace

template <bool Deflate64>
FastResult DecodeFast(Inflater::State& s, const std::uint32_t* lit, const std::uint32_t* dist) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const FastFn fast = PickFast<Deflate64>();
    return fast(s, lit, dist);
#else
    return DecodeFastGeneric<Deflate64>(s, lit, dist);
#endif
}

template FastResult DecodeFast<false>(Inflater::State&, const std::uint32_t*, const std::uint32_t*);
template FastResult DecodeFast<true>(Inflater::State&, const std::uint32_t*, const std::uint32_t*);

}  // namespace orvane::codecs::inflate_detail
