// Unix compress (.Z) decoder.
//
// compress writes LZW codes least-significant bit first, starting at 9 bits
// and widening by one bit each time the next free code passes the largest
// code of the current width, up to the width the flags byte names. In block
// mode code 256 clears the table and returns to 9 bits. The writer emits its
// codes in groups of eight: a group of n-bit codes fills exactly n bytes, and
// when the width changes (or the table is cleared) the rest of the current
// group is padding. The decoder therefore counts the codes read at the
// current width and, on a change, steps over the remainder of the group of
// the old width. That rule is the one point where a decoder written from the
// LZW description alone goes wrong on real files.
//
// A largest width of 9 comes in two layouts, and the flags byte does not say
// which. The original compress (4.0) widens to 10 bits when its 512-entry
// table is full, although the flags name 9; ncompress 4.2 and later keep 9
// bits, as the flags say. The uncompress of ncompress and gzip read only the
// first layout, which is why they refuse the files their own compress -b9
// writes. At the point where the table fills, the decoder looks ahead: after
// the padding that a widening writer leaves, the 10-bit codes of the first
// layout all lie below 512 (the table holds no larger code), while 9-bit data
// read 10 bits at a time sets the top bit of some code within a few codes.
//
// Tables are fixed at 64 Ki entries; every code is checked against the next
// free code before it indexes them, and each prefix points to a smaller code,
// so a string walk is bounded by the table size.
#include "codecs/unlzw.h"

#include <algorithm>
#include <memory>
#include <new>

namespace orvane::codecs {

namespace {

constexpr int kInitBits = 9;
constexpr int kLargestBits = 16;
constexpr unsigned kTableSize = 1u << kLargestBits;
constexpr unsigned kClear = 256;
constexpr std::uint8_t kBlockMode = 0x80;
constexpr std::uint8_t kReserved = 0x60;
constexpr std::uint8_t kBitsMask = 0x1F;
constexpr std::size_t kInputChunk = 28672;
constexpr std::size_t kOutputChunk = 32768;
// How many codes the decoder looks ahead to tell the two 9-bit layouts apart.
constexpr unsigned kLookaheadCodes = 32;

const char* const kTextNoMemory = "insufficient memory";
const char* const kTextUnknownFlags = "unknown flags";
const char* const kTextTooManyBits = "compressed with too many bits";
const char* const kTextCorrupt = "corrupt input.";

class BitInput {
public:
    BitInput(ByteSource& source, std::uint8_t* buffer, UnlzwResult& result)
        : source_(source), buf_(buffer), result_(result) {}

    // The next n-bit code; false when fewer than n bits are left.
    bool get(int n, unsigned& code) {
        while (count_ < n) {
            if (pos_ == len_ && !fill(1)) return false;
            bits_ |= static_cast<std::uint64_t>(buf_[pos_++]) << count_;
            count_ += 8;
        }
        code = static_cast<unsigned>(bits_ & ((1u << n) - 1));
        bits_ >>= n;
        count_ -= n;
        return true;
    }

    // The n-bit value `offset` bits ahead of the next code, without taking
    // it; false when the data ends first. The look-ahead is a few hundred
    // bits, well inside one input chunk.
    bool peek(unsigned offset, int n, unsigned& value) {
        const unsigned end = offset + static_cast<unsigned>(n);
        if (end > static_cast<unsigned>(count_)) {
            const std::size_t bytes = (end - static_cast<unsigned>(count_) + 7) / 8;
            if (!fill(bytes)) return false;
        }
        value = 0;
        for (unsigned i = offset; i < end; ++i) {
            unsigned bit = 0;
            if (i < static_cast<unsigned>(count_)) {
                bit = static_cast<unsigned>(bits_ >> i) & 1u;
            } else {
                const unsigned j = i - static_cast<unsigned>(count_);
                bit = (buf_[pos_ + j / 8] >> (j % 8)) & 1u;
            }
            value |= bit << (i - offset);
        }
        return true;
    }

