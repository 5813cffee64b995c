#include "engine/unzip_decode.h"

#include <vector>

#if __has_include("engine/inflate.h")
#include "engine/inflate.h"
#define ORVANE_HAVE_INFLATE 1
#else
#include <zlib.h>
#endif

namespace orvane::engine {

using methods::Status;

bool MethodBuiltIn(std::uint16_t method) { return method <= 6 || method == 8; }

Status CopyStored(ArchiveSource& in, methods::ByteSink& out) {
    for (;;) {
        std::span<const std::uint8_t> c = in.chunk();
        if (c.empty()) return in.readFailed() ? Status::Truncated : Status::Ok;
        if (!out.write(c.data(), c.size())) return Status::SinkError;
    }
}

#ifdef ORVANE_HAVE_INFLATE

struct MemberDecoder::Work {
    methods::Inflater inflater;
};

MemberDecoder::MemberDecoder() : work_(std::make_unique<Work>()) {}
MemberDecoder::~MemberDecoder() = default;

Status MemberDecoder::inflate(methods::ByteSource& in, methods::ByteSink& out, std::uint64_t limit,
                              std::uint64_t* consumed) {
    methods::DecodeResult r;
    Status s = work_->inflater.run(in, out, limit, &r);
    if (consumed) *consumed = r.consumed;
    return s;
}

#else

// Until our own decoder is in the build, zlib's raw inflate stands in.
struct MemberDecoder::Work {
    z_stream z{};
    std::vector<std::uint8_t> in = std::vector<std::uint8_t>(1 << 16);
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(1 << 16);
    bool ready = false;
    ~Work() {
        if (ready) inflateEnd(&z);
    }
};

MemberDecoder::MemberDecoder() : work_(std::make_unique<Work>()) {}
MemberDecoder::~MemberDecoder() = default;

Status MemberDecoder::inflate(methods::ByteSource& in, methods::ByteSink& out, std::uint64_t limit,
                              std::uint64_t* consumed) {
    Work& w = *work_;
    if (!w.ready) {
        if (inflateInit2(&w.z, -15) != Z_OK) return Status::NoMemory;
        w.ready = true;
    } else {
        inflateReset(&w.z);
    }
    std::uint64_t used = 0, produced = 0;
    w.z.avail_in = 0;
    Status result = Status::Ok;
    for (;;) {
        if (w.z.avail_in == 0) {
            std::size_t got = in.read(w.in.data(), w.in.size());
            if (got == 0) {
                result = Status::Truncated;
                break;
            }
            w.z.next_in = w.in.data();
            w.z.avail_in = static_cast<uInt>(got);
        }
        w.z.next_out = w.out.data();
        w.z.avail_out = static_cast<uInt>(w.out.size());
        uInt before = w.z.avail_in;
        int rc = ::inflate(&w.z, Z_NO_FLUSH);
        used += before - w.z.avail_in;
        std::size_t n = w.out.size() - w.z.avail_out;
        if (n > limit - produced) {
            result = Status::OutputLimit;
            break;
        }
        produced += n;
        if (n && !out.write(w.out.data(), n)) {
            result = Status::SinkError;
            break;
        }
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            result = Status::DataError;
            break;
        }
    }
    if (consumed) *consumed = used;
    return result;
}

#endif

Status MemberDecoder::decode(std::uint16_t method, std::uint16_t flags, std::uint64_t size, ArchiveSource& in,
                             MemberSink& out) {
    (void)flags;
    switch (method) {
    case 0:
        return CopyStored(in, out);
    case 8:
        return inflate(in, out, size, nullptr);
    default:
        return Status::DataError;
    }
}

}  // namespace orvane::engine
