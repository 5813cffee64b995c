// Deflate (RFC 1951) compressor: the input buffer, the match finder and the
// parsing loops. Block decisions (ends, stored/static/dynamic, storing the
// whole file) are in deflate_trees.cpp.
//
// The match finder keeps hash chains of 4-byte strings (a multiplicative
// hash, 15 bits) and, from level 2 up, a table of the newest position of
// each 3-byte string, which finds the short matches the chains cannot. A
// chain entry holds the step back to the previous string with the same
// hash, so sliding the buffer leaves the chains alone. Matches reach back up
// to the full 32 KiB window.
//
// Per level, how many chain entries a search may visit, the length that
// ends a search at once, and the parse:
// - level 1: no chains; each hash keeps its two newest positions, and the
//   longer of their matches is taken as found;
// - greedy (levels 2 and 3): every match is taken as found;
// - lazy (4 to 7): a match is kept only if the next position does not start
//   a better one;
// - lazy with two steps (8 and 9): the two next positions are weighed.
// A 3-byte match more than 4 KiB back costs about as much as three literals
// and is not taken. After a long stretch without matches the search steps
// over bytes (up to four at a time), which keeps already-compressed input
// fast; the stored-block choice then sends such data as it is.
#include "codecs/deflate.h"

#include "codecs/crc32.h"
#include "codecs/deflate_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvane::codecs {

using namespace deflate_detail;

namespace {

enum class Parse : std::uint8_t { Greedy, Lazy, Lazy2, Fastest };

struct LevelParams {
    Parse parse;
    unsigned depth;        // chain entries visited per search
    unsigned nice;         // a match this long is taken without looking further
    bool shortMatches;     // 3-byte table in use
    unsigned insertLimit;  // greedy: the strings of longer matches are not hashed (0: always hashed)
    unsigned skipShift;    // after 2^skipShift positions without a match, step by two, and so on
};

constexpr LevelParams kLevels[10] = {
    {Parse::Greedy, 0, 0, false, 0, 0},     {Parse::Fastest, 1, 16, false, 4, 7},
    {Parse::Greedy, 6, 32, true, 0, 8},     {Parse::Greedy, 12, 48, true, 0, 8},
    {Parse::Lazy, 12, 48, true, 0, 10},     {Parse::Lazy, 24, 64, true, 0, 10},
    {Parse::Lazy, 60, 80, true, 0, 10},     {Parse::Lazy, 100, 130, true, 0, 10},
    {Parse::Lazy2, 300, 258, true, 0, 10},  {Parse::Lazy2, 600, 258, true, 0, 10},
};

constexpr unsigned kTooFar = 4096;
constexpr unsigned kMaxStep = 4;
constexpr unsigned kChainMask = kChainSize - 1;

inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline unsigned Hash4(std::uint32_t v) { return (v * 0x9E3779B1u) >> (32 - kHash4Bits); }
inline unsigned Hash3(std::uint32_t v) { return ((v << 8) * 0x9E3779B1u) >> (32 - kHash3Bits); }

// Length of the common prefix of a and b, at most max.
inline unsigned CommonLength(const std::uint8_t* a, const std::uint8_t* b, unsigned max) {
    unsigned len = 0;
    while (len + 8 <= max) {
        const std::uint64_t x = Load64(a + len) ^ Load64(b + len);
        if (x) return len + static_cast<unsigned>(std::countr_zero(x)) / 8;
        len += 8;
    }
    while (len < max && a[len] == b[len]) ++len;
    return len;
}

// How much a match is worth, for choosing between two: a byte of length is
// worth about four of the distance's extra bits.
inline int Worth(unsigned len, unsigned dist) {
    return 4 * static_cast<int>(len) - static_cast<int>(std::bit_width(dist));
}

class Compressor {
public:
    Compressor(Deflater::State& s, const LevelParams& p) : s_(s), w_(s.window), p_(p) {}

    void run() {
        switch (p_.parse) {
        case Parse::Greedy:
            if (p_.shortMatches)
                greedy<true>();
            else
                greedy<false>();
            break;
        case Parse::Lazy:
            lazy<false>();
            break;
        case Parse::Lazy2:
            lazy<true>();
            break;
        case Parse::Fastest:
            fastest();
            break;
        }
    }

private:
    // Reads more input when the look-ahead runs short, dropping old input to
    // make room. Positions are offsets into the buffer, so pos and end move.
    void fill(unsigned& pos, unsigned& end);

