#include "catalogue/unpack.h"

#include <array>

#include "catalogue/listgz.h"
#include "catalogue/readutil.h"
#include "codecs/crc32.h"
#include "codecs/inflate.h"
#include "codecs/unlzw.h"
#include "formats/gzip.h"

namespace orvane {

namespace {

// Passes the bytes on and keeps their CRC-32 and count for the trailer check.
class CheckingSink final : public codecs::ByteSink {
public:
    explicit CheckingSink(codecs::ByteSink& next) : next_(next) {}
    bool write(const std::uint8_t* data, std::size_t n) override {
        crc_ = codecs::Crc32(crc_, std::span<const std::uint8_t>(data, n));
        count_ += n;
        return next_.write(data, n);
    }
    std::uint32_t crc() const { return crc_; }
    std::uint64_t count() const { return count_; }

private:
    codecs::ByteSink& next_;
    std::uint32_t crc_ = 0;
    std::uint64_t count_ = 0;
};

UnpackResult FromStatus(codecs::Status s) {
    switch (s) {
    case codecs::Status::Ok: return UnpackResult::Ok;
    case codecs::Status::Truncated: return UnpackResult::Truncated;
    case codecs::Status::OutputLimit: return UnpackResult::OutputLimit;
    case codecs::Status::SinkError: return UnpackResult::WriteError;
    case codecs::Status::NoMemory: return UnpackResult::NoMemory;
    case codecs::Status::DataError:
    case codecs::Status::BadLevel: break;
    }
    return UnpackResult::DataError;
}

// gzip members one after another, each checked against its trailer (CRC-32
// and length modulo 2^32). Bytes after the last member that do not start
// another member are ignored, as gzip does.
UnpackResult Gunzip(File& file, codecs::ByteSink& sink, std::uint64_t limit) {
    std::int64_t length = file.size();
    if (length < 0) return UnpackResult::ReadError;
    const auto fileSize = static_cast<std::uint64_t>(length);
    std::uint64_t at = 0;
    std::uint64_t written = 0;
    for (;;) {
        GzipHeader h;
        if (ReadGzipHeader(file, h, at) != GzipHeaderResult::Ok || h.kind != ContainerKind::Gzip)
            return UnpackResult::DataError;
        if (!file.seek(h.dataOffset)) return UnpackResult::ReadError;
        FileSource source(file);
        CheckingSink check(sink);
        codecs::InflateResult inflated;
        codecs::Status s = codecs::Inflate(source, check, limit - written, &inflated);
        if (source.failed()) return UnpackResult::ReadError;
        if (s != codecs::Status::Ok) return FromStatus(s);
        written += check.count();

        std::array<std::uint8_t, kGzipTrailerSize> bytes{};
        std::uint64_t trailerAt = h.dataOffset + inflated.consumed;
        if (!file.seek(trailerAt) || !file.readExact(bytes)) return UnpackResult::Truncated;
        const GzipTrailer trailer = ParseGzipTrailer(bytes);
        if (trailer.crc32 != check.crc() || trailer.size != static_cast<std::uint32_t>(check.count()))
            return UnpackResult::DataError;

        at = trailerAt + bytes.size();
        std::array<std::uint8_t, 2> next{};
        if (at >= fileSize || !file.seek(at) || !file.readExact(next) || !IsGzipMagic(next[0], next[1]))
            return UnpackResult::Ok;
    }
}

UnpackResult Uncompress(File& file, codecs::ByteSink& sink, std::uint64_t limit) {
    if (!file.seek(2)) return UnpackResult::ReadError;
    FileSource source(file);
    codecs::UnlzwResult result;
    codecs::Status s = codecs::Unlzw(source, sink, limit, &result);
    if (source.failed()) return UnpackResult::ReadError;
    return FromStatus(s);
}

}  // namespace

UnpackResult UnpackContainer(File& file, codecs::ByteSink& sink, std::uint64_t limit) {
    std::array<std::uint8_t, 2> magic{};
    if (!file.seek(0) || !file.readExact(magic)) return UnpackResult::NotCompressed;
    if (magic[0] != 0x1F) return UnpackResult::NotCompressed;
    if (magic[1] == 0x9D) return Uncompress(file, sink, limit);
    if (!IsGzipMagic(magic[0], magic[1])) return UnpackResult::NotCompressed;
    return Gunzip(file, sink, limit);
}

}  // namespace orvane
