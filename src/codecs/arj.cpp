// The ARJ methods 1 to 4.
//
// Both families read their bits most significant first.
//
// Methods 1 to 3 send the data in blocks. A block starts with its count of
// codes (16 bits) and three canonical Huffman code-length tables: the
// lengths of the "pre" code (19 symbols, 5-bit count; lengths 0 to 6 in 3
// bits, 7 and more as 7 plus a run of 1 bits ended by a 0; after the third
// length a 2-bit count of zero lengths), then the 510 literal/length
// symbols (9-bit count, their lengths coded with the pre code: 0 one zero,
// 1 a 4-bit run of 3 to 18 zeros, 2 a 9-bit run of 20 to 531 zeros, n a
// length of n - 2), then the 17 distance classes (5-bit count, coded like
// the pre code but without the zero run). A table whose count is 0 has a
// single symbol, given in the count's width, that takes no bits. Symbols
// 0 to 255 are literals, 256 and up a match of symbol - 253 bytes followed
// by a distance class c: distance - 1 is 0 for class 0, otherwise 2^(c-1)
// plus c - 1 further bits.
//
// Method 4 has no tables: a length is a unary prefix of up to 7 one bits
// choosing a width (and a base of 2^width - 1), then that many bits; 0 is
// a literal (the next 8 bits), n a match of n + 2 bytes. The distance is
// the same with a prefix of up to 4 bits over widths 9 to 13 (bases 0,
// 512, 1536, 3584, 7680), so matches reach back at most 15,872 bytes.
//
// A distance may not reach before the start of the member.
#include "codecs/arj.h"

#include "codecs/legacy_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace orvane::codecs {

namespace {

// Output keeping the last kHistory bytes for matches, bounded by the size.
class Window {
public:
    static constexpr std::size_t kHistory = 64 * 1024;

    Window(ByteSink& sink, std::uint64_t limit) : sink_(sink), limit_(limit), buf_(kHistory + kChunk) {}

    std::uint64_t room() const { return limit_ - produced_; }
    std::uint64_t produced() const { return produced_; }

    void put(std::uint8_t b) {
        if (pos_ == buf_.size()) slide();
        buf_[pos_++] = b;
        ++produced_;
    }
    // False when the distance reaches before the first byte.
    bool copy(std::size_t dist, std::uint64_t len) {
        if (dist == 0 || dist > produced_ || dist > kHistory) return false;
        len = std::min(len, room());
        for (std::uint64_t i = 0; i < len; ++i) {
            if (pos_ == buf_.size()) slide();
            buf_[pos_] = buf_[pos_ - dist];
            ++pos_;
        }
        produced_ += len;
        return true;
    }
    Status flush() {
        if (!failed_ && pos_ > flushed_ && !sink_.write(buf_.data() + flushed_, pos_ - flushed_))
            failed_ = true;
        flushed_ = pos_;
        return failed_ ? Status::SinkError : Status::Ok;
    }
    bool failed() const { return failed_; }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    void slide() {
        flush();
        std::memmove(buf_.data(), buf_.data() + buf_.size() - kHistory, kHistory);
        pos_ = flushed_ = kHistory;
    }

