#include "engine/unzip/unzip_decode.h"

#include "codecs/bzip2.h"
#include "codecs/deflate64.h"
#include "codecs/explode.h"
#include "codecs/inflate.h"
#include "codecs/lzma.h"
#include "codecs/unreduce.h"
#include "codecs/unshrink.h"
#include "codecs/xz.h"
#include "codecs/zstd.h"
#include "formats/zip_methods.h"

namespace orvane::engine {

using codecs::Status;

bool MethodBuiltIn(std::uint16_t method) {
    return formats::ZipMethodSupportOf(method) != formats::ZipMethodSupport::Unknown;
}

Status CopyStored(ArchiveSource& in, codecs::ByteSink& out) {
    for (;;) {
        std::span<const std::uint8_t> c = in.chunk();
        if (c.empty()) return in.readFailed() ? Status::Truncated : Status::Ok;
        if (!out.write(c.data(), c.size())) return Status::SinkError;
    }
}

Status CopyStored(codecs::ByteSource& in, codecs::ByteSink& out) {
    // The archive's own source hands out its buffer without a copy.
    if (auto* archive = dynamic_cast<ArchiveSource*>(&in)) return CopyStored(*archive, out);
    std::uint8_t buf[16384];
    while (std::size_t n = in.read(buf, sizeof buf))
        if (!out.write(buf, n)) return Status::SinkError;
    return Status::Ok;
}

// One decoder for the whole run: its window and tables are allocated once.
// A build that asked for zlib's inflate gets it through the methods' choice.
struct MemberDecoder::Work {
    // Our inflater also decodes Deflate64, whichever inflate the build chose.
    codecs::Inflater inflater;
};

MemberDecoder::MemberDecoder() : work_(std::make_unique<Work>()) {}
MemberDecoder::~MemberDecoder() = default;

Status MemberDecoder::inflate(codecs::ByteSource& in, codecs::ByteSink& out, std::uint64_t limit,
                              std::uint64_t* consumed) {
    codecs::DecodeResult r;
#if ORVANE_BACKEND_ZLIB
    Status s = codecs::Inflate(in, out, limit, &r);
#else
    Status s = work_->inflater.run(in, out, limit, &r);
#endif
    if (consumed) *consumed = r.consumed;
    return s;
}

Status MemberDecoder::decode(std::uint16_t method, std::uint16_t flags, std::uint64_t size, codecs::ByteSource& in,
                             MemberSink& out) {
    switch (method) {
    case 0:
        return CopyStored(in, out);
    case 1:
        return codecs::Unshrink(in, out, size, nullptr);
    case 2:
    case 3:
    case 4:
    case 5:
        return codecs::Unreduce(in, out, method - 1, size, nullptr);
    case 6:
        return codecs::Explode(in, out, flags, size, nullptr);
    case 8:
        return inflate(in, out, size, nullptr);
    case 9:
        return codecs::Inflate64(work_->inflater, in, out, size, nullptr);
    case 12:
        return codecs::Bunzip2(in, out, size, nullptr);
    case 14:
        return codecs::UnlzmaZip(in, out, size, (flags & codecs::kZipLzmaEndMarkerFlag) != 0, nullptr);
    case 93:
        return codecs::Unzstd(in, out, size, nullptr);
    case 95:
        return codecs::Unxz(in, out, size, nullptr);
    default:
        return Status::DataError;   // not reached: the walk refuses other methods first
    }
}

}  // namespace orvane::engine