    // The oldest position a match at pos may start from.
    static unsigned Oldest(unsigned pos) { return pos > kWSize + kOrigin ? pos - kWSize : kOrigin; }

    template <bool Short>
    void insert(unsigned pos) {
        const std::uint32_t v = Load32(w_ + pos);
        if constexpr (Short) s_.head3[Hash3(v)] = pos;
        std::uint32_t& head = s_.head4[Hash4(v)];
        const unsigned prev = head;
        s_.chain[pos & kChainMask] = static_cast<std::uint16_t>(prev >= Oldest(pos) ? pos - prev : 0);
        head = pos;
    }
    // Hashes the strings at [from, to), as far as four bytes of input remain.
    template <bool Short>
    void insertRange(unsigned from, unsigned to, unsigned end) {
        to = std::min(to, end - 3);
        for (unsigned q = from; q < to; ++q) insert<Short>(q);
    }

    // The longest match at pos that is longer than best (else best), whose
    // distance goes to dist; hashes pos. Needs four bytes of input at pos.
    template <bool Short>
    [[gnu::always_inline]] inline unsigned findMatch(unsigned pos, unsigned end, unsigned best, unsigned depth,
                                                     unsigned& dist);

    void flush(unsigned pos, bool last) {
        s_.strstart = pos;
        FlushBlock(s_, last);
    }
    bool literal(unsigned pos) { return Tally(s_, 0, w_[pos]); }
    // n literals from pos on, pos moving past them; flushes a block that
    // fills up on the way and tells whether the last one filled it.
    bool literals(unsigned& pos, unsigned n) {
        for (; n > 1; --n, ++pos)
            if (literal(pos)) flush(pos + 1, false);
        return literal(pos++);
    }
    // After a long stretch without a match (data that is compressed
    // already, mostly), the search moves on by more than one byte at a time;
    // the bytes it steps over go out as literals.
    unsigned Step(unsigned misses, unsigned avail) const {
        return std::min({1 + (misses >> p_.skipShift), kMaxStep, avail});
    }
    bool match(unsigned len, unsigned dist) { return Tally(s_, dist, len - kMinMatch); }

    void fastest();
    template <bool Short>
    void greedy();
    template <bool TwoSteps>
    void lazy();

