// LZH and LArc decoders (see lzh.h for the methods).
//
// All of them read their bits most significant first. The window starts
// filled with blanks, as the DOS archivers left their dictionaries, so a
// distance that reaches back before the first byte reads blanks and is not
// an error; a distance beyond the window is. -lz5- starts instead from a
// fixed pattern of byte runs that LArc put there for its encoder to find.
#include "codecs/lzh.h"

#include "codecs/legacy_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace orvane::codecs {

namespace {


// --------------------------------------------------------------- window output

// The output with `history` bytes before it, written in chunks to the sink.
// The caller keeps every write within room() and every distance within
// 1..history.
class Window {
public:
    Window(ByteSink& sink, std::uint64_t limit, std::size_t history)
        : sink_(sink), limit_(limit), history_(history), buf_(history + kChunk, ' '), pos_(history),
          flushed_(history) {}

    // The bytes before the start, for a method that presets them.
    std::span<std::uint8_t> before() { return {buf_.data(), history_}; }

    std::uint64_t room() const { return limit_ - produced_; }
    std::uint64_t produced() const { return produced_; }

    void put(std::uint8_t b) {
        if (pos_ == buf_.size()) slide();
        buf_[pos_++] = b;
        ++produced_;
    }
    void copy(std::size_t dist, std::size_t len) {
        while (len > 0) {
            if (pos_ == buf_.size()) slide();
            // Up to the end of the buffer at once; a copy that overlaps
            // itself (dist < len) repeats its pattern byte by byte.
            std::size_t n = std::min(len, buf_.size() - pos_);
            std::uint8_t* d = buf_.data() + pos_;
            const std::uint8_t* s = d - dist;
            if (dist >= n) std::memcpy(d, s, n);
            else
                for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
            pos_ += n;
            produced_ += n;
            len -= n;
        }
    }
    Status flush() {
        if (!failed_ && pos_ > flushed_ && !sink_.write(buf_.data() + flushed_, pos_ - flushed_)) failed_ = true;
        flushed_ = pos_;
        return failed_ ? Status::SinkError : Status::Ok;
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    void slide() {
        flush();
        std::memmove(buf_.data(), buf_.data() + buf_.size() - history_, history_);
        pos_ = flushed_ = history_;
    }

    ByteSink& sink_;
    std::uint64_t limit_;
    std::uint64_t produced_ = 0;
    std::size_t history_;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_, flushed_;
    bool failed_ = false;
};

Status Finish(Status st, legacy::MsbBitInput& in, Window& out, DecodeResult* result) {
    const Status f = out.flush();
    if (st == Status::Ok) st = f;
    if (result) {
        result->produced = out.produced();
        result->consumed = in.consumed();
    }
    return st;
}

// --------------------------------------------------------- canonical Huffman

// A canonical code, most significant bit first: codes of each length follow
// the shorter ones, symbols of one length in increasing order. Codes of up
// to kFastBits bits are looked up at once, longer ones counted out.
class Huffman {
public:
    static constexpr unsigned kMaxBits = 16;

    // False when the lengths hold more codes than their bits allow (an
    // incomplete code is accepted; its unused codes decode as errors).
    bool build(std::span<const std::uint8_t> lens, unsigned fastBits) {
        single_ = -1;
        fastBits_ = fastBits;
        count_.fill(0);
        for (std::uint8_t l : lens) {
            if (l > kMaxBits) return false;
            ++count_[l];
        }
        count_[0] = 0;
        long left = 1;
        for (unsigned l = 1; l <= kMaxBits; ++l) {
            left = left * 2 - count_[l];
            if (left < 0) return false;
        }
        std::array<unsigned, kMaxBits + 2> offset{};
        for (unsigned l = 1; l <= kMaxBits; ++l) offset[l + 1] = offset[l] + count_[l];
        symbols_.assign(offset[kMaxBits + 1], 0);
        for (std::size_t s = 0; s < lens.size(); ++s)
            if (lens[s]) symbols_[offset[lens[s]]++] = static_cast<std::uint16_t>(s);
        // The fast table: every code of up to fastBits bits fills the
        // entries that start with it.
        fast_.assign(std::size_t{1} << fastBits, Entry{});
        unsigned code = 0, index = 0;
        for (unsigned l = 1; l <= kMaxBits; ++l) {
            first_[l] = code;
            firstIndex_[l] = index;
            if (l <= fastBits)
                for (unsigned k = 0; k < count_[l]; ++k) {
                    const unsigned start = (code + k) << (fastBits - l);
                    const unsigned span = 1u << (fastBits - l);
                    for (unsigned e = 0; e < span; ++e)
                        fast_[start + e] = Entry{symbols_[index + k], static_cast<std::uint8_t>(l)};
                }
            code = (code + count_[l]) << 1;
            index += count_[l];
        }
        return true;
    }
    // A code of one symbol that takes no bits at all.
    void single(std::uint16_t symbol) { single_ = symbol; }

