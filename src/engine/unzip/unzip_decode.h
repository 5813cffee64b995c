// The ZIP methods the engine decodes, and the one place that calls them.
//
// The decoders' work areas are allocated once per run and reused by every
// member. Each call gets the member's announced size as its output limit:
// a stream that would produce more stops with Status::OutputLimit, which is
// how a small member cannot fill the disk with far more than its header
// admits.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/codecs.h"
#include "engine/unzip/unzip_run.h"

namespace orvane::engine {

// 0 stored, 1 shrunk, 2 to 5 reduced, 6 imploded, 8 deflated, and the
// methods other archivers write: 9 Deflate64, 12 bzip2, 14 LZMA, 93 zstd,
// 95 xz (formats/zip_methods.h).
bool MethodBuiltIn(std::uint16_t method);

class MemberDecoder {
public:
    MemberDecoder();
    ~MemberDecoder();
    MemberDecoder(const MemberDecoder&) = delete;
    MemberDecoder& operator=(const MemberDecoder&) = delete;

    // Decodes one member; `flags` are the general-purpose flags (implode
    // reads its window and tree options there).
    codecs::Status decode(std::uint16_t method, std::uint16_t flags, std::uint64_t size, codecs::ByteSource& in,
                           MemberSink& out);

    // Raw deflate from `in` (gzip members); `consumed` is set to the bytes
    // of input the stream used, so that what follows it can be found.
    codecs::Status inflate(codecs::ByteSource& in, codecs::ByteSink& out, std::uint64_t limit,
                            std::uint64_t* consumed);

    struct Work;

private:
    std::unique_ptr<Work> work_;
};

// Copies a stored member (or a TAR member's data) from its source.
codecs::Status CopyStored(ArchiveSource& in, codecs::ByteSink& out);
// The same from any source (a member being decrypted).
codecs::Status CopyStored(codecs::ByteSource& in, codecs::ByteSink& out);

}  // namespace orvane::engine