    Deflater::State& s_;
    std::uint8_t* const w_;
    const LevelParams& p_;
};

void Compressor::fill(unsigned& pos, unsigned& end) {
    if (s_.eof) return;
    if (kBufSize - end < kReadChunk && pos > kKeep) {
        // A whole number of chain periods, so that pos & kChainMask still
        // picks the same chain entry.
        const unsigned shift = (pos - kKeep) & ~kChainMask;
        std::memmove(w_, w_ + shift, end - shift);
        for (auto& h : s_.head4) h = h >= shift + kOrigin ? h - shift : 0;
        for (auto& h : s_.head3) h = h >= shift + kOrigin ? h - shift : 0;
        s_.blockStart -= static_cast<long>(shift);
        pos -= shift;
        end -= shift;
    }
    while (kBufSize - end >= kReadChunk) {
        std::uint8_t* dst = w_ + end;
        const std::size_t n = s_.source->read(dst, kReadChunk);
        if (n == 0) {
            s_.eof = true;
            break;
        }
        s_.crc = Crc32(s_.crc, {dst, n});
        s_.inputSize += n;
        end += static_cast<unsigned>(n);
    }
    s_.end = end;
}

template <bool Short>
unsigned Compressor::findMatch(unsigned pos, unsigned end, unsigned best, unsigned depth, unsigned& dist) {
    const std::uint8_t* p = w_ + pos;
    const unsigned maxLen = std::min(kMaxMatch, end - pos);
    const unsigned nice = std::min(p_.nice, maxLen);
    const unsigned oldest = Oldest(pos);
    const std::uint32_t v = Load32(p);
    // The next position's table entries are wanted soon: start loading them
    // now, while this search runs (a cache miss each otherwise).
    const std::uint32_t next = Load32(p + 1);
    __builtin_prefetch(&s_.head4[Hash4(next)]);
    if constexpr (Short) __builtin_prefetch(&s_.head3[Hash3(next)]);
    if constexpr (Short) {
        std::uint32_t& head = s_.head3[Hash3(v)];
        const unsigned c = head;
        head = pos;
        if (best < kMinMatch && c >= oldest && ((Load32(w_ + c) ^ v) & 0xFFFFFF) == 0) {
            best = kMinMatch;
            dist = pos - c;
        }
    }
    std::uint32_t& head = s_.head4[Hash4(v)];
    unsigned cand = head;
    head = pos;
    if (cand < oldest) {
        s_.chain[pos & kChainMask] = 0;
        return best;
    }
    s_.chain[pos & kChainMask] = static_cast<std::uint16_t>(pos - cand);
    if (best >= nice) return best;
    for (;;) {
        const std::uint8_t* m = w_ + cand;
        // The four bytes that would make it longer, then the first four.
        if (best < 4 ? Load32(m) == v : Load32(m + best - 3) == Load32(p + best - 3) && Load32(m) == v) {
            const unsigned len = 4 + CommonLength(p + 4, m + 4, maxLen - 4);
            if (len > best) {
                best = len;
                dist = pos - cand;
                if (len >= nice) break;
            }
        }
        if (--depth == 0) break;
        const unsigned step = s_.chain[cand & kChainMask];
        if (step == 0 || step > cand - oldest) break;
        cand -= step;
    }
    return best;
}

// Level 1: one candidate per hash, the newest, and no chains; of a match's
// strings only the first few and the last are hashed.
void Compressor::fastest() {
    unsigned pos = s_.strstart, end = s_.end;
    unsigned misses = 0;
    for (;;) {
        if (end - pos < kMinLookahead) {
            fill(pos, end);
            if (pos == end) break;
        }
        bool full;
        unsigned len = 0, cand = 0;
        if (end - pos >= 4) {
            const std::uint32_t v = Load32(w_ + pos);
            const unsigned h = Hash4(v);
            // Two candidates: the newest of the hash, and the one it
            // replaced, kept in the (here unused) 3-byte table.
            static_assert(kHash3Bits + 1 == kHash4Bits, "the second candidates share the 3-byte table");
            const unsigned c0 = s_.head4[h], c1 = s_.head3[h >> 1];
            s_.head3[h >> 1] = c0;
            s_.head4[h] = pos;
            const unsigned oldest = Oldest(pos), maxLen = std::min(kMaxMatch, end - pos) - 4;
            if (c0 >= oldest && Load32(w_ + c0) == v) {
                len = 4 + CommonLength(w_ + pos + 4, w_ + c0 + 4, maxLen);
                cand = c0;
            }
            if (len < p_.nice && c1 >= oldest && Load32(w_ + c1) == v) {
                const unsigned len1 = 4 + CommonLength(w_ + pos + 4, w_ + c1 + 4, maxLen);
                if (len1 > len) {
                    len = len1;
                    cand = c1;
                }
            }
        }
        if (len) {
            full = match(len, pos - cand);
            const unsigned stop = std::min(pos + len, end - 3);
            for (unsigned q = pos + 1; q < std::min(pos + p_.insertLimit, stop); ++q)
                s_.head4[Hash4(Load32(w_ + q))] = q;
            if (pos + len - 1 < stop) s_.head4[Hash4(Load32(w_ + pos + len - 1))] = pos + len - 1;
            pos += len;
            misses = 0;
        } else {
            full = literals(pos, Step(misses++, end - pos));
        }
        if (full) flush(pos, false);
    }
    flush(pos, true);
}

template <bool Short>
void Compressor::greedy() {
    unsigned pos = s_.strstart, end = s_.end;
    unsigned misses = 0;
    for (;;) {
        if (end - pos < kMinLookahead) {
            fill(pos, end);
            if (pos == end) break;
        }
        unsigned len = 0, dist = 0;
        if (end - pos >= 4) len = findMatch<Short>(pos, end, kMinMatch - 1, p_.depth, dist);
        bool full;
        if (len >= kMinMatch && (len > kMinMatch || dist <= kTooFar)) {
            full = match(len, dist);
            if (p_.insertLimit == 0 || len <= p_.insertLimit) insertRange<Short>(pos + 1, pos + len, end);
            pos += len;
            misses = 0;
        } else {
            full = literals(pos, Step(misses++, end - pos));
        }
        if (full) flush(pos, false);
    }
    flush(pos, true);
}

template <bool TwoSteps>
void Compressor::lazy() {
    unsigned pos = s_.strstart, end = s_.end;
    unsigned misses = 0;
    const unsigned depth = p_.depth;
    for (;;) {
        if (end - pos < kMinLookahead) {
            fill(pos, end);
            if (pos == end) break;
        }
        unsigned len = 0, dist = 0;
        if (end - pos >= 4) len = findMatch<true>(pos, end, kMinMatch - 1, depth, dist);
        if (len < kMinMatch || (len == kMinMatch && dist > kTooFar)) {
            if (literals(pos, Step(misses++, end - pos))) flush(pos, false);
            continue;
        }
        misses = 0;
        // Is a match at the next position (or the one after) better?
        unsigned skipFrom;  // the strings before it are hashed already
        while (true) {
            if (end - pos < kMinLookahead) fill(pos, end);
            skipFrom = pos + 1;
            if (len >= p_.nice) break;
            if (end - (pos + 1) < 4) break;
            // The look-ahead searches go less deep, and less still past a
            // good length: there is less left to gain.
            const unsigned lookDepth = std::max(1u, len >= 32 ? depth / 8 : depth / 4);
            unsigned nextDist = 0;
            const unsigned nextLen = findMatch<true>(pos + 1, end, len, lookDepth, nextDist);
            skipFrom = pos + 2;
            if (nextLen > len && Worth(nextLen, nextDist) > Worth(len, dist) + 2) {
                if (literal(pos)) flush(pos + 1, false);
                ++pos;
                len = nextLen;
                dist = nextDist;
                continue;
            }
            if constexpr (TwoSteps) {
                if (end - (pos + 2) < 4) break;
                unsigned thirdDist = 0;
                const unsigned thirdLen = findMatch<true>(pos + 2, end, len, lookDepth, thirdDist);
                skipFrom = pos + 3;
                if (thirdLen > len + 1 && Worth(thirdLen, thirdDist) > Worth(len, dist) + 6) {
                    if (literal(pos)) flush(pos + 1, false);
                    if (literal(pos + 1)) flush(pos + 2, false);
                    pos += 2;
                    len = thirdLen;
                    dist = thirdDist;
                    continue;
                }
            }
            break;
        }
        const bool full = match(len, dist);
        insertRange<true>(skipFrom, pos + len, end);
        pos += len;
        if (full) flush(pos, false);
    }
    flush(pos, true);
}

}  // namespace