    // -1 for a code the table does not hold.
    int decode(legacy::MsbBitInput& in) const {
        if (single_ >= 0) return single_;
        const Entry e = fast_[in.peek(fastBits_)];
        if (e.length) {
            in.drop(e.length);
            return e.symbol;
        }
        const std::uint32_t bits = in.peek(kMaxBits);
        for (unsigned l = fastBits_ + 1; l <= kMaxBits; ++l) {
            const std::uint32_t c = bits >> (kMaxBits - l);
            if (c - first_[l] < count_[l]) {
                in.drop(l);
                return symbols_[firstIndex_[l] + (c - first_[l])];
            }
        }
        return -1;
    }

private:
    struct Entry {
        std::uint16_t symbol = 0;
        std::uint8_t length = 0;   // 0: longer than the table or no code
    };
    int single_ = -1;
    unsigned fastBits_ = 8;
    std::array<unsigned, kMaxBits + 1> count_{};
    std::array<std::uint32_t, kMaxBits + 1> first_{};
    std::array<unsigned, kMaxBits + 1> firstIndex_{};
    std::vector<std::uint16_t> symbols_;
    std::vector<Entry> fast_;
};

// ------------------------------------------------------- -lh4- to -lh7-

constexpr unsigned kNC = 510;      // literals and lengths 3..256
constexpr unsigned kNT = 19;       // code-length codes
constexpr unsigned kTBits = 5;
constexpr unsigned kCBits = 9;
constexpr unsigned kMinMatch = 3;

class StaticDecoder {
public:
    StaticDecoder(legacy::MsbBitInput& in, unsigned np, unsigned pbits) : in_(in), np_(np), pbits_(pbits) {}

    // The three codes at the start of a block; false on bad data.
    bool readBlockCodes() {
        return readLengthCodes(ptCode_, kNT, kTBits, 3) && readCharCodes() &&
               readLengthCodes(posCode_, np_, pbits_, -1);
    }
    int character() const { return charCode_.decode(in_); }
    // The distance less one, or -1.
    long position() const {
        const int p = posCode_.decode(in_);
        if (p < 0) return -1;
        if (p <= 1) return p;
        return (1L << (p - 1)) + in_.take(static_cast<unsigned>(p - 1));
    }

private:
    // The lengths of a small code: a count, then each length in three bits
    // (7 and more as 7 plus a run of ones ended by a zero). After the
    // `special`-th length, two bits give a run of zero lengths.
    bool readLengthCodes(Huffman& code, unsigned nn, unsigned nbits, int special) {
        const unsigned n = in_.take(nbits);
        if (n == 0) {
            const unsigned c = in_.take(nbits);
            if (c >= nn) return false;
            code.single(static_cast<std::uint16_t>(c));
            return true;
        }
        if (n > nn) return false;
        std::array<std::uint8_t, 32> lens{};
        unsigned i = 0;
        while (i < n) {
            unsigned c = in_.take(3);
            if (c == 7)
                while (in_.take(1)) {
                    if (++c > Huffman::kMaxBits || in_.pastEnd()) return false;
                }
            lens[i++] = static_cast<std::uint8_t>(c);
            if (static_cast<int>(i) == special) {
                unsigned zeros = in_.take(2);
                while (zeros-- > 0 && i < nn) lens[i++] = 0;
            }
        }
        return code.build({lens.data(), nn}, 8);
    }
    // The literal-and-length code, its lengths coded with ptCode_: 0 is
    // one zero length, 1 a run of 3 to 18, 2 a run of 20 to 531, any other
    // symbol c the length c - 2.
    bool readCharCodes() {
        const unsigned n = in_.take(kCBits);
        if (n == 0) {
            const unsigned c = in_.take(kCBits);
            if (c >= kNC) return false;
            charCode_.single(static_cast<std::uint16_t>(c));
            return true;
        }
        if (n > kNC) return false;
        std::array<std::uint8_t, kNC> lens{};
        unsigned i = 0;
        while (i < n) {
            const int c = ptCode_.decode(in_);
            if (c < 0 || in_.pastEnd()) return false;
            if (c <= 2) {
                const unsigned zeros = c == 0 ? 1 : c == 1 ? in_.take(4) + 3 : in_.take(kCBits) + 20;
                if (zeros > kNC - i) return false;
                i += zeros;   // already zero
            } else {
                lens[i++] = static_cast<std::uint8_t>(c - 2);
            }
        }
        return charCode_.build(lens, 12);
    }

