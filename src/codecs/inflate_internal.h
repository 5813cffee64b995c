// Shared by inflate.cpp (block headers, tables, the careful loop) and
// inflate_fast.cpp (the hot loop). Not part of the public interface.
//
// Decode tables. One 32-bit entry per index of the next bits of input:
//   bits 0-7    codeword length (bits to drop for the symbol); in a pointer
//               entry, the primary table's index width
//   bits 8-12   codeword length plus extra bits (all that a length or a
//               distance consumes); in a pointer entry, the subtable's width
//   bit  13     pointer to a subtable (with bit 14)
//   bit  14     exceptional: end of block, invalid code, or pointer
//   bit  15     literal byte
//   bits 16-31  literal, length or distance base, subtable offset; for an
//               exceptional entry that is no pointer: 0 end of block, 1 invalid
#pragma once

#include "codecs/inflate.h"

#include <cstdint>
#include <cstring>

namespace orvane::codecs::inflate_detail {

constexpr unsigned kLitBits = 11;   // primary index width, literal/length table
constexpr unsigned kDistBits = 8;   // primary index width, distance table
constexpr unsigned kPreBits = 7;    // code-length code: all codes fit directly
constexpr unsigned kMaxCodeLen = 15;

// Each subtable is at most 2^(15 - primary) entries and there are at most as
// many subtables as symbols, which bounds the tables below.
constexpr unsigned kLitTableSize = (1u << kLitBits) + 288u * (1u << (kMaxCodeLen - kLitBits));
constexpr unsigned kDistTableSize = (1u << kDistBits) + 32u * (1u << (kMaxCodeLen - kDistBits));

constexpr std::uint32_t kEntrySub = 1u << 13;
constexpr std::uint32_t kEntryExc = 1u << 14;
constexpr std::uint32_t kEntryLit = 1u << 15;

constexpr std::size_t kWindow = 32768;          // deflate's history
constexpr std::size_t kWindow64 = 65536;        // Deflate64's history
constexpr std::size_t kChunk = 128 * 1024;      // decoded between two flushes
constexpr std::size_t kOutSlack = 64;           // word copies may overshoot
constexpr std::size_t kInSize = 64 * 1024;
constexpr std::size_t kInKeep = 8;              // bytes kept behind in_next on refill

// The fast loop runs only while these margins hold, so it needs no checks of
// the input end or the output room inside.
constexpr std::size_t kFastInMargin = 16;
constexpr std::size_t kFastOutMargin = 258 + 16;
// Longer Deflate64 matches leave the fast loop to the careful one.
constexpr std::size_t kFastMaxMatch = 258;

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;  // little-endian hosts only (checked in inflate.cpp)
}
inline void Store64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }
inline std::uint64_t LowBits(std::uint64_t v, unsigned n) { return v & ((std::uint64_t{1} << n) - 1); }

enum class FastResult { Edge, EndOfBlock, BadData };

}  // namespace orvane::codecs::inflate_detail

namespace orvane::codecs {

struct Inflater::State {
    // Input: bytes fetched from the source, and the bit buffer. Bits above
    // bitCount are either zero or the low bits of *inNext (the branch-free
    // refill leaves them there), so OR-ing a byte in is always right.
    std::uint8_t inBuf[inflate_detail::kInSize];
    const std::uint8_t* inNext;
    const std::uint8_t* inEnd;
    bool sourceEnded;
    std::uint64_t fetched;      // bytes taken from the source in total
    std::uint64_t bitBuf;
    unsigned bitCount;
    unsigned overrun;           // zero bytes fed in after the source ended

    // Output: the history (32 KiB, or 64 KiB for Deflate64) followed by the
    // chunk being decoded. Room for the longer history is always there; a
    // deflate stream slides only its own 32 KiB, as before.
    std::uint8_t window[inflate_detail::kWindow64 + inflate_detail::kChunk + inflate_detail::kOutSlack];
    std::uint8_t* outNext;
    std::uint8_t* outFlushed;   // up to here the sink has it
    std::uint8_t* outStop;      // room ends here (buffer end or output limit)
    std::uint64_t flushedTotal;
    std::uint64_t limit;
    ByteSource* source;
    ByteSink* sink;

    std::uint32_t litTable[inflate_detail::kLitTableSize];
    std::uint32_t distTable[inflate_detail::kDistTableSize];
    std::uint32_t preTable[1u << inflate_detail::kPreBits];
    std::uint32_t fixedLit[inflate_detail::kLitTableSize];
    std::uint32_t fixedDist[inflate_detail::kDistTableSize];
    int fixedFor = 0;   // which format the fixed tables are built for: 0 none, 1 deflate, 2 Deflate64
};

namespace inflate_detail {

// The hot loop: decodes until the end of the block, bad data, or one of the
// margins runs out. The Deflate64 build is a second instance of the same
// loop, chosen once per stream, so deflate's loop has no test of the format.
template <bool Deflate64>
FastResult DecodeFast(Inflater::State& s, const std::uint32_t* lit, const std::uint32_t* dist);

// LitLen64 and Dist64 are Deflate64's codes: length symbol 285 takes 16
// extra bits on a base of 3, and distance symbols 30 and 31 reach 64 KiB.
enum class TableKind { Precode, LitLen, Dist, LitLen64, Dist64 };

// Deflate64's entries where they differ from deflate's (deflate64.cpp):
// true when `sym` of `kind` is one of them, with its entry in `entry`.
bool Deflate64Symbol(TableKind kind, unsigned sym, unsigned len, std::uint32_t& entry);
std::uint32_t TableEntry(std::uint32_t value, unsigned len, unsigned extra, std::uint32_t flags);

// Builds a decode table from code lengths. False for an over-subscribed
// code, or an incomplete one that the format does not allow.
bool BuildTable(TableKind kind, const std::uint8_t* lens, unsigned count, std::uint32_t* table);

}  // namespace inflate_detail

}  // namespace orvane::codecs
