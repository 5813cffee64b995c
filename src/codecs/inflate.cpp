// Inflate (RFC 1951): block headers, Huffman table set-up, stored blocks and
// the careful decoding loop; the hot loop is in inflate_fast.cpp.
//
// Design choices:
// - Output goes into one linear buffer: 32 KiB of history, then a 128 KiB
//   chunk. Matches never wrap, so they copy as fast as in a whole-buffer
//   decoder; when the chunk is full it goes to the sink and the last 32 KiB
//   move to the front.
// - Input comes in 64 KiB reads into a buffer with a 64-bit bit buffer.
//   When the source has ended, zero bytes are fed in (at most eight) so that
//   look-ahead never fails; consuming any of them means the stream was cut
//   short, which is reported as Status::Truncated.
// - Every length and distance from the stream is checked before use: table
//   building rejects over-subscribed codes, repeat codes may not run past
//   the declared counts, distances may not reach before the start of the
//   output, and the output limit caps what is written.
#include "codecs/inflate.h"

#include "codecs/inflate_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvane::codecs {

static_assert(std::endian::native == std::endian::little, "the bit reader assumes a little-endian host");

using namespace inflate_detail;

namespace {

constexpr std::uint8_t kPrecodeOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                            11, 4, 12, 3, 13, 2, 14, 1, 15};

// Deflate64 is the same format with a 64 KiB history, longer matches and
// two more distance codes; one decoder serves both, instantiated per format.
template <bool Deflate64>
class Decoder {
public:
    explicit Decoder(Inflater::State& s) : s_(s) {}

    Status run(InflateResult* result);

private:
    bool fetch();
    Status need(unsigned n);
    std::uint32_t bits(unsigned n) const { return static_cast<std::uint32_t>(LowBits(s_.bitBuf, n)); }
    void drop(unsigned n) {
        s_.bitBuf >>= n;
        s_.bitCount -= n;
    }
    bool consumedPastEnd() const { return s_.overrun * 8 > s_.bitCount; }
    std::uint8_t* physicalEnd() const { return s_.window + kHistory + kChunk; }
    void updateStop();
    Status flush();
    Status room(std::size_t n);
    Status storedBlock();
    Status dynamicTables();
    Status huffmanBlock(const std::uint32_t* lit, const std::uint32_t* dist);
    void buildFixed();

    static constexpr TableKind kLitKind = Deflate64 ? TableKind::LitLen64 : TableKind::LitLen;
    static constexpr TableKind kDistKind = Deflate64 ? TableKind::Dist64 : TableKind::Dist;
    static constexpr unsigned kDistCodes = Deflate64 ? 32 : 30;
    static constexpr std::size_t kHistory = Deflate64 ? kWindow64 : kWindow;

    Inflater::State& s_;
};

// Compacts the input buffer (keeping a few bytes behind inNext so that the
// bit buffer can give whole bytes back before a stored block) and fills it.
template <bool Deflate64>
bool Decoder<Deflate64>::fetch() {
    if (s_.sourceEnded) return false;
    const std::size_t keep = std::min<std::size_t>(kInKeep, s_.inNext - s_.inBuf);
    const std::uint8_t* from = s_.inNext - keep;
    const std::size_t remain = s_.inEnd - from;
    std::memmove(s_.inBuf, from, remain);
    s_.inNext = s_.inBuf + keep;
    std::uint8_t* end = s_.inBuf + remain;
    std::size_t got = 0;
    while (end < s_.inBuf + kInSize) {
        const std::size_t r = s_.source->read(end, s_.inBuf + kInSize - end);
        if (r == 0) {
            s_.sourceEnded = true;
            break;
        }
        end += r;
        got += r;
    }
    s_.inEnd = end;
    s_.fetched += got;
    return got > 0;
}

template <bool Deflate64>
Status Decoder<Deflate64>::need(unsigned n) {
    while (s_.bitCount < n) {
        if (s_.inNext == s_.inEnd && !fetch()) {
            if (s_.overrun >= 8) return Status::Truncated;
            ++s_.overrun;
            s_.bitCount += 8;
            continue;
        }
        s_.bitBuf |= std::uint64_t{*s_.inNext++} << s_.bitCount;
        s_.bitCount += 8;
    }
    return Status::Ok;
}

