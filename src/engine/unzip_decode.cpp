#include "engine/unzip_decode.h"

#include "engine/inflate.h"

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

// One decoder for the whole run: its window and tables are allocated once.
// A build that asked for zlib's inflate gets it through the methods' choice.
struct MemberDecoder::Work {
#if !ORVANE_BACKEND_ZLIB
    methods::Inflater inflater;
#endif
};

MemberDecoder::MemberDecoder() : work_(std::make_unique<Work>()) {}
MemberDecoder::~MemberDecoder() = default;

Status MemberDecoder::inflate(methods::ByteSource& in, methods::ByteSink& out, std::uint64_t limit,
                              std::uint64_t* consumed) {
    methods::DecodeResult r;
#if ORVANE_BACKEND_ZLIB
    Status s = methods::Inflate(in, out, limit, &r);
#else
    Status s = work_->inflater.run(in, out, limit, &r);
#endif
    if (consumed) *consumed = r.consumed;
    return s;
}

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
