// Stand-in for the compression methods until orvane_methods provides the
// deflate compressor: zlib's raw deflate with the stored fallback and the
// text test done around it.
#include <zlib.h>

#include <vector>

#include "engine/zipmethod.h"

namespace orvane::zip {

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        uInt n = static_cast<uInt>(std::min<std::size_t>(data.size(), 1u << 30));
        crc = static_cast<std::uint32_t>(::crc32(crc, data.data(), n));
        data = data.subspan(n);
    }
    return crc;
}

DeflateOutcome DeflateStream(methods::ByteSource& in, methods::ByteSink& out, int level) {
    DeflateOutcome r;
    if (level < 1 || level > 9) {
        r.badLevel = true;
        return r;
    }
    r.flagBits = level == 1 ? 4 : level == 9 ? 2 : 0;
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        r.status = methods::Status::NoMemory;
        return r;
    }
    constexpr std::size_t kIn = 1 << 18, kOut = 1 << 18, kHold = 32768;
    std::vector<std::uint8_t> ib(kIn), ob(kOut);
    // While the input is at most one block, both it and its compressed form
    // are held back: if storing is not larger, the file goes out stored.
    std::vector<std::uint8_t> first, pending;
    bool holding = true, ended = false;
    std::uint64_t inTotal = 0;
    std::size_t low = 0, high = 0;
    auto fail = [&](methods::Status s) {
        deflateEnd(&zs);
        r.status = s;
        return r;
    };
    while (!ended) {
        std::size_t n = in.read(ib.data(), kIn);
        if (n == 0) ended = true;
        if (first.size() < kHold) {
            std::size_t take = std::min(n, kHold - first.size());
            first.insert(first.end(), ib.begin(), ib.begin() + static_cast<std::ptrdiff_t>(take));
        }
        inTotal += n;
        zs.next_in = ib.data();
        zs.avail_in = static_cast<uInt>(n);
        do {
            zs.next_out = ob.data();
            zs.avail_out = static_cast<uInt>(kOut);
            if (deflate(&zs, ended ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR)
                return fail(methods::Status::NoMemory);
            std::size_t have = kOut - zs.avail_out;
            if (holding && inTotal > kHold) {
                holding = false;
                if (!pending.empty() && !out.write(pending.data(), pending.size()))
                    return fail(methods::Status::SinkError);
                pending.clear();
            }
            if (holding)
                pending.insert(pending.end(), ob.begin(), ob.begin() + static_cast<std::ptrdiff_t>(have));
            else if (have && !out.write(ob.data(), have))
                return fail(methods::Status::SinkError);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    for (std::uint8_t b : first) {
        if (b <= 6 || b >= 128) ++low;
        else ++high;
    }
    r.text = low <= high / 4;
    if (holding) {
        if (inTotal <= pending.size()) {
            r.method = 0;
            r.flagBits = 0;
            if (!first.empty() && !out.write(first.data(), first.size()))
                r.status = methods::Status::SinkError;
            return r;
        }
        if (!pending.empty() && !out.write(pending.data(), pending.size()))
            r.status = methods::Status::SinkError;
    }
    return r;
}

}  // namespace orvane::zip
