// Deflate (RFC 1951) compressor: input window, hash chains, and the two
// parsing loops, greedy for levels 1 to 3 and lazy for 4 to 9.
//
// The parameters are those of the classic PKZIP-compatible compressor:
// - a 64 KiB window of two 32 KiB halves, filled 32 KiB at a time; matches
//   farther than 32,506 bytes are not searched (window minus look-ahead);
// - a 15-bit hash of three bytes, h = ((h << 5) ^ c) & 0x7FFF, with 16-bit
//   head and chain entries;
// - per level a good length, a lazy (or insert) limit and a chain limit;
//   a search stops at a 258-byte match and is cut to a quarter once the
//   previous match reached the good length;
// - with lazy evaluation a 3-byte match more than 4,096 bytes back is
//   worth less than three literals and is dropped.
// Block decisions (ends, stored/static/dynamic, storing the whole file) are
// in deflate_trees.cpp.
#include "codecs/deflate.h"

#include "codecs/crc32.h"
#include "codecs/deflate_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvane::codecs {

using namespace deflate_detail;

namespace {

struct LevelRow {
    unsigned good;
    unsigned lazy;
    unsigned chain;
};

constexpr LevelRow kLevels[10] = {
    {0, 0, 0},       {4, 4, 4},      {4, 5, 8},       {4, 6, 32},       {4, 4, 16},
    {8, 16, 32},     {8, 16, 128},   {8, 32, 256},    {32, 128, 1024},  {32, 258, 4096},
};

inline std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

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

class Compressor {
public:
    explicit Compressor(Deflater::State& s) : s_(s) {}

