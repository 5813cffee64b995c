// Shared by deflate.cpp (input buffer, match finding, the parsing loops)
// and deflate_trees.cpp (Huffman trees, block choice, bit output). Not part
// of the public interface.
#pragma once

#include "codecs/deflate.h"

#include <cstdint>
#include <cstring>

namespace orvane::codecs::deflate_detail {

constexpr unsigned kWSize = 32768;               // the farthest a match may reach back
constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 258;
constexpr unsigned kMinLookahead = kMaxMatch + 8;   // a full match plus one word compare
// The input buffer: new input is read 32 KiB at a time behind what is
// already there; when it is full, all but the last 64 KiB before the current
// position is dropped (so a block short enough to be stored always still has
// its bytes here) and the table positions move down with it.
constexpr unsigned kBufSize = 256 * 1024;
constexpr unsigned kKeep = 64 * 1024;
constexpr unsigned kOrigin = 8;                  // positions below this mean "none" in the tables
constexpr unsigned kReadChunk = 32768;
constexpr unsigned kWindowSlack = 16;            // word compares may read a little past the data
constexpr unsigned kLitBufSize = 32768;
constexpr unsigned kDistBufSize = 32768;
// Match finder tables: heads of the chains of 4-byte strings, the step back
// to the previous string with the same hash (0 = none), and one entry per
// 3-byte hash for the short matches the chains do not see.
constexpr unsigned kHash4Bits = 15;
constexpr unsigned kHash3Bits = 14;
constexpr unsigned kChainSize = 1u << 15;         // one step per position of the window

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
    std::uint8_t window[deflate_detail::kBufSize + deflate_detail::kWindowSlack];
    std::uint32_t head4[1u << deflate_detail::kHash4Bits];
    std::uint32_t head3[1u << deflate_detail::kHash3Bits];
    std::uint16_t chain[deflate_detail::kChainSize];
    unsigned strstart;         // position of the parse (kept current at block ends)
    unsigned end;              // end of the input read so far
    long blockStart;           // negative once the block's start was dropped
    bool eof;
    ByteSource* source;
    std::uint32_t crc;
    std::uint64_t inputSize;
    int level;
    std::uint64_t blockBytes;  // input bytes the buffered symbols cover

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
    // Counters read before the byte store, which may alias them.
    const unsigned n = s.lastLit;
    const unsigned matches = s.lastDist + (dist != 0);
    s.blockBytes += dist ? lc + kMinMatch : 1;
    s.lastDist = matches;
    s.lastLit = n + 1;
    s.symDist[n] = static_cast<std::uint16_t>(dist);
    s.symLc[n] = static_cast<std::uint8_t>(lc);
    if (((n + 1) & 0xFFF) == 0 && CheckPoint(s)) return true;
    return n + 1 == kLitBufSize - 1 || matches == kDistBufSize;
}
// Ends the block that covers window[blockStart, strstart): picks stored,
// static or dynamic, or stores the whole file when that is allowed.
void FlushBlock(Deflater::State& s, bool last);

}  // namespace deflate_detail

}  // namespace orvane::codecs