template <bool Deflate64>
void Decoder<Deflate64>::updateStop() {
    const std::uint64_t produced = s_.flushedTotal + static_cast<std::uint64_t>(s_.outNext - s_.outFlushed);
    const std::uint64_t allowed = s_.limit > produced ? s_.limit - produced : 0;
    const std::size_t roomLeft = static_cast<std::size_t>(physicalEnd() - s_.outNext);
    s_.outStop = s_.outNext + static_cast<std::size_t>(std::min<std::uint64_t>(roomLeft, allowed));
}

template <bool Deflate64>
Status Decoder<Deflate64>::flush() {
    if (consumedPastEnd()) return Status::Truncated;
    const std::size_t n = static_cast<std::size_t>(s_.outNext - s_.outFlushed);
    if (n) {
        if (!s_.sink->write(s_.outFlushed, n)) return Status::SinkError;
        s_.flushedTotal += n;
        s_.outFlushed = s_.outNext;
    }
    return Status::Ok;
}

// Makes room for n more output bytes (n <= 258, or 65,538 for Deflate64):
// flushes the chunk and slides the history when the buffer is full; fails
// at the output limit.
template <bool Deflate64>
Status Decoder<Deflate64>::room(std::size_t n) {
    if (static_cast<std::size_t>(s_.outStop - s_.outNext) >= n) return Status::Ok;
    if (static_cast<std::size_t>(physicalEnd() - s_.outNext) < n) {
        if (Status st = flush(); st != Status::Ok) return st;
        if (s_.outNext - s_.window > static_cast<std::ptrdiff_t>(kHistory)) {
            std::memmove(s_.window, s_.outNext - kHistory, kHistory);
            s_.outNext = s_.window + kHistory;
            s_.outFlushed = s_.outNext;
        }
    }
    updateStop();
    if (static_cast<std::size_t>(s_.outStop - s_.outNext) >= n) return Status::Ok;
    return Status::OutputLimit;
}

template <bool Deflate64>
Status Decoder<Deflate64>::storedBlock() {
    drop(s_.bitCount & 7);
    if (Status st = need(32); st != Status::Ok) return st;
    const std::uint32_t len = bits(16);
    drop(16);
    const std::uint32_t nlen = bits(16);
    drop(16);
    if (consumedPastEnd()) return Status::Truncated;
    if (len != (~nlen & 0xFFFF)) return Status::DataError;
    // Whole bytes still in the bit buffer go back to the input.
    const unsigned whole = s_.bitCount / 8;
    s_.inNext -= whole - s_.overrun;
    s_.bitBuf = 0;
    s_.bitCount = 0;
    s_.overrun = 0;

    std::size_t left = len;
    while (left) {
        if (s_.inNext == s_.inEnd && !fetch()) return Status::Truncated;
        if (s_.outStop == s_.outNext) {
            if (Status st = room(1); st != Status::Ok) return st;
        }
        const std::size_t n = std::min({left, static_cast<std::size_t>(s_.inEnd - s_.inNext),
                                        static_cast<std::size_t>(s_.outStop - s_.outNext)});
        std::memcpy(s_.outNext, s_.inNext, n);
        s_.outNext += n;
        s_.inNext += n;
        left -= n;
    }
    return Status::Ok;
}