    void skip(std::uint64_t n) {
        if (n <= static_cast<std::uint64_t>(count_)) {
            bits_ >>= n;
            count_ -= static_cast<int>(n);
            return;
        }
        n -= static_cast<std::uint64_t>(count_);
        bits_ = 0;
        count_ = 0;
        std::uint64_t bytes = n / 8;
        while (bytes > 0) {
            if (pos_ == len_ && !fill(1)) return;
            std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, len_ - pos_));
            pos_ += step;
            bytes -= step;
        }
        if (n % 8 != 0) {
            if (pos_ == len_ && !fill(1)) return;
            bits_ = buf_[pos_++] >> (n % 8);
            count_ = 8 - static_cast<int>(n % 8);
        }
    }

private:
    // Makes at least `want` unread bytes (at most kInputChunk) available,
    // keeping those not yet read; false when the source ends first.
    bool fill(std::size_t want) {
        if (len_ - pos_ >= want) return true;
        std::copy(buf_ + pos_, buf_ + len_, buf_);
        len_ -= pos_;
        pos_ = 0;
        while (len_ < want && !eof_) {
            std::size_t n = source_.read(buf_ + len_, kInputChunk - len_);
            if (n == 0) {
                eof_ = true;
                break;
            }
            result_.consumed += n;
            len_ += n;
        }
        return len_ >= want;
    }

    ByteSource& source_;
    std::uint8_t* buf_;
    UnlzwResult& result_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool eof_ = false;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

class Output {
public:
    Output(ByteSink& sink, std::uint8_t* buffer, std::uint64_t limit, UnlzwResult& result)
        : sink_(sink), buf_(buffer), limit_(limit), result_(result) {}

    // Appends n bytes; Status::Ok or the reason to stop.
    Status put(const std::uint8_t* p, std::size_t n) {
        while (n > 0) {
            if (used_ == kOutputChunk) {
                Status s = flush();
                if (s != Status::Ok) return s;
            }
            std::size_t step = std::min(n, kOutputChunk - used_);
            std::copy(p, p + step, buf_ + used_);
            used_ += step;
            p += step;
            n -= step;
        }
        return Status::Ok;
    }

    Status flush() {
        if (used_ == 0) return Status::Ok;
        std::uint64_t room = limit_ - result_.produced;
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(used_, room));
        if (n > 0 && !sink_.write(buf_, n)) return Status::SinkError;
        result_.produced += n;
        bool over = n < used_;
        used_ = 0;
        return over ? Status::OutputLimit : Status::Ok;
    }

private:
    ByteSink& sink_;
    std::uint8_t* buf_;
    std::uint64_t limit_;
    UnlzwResult& result_;
    std::size_t used_ = 0;
};

struct Tables {
    std::uint16_t prefix[kTableSize];
    std::uint8_t suffix[kTableSize];
    std::uint8_t stack[kTableSize + 1];
    std::uint8_t input[kInputChunk];
    std::uint8_t output[kOutputChunk];
};

// The largest code of a width: at the flags' largest width the table's full
// size, below it the largest n-bit value.
unsigned LargestCode(int bits, int maxBits, unsigned maxMaxCode) {
    return bits == maxBits ? maxMaxCode : (1u << bits) - 1;
}

// Whether a stream whose flags name 9 bits goes on in 10-bit codes once its
// table is full, judged from the bits ahead of the next code. A widening
// writer first pads out the current 9-bit group; its 10-bit codes are then
// all below 512, and after its last code only zero bits fill the last byte.
// `codesAtWidth` counts the 9-bit codes of the current group.
bool WidensPastNine(BitInput& in, unsigned codesAtWidth, bool blockMode) {
    const unsigned pad = (8 - codesAtWidth % 8) % 8 * kInitBits;
    unsigned at = pad;
    for (unsigned k = 0; k < kLookaheadCodes; ++k, at += 10) {
        unsigned code = 0;
        if (!in.peek(at, 10, code)) {
            // The data ends within this code: what is left must be the
            // writer's zero fill of its last byte.
            if (at == pad) return false;   // nothing after the padding either way
            for (unsigned i = 0; i < 10; ++i) {
                unsigned bit = 0;
                if (!in.peek(at + i, 1, bit)) return i < 8;
                if (bit != 0) return false;
            }
            return false;
        }
        if (code >= 512) return false;
        if (blockMode && code == kClear) return true;   // 9-bit codes follow a clear
    }
    return true;
}

}  // namespace