    ByteSink& sink_;
    std::uint64_t limit_;
    std::uint64_t produced_ = 0;
    std::vector<std::uint8_t> buf_;
    std::size_t pos_ = kHistory;
    std::size_t flushed_ = kHistory;
    bool failed_ = false;
};

constexpr unsigned kMaxLen = 16;
constexpr unsigned kLiteralSymbols = 510;  // 256 literals, lengths 3 to 256
constexpr unsigned kPreSymbols = 19;
constexpr unsigned kDistanceSymbols = 17;
constexpr unsigned kThreshold = 3;

// A canonical code: shorter codes first, symbols in order within a length.
class Code {
public:
    // False for lengths that over-subscribe the code space. An incomplete
    // code is taken; a bit pattern it lacks fails at decoding.
    bool build(std::span<const std::uint8_t> lengths) {
        single_ = -1;
        count_.fill(0);
        for (auto l : lengths) ++count_[l];
        count_[0] = 0;
        int left = 1;
        for (unsigned l = 1; l <= kMaxLen; ++l) {
            left = left * 2 - static_cast<int>(count_[l]);
            if (left < 0) return false;
        }
        symbols_.clear();
        for (unsigned l = 1; l <= kMaxLen; ++l)
            for (std::size_t s = 0; s < lengths.size(); ++s)
                if (lengths[s] == l) symbols_.push_back(static_cast<std::uint16_t>(s));
        return true;
    }
    // A code of one symbol that takes no bits.
    void only(unsigned symbol) {
        single_ = static_cast<int>(symbol);
        symbols_.clear();
    }
    // -1 for a bit pattern the code does not have.
    int decode(legacy::MsbBitInput& in) const {
        if (single_ >= 0) return single_;
        unsigned code = 0, first = 0, index = 0;
        for (unsigned len = 1; len <= kMaxLen; ++len) {
            code |= in.bit();
            const unsigned c = count_[len];
            if (code < first + c) return symbols_[index + code - first];
            index += c;
            first = (first + c) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    std::array<unsigned, kMaxLen + 1> count_{};
    std::vector<std::uint16_t> symbols_;
    int single_ = -1;
};

// The pre code's and the distance code's lengths; `zeroRunAfter` is the
// position after which a 2-bit run of zero lengths follows (the pre code's
// third), or 0 for none.
bool ReadShortLengths(legacy::MsbBitInput& in, unsigned symbols, unsigned countBits, unsigned zeroRunAfter, Code& code) {
    const unsigned n = in.take(countBits);
    if (n == 0) {
        const unsigned s = in.take(countBits);
        if (s >= symbols) return false;
        code.only(s);
        return !in.pastEnd();
    }
    if (n > symbols) return false;
    std::array<std::uint8_t, kPreSymbols> lengths{};
    unsigned i = 0;
    while (i < n) {
        unsigned len = in.take(3);
        if (len == 7) {
            // Seven and more: one more per further 1 bit, up to a 0 bit.
            while (in.bit() == 1) {
                if (++len > kMaxLen) return false;
            }
        }
        lengths[i++] = static_cast<std::uint8_t>(len);
        if (i == zeroRunAfter) {
            const unsigned zeros = in.take(2);
            if (i + zeros > symbols) return false;
            i += zeros;  // already zero
        }
    }
    if (in.pastEnd()) return false;
    return code.build(std::span<const std::uint8_t>(lengths.data(), symbols));
}

bool ReadLiteralLengths(legacy::MsbBitInput& in, const Code& pre, Code& code) {
    const unsigned n = in.take(9);
    if (n == 0) {
        const unsigned s = in.take(9);
        if (s >= kLiteralSymbols) return false;
        code.only(s);
        return !in.pastEnd();
    }
    if (n > kLiteralSymbols) return false;
    std::array<std::uint8_t, kLiteralSymbols> lengths{};
    unsigned i = 0;
    while (i < n) {
        const int c = pre.decode(in);
        if (c < 0) return false;
        if (c <= 2) {
            const unsigned zeros = c == 0 ? 1 : c == 1 ? in.take(4) + 3 : in.take(9) + 20;
            if (i + zeros > kLiteralSymbols) return false;
            i += zeros;
        } else {
            lengths[i++] = static_cast<std::uint8_t>(c - 2);
        }
        if (in.pastEnd()) return false;
    }
    return code.build(lengths);
}

Status DecodeHuffman(legacy::MsbBitInput& in, Window& out) {
    Code pre, literals, distances;
    unsigned left = 0;  // codes left in the block
    while (out.room() > 0) {
        if (left == 0) {
            left = in.take(16);
            if (in.pastEnd()) return Status::Truncated;
            if (left == 0) return Status::DataError;
            if (!ReadShortLengths(in, kPreSymbols, 5, 3, pre) || !ReadLiteralLengths(in, pre, literals) ||
                !ReadShortLengths(in, kDistanceSymbols, 5, 0, distances))
                return in.pastEnd() ? Status::Truncated : Status::DataError;
        }
        --left;
        const int c = literals.decode(in);
        if (c < 0) return in.pastEnd() ? Status::Truncated : Status::DataError;
        if (c < 256) {
            if (in.pastEnd()) return Status::Truncated;
            out.put(static_cast<std::uint8_t>(c));
            continue;
        }
        const unsigned len = static_cast<unsigned>(c) - 256 + kThreshold;
        const int d = distances.decode(in);
        if (d < 0) return in.pastEnd() ? Status::Truncated : Status::DataError;
        std::size_t dist = d == 0 ? 0 : (std::size_t{1} << (d - 1)) + in.take(static_cast<unsigned>(d - 1));
        if (in.pastEnd()) return Status::Truncated;
        if (!out.copy(dist + 1, len)) return Status::DataError;
        if (out.failed()) return Status::SinkError;
    }
    return Status::Ok;
}

// Method 4's numbers: up to `steps` 1 bits, each doubling the width from
// `width` on and adding the old power to the base, then `width` bits.
unsigned TakeStepped(legacy::MsbBitInput& in, unsigned width, unsigned steps) {
    unsigned base = 0, power = 1u << width;
    const unsigned stop = width + steps;
    while (width < stop && in.bit() == 1) {
        base += power;
        power <<= 1;
        ++width;
    }
    return base + in.take(width);
}

Status DecodeFast(legacy::MsbBitInput& in, Window& out) {
    while (out.room() > 0) {
        const unsigned c = TakeStepped(in, 0, 7);
        if (c == 0) {
            const auto b = static_cast<std::uint8_t>(in.take(8));
            if (in.pastEnd()) return Status::Truncated;
            out.put(b);
            continue;
        }
        const unsigned len = c - 1 + kThreshold;
        const unsigned dist = TakeStepped(in, 9, 4);
        if (in.pastEnd()) return Status::Truncated;
        if (!out.copy(std::size_t{dist} + 1, len)) return Status::DataError;
        if (out.failed()) return Status::SinkError;
    }
    return Status::Ok;
}

}  // namespace

Status ArjDecode(unsigned method, ByteSource& source, ByteSink& sink, std::uint64_t size,
                 DecodeResult* result) {
    legacy::MsbBitInput in(source);
    Window out(sink, size);
    Status st = Status::DataError;
    if (method >= 1 && method <= 3) st = DecodeHuffman(in, out);
    else if (method == 4) st = DecodeFast(in, out);
    const Status f = out.flush();
    if (st == Status::Ok) st = f;
    if (result) {
        result->produced = out.produced();
        result->consumed = in.consumed();
    }
    return st;
}

std::size_t ArjUngarble::read(std::uint8_t* buf, std::size_t n) {
    const std::size_t got = in_.read(buf, n);
    if (password_.empty()) return got;
    for (std::size_t i = 0; i < got; ++i) {
        buf[i] ^= static_cast<std::uint8_t>(password_[at_] + modifier_);
        if (++at_ == password_.size()) at_ = 0;
    }
    return got;
}

}  // namespace orvane::codecs