Deflater::Deflater() : state_(std::make_unique_for_overwrite<State>()) {
    // Bytes past the input and chain entries of other files are never used
    // for a decision, but start them at zero all the same.
    std::memset(state_->window, 0, sizeof state_->window);
    std::memset(state_->chain, 0, sizeof state_->chain);
}

Deflater::~Deflater() = default;

DeflateResult Deflater::run(ByteSource& in, ByteSink& out, const DeflateOptions& options) {
    DeflateResult result;
    if (options.level < 1 || options.level > 9) {
        result.status = Status::BadLevel;
        return result;
    }
    State& s = *state_;
    s.level = options.level;
    std::memset(s.head4, 0, sizeof s.head4);
    std::memset(s.head3, 0, sizeof s.head3);
    s.strstart = kOrigin;
    s.end = kOrigin;
    s.blockStart = kOrigin;
    s.eof = false;
    s.source = &in;
    s.crc = 0;
    s.inputSize = 0;
    s.typeKnown = false;
    s.text = false;
    s.blockWritten = false;
    s.storedWhole = false;
    s.out.reset(&out);
    InitBlock(s);

    Compressor(s, kLevels[s.level]).run();

    result.status = s.out.failed ? Status::SinkError : Status::Ok;
    result.method = s.storedWhole ? 0 : 8;
    result.flags = result.method == 8 ? DeflateFlagBits(s.level) : 0;
    result.text = s.text;
    result.crc32 = s.crc;
    result.inputSize = s.inputSize;
    result.outputSize = s.out.written();
    return result;
}

DeflateResult DeflateOwn(ByteSource& in, ByteSink& out, const DeflateOptions& options) {
    Deflater deflater;
    return deflater.run(in, out, options);
}

}  // namespace orvane::codecs
