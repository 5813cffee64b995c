/*
 * Decodes a raw deflate stream bit by bit and records facts about it for tests to compare.
 * RefInflate reads each block header, then copies stored bytes or builds two codes with MakeCode
 * and hands them to Codes, which loops over Decode until end of block. One Bits cursor runs
 * through all of this, so the order of reads is the format itself. Bad input throws Fail, which
 * RefInflate turns into an error text, and whatever was decoded before it stays in the result.
 */
#include "ref_inflate.h"

#include <algorithm>
#include <stdexcept>

namespace orvane::testing {

namespace {

struct Fail : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> in) : in_(in) {}
    unsigned bit() {
        if (pos_ >= in_.size() * 8) throw Fail("input ends early");
        const unsigned b = (in_[pos_ / 8] >> (pos_ % 8)) & 1;
        ++pos_;
        return b;
    }
    // The first bit read becomes the lowest. With n == 0 nothing is read, so a symbol without
    // extra bits still works at the very end of the input.
    unsigned bits(unsigned n) {
        unsigned v = 0;
        for (unsigned i = 0; i < n; ++i) v |= bit() << i;
        return v;
    }
    // Rounds up and leaves a byte boundary alone: bit position 3 becomes 8, and 8 stays 8.
    void align() { pos_ = (pos_ + 7) / 8 * 8; }
    std::size_t bytePos() const { return (pos_ + 7) / 8; }

private:
    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
};

struct Code {
    unsigned count[16] = {};
    std::vector<unsigned> symbols;  // by length, then value
};

// Same acceptance as zlib: over-subscribed never; incomplete only for a
// lone one-bit code or an empty distance code.
Code MakeCode(const std::vector<unsigned>& lens, bool precode, bool dist) {
    Code c;
    for (unsigned l : lens) ++c.count[l];
    // Length 0 marks an unused symbol, which must take no code space.
    c.count[0] = 0;
    // Counts the codes still free at each length. Thirty-two codes of length 5 double it to 32 and
    // bring it to exactly 0; below 0 means more codes than bit patterns.
    int left = 1;
    unsigned max = 0;
    for (unsigned l = 1; l < 16; ++l) {
        left = left * 2 - static_cast<int>(c.count[l]);
        if (left < 0) throw Fail("over-subscribed code");
        if (c.count[l]) max = l;
    }
    if (left > 0) {
        const bool ok = (max == 0 && dist) || (max == 1 && c.count[1] == 1 && !precode);
        if (!ok) throw Fail("incomplete code");
    }
    for (unsigned l = 1; l < 16; ++l)
        for (unsigned s = 0; s < lens.size(); ++s)
            if (lens[s] == l) c.symbols.push_back(s);
    return c;
}

// Code bits arrive highest first, unlike the numbers read by bits(). `first` is the smallest code
// of the current length and `index` the position of its symbol. With lengths {1, 2, 2} and bits 1,
// 1: code 1 is not below 0 + 1, so first becomes 2 and index 1; then code 3 is below 2 + 2 and
// gives symbols[2].
unsigned Decode(Bits& in, const Code& c) {
    unsigned code = 0, first = 0, index = 0;
    for (unsigned len = 1; len < 16; ++len) {
        code |= in.bit();
        const unsigned n = c.count[len];
        if (code < first + n) return c.symbols[index + (code - first)];
        index += n;
        first = (first + n) << 1;
        code <<= 1;
    }
    // Reached only with the incomplete codes MakeCode lets through, such as an empty distance code
    // once a match tries to use it.
    throw Fail("unused code");
}

