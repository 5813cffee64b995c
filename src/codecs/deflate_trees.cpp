// Deflate blocks: symbol tallies, Huffman code lengths (limited to 15 bits,
// 7 for the code-length code), the choice between a stored, a static and a
// dynamic block, and their bit output.
#include "codecs/deflate_internal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

namespace orvane::codecs::deflate_detail {

namespace {

constexpr unsigned kMaxBits = 15;
constexpr unsigned kMaxBlBits = 7;

constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kBlOrder[kBlCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

struct Tables {
    std::uint8_t lengthCode[256];     // match length - 3 -> length code 0..28
    std::uint8_t lengthBase[29];      // first length - 3 of each code
    std::uint16_t distBase[30];       // first distance - 1 of each code
    std::uint8_t distCode[32768];     // distance - 1 -> distance code
    std::uint16_t staticLitCode[288];
    std::uint8_t staticLitLen[288];
    std::uint16_t staticDistCode[30];
    std::uint8_t staticDistLen[30];
};

constexpr unsigned Reverse(unsigned code, unsigned len) {
    unsigned r = 0;
    for (unsigned i = 0; i < len; ++i) {
        r = (r << 1) | (code & 1);
        code >>= 1;
    }
    return r;
}

// Canonical codes for the lengths, bit-reversed for LSB-first output.
constexpr void MakeCodes(const std::uint8_t* lens, unsigned n, std::uint16_t* codes) {
    unsigned count[kMaxBits + 1] = {};
    for (unsigned i = 0; i < n; ++i) ++count[lens[i]];
    count[0] = 0;
    unsigned next[kMaxBits + 1] = {};
    unsigned code = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    for (unsigned i = 0; i < n; ++i)
        codes[i] = lens[i] ? static_cast<std::uint16_t>(Reverse(next[lens[i]]++, lens[i])) : 0;
}

constexpr Tables MakeTables() {
    Tables t{};
    unsigned lc = 0;
    for (unsigned code = 0; code < 28; ++code) {
        t.lengthBase[code] = static_cast<std::uint8_t>(lc);
        for (unsigned k = 0; k < (1u << kLengthExtra[code]); ++k) t.lengthCode[lc++] = static_cast<std::uint8_t>(code);
    }
    // Length 258 has a code of its own (285), not 284 with all extra bits set.
    t.lengthBase[28] = 255;
    t.lengthCode[255] = 28;
    unsigned d = 0;
    for (unsigned code = 0; code < 30; ++code) {
        t.distBase[code] = static_cast<std::uint16_t>(d);
        for (unsigned k = 0; k < (1u << kDistExtra[code]); ++k) t.distCode[d++] = static_cast<std::uint8_t>(code);
    }
    for (unsigned i = 0; i < 288; ++i) t.staticLitLen[i] = static_cast<std::uint8_t>(i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
    MakeCodes(t.staticLitLen, 288, t.staticLitCode);
    for (auto& len : t.staticDistLen) len = 5;
    MakeCodes(t.staticDistLen, 30, t.staticDistCode);
    return t;
}

constexpr Tables kTables = MakeTables();
constexpr const Tables& T() { return kTables; }

// Huffman code lengths for the frequencies, none longer than maxBits. At
// least two symbols always get a code, so that every code is complete.
void BuildLengths(const std::uint32_t* freq, unsigned n, unsigned maxBits, std::uint8_t* lens) {
    std::fill(lens, lens + n, 0);
    // Sorted by frequency, then symbol: one integer key each sorts faster
    // than a comparison that looks both up.
    std::uint64_t keys[kLitCodes];
    unsigned used = 0;
    for (unsigned i = 0; i < n; ++i)
        if (freq[i]) keys[used++] = (std::uint64_t{freq[i]} << 16) | i;
    if (used < 2) {
        const unsigned a = used ? static_cast<unsigned>(keys[0] & 0xFFFF) : 0;
        lens[a] = 1;
        lens[a == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(keys, keys + used);
    unsigned syms[kLitCodes];
    for (unsigned i = 0; i < used; ++i) syms[i] = static_cast<unsigned>(keys[i] & 0xFFFF);

    // Two-queue construction: leaves in frequency order, internal nodes in
    // the order they are made (their weights never decrease).
    const unsigned nodes = 2 * used - 1;
    std::uint64_t weight[2 * kLitCodes];
    unsigned parent[2 * kLitCodes];
    for (unsigned i = 0; i < used; ++i) weight[i] = freq[syms[i]];
    unsigned leaf = 0, inner = used, made = used;
    auto take = [&]() {
        if (leaf < used && (inner >= made || weight[leaf] <= weight[inner])) return leaf++;
        return inner++;
    };
    while (made < nodes) {
        const unsigned a = take();
        const unsigned b = take();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = made;
        ++made;
    }
    unsigned depth[2 * kLitCodes];
    depth[nodes - 1] = 0;
    for (unsigned i = nodes - 1; i-- > 0;) depth[i] = depth[parent[i]] + 1;

    unsigned count[2 * kLitCodes] = {};
    unsigned maxLen = 0;
    for (unsigned i = 0; i < used; ++i) {
        ++count[depth[i]];
        maxLen = std::max(maxLen, depth[i]);
    }
    if (maxLen > maxBits) {
        // Pull the too-long codes up to maxBits, then restore the Kraft sum
        // by moving leaves one level down, a pair at a time.
        for (unsigned len = maxBits + 1; len <= maxLen; ++len) {
            count[maxBits] += count[len];
            count[len] = 0;
        }
        std::uint64_t kraft = 0;
        for (unsigned len = 1; len <= maxBits; ++len) kraft += std::uint64_t{count[len]} << (maxBits - len);
        while (kraft > (std::uint64_t{1} << maxBits)) {
            unsigned len = maxBits - 1;
            while (count[len] == 0) --len;
            --count[len];
            count[len + 1] += 2;
            --count[maxBits];
            --kraft;
        }
        // The rarest symbols take the longest codes.
        unsigned i = 0;
        for (unsigned len = maxBits; len >= 1; --len)
            for (unsigned k = 0; k < count[len]; ++k) lens[syms[i++]] = static_cast<std::uint8_t>(len);
        return;
    }
    for (unsigned i = 0; i < used; ++i) lens[syms[i]] = static_cast<std::uint8_t>(depth[i]);
}

// The code lengths of both trees as code-length symbols (0-18) with their
// extra bits: runs of a repeated length become 16, runs of zeros 17 or 18.
struct LengthRun {
    std::uint8_t sym;
    std::uint8_t extra;
};

unsigned EncodeLengths(const std::uint8_t* lens, unsigned n, LengthRun* out) {
    unsigned k = 0;
    for (unsigned i = 0; i < n;) {
        const std::uint8_t v = lens[i];
        unsigned run = 1;
        while (i + run < n && lens[i + run] == v) ++run;
        i += run;
        if (v == 0) {
            while (run >= 11) {
                const unsigned r = std::min(run, 138u);
                out[k++] = {18, static_cast<std::uint8_t>(r - 11)};
                run -= r;
            }
            if (run >= 3) {
                out[k++] = {17, static_cast<std::uint8_t>(run - 3)};
                run = 0;
            }
        } else {
            out[k++] = {v, 0};
            --run;
            while (run >= 3) {
                const unsigned r = std::min(run, 6u);
                out[k++] = {16, static_cast<std::uint8_t>(r - 3)};
                run -= r;
            }
        }
        while (run--) out[k++] = {v, 0};
    }
    return k;
}

unsigned RunExtraBits(unsigned sym) { return sym == 16 ? 2 : sym == 17 ? 3 : sym == 18 ? 7 : 0; }

void SendSymbols(Deflater::State& s, unsigned from, unsigned to, const std::uint16_t* litCode,
                 const std::uint8_t* litLen, const std::uint16_t* distCode, const std::uint8_t* distLen) {
    const Tables& t = T();
    BitWriter& w = s.out;
    w.flushBits();
    // The writer's state in locals: every byte stored into its buffer could
    // otherwise alias it and force a reload.
    std::uint64_t bits = w.bits;
    unsigned count = w.count;
    std::uint8_t* out = w.buf + w.pos;
    std::uint8_t* const full = w.buf + kOutBufSize;
    const std::uint8_t* const symLc = s.symLc;
    const std::uint16_t* const symDist = s.symDist;
    for (unsigned i = from; i < to; ++i) {
        const unsigned lc = symLc[i];
        const unsigned dist = symDist[i];
        if (dist == 0) {
            bits |= std::uint64_t{litCode[lc]} << count;
            count += litLen[lc];
        } else {
            const unsigned code = t.lengthCode[lc];
            bits |= std::uint64_t{litCode[code + 257]} << count;
            count += litLen[code + 257];
            bits |= std::uint64_t{lc - t.lengthBase[code]} << count;
            count += kLengthExtra[code];
            const unsigned d = dist - 1;
            const unsigned dc = t.distCode[d];
            bits |= std::uint64_t{distCode[dc]} << count;
            count += distLen[dc];
            bits |= std::uint64_t{d - t.distBase[dc]} << count;
            count += kDistExtra[dc];
        }
        // Fewer than 8 bits were pending and a symbol adds at most 48: at
        // most 6 whole bytes go out, so the shift stays below 64.
        std::memcpy(out, &bits, 8);
        const unsigned whole = count >> 3;
        out += whole;
        bits >>= whole * 8;
        count &= 7;
        if (out >= full) {
            w.pos = static_cast<std::size_t>(out - w.buf);
            w.drain();
            out = w.buf + w.pos;
        }
    }
    w.pos = static_cast<std::size_t>(out - w.buf);
    w.bits = bits;
    w.count = count;
    w.put(litCode[kEndBlock], litLen[kEndBlock]);
}

}  // namespace

void InitBlock(Deflater::State& s) {
    std::fill(std::begin(s.litFreq), std::end(s.litFreq), 0u);
    std::fill(std::begin(s.distFreq), std::end(s.distFreq), 0u);
    s.litFreq[kEndBlock] = 1;
    s.lastLit = 0;
    s.lastDist = 0;
    s.counted = 0;
    s.blockBytes = 0;
}

void CountSymbols(Deflater::State& s) {
    const Tables& t = T();
    std::uint32_t* const litFreq = s.litFreq;
    std::uint32_t* const distFreq = s.distFreq;
    const unsigned n = s.lastLit;
    for (unsigned i = s.counted; i < n; ++i) {
        const unsigned lc = s.symLc[i];
        const unsigned dist = s.symDist[i];
        if (dist == 0) {
            ++litFreq[lc];
        } else {
            ++litFreq[t.lengthCode[lc] + 257];
            ++distFreq[t.distCode[dist - 1]];
        }
    }
    s.counted = n;
}

bool CheckPoint(Deflater::State& s) {
    CountSymbols(s);
    if (s.level <= 2) return false;
    // Mostly literals and already shrinking to less than half: end the
    // block so the next one gets trees of its own.
    std::uint64_t outLength = std::uint64_t{s.lastLit} * 8;
    const std::uint64_t inLength = s.blockBytes;
    for (unsigned dc = 0; dc < kDistCodes; ++dc) outLength += std::uint64_t{s.distFreq[dc]} * (5 + kDistExtra[dc]);
    outLength >>= 3;
    return s.lastDist < s.lastLit / 2 && outLength < inLength / 2;
}

namespace {

// Everything needed to weigh and write one deflate block.
struct BlockPlan {
    std::uint32_t litFreq[kLitCodes];
    std::uint32_t distFreq[kDistCodes];
    std::uint8_t litLen[kLitCodes];
    std::uint8_t distLen[kDistCodes];
    std::uint8_t blLen[kBlCodes];
    LengthRun runs[kLitCodes + kDistCodes];
    unsigned nruns, hlit, hdist, hclen;
    std::uint64_t dynBits, statBits;
    // The byte forms used for the choice: dynamic or static, whichever is
    // smaller (static on a tie), and whether the static form won.
    std::uint64_t optBytes, staticBytes;
};

void MakePlan(BlockPlan& p) {
    const Tables& t = T();
    BuildLengths(p.litFreq, kLitCodes, kMaxBits, p.litLen);
    BuildLengths(p.distFreq, kDistCodes, kMaxBits, p.distLen);
    p.hlit = kLitCodes;
    while (p.hlit > 257 && p.litLen[p.hlit - 1] == 0) --p.hlit;
    p.hdist = kDistCodes;
    while (p.hdist > 1 && p.distLen[p.hdist - 1] == 0) --p.hdist;
    std::uint8_t all[kLitCodes + kDistCodes];
    std::copy(p.litLen, p.litLen + p.hlit, all);
    std::copy(p.distLen, p.distLen + p.hdist, all + p.hlit);
    p.nruns = EncodeLengths(all, p.hlit + p.hdist, p.runs);
    std::uint32_t blFreq[kBlCodes] = {};
    for (unsigned i = 0; i < p.nruns; ++i) ++blFreq[p.runs[i].sym];
    BuildLengths(blFreq, kBlCodes, kMaxBlBits, p.blLen);
    p.hclen = kBlCodes;
    while (p.hclen > 4 && p.blLen[kBlOrder[p.hclen - 1]] == 0) --p.hclen;

    p.dynBits = 5 + 5 + 4 + 3 * p.hclen;
    for (unsigned i = 0; i < p.nruns; ++i) p.dynBits += p.blLen[p.runs[i].sym] + RunExtraBits(p.runs[i].sym);
    p.statBits = 0;
    for (unsigned i = 0; i < kLitCodes; ++i) {
        const unsigned extra = i > 256 ? kLengthExtra[i - 257] : 0;
        p.dynBits += std::uint64_t{p.litFreq[i]} * (p.litLen[i] + extra);
        p.statBits += std::uint64_t{p.litFreq[i]} * (t.staticLitLen[i] + extra);
    }
    for (unsigned i = 0; i < kDistCodes; ++i) {
        p.dynBits += std::uint64_t{p.distFreq[i]} * (p.distLen[i] + kDistExtra[i]);
        p.statBits += std::uint64_t{p.distFreq[i]} * (5 + kDistExtra[i]);
    }
    p.optBytes = (p.dynBits + 3 + 7) >> 3;
    p.staticBytes = (p.statBits + 3 + 7) >> 3;
    if (p.staticBytes <= p.optBytes) p.optBytes = p.staticBytes;
}

// A run of the buffered symbols and the input bytes they cover.
struct Piece {
    unsigned from, to;
    std::uint64_t byteStart, byteLen;
};

bool Storable(const Deflater::State& s, const Piece& piece) {
    return s.blockStart >= 0 && piece.byteLen <= 0xFFFF;
}

// Approximate size in bits of the piece as one block of its best kind.
std::uint64_t PieceBits(const Deflater::State& s, const Piece& piece, const BlockPlan& p) {
    std::uint64_t bits = 3 + std::min(p.dynBits, p.statBits);
    if (Storable(s, piece)) bits = std::min(bits, 3 + 4 + 32 + 8 * piece.byteLen);
    return bits;
}

void WriteBlock(Deflater::State& s, const Piece& piece, const BlockPlan& p, bool last) {
    const Tables& t = T();
    BitWriter& w = s.out;
    const unsigned lastBit = last ? 1u : 0u;
    if (Storable(s, piece) && piece.byteLen + 4 <= p.optBytes) {
        w.put((0u << 1) | lastBit, 3);
        w.alignToByte();
        const std::uint32_t len = static_cast<std::uint32_t>(piece.byteLen);
        w.put(len & 0xFFFF, 16);
        w.put(~len & 0xFFFF, 16);
        w.alignToByte();
        w.bytes(s.window + s.blockStart + piece.byteStart, piece.byteLen);
    } else if (p.staticBytes == p.optBytes) {
        w.put((1u << 1) | lastBit, 3);
        SendSymbols(s, piece.from, piece.to, t.staticLitCode, t.staticLitLen, t.staticDistCode, t.staticDistLen);
    } else {
        w.put((2u << 1) | lastBit, 3);
        w.put(p.hlit - 257, 5);
        w.put(p.hdist - 1, 5);
        w.put(p.hclen - 4, 4);
        for (unsigned i = 0; i < p.hclen; ++i) w.put(p.blLen[kBlOrder[i]], 3);
        std::uint16_t blCode[kBlCodes];
        MakeCodes(p.blLen, kBlCodes, blCode);
        for (unsigned i = 0; i < p.nruns; ++i) {
            w.put(blCode[p.runs[i].sym], p.blLen[p.runs[i].sym]);
            if (const unsigned e = RunExtraBits(p.runs[i].sym)) w.put(p.runs[i].extra, e);
        }
        std::uint16_t litCode[kLitCodes], distCode[kDistCodes];
        MakeCodes(p.litLen, kLitCodes, litCode);
        MakeCodes(p.distLen, kDistCodes, distCode);
        SendSymbols(s, piece.from, piece.to, litCode, p.litLen, distCode, p.distLen);
    }
}

constexpr unsigned kMinSplit = 4096;  // symbols per piece; smaller ones never pay for their trees

// The buffer's symbols in quarters: their tallies, input bytes and plans.
struct Quarters {
    Piece piece[4];
    BlockPlan plan[4];
};

void TallyQuarters(const Deflater::State& s, Quarters& q) {
    const Tables& t = T();
    const unsigned n = s.lastLit;
    std::uint64_t byteStart = 0;
    for (unsigned k = 0; k < 4; ++k) {
        BlockPlan& p = q.plan[k];
        std::fill(std::begin(p.litFreq), std::end(p.litFreq), 0u);
        std::fill(std::begin(p.distFreq), std::end(p.distFreq), 0u);
        p.litFreq[kEndBlock] = 1;
        const unsigned from = n * k / 4, to = n * (k + 1) / 4;
        std::uint64_t bytes = 0;
        for (unsigned i = from; i < to; ++i) {
            const unsigned dist = s.symDist[i];
            if (dist == 0) {
                ++p.litFreq[s.symLc[i]];
                ++bytes;
            } else {
                ++p.litFreq[t.lengthCode[s.symLc[i]] + 257];
                ++p.distFreq[t.distCode[dist - 1]];
                bytes += std::uint64_t{s.symLc[i]} + kMinMatch;
            }
        }
        q.piece[k] = {from, to, byteStart, bytes};
        byteStart += bytes;
        MakePlan(p);
    }
}

void Combine(const BlockPlan& a, const BlockPlan& b, BlockPlan& out) {
    for (unsigned i = 0; i < kLitCodes; ++i) out.litFreq[i] = a.litFreq[i] + b.litFreq[i];
    for (unsigned i = 0; i < kDistCodes; ++i) out.distFreq[i] = a.distFreq[i] + b.distFreq[i];
    out.litFreq[kEndBlock] = 1;
    MakePlan(out);
}

}  // namespace

void FlushBlock(Deflater::State& s, bool last) {
    CountSymbols(s);
    const std::uint64_t storedLen = s.blockBytes;
    if (!s.typeKnown) {
        std::uint64_t counts[256];
        for (unsigned i = 0; i < 256; ++i) counts[i] = s.litFreq[i];
        s.text = LooksLikeText(counts);
        s.typeKnown = true;
    }
    const Piece whole{0, s.lastLit, 0, storedLen};
    BlockPlan plan;
    std::copy(std::begin(s.litFreq), std::end(s.litFreq), plan.litFreq);
    std::copy(std::begin(s.distFreq), std::end(s.distFreq), plan.distFreq);
    MakePlan(plan);

    if (Storable(s, whole) && last && !s.blockWritten && storedLen <= plan.optBytes) {
        // The whole file in one block that would not shrink: store it as it is.
        s.out.bytes(s.window + s.blockStart, storedLen);
        s.storedWhole = true;
    } else {
        // A full buffer may be better off as two or four blocks, each with
        // trees of its own: halves and quarters are weighed against the whole.
        // (Not worth weighing when the whole block goes out stored anyway,
        // nor at level 1, which is about speed.)
        const bool storedAnyway = Storable(s, whole) && storedLen + 4 <= plan.optBytes;
        if (s.lastLit < 2 * kMinSplit || storedAnyway || s.level == 1) {
            WriteBlock(s, whole, plan, last);
        } else {
            Quarters q;
            TallyQuarters(s, q);
            BlockPlan half[2];
            Piece halfPiece[2];
            std::uint64_t halfBits[2];
            bool halfSplit[2];
            for (unsigned h = 0; h < 2; ++h) {
                const Piece& a = q.piece[2 * h];
                const Piece& b = q.piece[2 * h + 1];
                halfPiece[h] = {a.from, b.to, a.byteStart, a.byteLen + b.byteLen};
                Combine(q.plan[2 * h], q.plan[2 * h + 1], half[h]);
                const std::uint64_t asOne = PieceBits(s, halfPiece[h], half[h]);
                const std::uint64_t asTwo = PieceBits(s, a, q.plan[2 * h]) + PieceBits(s, b, q.plan[2 * h + 1]);
                halfSplit[h] = asTwo < asOne;
                halfBits[h] = halfSplit[h] ? asTwo : asOne;
            }
            if (halfBits[0] + halfBits[1] >= PieceBits(s, whole, plan)) {
                WriteBlock(s, whole, plan, last);
            } else {
                for (unsigned h = 0; h < 2; ++h) {
                    const bool lastHalf = last && h == 1;
                    if (halfSplit[h]) {
                        WriteBlock(s, q.piece[2 * h], q.plan[2 * h], false);
                        WriteBlock(s, q.piece[2 * h + 1], q.plan[2 * h + 1], lastHalf);
                    } else {
                        WriteBlock(s, halfPiece[h], half[h], lastHalf);
                    }
                }
            }
        }
    }
    s.blockWritten = true;
    s.blockStart += static_cast<long>(storedLen);
    InitBlock(s);
    if (last) {
        s.out.alignToByte();
        s.out.drain();
    }
}

}  // namespace orvane::codecs::deflate_detail

namespace orvane::codecs {

bool LooksLikeText(const std::uint64_t counts[256]) {
    std::uint64_t binary = 0, ascii = 0;
    for (unsigned i = 0; i < 7; ++i) binary += counts[i];
    for (unsigned i = 7; i < 128; ++i) ascii += counts[i];
    for (unsigned i = 128; i < 256; ++i) binary += counts[i];
    return binary <= ascii / 4;
}

std::uint16_t DeflateFlagBits(int level) { return level == 1 ? 4 : level == 9 ? 2 : 0; }

}  // namespace orvane::codecs