    legacy::MsbBitInput& in_;
    unsigned np_, pbits_;
    Huffman ptCode_, charCode_, posCode_;
};

Status DecodeStatic(legacy::MsbBitInput& in, Window& out, unsigned dictBits, unsigned np, unsigned pbits) {
    StaticDecoder d(in, np, pbits);
    const std::size_t window = std::size_t{1} << dictBits;
    unsigned blockLeft = 0;
    while (out.room() > 0) {
        if (blockLeft == 0) {
            blockLeft = in.take(16);
            if (in.pastEnd()) return Status::Truncated;
            if (blockLeft == 0) return Status::DataError;
            if (!d.readBlockCodes()) return in.pastEnd() ? Status::Truncated : Status::DataError;
        }
        --blockLeft;
        const int c = d.character();
        if (c < 0) return in.pastEnd() ? Status::Truncated : Status::DataError;
        if (c < 256) {
            if (in.pastEnd()) return Status::Truncated;
            out.put(static_cast<std::uint8_t>(c));
            continue;
        }
        const std::size_t len = static_cast<std::size_t>(c) - 256 + kMinMatch;
        const long p = d.position();
        if (in.pastEnd()) return Status::Truncated;
        if (p < 0 || static_cast<std::size_t>(p) >= window) return Status::DataError;
        out.copy(static_cast<std::size_t>(p) + 1, static_cast<std::size_t>(std::min<std::uint64_t>(len, out.room())));
    }
    return Status::Ok;
}

// --------------------------------------------------------------------- -lh1-

// The adaptive Huffman code of LHarc 1.x: a tree of 314 leaves (256
// literals, lengths 3 to 60) whose weights grow with every symbol decoded;
// nodes are kept in order of weight, and a node that outgrows its
// neighbours changes places with the last of equal weight. When the root's
// weight reaches 0x8000 every weight is halved and the tree rebuilt.
class AdaptiveTree {
public:
    static constexpr unsigned kLeaves = 314;
    static constexpr unsigned kNodes = 2 * kLeaves - 1;
    static constexpr unsigned kRoot = kNodes - 1;

    AdaptiveTree() {
        for (unsigned i = 0; i < kLeaves; ++i) {
            freq_[i] = 1;
            son_[i] = static_cast<std::uint16_t>(i + kNodes);
            parent_[i + kNodes] = static_cast<std::uint16_t>(i);
        }
        for (unsigned i = 0, j = kLeaves; j <= kRoot; i += 2, ++j) {
            freq_[j] = freq_[i] + freq_[i + 1];
            son_[j] = static_cast<std::uint16_t>(i);
            parent_[i] = parent_[i + 1] = static_cast<std::uint16_t>(j);
        }
        freq_[kNodes] = 0xFFFF;   // a sentinel above every real weight
        parent_[kRoot] = 0;
    }

    unsigned decode(legacy::MsbBitInput& in) {
        unsigned c = son_[kRoot];
        while (c < kNodes) c = son_[c + in.take(1)];
        c -= kNodes;
        update(c);
        return c;
    }

private:
    static constexpr unsigned kMaxFreq = 0x8000;

