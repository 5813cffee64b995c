// Explode (ZIP method 6): LZ77 over a 4 or 8 KiB window whose literals,
// lengths and distance high bits are coded with Shannon-Fano trees sent at
// the start of the data. A tree arrives as runs of (bit length, count); its
// codes are the canonical ones, assigned from the longest code down, so
// each is the complement of the usual canonical (deflate) code: read with
// the bits inverted, it decodes like any canonical code.
#include "codecs/explode.h"

#include "codecs/legacy_io.h"

#include <array>
#include <vector>

namespace orvane::codecs {

namespace {

constexpr unsigned kMaxBits = 16;

class Tree {
public:
    // Reads a tree of exactly n codes; false when the data does not
    // describe one (wrong count, or more codes than the lengths can hold).
    bool read(legacy::BitInput& in, unsigned n) {
        std::vector<std::uint8_t> lens;
        const unsigned bytes = in.take(8) + 1;
        for (unsigned i = 0; i < bytes; ++i) {
            const unsigned b = in.take(8);
            const unsigned len = (b & 0x0F) + 1, repeat = (b >> 4) + 1;
            if (lens.size() + repeat > n) return false;
            lens.insert(lens.end(), repeat, static_cast<std::uint8_t>(len));
        }
        if (lens.size() != n || in.pastEnd()) return false;
        count_.fill(0);
        for (auto l : lens) ++count_[l];
        int left = 1;
        for (unsigned l = 1; l <= kMaxBits; ++l) {
            left = left * 2 - static_cast<int>(count_[l]);
            if (left < 0) return false;
        }
        symbols_.clear();
        for (unsigned l = 1; l <= kMaxBits; ++l)
            for (unsigned s = 0; s < n; ++s)
                if (lens[s] == l) symbols_.push_back(static_cast<std::uint16_t>(s));
        return true;
    }
    // -1 for a code the tree does not have.
    int decode(legacy::BitInput& in) const {
        unsigned code = 0, first = 0, index = 0;
        in.need(kMaxBits);
        for (unsigned len = 1; len <= kMaxBits; ++len) {
            code |= ~in.take(1) & 1;
            const unsigned c = count_[len];
            if (code < first + c) return symbols_[index + code - first];
            index += c;
            first = (first + c) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    std::array<unsigned, kMaxBits + 1> count_{};
    std::vector<std::uint16_t> symbols_;
};

}  // namespace

Status Explode(ByteSource& source, ByteSink& sink, std::uint16_t flags, std::uint64_t size, DecodeResult* result) {
    legacy::BitInput in(source);
    legacy::HistoryOutput out(sink, size);
    const bool bigWindow = flags & 2;
    const bool literalTree = flags & 4;
    Tree literals, lengths, distances;
    if ((literalTree && !literals.read(in, 256)) || !lengths.read(in, 64) || !distances.read(in, 64))
        return legacy::Finish(in.pastEnd() ? Status::Truncated : Status::DataError, in, out, result);

    const unsigned minMatch = literalTree ? 3 : 2;
    const unsigned lowBits = bigWindow ? 7 : 6;
    Status st = Status::Ok;
    while (out.room() > 0) {
        if (in.take(1)) {
            const int c = literalTree ? literals.decode(in) : static_cast<int>(in.take(8));
            if (c < 0) {
                st = Status::DataError;
                break;
            }
            if (in.pastEnd()) {
                st = Status::Truncated;
                break;
            }
            out.put(static_cast<std::uint8_t>(c));
            continue;
        }
        const unsigned low = in.take(lowBits);
        const int high = distances.decode(in);
        const int code = high < 0 ? -1 : lengths.decode(in);
        if (code < 0) {
            st = Status::DataError;
            break;
        }
        unsigned len = static_cast<unsigned>(code);
        if (len == 63) len += in.take(8);
        len += minMatch;
        if (in.pastEnd()) {
            st = Status::Truncated;
            break;
        }
        const std::size_t dist = ((static_cast<std::size_t>(high) << lowBits) | low) + 1;
        out.copy(dist, static_cast<std::size_t>(std::min<std::uint64_t>(len, out.room())));
    }
    return legacy::Finish(st, in, out, result);
}

}  // namespace orvane::codecs
