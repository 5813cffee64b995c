// The deflate and inflate contracts over zlib (raw streams, window bits
// -15; the compressor with memory level 8 and the default strategy). zlib's
// bytes differ from our compressor's, so the decisions that belong to the
// zip engine are made around it: the text guess counts the bytes of the
// first 32 KiB, and a small input (up to kWholeLimit) is compressed in memory
// first so that it can go out stored when compressing would not shrink it.
#include "codecs/crc32.h"
#include "codecs/deflate.h"
#include "codecs/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace orvane::codecs {

namespace {

constexpr std::size_t kInChunk = 64 * 1024;
constexpr std::size_t kOutChunk = 128 * 1024;
constexpr std::size_t kWholeLimit = 32 * 1024;  // about what one of our blocks holds
constexpr std::size_t kTextSample = 32 * 1024;

// Reads until n bytes or the end of the source.
std::size_t ReadFull(ByteSource& in, std::uint8_t* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const std::size_t r = in.read(buf + got, n - got);
        if (r == 0) break;
        got += r;
    }
    return got;
}

class ZStream {
public:
    ZStream() = default;
    ~ZStream() {
        if (deflating_) deflateEnd(&z);
        if (inflating_) inflateEnd(&z);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;
    bool initDeflate(int level) {
        deflating_ = deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return deflating_;
    }
    bool initInflate() {
        inflating_ = inflateInit2(&z, -15) == Z_OK;
        return inflating_;
    }
    z_stream z{};

private:
    bool deflating_ = false;
    bool inflating_ = false;
};

}  // namespace

DeflateResult DeflateZlib(ByteSource& in, ByteSink& out, const DeflateOptions& options) {
    DeflateResult result;
    if (options.level < 1 || options.level > 9) {
        result.status = Status::BadLevel;
        return result;
    }
    ZStream zs;
    if (!zs.initDeflate(options.level)) {
        result.status = Status::NoMemory;
        return result;
    }
    std::vector<std::uint8_t> inBuf(kInChunk), outBuf(kOutChunk);

    // The first piece decides the text guess, and whether the file is small
    // enough to be stored whole.
    std::size_t n = ReadFull(in, inBuf.data(), kWholeLimit + 1);
    std::uint64_t counts[256] = {};
    for (std::size_t i = 0; i < std::min(n, kTextSample); ++i) ++counts[inBuf[i]];
    result.text = LooksLikeText(counts);
    const bool small = n <= kWholeLimit;

    std::vector<std::uint8_t> held;  // compressed form of a small file
    bool sinkFailed = false;
    auto emit = [&](const std::uint8_t* p, std::size_t k) {
        if (!k) return;
        if (small) {
            held.insert(held.end(), p, p + k);
        } else {
            if (!sinkFailed && !out.write(p, k)) sinkFailed = true;
            result.outputSize += k;
        }
    };

    bool ended = small;
    for (;;) {
        result.crc32 = Crc32(result.crc32, {inBuf.data(), n});
        result.inputSize += n;
        zs.z.next_in = inBuf.data();
        zs.z.avail_in = static_cast<uInt>(n);
        const int flushMode = ended ? Z_FINISH : Z_NO_FLUSH;
        int ret;
        do {
            zs.z.next_out = outBuf.data();
            zs.z.avail_out = static_cast<uInt>(outBuf.size());
            ret = deflate(&zs.z, flushMode);
            emit(outBuf.data(), outBuf.size() - zs.z.avail_out);
        } while (zs.z.avail_out == 0 || (flushMode == Z_FINISH && ret != Z_STREAM_END));
        if (ended) break;
        n = ReadFull(in, inBuf.data(), inBuf.size());
        ended = n < inBuf.size();  // ReadFull stops short only at the end
    }

    result.method = 8;
    if (small) {
        if (result.inputSize <= held.size()) {
            // Storing is not larger: the file goes out as it is.
            result.method = 0;
            if (!out.write(inBuf.data(), static_cast<std::size_t>(result.inputSize))) sinkFailed = true;
            result.outputSize = result.inputSize;
        } else {
            if (!out.write(held.data(), held.size())) sinkFailed = true;
            result.outputSize = held.size();
        }
    }
    result.flags = result.method == 8 ? DeflateFlagBits(options.level) : 0;
    result.status = sinkFailed ? Status::SinkError : Status::Ok;
    return result;
}

Status InflateZlib(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, InflateResult* result) {
    ZStream zs;
    if (!zs.initInflate()) return Status::NoMemory;
    std::vector<std::uint8_t> inBuf(kInChunk), outBuf(kOutChunk);
    std::uint64_t produced = 0;
    bool sourceEnded = false;
    Status status = Status::Ok;
    for (;;) {
        if (zs.z.avail_in == 0 && !sourceEnded) {
            const std::size_t n = in.read(inBuf.data(), inBuf.size());
            if (n == 0) sourceEnded = true;
            zs.z.next_in = inBuf.data();
            zs.z.avail_in = static_cast<uInt>(n);
        }
        zs.z.next_out = outBuf.data();
        zs.z.avail_out = static_cast<uInt>(outBuf.size());
        const int ret = inflate(&zs.z, Z_NO_FLUSH);
        std::size_t got = outBuf.size() - zs.z.avail_out;
        bool over = false;
        if (got > outputLimit - produced) {
            got = static_cast<std::size_t>(outputLimit - produced);
            over = true;
        }
        if (got && !out.write(outBuf.data(), got)) {
            status = Status::SinkError;
            break;
        }
        produced += got;
        if (over) {
            status = Status::OutputLimit;
            break;
        }
        if (ret == Z_STREAM_END) break;
        if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT) {
            status = Status::DataError;
            break;
        }
        if (ret == Z_MEM_ERROR) {
            status = Status::NoMemory;
            break;
        }
        if (ret == Z_BUF_ERROR && zs.z.avail_in == 0 && sourceEnded) {
            status = Status::Truncated;
            break;
        }
    }
    if (result) {
        result->produced = produced;
        result->consumed = zs.z.total_in;
    }
    return status;
}

}  // namespace orvane::codecs
