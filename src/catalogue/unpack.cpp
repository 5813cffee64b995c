#include "catalogue/unpack.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

#include "catalogue/readutil.h"
#include "engine/unlzw.h"

namespace orvane {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// gzip members, each checked against its trailer; members follow each other
// until the file ends. Bytes after the last member that do not start another
// member are ignored, as gzip does.
UnpackResult Gunzip(File& file, methods::ByteSink& sink, std::uint64_t limit) {
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return UnpackResult::NoMemory;
    struct End {
        z_stream& zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};

    std::vector<std::uint8_t> in(kChunk);
    std::vector<std::uint8_t> out(kChunk);
    std::uint64_t written = 0;
    bool first = true;
    bool inMember = true;
    for (;;) {
        if (zs.avail_in == 0) {
            std::ptrdiff_t got = file.read(in);
            if (got < 0) return UnpackResult::ReadError;
            if (got == 0) return inMember ? UnpackResult::Truncated : UnpackResult::Ok;
            if (first && got >= 2 && in[0] == 0x1F && in[1] == 0x9E) in[1] = 0x8B;   // the older magic
            first = false;
            zs.next_in = in.data();
            zs.avail_in = static_cast<uInt>(got);
        }
        if (!inMember) {
            // Another member starts here, or the data has ended.
            if (zs.next_in[0] == 0x1F && (zs.avail_in < 2 || zs.next_in[1] == 0x8B)) {
                if (inflateReset(&zs) != Z_OK) return UnpackResult::DataError;
                inMember = true;
            } else {
                return UnpackResult::Ok;
            }
        }
        zs.next_out = out.data();
        zs.avail_out = static_cast<uInt>(out.size());
        int rc = inflate(&zs, Z_NO_FLUSH);
        std::size_t produced = out.size() - zs.avail_out;
        if (produced > 0) {
            if (produced > limit - written) return UnpackResult::OutputLimit;
            if (!sink.write(out.data(), produced)) return UnpackResult::WriteError;
            written += produced;
        }
        if (rc == Z_STREAM_END) {
            inMember = false;
        } else if (rc == Z_MEM_ERROR) {
            return UnpackResult::NoMemory;
        } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
            return UnpackResult::DataError;
        }
    }
}

UnpackResult Uncompress(File& file, methods::ByteSink& sink, std::uint64_t limit) {
    if (!file.seek(2)) return UnpackResult::ReadError;
    FileSource source(file);
    methods::UnlzwResult result;
    methods::Status s = methods::Unlzw(source, sink, limit, result);
    if (source.failed()) return UnpackResult::ReadError;
    switch (s) {
    case methods::Status::Ok: return UnpackResult::Ok;
    case methods::Status::Truncated: return UnpackResult::Truncated;
    case methods::Status::OutputLimit: return UnpackResult::OutputLimit;
    case methods::Status::SinkError: return UnpackResult::WriteError;
    case methods::Status::NoMemory: return UnpackResult::NoMemory;
    case methods::Status::DataError: break;
    }
    return UnpackResult::DataError;
}

}  // namespace

UnpackResult UnpackContainer(File& file, methods::ByteSink& sink, std::uint64_t limit) {
    std::array<std::uint8_t, 2> magic{};
    if (!file.seek(0) || !file.readExact(magic)) return UnpackResult::NotCompressed;
    if (magic[0] != 0x1F) return UnpackResult::NotCompressed;
    if (magic[1] == 0x9D) return Uncompress(file, sink, limit);
    if (magic[1] != 0x8B && magic[1] != 0x9E) return UnpackResult::NotCompressed;
    if (!file.seek(0)) return UnpackResult::ReadError;
    return Gunzip(file, sink, limit);
}

}  // namespace orvane
