// Shared by deflate.cpp (input window, match finding, the two parsing loops)
// and deflate_trees.cpp (Huffman trees, block choice, bit output). Not part
// of the public interface.
#pragma once

#include "codecs/deflate.h"

#include <cstdint>
#include <cstring>

namespace orvane::codecs::deflate_detail {

constexpr unsigned kWSize = 32768;               // window
constexpr unsigned kWMask = kWSize - 1;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kMinLookahead = kMaxMatch + kMinMatch + 1;   // 262
constexpr unsigned kMaxDist = kWSize - kMinLookahead;           // 32,506
constexpr unsigned kHashBits = 15;
constexpr unsigned kHashSize = 1u << kHashBits;
constexpr unsigned kHashMask = kHashSize - 1;
constexpr unsigned kHashShift = 5;
constexpr unsigned kTooFar = 4096;
constexpr unsigned kLitBufSize = 32768;
constexpr unsigned kDistBufSize = 32768;
constexpr unsigned kReadChunk = 32768;
constexpr unsigned kWindowSlack = kMaxMatch + 16;  // word compares read past the look-ahead

constexpr unsigned kLitCodes = 286;   // 0-255 literals, 256 end of block, 257-285 lengths
constexpr unsigned kDistCodes = 30;
constexpr unsigned kBlCodes = 19;
constexpr unsigned kEndBlock = 256;

constexpr std::size_t kOutBufSize = 64 * 1024;

// Output bits, least significant first, buffered and handed to the sink.
struct BitWriter {
    std::uint8_t buf[kOutBufSize + 16];
    std::size_t pos = 0;
    std::uint64_t bits = 0;
    unsigned count = 0;
    std::uint64_t total = 0;   // bytes handed to the sink
    ByteSink* sink = nullptr;
    bool failed = false;

    void reset(ByteSink* s) {
        pos = 0;
        bits = 0;
        count = 0;
        total = 0;
        sink = s;
        failed = false;
    }
    void drain() {
        if (pos && !failed && !sink->write(buf, pos)) failed = true;
        total += pos;
        pos = 0;
    }
    // v must have no bits at or above n; n <= 32.
    void put(std::uint32_t v, unsigned n) {
        bits |= std::uint64_t{v} << count;
        count += n;
        if (count >= 32) {
            const std::uint32_t low = static_cast<std::uint32_t>(bits);
            std::memcpy(buf + pos, &low, 4);
            pos += 4;
            bits >>= 32;
            count -= 32;
            if (pos >= kOutBufSize) drain();
        }
    }
    // The fast path for the symbol loop: after flushBits() fewer than 8 bits
    // are pending, so up to 56 bits may be added before the next flush (a
    // match takes at most 15 + 5 + 15 + 13 = 48).
    void add(std::uint32_t v, unsigned n) {
        bits |= std::uint64_t{v} << count;
        count += n;
    }
    void flushBits() {
        std::memcpy(buf + pos, &bits, 8);  // buf has slack for the whole word
        const unsigned whole = count >> 3;
        pos += whole;
        bits = whole == 8 ? 0 : bits >> (whole * 8);
        count &= 7;
        if (pos >= kOutBufSize) drain();
    }
    void alignToByte() {
        while (count > 0) {
            buf[pos++] = static_cast<std::uint8_t>(bits);
            bits >>= 8;
            count = count > 8 ? count - 8 : 0;
        }
        bits = 0;
        if (pos >= kOutBufSize) drain();
    }
    void bytes(const std::uint8_t* p, std::size_t n) {
        while (n) {
            const std::size_t k = n < kOutBufSize - pos ? n : kOutBufSize - pos;
            std::memcpy(buf + pos, p, k);
            pos += k;
            p += k;
            n -= k;
            if (pos >= kOutBufSize) drain();
        }
    }
    std::uint64_t written() const { return total + pos; }
};

}  // namespace orvane::codecs::deflate_detail

namespace orvane::codecs {

struct Deflater::State {
    // Input: two halves of 32 KiB; new input goes into the upper half and
    // the window slides down by 32 KiB when the look-ahead runs short.
    std::uint8_t window[2 * deflate_detail::kWSize + deflate_detail::kWindowSlack];
    std::uint16_t head[deflate_detail::kHashSize];   // newest position per hash, 0 = none
    std::uint16_t prev[deflate_detail::kWSize];      // previous position with the same hash
    unsigned insH;
    unsigned strstart;
    unsigned lookahead;
    unsigned matchStart;
    long blockStart;           // negative once the block's start slid out
    bool eof;
    ByteSource* source;
    std::uint32_t crc;
    std::uint64_t inputSize;

    // The level's row.
    int level;
    unsigned goodLength;
    unsigned lazyLimit;        // the insert limit at levels 1 to 3
    unsigned chainLimit;

    // Symbols of the current block: a literal (dist 0) or a match (dist >= 1,
    // length - 3 in lc), with their frequencies (up to symbol `counted`).
    std::uint8_t symLc[deflate_detail::kLitBufSize];
    std::uint16_t symDist[deflate_detail::kLitBufSize];
    unsigned lastLit;
    unsigned lastDist;
    unsigned counted;          // symbols already in the frequencies
    std::uint32_t litFreq[deflate_detail::kLitCodes];
    std::uint32_t distFreq[deflate_detail::kDistCodes];

    // Decisions about the file.
    bool typeKnown;
    bool text;
    bool blockWritten;         // something went out already
    bool storedWhole;          // the file went out as it is (method 0)

    deflate_detail::BitWriter out;
};

namespace deflate_detail {

void InitBlock(Deflater::State& s);
// Adds the symbols recorded since the last count to the frequencies.
void CountSymbols(Deflater::State& s);
// Counts, then weighs ending the block early; true when it should end.
bool CheckPoint(Deflater::State& s);

// Records a symbol; true when the block should end here. Frequencies are
// counted in batches (every 4,096 symbols and at the block's end), which
// keeps this small enough to inline into the parsing loops.
inline bool Tally(Deflater::State& s, unsigned dist, unsigned lc) {
    s.symLc[s.lastLit] = static_cast<std::uint8_t>(lc);
    s.symDist[s.lastLit] = static_cast<std::uint16_t>(dist);
    ++s.lastLit;
    s.lastDist += dist != 0;
    if ((s.lastLit & 0xFFF) == 0 && CheckPoint(s)) return true;
    return s.lastLit == kLitBufSize - 1 || s.lastDist == kDistBufSize;
}
// Ends the block that covers window[blockStart, strstart): picks stored,
// static or dynamic, or stores the whole file when that is allowed.
void FlushBlock(Deflater::State& s, bool last);

}  // namespace deflate_detail

}  // namespace orvane::codecs
