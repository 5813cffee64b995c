// Decode tables for inflate: canonical Huffman codes (RFC 1951, 3.2.2) laid
// out for lookup by the next input bits, least significant bit first. Codes
// up to the primary width resolve in one lookup; longer ones go through a
// subtable sized for the longest code that shares its first primary bits.
#include "codecs/inflate_internal.h"

#include <algorithm>
#include <array>

namespace orvane::codecs::inflate_detail {

namespace {

constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
    35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
    3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistBase = {
    1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr std::uint32_t kInvalid = kEntryExc | (1u << 16);

std::uint32_t Entry(std::uint32_t value, unsigned len, unsigned extra, std::uint32_t flags) {
    return TableEntry(value, len, extra, flags);
}

std::uint32_t SymbolEntry(TableKind kind, unsigned sym, unsigned len) {
    if (std::uint32_t e; Deflate64Symbol(kind, sym, len, e)) return e;
    switch (kind) {
        case TableKind::Precode:
            return Entry(sym, len, 0, 0);
        case TableKind::LitLen:
        case TableKind::LitLen64:
            if (sym < 256) return Entry(sym, len, 0, kEntryLit);
            if (sym == 256) return Entry(0, len, 0, kEntryExc);
            if (sym <= 285) return Entry(kLengthBase[sym - 257], len, kLengthExtra[sym - 257], 0);
            return kInvalid | len;
        case TableKind::Dist:
        case TableKind::Dist64:
            if (sym < 30) return Entry(kDistBase[sym], len, kDistExtra[sym], 0);
            return kInvalid | len;
    }
    return kInvalid;
}

unsigned Reverse(unsigned code, unsigned len) {
    unsigned r = 0;
    for (unsigned i = 0; i < len; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

}  // namespace

std::uint32_t TableEntry(std::uint32_t value, unsigned len, unsigned extra, std::uint32_t flags) {
    return flags | (value << 16) | ((len + extra) << 8) | len;
}

bool BuildTable(TableKind kind, const std::uint8_t* lens, unsigned count, std::uint32_t* table) {
    const bool litLen = kind == TableKind::LitLen || kind == TableKind::LitLen64;
    const bool distance = kind == TableKind::Dist || kind == TableKind::Dist64;
    const unsigned primary = litLen ? kLitBits : distance ? kDistBits : kPreBits;
    const unsigned capacity = litLen ? kLitTableSize : distance ? kDistTableSize : (1u << kPreBits);
    const unsigned maxAllowed = kind == TableKind::Precode ? 7 : kMaxCodeLen;

    unsigned lenCount[kMaxCodeLen + 1] = {};
    for (unsigned i = 0; i < count; ++i) {
        if (lens[i] > maxAllowed) return false;
        ++lenCount[lens[i]];
    }
    lenCount[0] = 0;

    // Kraft sum: more codes than the lengths can hold is never valid.
    int left = 1;
    unsigned maxLen = 0;
    for (unsigned len = 1; len <= kMaxCodeLen; ++len) {
        left = left * 2 - static_cast<int>(lenCount[len]);
        if (left < 0) return false;
        if (lenCount[len]) maxLen = len;
    }
    const unsigned size = 1u << primary;
    if (left > 0) {
        // Incomplete codes: as zlib accepts them, a distance code with no
        // codes at all (a block of literals only), or a single code of one
        // bit. Anything else is damage.
        const bool empty = maxLen == 0 && distance;
        const bool single = maxLen == 1 && lenCount[1] == 1 && kind != TableKind::Precode;
        if (!empty && !single) return false;
        std::fill(table, table + size, kInvalid);
    }

    unsigned nextCode[kMaxCodeLen + 2] = {};
    unsigned code = 0;
    for (unsigned len = 1; len <= kMaxCodeLen; ++len) {
        code = (code + lenCount[len - 1]) << 1;
        nextCode[len] = code;
    }

    // First pass: how wide each subtable must be.
    std::uint8_t subBits[1u << kLitBits] = {};
    if (maxLen > primary) {
        unsigned next[kMaxCodeLen + 2];
        std::copy(std::begin(nextCode), std::end(nextCode), next);
        for (unsigned sym = 0; sym < count; ++sym) {
            const unsigned len = lens[sym];
            if (len <= primary) continue;
            const unsigned rev = Reverse(next[len]++, len);
            const unsigned p = rev & (size - 1);
            subBits[p] = std::max<std::uint8_t>(subBits[p], static_cast<std::uint8_t>(len - primary));
        }
        unsigned offset = size;
        for (unsigned p = 0; p < size; ++p) {
            if (!subBits[p]) continue;
            if (offset + (1u << subBits[p]) > capacity) return false;
            table[p] = kEntryExc | kEntrySub | (offset << 16) | (unsigned{subBits[p]} << 8) | primary;
            offset += 1u << subBits[p];
        }
    }

    // Second pass: every code, replicated over the indexes it prefixes.
    for (unsigned sym = 0; sym < count; ++sym) {
        const unsigned len = lens[sym];
        if (!len) continue;
        const unsigned rev = Reverse(nextCode[len]++, len);
        if (len <= primary) {
            const std::uint32_t e = SymbolEntry(kind, sym, len);
            for (unsigned i = rev; i < size; i += 1u << len) table[i] = e;
        } else {
            const unsigned p = rev & (size - 1);
            const unsigned sub = subBits[p];
            const unsigned offset = table[p] >> 16;
            const unsigned rest = len - primary;
            const std::uint32_t e = SymbolEntry(kind, sym, rest);
            for (unsigned i = rev >> primary; i < (1u << sub); i += 1u << rest) table[offset + i] = e;
        }
    }
    return true;
}

}  // namespace orvane::codecs::inflate_detail
