// ARC's stored, packed and squeezed methods, the dispatch over all nine,
// and the CRC-16. The LZW methods are in arc_crunch.cpp.
//
// Squeezed data starts with the node count (16 bits) and the nodes, each
// two 16-bit children: a value from 0 up names another node, a negative
// value v the leaf of symbol -(v + 1), where 256 marks the end of the data.
// The codes follow, each read bit by bit from the least significant bit of
// a byte on, from node 0 down to a leaf. Every child is checked against the
// node count when the tree is read, so a walk never leaves the table; a
// tree that loops only costs bits, and the input runs out.
#include "codecs/arc.h"

#include <array>

#include "codecs/arc_internal.h"
#include "codecs/legacy_io.h"

namespace orvane::codecs {

namespace {

constexpr std::uint8_t kOldStored = 1;
constexpr std::uint8_t kStored = 2;
constexpr std::uint8_t kPacked = 3;
constexpr std::uint8_t kSqueezed = 4;
constexpr std::uint8_t kCrunchedOld = 5;
constexpr std::uint8_t kCrunchedOldPacked = 6;
constexpr std::uint8_t kCrunchedNewHash = 7;
constexpr std::uint8_t kCrunched = 8;
constexpr std::uint8_t kSquashed = 9;

constexpr int kCrunchBits = 12;
constexpr int kSquashBits = 13;

constexpr int kSqueezeEnd = 256;
constexpr unsigned kSqueezeMaxNodes = 256;   // a full tree of 257 leaves

// Copies the source through `stage` (the output, or the run-length stage).
Status Copy(ByteSource& in, ByteSink& stage, std::uint64_t& consumed) {
    std::array<std::uint8_t, 16 * 1024> buf;
    for (;;) {
        std::size_t n = in.read(buf.data(), buf.size());
        if (n == 0) return Status::Ok;
        consumed += n;
        if (!stage.write(buf.data(), n)) return Status::SinkError;
    }
}

Status Unsqueeze(ByteSource& source, ByteSink& stage, std::uint64_t& consumed) {
    legacy::BitInput in(source);
    auto done = [&](Status st) {
        consumed = in.consumed();
        return st;
    };
    const unsigned count = in.take(16);
    if (in.pastEnd()) return done(Status::Truncated);
    if (count > kSqueezeMaxNodes) return done(Status::DataError);
    // An empty tree holds the end mark alone: an empty file.
    std::array<std::array<std::int16_t, 2>, kSqueezeMaxNodes> node;
    node[0] = {static_cast<std::int16_t>(-(kSqueezeEnd + 1)), static_cast<std::int16_t>(-(kSqueezeEnd + 1))};
    const unsigned nodes = count == 0 ? 1 : count;
    for (unsigned i = 0; i < count; ++i) {
        for (int side = 0; side < 2; ++side) {
            const auto v = static_cast<std::int16_t>(in.take(16));
            if (v >= 0 ? static_cast<unsigned>(v) >= nodes : -(v + 1) > kSqueezeEnd) return done(Status::DataError);
            node[i][side] = v;
        }
    }
    if (in.pastEnd()) return done(Status::Truncated);
    for (;;) {
        int at = 0;
        while (at >= 0) {
            if (!in.has(1)) {
                // ARC ends the member where the data ends, end mark or not;
                // the size and the CRC tell whether anything is missing.
                return done(Status::Ok);
            }
            at = node[static_cast<unsigned>(at)][in.take(1)];
        }
        const int symbol = -(at + 1);
        if (symbol == kSqueezeEnd) return done(Status::Ok);
        const auto b = static_cast<std::uint8_t>(symbol);
        if (!stage.write(&b, 1)) return done(Status::SinkError);
    }
}

}  // namespace

bool ArcMethodBuiltIn(std::uint8_t method) { return method >= kOldStored && method <= kSquashed; }

Status ArcDecode(std::uint8_t method, ByteSource& source, ByteSink& sink, std::uint64_t limit, ArcResult* result) {
    arc::Output out(sink, limit);
    arc::RunLength rle(out);
    std::uint64_t consumed = 0;
    Status st = Status::DataError;
    switch (method) {
    case kOldStored:
    case kStored: st = Copy(source, out, consumed); break;
    case kPacked: st = Copy(source, rle, consumed); break;
    case kSqueezed: st = Unsqueeze(source, rle, consumed); break;
    case kCrunchedOld: st = arc::UncrunchHashed(source, out, false, consumed); break;
    case kCrunchedOldPacked: st = arc::UncrunchHashed(source, rle, false, consumed); break;
    case kCrunchedNewHash: st = arc::UncrunchHashed(source, rle, true, consumed); break;
    case kCrunched: st = arc::UncrunchCompress(source, rle, kCrunchBits, true, consumed); break;
    case kSquashed: st = arc::UncrunchCompress(source, out, kSquashBits, false, consumed); break;
    default: break;
    }
    return out.finish(st, result, consumed);
}

}  // namespace orvane::codecs