    void rebuild() {
        // The leaves, weights halved (rounding up), to the front.
        unsigned j = 0;
        for (unsigned i = 0; i < kNodes; ++i)
            if (son_[i] >= kNodes) {
                freq_[j] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
                son_[j] = son_[i];
                ++j;
            }
        // Pair them up again from the lightest, each new node put where its
        // weight keeps the order.
        for (unsigned i = 0, k = kLeaves; k < kNodes; i += 2, ++k) {
            const std::uint16_t f = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
            unsigned at = k;
            while (at > 0 && f < freq_[at - 1]) --at;
            std::memmove(&freq_[at + 1], &freq_[at], (k - at) * sizeof freq_[0]);
            std::memmove(&son_[at + 1], &son_[at], (k - at) * sizeof son_[0]);
            freq_[at] = f;
            son_[at] = static_cast<std::uint16_t>(i);
        }
        for (unsigned i = 0; i < kNodes; ++i) {
            const unsigned s = son_[i];
            parent_[s] = static_cast<std::uint16_t>(i);
            if (s < kNodes) parent_[s + 1] = static_cast<std::uint16_t>(i);
        }
    }

    void update(unsigned symbol) {
        if (freq_[kRoot] == kMaxFreq) rebuild();
        unsigned c = parent_[symbol + kNodes];
        do {
            const unsigned k = ++freq_[c];
            if (k > freq_[c + 1]) {
                unsigned l = c + 1;
                while (k > freq_[l + 1]) ++l;
                freq_[c] = freq_[l];
                freq_[l] = static_cast<std::uint16_t>(k);

                const unsigned i = son_[c];
                parent_[i] = static_cast<std::uint16_t>(l);
                if (i < kNodes) parent_[i + 1] = static_cast<std::uint16_t>(l);
                const unsigned j = son_[l];
                son_[l] = static_cast<std::uint16_t>(i);
                parent_[j] = static_cast<std::uint16_t>(c);
                if (j < kNodes) parent_[j + 1] = static_cast<std::uint16_t>(c);
                son_[c] = static_cast<std::uint16_t>(j);
                c = l;
            }
            c = parent_[c];
        } while (c != 0);
    }