template <bool Deflate64>
Status Decoder<Deflate64>::dynamicTables() {
    if (Status st = need(14); st != Status::Ok) return st;
    const unsigned hlit = bits(5) + 257;
    drop(5);
    const unsigned hdist = bits(5) + 1;
    drop(5);
    const unsigned hclen = bits(4) + 4;
    drop(4);
    if (hlit > 286 || hdist > kDistCodes) return Status::DataError;

    std::uint8_t preLens[19] = {};
    for (unsigned i = 0; i < hclen; ++i) {
        if (Status st = need(3); st != Status::Ok) return st;
        preLens[kPrecodeOrder[i]] = static_cast<std::uint8_t>(bits(3));
        drop(3);
    }
    if (!BuildTable(TableKind::Precode, preLens, 19, s_.preTable)) return Status::DataError;

    std::uint8_t lens[286 + 32];
    const unsigned total = hlit + hdist;
    unsigned i = 0;
    while (i < total) {
        if (Status st = need(7 + 7); st != Status::Ok) return st;
        const std::uint32_t e = s_.preTable[bits(kPreBits)];
        drop(e & 0xFF);
        const unsigned sym = e >> 16;
        if (sym < 16) {
            lens[i++] = static_cast<std::uint8_t>(sym);
            continue;
        }
        unsigned repeat;
        std::uint8_t value = 0;
        if (sym == 16) {
            if (i == 0) return Status::DataError;
            value = lens[i - 1];
            repeat = 3 + bits(2);
            drop(2);
        } else if (sym == 17) {
            repeat = 3 + bits(3);
            drop(3);
        } else {
            repeat = 11 + bits(7);
            drop(7);
        }
        if (repeat > total - i) return Status::DataError;
        std::memset(lens + i, value, repeat);
        i += repeat;
    }
    if (consumedPastEnd()) return Status::Truncated;
    if (lens[256] == 0) return Status::DataError;  // no end-of-block code
    if (!BuildTable(kLitKind, lens, hlit, s_.litTable)) return Status::DataError;
    if (!BuildTable(kDistKind, lens + hlit, hdist, s_.distTable)) return Status::DataError;
    return Status::Ok;
}

template <bool Deflate64>
void Decoder<Deflate64>::buildFixed() {
    const int format = Deflate64 ? 2 : 1;
    if (s_.fixedFor == format) return;
    std::uint8_t lens[288];
    std::fill(lens, lens + 144, 8);
    std::fill(lens + 144, lens + 256, 9);
    std::fill(lens + 256, lens + 280, 7);
    std::fill(lens + 280, lens + 288, 8);
    BuildTable(kLitKind, lens, 288, s_.fixedLit);
    std::fill(lens, lens + 32, 5);
    BuildTable(kDistKind, lens, 32, s_.fixedDist);
    s_.fixedFor = format;
}

template <bool Deflate64>
Status Decoder<Deflate64>::huffmanBlock(const std::uint32_t* lit, const std::uint32_t* dist) {
    for (;;) {
        // Keep the margins of the fast loop whenever the buffers allow.
        if (static_cast<std::size_t>(physicalEnd() - s_.outNext) < kFastOutMargin) {
            if (Status st = room(kFastOutMargin); st != Status::Ok && st != Status::OutputLimit) return st;
        }
        if (static_cast<std::size_t>(s_.inEnd - s_.inNext) < kFastInMargin) fetch();
        if (static_cast<std::size_t>(s_.inEnd - s_.inNext) >= kFastInMargin &&
            static_cast<std::size_t>(s_.outStop - s_.outNext) >= kFastOutMargin) {
            const FastResult r = DecodeFast<Deflate64>(s_, lit, dist);
            if (r == FastResult::EndOfBlock) return Status::Ok;
            if (r == FastResult::BadData) return Status::DataError;
        }

        // One symbol with every check. A deflate length and distance take at
        // most 48 bits together; Deflate64's take up to 31 and 29, more than
        // the bit buffer is sure to hold at once, so they are fetched apart.
        if (Status st = need(Deflate64 ? 31 : 48); st != Status::Ok) return st;
        std::uint32_t e = lit[bits(kLitBits)];
        if (e & kEntrySub) {
            drop(kLitBits);
            e = lit[(e >> 16) + bits((e >> 8) & 0x1F)];
        }
        if (e & kEntryLit) {
            if (Status st = room(1); st != Status::Ok) return st;
            drop(e & 0xFF);
            *s_.outNext++ = static_cast<std::uint8_t>(e >> 16);
            continue;
        }
        if (e & kEntryExc) {
            if ((e >> 16) != 0) return Status::DataError;
            drop(e & 0xFF);
            return consumedPastEnd() ? Status::Truncated : Status::Ok;
        }
        unsigned total = (e >> 8) & 0x1F;
        const std::size_t length = (e >> 16) + (bits(total) >> (e & 0xFF));
        drop(total);
        if constexpr (Deflate64) {
            if (Status st = need(29); st != Status::Ok) return st;
        }
        e = dist[bits(kDistBits)];
        if (e & kEntrySub) {
            drop(kDistBits);
            e = dist[(e >> 16) + bits((e >> 8) & 0x1F)];
        }
        if (e & kEntryExc) return Status::DataError;
        total = (e >> 8) & 0x1F;
        const std::size_t d = (e >> 16) + (bits(total) >> (e & 0xFF));
        drop(total);
        if (d > static_cast<std::size_t>(s_.outNext - s_.window)) return Status::DataError;
        if (Status st = room(length); st != Status::Ok) return st;
        const std::uint8_t* src = s_.outNext - d;
        for (std::size_t k = 0; k < length; ++k) s_.outNext[k] = src[k];
        s_.outNext += length;
    }
}