    void fillWindow();
    void updateHash(std::uint8_t c) { s_.insH = ((s_.insH << kHashShift) ^ c) & kHashMask; }
    // Adds the string at pos to its hash chain; returns the previous head.
    unsigned insert(unsigned pos) {
        updateHash(s_.window[pos + kMinMatch - 1]);
        const unsigned head = s_.head[s_.insH];
        s_.prev[pos & kWMask] = static_cast<std::uint16_t>(head);
        s_.head[s_.insH] = static_cast<std::uint16_t>(pos);
        return head;
    }
    unsigned longestMatch(unsigned cur, unsigned prevLength);
    void flush(bool last) {
        FlushBlock(s_, last);
        s_.blockStart = static_cast<long>(s_.strstart);
    }
    void greedy();
    void lazy();

private:
    Deflater::State& s_;
};

void Compressor::fillWindow() {
    do {
        unsigned more = 2 * kWSize - s_.lookahead - s_.strstart;
        if (s_.strstart >= kWSize + kMaxDist) {
            std::memcpy(s_.window, s_.window + kWSize, kWSize);
            s_.matchStart -= kWSize;  // unsigned: distances taken from it stay right
            s_.strstart -= kWSize;
            s_.blockStart -= static_cast<long>(kWSize);
            for (auto& h : s_.head) h = static_cast<std::uint16_t>(h >= kWSize ? h - kWSize : 0);
            for (auto& p : s_.prev) p = static_cast<std::uint16_t>(p >= kWSize ? p - kWSize : 0);
            more += kWSize;
        }
        if (s_.eof) return;
        std::uint8_t* dst = s_.window + s_.strstart + s_.lookahead;
        const std::size_t n = s_.source->read(dst, std::min(more, kReadChunk));
        if (n == 0) {
            s_.eof = true;
            // Bytes past the input take part in hashing only; keep them fixed.
            std::memset(dst, 0, kMinMatch);
            return;
        }
        s_.crc = Crc32(s_.crc, {dst, n});
        s_.inputSize += n;
        s_.lookahead += static_cast<unsigned>(n);
    } while (s_.lookahead < kMinLookahead && !s_.eof);
}

unsigned Compressor::longestMatch(unsigned cur, unsigned prevLength) {
    const unsigned maxLen = std::min(kMaxMatch, s_.lookahead);
    if (prevLength >= maxLen) return prevLength;
    unsigned chain = s_.chainLimit;
    if (prevLength >= s_.goodLength) chain >>= 2;
    const std::uint8_t* scan = s_.window + s_.strstart;
    const unsigned limit = s_.strstart > kMaxDist ? s_.strstart - kMaxDist : 0;
    unsigned best = prevLength;
    std::uint16_t scanEnd = Load16(scan + best - 1);
    const std::uint16_t scanStart = Load16(scan);
    do {
        const std::uint8_t* match = s_.window + cur;
        // The two bytes that would make it longer first, then the start.
        if (Load16(match + best - 1) != scanEnd || Load16(match) != scanStart) continue;
        const unsigned len = 2 + CommonLength(scan + 2, match + 2, maxLen - 2);
        if (len > best) {
            s_.matchStart = cur;
            best = len;
            if (len >= maxLen) break;
            scanEnd = Load16(scan + best - 1);
        }
    } while ((cur = s_.prev[cur & kWMask]) > limit && --chain != 0);
    return best;
}

// Levels 1 to 3: every match is taken as found. Its strings enter the hash
// chains only when it is not longer than the insert limit.
void Compressor::greedy() {
    while (s_.lookahead != 0) {
        unsigned head = 0;
        if (s_.lookahead >= kMinMatch) head = insert(s_.strstart);
        unsigned matchLength = 0;
        if (head != 0 && s_.strstart - head <= kMaxDist) matchLength = longestMatch(head, kMinMatch - 1);
        bool full;
        if (matchLength >= kMinMatch) {
            full = Tally(s_, s_.strstart - s_.matchStart, matchLength - kMinMatch);
            s_.lookahead -= matchLength;
            if (matchLength <= s_.lazyLimit && s_.lookahead >= kMinMatch) {
                while (--matchLength != 0) insert(++s_.strstart);
                ++s_.strstart;
            } else {
                s_.strstart += matchLength;
                s_.insH = s_.window[s_.strstart];
                updateHash(s_.window[s_.strstart + 1]);
            }
        } else {
            full = Tally(s_, 0, s_.window[s_.strstart]);
            --s_.lookahead;
            ++s_.strstart;
        }
        if (full) flush(false);
        if (s_.lookahead < kMinLookahead) fillWindow();
    }
    flush(true);
}

// Levels 4 to 9: a match is kept only if the next position does not start
// a longer one; no second search once a match reaches the lazy limit.
void Compressor::lazy() {
    unsigned matchLength = kMinMatch - 1;
    unsigned prevLength;
    unsigned prevMatch;
    bool matchAvailable = false;
    while (s_.lookahead != 0) {
        unsigned head = 0;
        if (s_.lookahead >= kMinMatch) head = insert(s_.strstart);
        prevLength = matchLength;
        prevMatch = s_.matchStart;
        matchLength = kMinMatch - 1;
        if (head != 0 && prevLength < s_.lazyLimit && s_.strstart - head <= kMaxDist) {
            matchLength = longestMatch(head, prevLength);
            if (matchLength == kMinMatch && s_.strstart - s_.matchStart > kTooFar) matchLength = kMinMatch - 1;
            // A search that found nothing longer leaves the old length.
            if (matchLength <= prevLength) matchLength = kMinMatch - 1;
        }
        if (prevLength >= kMinMatch && matchLength <= prevLength) {
            const unsigned maxInsert = s_.strstart + s_.lookahead - kMinMatch;
            const bool full = Tally(s_, s_.strstart - 1 - prevMatch, prevLength - kMinMatch);
            s_.lookahead -= prevLength - 1;
            prevLength -= 2;
            do {
                if (++s_.strstart <= maxInsert) insert(s_.strstart);
            } while (--prevLength != 0);
            matchAvailable = false;
            matchLength = kMinMatch - 1;
            ++s_.strstart;
            if (full) flush(false);
        } else if (matchAvailable) {
            if (Tally(s_, 0, s_.window[s_.strstart - 1])) flush(false);
            ++s_.strstart;
            --s_.lookahead;
        } else {
            matchAvailable = true;
            ++s_.strstart;
            --s_.lookahead;
        }
        if (s_.lookahead < kMinLookahead) fillWindow();
    }
    if (matchAvailable) Tally(s_, 0, s_.window[s_.strstart - 1]);
    flush(true);
}

}  // namespace

Deflater::Deflater() : state_(std::make_unique_for_overwrite<State>()) {
    std::memset(state_->window, 0, sizeof state_->window);
    std::memset(state_->prev, 0, sizeof state_->prev);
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
    s.goodLength = kLevels[s.level].good;
    s.lazyLimit = kLevels[s.level].lazy;
    s.chainLimit = kLevels[s.level].chain;
    std::memset(s.head, 0, sizeof s.head);
    s.insH = 0;
    s.strstart = 0;
    s.lookahead = 0;
    s.matchStart = 0;
    s.blockStart = 0;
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

    Compressor c(s);
    c.fillWindow();
    s.insH = s.window[0];
    c.updateHash(s.window[1]);
    if (s.level <= 3)
        c.greedy();
    else
        c.lazy();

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