Status Unlzw(ByteSource& source, ByteSink& sink, std::uint64_t limit, UnlzwResult* resultOut) {
    UnlzwResult scratch;
    UnlzwResult& result = resultOut ? *resultOut : scratch;
    result = UnlzwResult{};
    std::unique_ptr<Tables> t(new (std::nothrow) Tables);
    if (!t) {
        result.text = kTextNoMemory;
        return Status::NoMemory;
    }
    BitInput in(source, t->input, result);
    Output out(sink, t->output, limit, result);

    unsigned flags = 0;
    if (!in.get(8, flags)) {
        result.text = kTextCorrupt;
        return Status::Truncated;
    }
    if (flags & kReserved) {
        result.text = kTextUnknownFlags;
        return Status::DataError;
    }
    const int maxBits = static_cast<int>(flags & kBitsMask);
    if (maxBits > kLargestBits) {
        result.text = kTextTooManyBits;
        return Status::DataError;
    }
    const bool blockMode = (flags & kBlockMode) != 0;
    const unsigned maxMaxCode = 1u << maxBits;

    for (unsigned i = 0; i < 256; ++i) {
        t->prefix[i] = 0;
        t->suffix[i] = static_cast<std::uint8_t>(i);
    }
    int bits = kInitBits;
    unsigned maxCode = (1u << kInitBits) - 1;
    unsigned freeEnt = blockMode ? kClear + 1 : kClear;
    int oldCode = -1;
    std::uint8_t finChar = 0;
    unsigned codesAtWidth = 0;   // codes read since the width was last set
    // With a largest width of 9: whether a full table widens the codes to
    // 10 bits. Decided where the table first fills; one writer made the file.
    enum class Nine { Undecided, Widens, Stays } nine = Nine::Undecided;

    auto alignToGroup = [&] {
        unsigned rest = (8 - codesAtWidth % 8) % 8;
        in.skip(static_cast<std::uint64_t>(rest) * static_cast<unsigned>(bits));
        codesAtWidth = 0;
    };
    auto corrupt = [&] {
        Status s = out.flush();   // what was decoded so far is kept
        if (s != Status::Ok) return s;
        result.text = kTextCorrupt;
        return Status::DataError;
    };

    for (;;) {
        if (freeEnt > maxCode && bits < kLargestBits) {
            if (maxBits == kInitBits && bits == kInitBits) {
                if (nine == Nine::Undecided)
                    nine = WidensPastNine(in, codesAtWidth, blockMode) ? Nine::Widens : Nine::Stays;
            }
            if (nine == Nine::Stays) {
                maxCode = maxMaxCode;
            } else {
                alignToGroup();
                ++bits;
                maxCode = LargestCode(bits, maxBits, maxMaxCode);
            }
        }
        unsigned code = 0;
        if (!in.get(bits, code)) break;
        ++codesAtWidth;

        if (oldCode < 0) {
            // The first code of the stream is a literal.
            if (code >= 256) return corrupt();
            finChar = static_cast<std::uint8_t>(code);
            oldCode = static_cast<int>(code);
            Status s = out.put(&finChar, 1);
            if (s != Status::Ok) return s;
            continue;
        }
        if (code == kClear && blockMode) {
            // The first code after a clear makes no usable entry: free
            // starts one below the first real code.
            freeEnt = kClear;
            alignToGroup();
            bits = kInitBits;
            maxCode = (1u << kInitBits) - 1;
            continue;
        }

        unsigned inCode = code;
        std::uint8_t* top = t->stack + sizeof t->stack;
        std::uint8_t* sp = top;
        if (code >= freeEnt) {
            // The string being defined by this very code (KwKwK).
            if (code > freeEnt) return corrupt();
            *--sp = finChar;
            code = static_cast<unsigned>(oldCode);
        }
        while (code >= 256) {
            if (sp == t->stack) return corrupt();
            *--sp = t->suffix[code];
            code = t->prefix[code];
        }
        if (sp == t->stack) return corrupt();
        finChar = t->suffix[code];
        *--sp = finChar;
        Status s = out.put(sp, static_cast<std::size_t>(top - sp));
        if (s != Status::Ok) return s;

        if (freeEnt < maxMaxCode) {
            t->prefix[freeEnt] = static_cast<std::uint16_t>(oldCode);
            t->suffix[freeEnt] = finChar;
            ++freeEnt;
        }
        oldCode = static_cast<int>(inCode);
    }
    return out.flush();
}

}  // namespace orvane::codecs