const unsigned kLenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void Codes(Bits& in, RefInflateResult& r, const Code& lit, const Code& dist, std::size_t maxOut) {
    std::vector<std::uint8_t>& out = r.out;
    for (;;) {
        const unsigned sym = Decode(in, lit);
        if (sym < 256) {
            if (out.size() >= maxOut) throw Fail("output limit");
            out.push_back(static_cast<std::uint8_t>(sym));
        } else if (sym == 256) {
            return;
        } else {
            if (sym > 285) throw Fail("bad length symbol");
            // Symbol 266 has base 13 and one extra bit, so it means 13 or 14.
            const unsigned len = kLenBase[sym - 257] + in.bits(kLenExtra[sym - 257]);
            const unsigned ds = Decode(in, dist);
            if (ds > 29) throw Fail("bad distance symbol");
            const unsigned d = kDistBase[ds] + in.bits(kDistExtra[ds]);
            if (d > out.size() || d > 32768) throw Fail("distance too far back");
            // Tested before copying, so a match that would cross the limit adds none of its bytes.
            if (out.size() + len > maxOut) throw Fail("output limit");
            r.maxDistance = std::max(r.maxDistance, d);
            r.longestMatches += len == 258;
            // Must go byte by byte, since a match may overlap its own output: with d == 1 the last
            // byte is repeated len times.
            for (unsigned i = 0; i < len; ++i) out.push_back(out[out.size() - d]);
        }
    }
}

}  // namespace

RefInflateResult RefInflate(std::span<const std::uint8_t> in, std::size_t maxOut) {
    RefInflateResult r;
    Bits bits(in);
    try {
        for (bool last = false; !last;) {
            last = bits.bit();
            const unsigned type = bits.bits(2);
            r.blockTypes.push_back(static_cast<int>(type));
            if (type == 0) {
                bits.align();
                const unsigned len = bits.bits(16);
                const unsigned nlen = bits.bits(16);
                // The second field is the complement of the first: length 5 pairs with 0xFFFA.
                if (len != (~nlen & 0xFFFF)) throw Fail("stored length check");
                for (unsigned i = 0; i < len; ++i) {
                    if (r.out.size() >= maxOut) throw Fail("output limit");
                    r.out.push_back(static_cast<std::uint8_t>(bits.bits(8)));
                }
            } else if (type == 1) {
                std::vector<unsigned> l(288);
                // Symbols 286 and 287 get lengths to make the code complete; Codes rejects them if
                // they appear.
                for (unsigned i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
                const Code lit = MakeCode(l, false, false);
                const Code dist = MakeCode(std::vector<unsigned>(32, 5), false, true);  // 30 and 31 are invalid but coded
                Codes(bits, r, lit, dist, maxOut);
            } else if (type == 2) {
                const unsigned nlen = bits.bits(5) + 257, ndist = bits.bits(5) + 1, ncode = bits.bits(4) + 4;
                if (nlen > 286 || ndist > 30) throw Fail("too many codes");
                static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
                std::vector<unsigned> pl(19, 0);
                for (unsigned i = 0; i < ncode; ++i) pl[order[i]] = bits.bits(3);
                const Code pre = MakeCode(pl, true, false);
                std::vector<unsigned> lens;
                // Both sets of lengths form one sequence, so a repeat may run from the literal
                // lengths into the distance lengths.
                while (lens.size() < nlen + ndist) {
                    const unsigned sym = Decode(bits, pre);
                    if (sym < 16) {
                        lens.push_back(sym);
                        continue;
                    }
                    unsigned value = 0, rep;
                    if (sym == 16) {
                        if (lens.empty()) throw Fail("repeat with no length");
                        value = lens.back();
                        rep = 3 + bits.bits(2);
                    } else if (sym == 17) {
                        rep = 3 + bits.bits(3);
                    } else {
                        rep = 11 + bits.bits(7);
                    }
                    if (lens.size() + rep > nlen + ndist) throw Fail("repeat too long");
                    lens.insert(lens.end(), rep, value);
                }
                if (lens[256] == 0) throw Fail("no end-of-block code");
                const Code lit = MakeCode({lens.begin(), lens.begin() + nlen}, false, false);
                const Code dist = MakeCode({lens.begin() + nlen, lens.end()}, false, true);
                Codes(bits, r, lit, dist, maxOut);
            } else {
                throw Fail("block type 3");
            }
        }
        // Set only after the final block, so on failure ok stays false and consumed 0.
        r.ok = true;
        r.consumed = bits.bytePos();
    } catch (const Fail& f) {
        r.error = f.what();
    }
    return r;
}

}  // namespace orvane::testing