template <bool Deflate64>
Status Decoder<Deflate64>::run(InflateResult* result) {
    Status st = Status::Ok;
    for (;;) {
        if ((st = need(3)) != Status::Ok) break;
        const bool last = bits(1);
        const unsigned type = (s_.bitBuf >> 1) & 3;
        drop(3);
        if (type == 0) {
            st = storedBlock();
        } else if (type == 1) {
            buildFixed();
            st = huffmanBlock(s_.fixedLit, s_.fixedDist);
        } else if (type == 2) {
            st = dynamicTables();
            if (st == Status::Ok) st = huffmanBlock(s_.litTable, s_.distTable);
        } else {
            st = Status::DataError;
        }
        if (st != Status::Ok || last) break;
    }
    if (st == Status::Ok && consumedPastEnd()) st = Status::Truncated;
    // What was decoded before a failure still goes out (the caller decides
    // what to keep); only bytes decoded from past the end never do.
    if (st != Status::SinkError) {
        const Status f = flush();
        if (st == Status::Ok) st = f;
    }
    if (result) {
        result->produced = s_.flushedTotal;
        const std::uint64_t unread = static_cast<std::uint64_t>(s_.inEnd - s_.inNext);
        const unsigned held = s_.bitCount / 8 > s_.overrun ? s_.bitCount / 8 - s_.overrun : 0;
        result->consumed = s_.fetched - unread - held;
    }
    return st;
}

}  // namespace

Inflater::Inflater() : state_(std::make_unique_for_overwrite<State>()) {
    // The word copies read a few bytes past what they need; keep those
    // initialised.
    std::memset(state_->window, 0, sizeof state_->window);
    state_->fixedFor = 0;
}

Inflater::~Inflater() = default;

template <bool Deflate64>
Status Inflater::start(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result) {
    State& s = *state_;
    constexpr std::size_t history = Deflate64 ? kWindow64 : kWindow;
    s.source = &in;
    s.sink = &out;
    s.inNext = s.inEnd = s.inBuf;
    s.sourceEnded = false;
    s.fetched = 0;
    s.bitBuf = 0;
    s.bitCount = 0;
    s.overrun = 0;
    s.outNext = s.outFlushed = s.window;
    s.flushedTotal = 0;
    s.limit = outputLimit;
    s.outStop = s.window + static_cast<std::size_t>(std::min<std::uint64_t>(history + kChunk, outputLimit));
    Decoder<Deflate64> decoder(s);
    return decoder.run(result);
}

Status Inflater::run(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result) {
    return start<false>(in, out, outputLimit, result);
}

Status Inflater::runDeflate64(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result) {
    return start<true>(in, out, outputLimit, result);
}

Status InflateOwn(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result) {
    Inflater inflater;
    return inflater.run(in, out, outputLimit, result);
}

}  // namespace orvane::codecs