    std::array<std::uint16_t, kNodes + 1> freq_{};
    std::array<std::uint16_t, kNodes + kLeaves> parent_{};
    std::array<std::uint16_t, kNodes> son_{};
};

Status DecodeLh1(legacy::MsbBitInput& in, Window& out) {
    // The upper six bits of a position have a fixed code: one of 3 bits,
    // 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8; the lower six follow as
    // they are.
    std::array<std::uint8_t, 64> lens{};
    {
        const std::pair<unsigned, unsigned> runs[] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
        unsigned i = 0;
        for (auto [count, bits] : runs)
            for (unsigned k = 0; k < count; ++k) lens[i++] = static_cast<std::uint8_t>(bits);
    }
    Huffman upper;
    upper.build(lens, 8);
    AdaptiveTree tree;
    while (out.room() > 0) {
        const unsigned c = tree.decode(in);
        if (in.pastEnd()) return Status::Truncated;
        if (c < 256) {
            out.put(static_cast<std::uint8_t>(c));
            continue;
        }
        const std::size_t len = c - 256 + kMinMatch;
        const int high = upper.decode(in);   // complete code: never -1
        const std::size_t dist = ((static_cast<std::size_t>(high) << 6) | in.take(6)) + 1;
        if (in.pastEnd()) return Status::Truncated;
        out.copy(dist, static_cast<std::size_t>(std::min<std::uint64_t>(len, out.room())));
    }
    return Status::Ok;
}

// -------------------------------------------------------------- -lzs- -lz5-

// LArc names its matches by their absolute place in a ring buffer whose
// writing starts `start` bytes in; the window turns that into a distance.
std::size_t RingDistance(std::size_t ringPos, std::uint64_t produced, std::size_t ring, std::size_t start) {
    const std::size_t writePos = static_cast<std::size_t>((start + produced) & (ring - 1));
    const std::size_t dist = (writePos - ringPos) & (ring - 1);
    return dist == 0 ? ring : dist;
}

// -lzs-: a flag bit, then a literal byte or an 11-bit place and a 4-bit
// length (2 to 17).
Status DecodeLzs(legacy::MsbBitInput& in, Window& out) {
    constexpr std::size_t kRing = 2048, kStart = kRing - 17;
    while (out.room() > 0) {
        if (in.take(1)) {
            const std::uint8_t b = static_cast<std::uint8_t>(in.take(8));
            if (in.pastEnd()) return Status::Truncated;
            out.put(b);
            continue;
        }
        const std::size_t pos = in.take(11);
        const std::size_t len = in.take(4) + 2;
        if (in.pastEnd()) return Status::Truncated;
        out.copy(RingDistance(pos, out.produced(), kRing, kStart),
                 static_cast<std::size_t>(std::min<std::uint64_t>(len, out.room())));
    }
    return Status::Ok;
}

// -lz5-: a flag byte for the next eight items (least significant bit
// first, 1 a literal), a match being two bytes: a 12-bit place and a 4-bit
// length (3 to 18).
Status DecodeLz5(legacy::MsbBitInput& in, Window& out) {
    constexpr std::size_t kRing = 4096, kStart = kRing - 18;
    // LArc's ring holds, before anything is written: 13 copies of every
    // byte value in turn, the values rising, the values falling, 128 zero
    // bytes and blanks up to the first write.
    std::array<std::uint8_t, kRing> ring;
    ring.fill(' ');
    std::size_t at = 0;
    for (unsigned v = 0; v < 256; ++v, at += 13) std::memset(&ring[at], static_cast<int>(v), 13);
    for (unsigned v = 0; v < 256; ++v) ring[at++] = static_cast<std::uint8_t>(v);
    for (unsigned v = 0; v < 256; ++v) ring[at++] = static_cast<std::uint8_t>(255 - v);
    std::memset(&ring[at], 0, 128);
    std::span<std::uint8_t> before = out.before();
    for (std::size_t d = 1; d <= kRing; ++d) before[kRing - d] = ring[(kStart - d) & (kRing - 1)];

    unsigned flags = 0, left = 0;
    while (out.room() > 0) {
        if (left == 0) {
            flags = in.take(8);
            left = 8;
        }
        const bool literal = flags & 1;
        flags >>= 1;
        --left;
        if (literal) {
            const std::uint8_t b = static_cast<std::uint8_t>(in.take(8));
            if (in.pastEnd()) return Status::Truncated;
            out.put(b);
            continue;
        }
        const unsigned b1 = in.take(8), b2 = in.take(8);
        if (in.pastEnd()) return Status::Truncated;
        const std::size_t pos = b1 | ((b2 & 0xF0u) << 4);
        const std::size_t len = (b2 & 0x0Fu) + 3;
        out.copy(RingDistance(pos, out.produced(), kRing, kStart),
                 static_cast<std::size_t>(std::min<std::uint64_t>(len, out.room())));
    }
    return Status::Ok;
}

}  // namespace

std::optional<LzhMethod> LzhMethodFromId(std::string_view id) {
    static constexpr std::pair<std::string_view, LzhMethod> kIds[] = {
        {"-lh1-", LzhMethod::Lh1}, {"-lh4-", LzhMethod::Lh4}, {"-lh5-", LzhMethod::Lh5},
        {"-lh6-", LzhMethod::Lh6}, {"-lh7-", LzhMethod::Lh7}, {"-lzs-", LzhMethod::Lzs},
        {"-lz5-", LzhMethod::Lz5},
    };
    for (auto [name, method] : kIds)
        if (name == id) return method;
    return std::nullopt;
}

Status DecodeLzh(LzhMethod method, ByteSource& source, ByteSink& sink, std::uint64_t size, DecodeResult* result) {
    std::size_t history = 4096;
    switch (method) {
    case LzhMethod::Lzs: history = 2048; break;
    case LzhMethod::Lh5: history = 8192; break;
    case LzhMethod::Lh6: history = 32768; break;
    case LzhMethod::Lh7: history = 65536; break;
    default: break;
    }
    legacy::MsbBitInput in(source);
    Window out(sink, size, history);
    Status st = Status::Ok;
    switch (method) {
    case LzhMethod::Lh1: st = DecodeLh1(in, out); break;
    // -lh4- shares -lh5-'s position code (14 symbols, a 4-bit count).
    case LzhMethod::Lh4: st = DecodeStatic(in, out, 12, 14, 4); break;
    case LzhMethod::Lh5: st = DecodeStatic(in, out, 13, 14, 4); break;
    case LzhMethod::Lh6: st = DecodeStatic(in, out, 15, 16, 5); break;
    case LzhMethod::Lh7: st = DecodeStatic(in, out, 16, 17, 5); break;
    case LzhMethod::Lzs: st = DecodeLzs(in, out); break;
    case LzhMethod::Lz5: st = DecodeLz5(in, out); break;
    }
    return Finish(st, in, out, result);
}

}  // namespace orvane::codecs
