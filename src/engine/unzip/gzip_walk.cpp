// The gzip branch of the unzip engine (and the way into Unix compress).
//
// A gzip file is one or more members, each a header, a raw deflate stream
// and an 8-byte trailer with the CRC-32 and the length (modulo 2^32) of
// the member's data. All members are decoded into the one output file, as
// gzip itself does, and every trailer is checked: a damaged file is an
// error, never a quiet success. Nothing is known of the size beforehand,
// so progress counts the bytes read.
#include <sys/stat.h>

#include <string>

#include "engine/unzip/unzip_decode.h"
#include "engine/unzip/unzip_out.h"
#include "engine/unzip/unzip_path.h"
#include "engine/unzip/zip_records.h"
#include "engine/unzip/unzip_run.h"
#include "formats/gzip.h"
#include "formats/member_name.h"
#include "formats/littleendian.h"
#include "platform/msgbox.h"
#include "formats/dostime.h"
#include "formats/textformat.h"

namespace orvane::engine {

namespace {

// Reads one member header from `in`; false when it is not a usable one.
// The name and comment are read past: the output name is the request's.
bool ReadHeader(codecs::ByteSource& in, GzipMemberHeader& h) {
    auto next = [&in](std::uint8_t& c) { return in.read(&c, 1) == 1; };
    return ReadGzipMemberHeader(next, h, 0) == GzipHeaderStatus::Ok;
}

// The output name when the request names none: the archive's file part
// without its compression suffix, and never the archive's own name.
std::string DefaultOutputName(const std::string& archive) {
    const std::string_view base = BaseName(archive);
    std::string name = MemberNameFromFileName(base, CompressedKind::Gzip).name;
    if (name == base) name += ".out";
    return name;
}

std::uint32_t ArchiveTime(const UnzipSession& run) {
    struct stat st;
    if (::fstat(run.archiveFd(), &st) != 0) return UnixToDosTime(0);
    return UnixToDosTime(st.st_mtime);
}

int DecodeGzip(UnzipSession& run, const std::string& name, const OutputPlace& place, std::uint32_t dosTime) {
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;
    if (!run.announce(name)) return kUnzipAborted;
    MemberSink sink(run, run.testMode() ? nullptr : &file, UINT64_MAX);
    sink.countProgress(false);
    MemberDecoder decoder;
    const std::string& shown = run.testMode() ? name : place.displayPath;
    auto damaged = [&](std::string_view why) {
        return run.fail(kUnzipFailed, kClassIo, FormatText("gzip damaged: file %s: %s", {MessageName(shown), why}));
    };

    std::uint64_t pos = 0;
    bool first = true;
    std::uint32_t headerTime = 0;
    for (;;) {
        ArchiveSource src(run, pos, run.archiveSize() - pos);
        src.countProgress(true);
        GzipMemberHeader h;
        if (!ReadHeader(src, h)) {
            if (src.aborted()) return kUnzipAborted;
            if (src.readFailed()) return run.readFailure();
            return damaged("invalid header");
        }
        if (first) headerTime = h.mtime;
        std::uint64_t dataPos = pos + src.consumed();
        sink.restartCheck();
        std::uint64_t used = 0;
        codecs::Status st = decoder.inflate(src, sink, UINT64_MAX, &used);
        if (int code = run.sinkFailure(sink, shown)) return code;
        if (src.aborted()) return kUnzipAborted;
        if (src.readFailed()) return run.readFailure();
        if (st == codecs::Status::NoMemory) return run.fail(kUnzipFailed, kClassMemory, "Insufficient memory");
        if (st != codecs::Status::Ok) return damaged("the compressed data is incomplete or invalid");

        std::uint64_t trailerPos = dataPos + used;
        std::uint8_t bytes[kGzipTrailerSize];
        if (run.archiveSize() - trailerPos < kGzipTrailerSize ||
            !ReadAt(run.archiveFd(), trailerPos, bytes, kGzipTrailerSize))
            return damaged("the compressed data is incomplete or invalid");
        const GzipTrailer trailer = ParseGzipTrailer(bytes);
        if (trailer.crc32 != sink.crc())
            return run.fail(kUnzipFailed, kClassIo,
                            FormatText("gzip damaged: file %s: Bad CRC %08lx (should be %08lx)",
                                       {MessageName(shown), std::int64_t(sink.crc()), std::int64_t(trailer.crc32)}));
        if (trailer.size != static_cast<std::uint32_t>(sink.checkedBytes()))
            return run.fail(kUnzipFailed, kClassIo,
                            FormatText("gzip damaged: file %s: size %lu (should be %lu)",
                                       {MessageName(shown), std::int64_t(sink.checkedBytes() & 0xFFFFFFFF),
                                        std::int64_t(trailer.size)}));
        pos = trailerPos + kGzipTrailerSize;
        first = false;
        if (pos >= run.archiveSize()) break;

        // Another member, or padding, or something else that gzip would
        // also leave alone.
        std::uint8_t next[2] = {0, 0};
        std::size_t left = run.archiveSize() - pos < 2 ? 1 : 2;
        if (!ReadAt(run.archiveFd(), pos, next, left)) return run.readFailure();
        if (left == 2 && IsGzipMagic(next[0], next[1])) continue;
        bool zeros = true;
        for (std::uint64_t at = pos; zeros && at < run.archiveSize();) {
            bool failed = false;
            std::span<const std::uint8_t> v = run.view(at, kInputBufferSize, failed);
            if (failed || v.empty()) return run.readFailure();
            for (std::uint8_t b : v)
                if (b) { zeros = false; break; }
            at += v.size();
        }
        if (!zeros)
            run.host().warning(FormatText("%s: data after the last compressed member was ignored",
                                          {MessageName(run.archiveName())}));
        break;
    }

    // The stamp: the request's, else the header's, else the file's own.
    if (dosTime == 0) dosTime = headerTime ? UnixToDosTime(headerTime) : ArchiveTime(run);
    return run.commitOutput(place, file, sink, dosTime);
}

}  // namespace

int ExtractGzip(UnzipSession& run) {
    const UnzipJob& job = run.job();
    std::string name = job.names.empty() ? DefaultOutputName(run.archiveName()) : job.names.front();
    std::uint32_t dosTime = job.kindValue;

    OutputPlace place;
    if (!run.testMode()) {
        // The single member is always wanted: the list names it.
        UnzipSession::GateResult g = run.admit(name, dosTime, ENGINE_UNKNOWN_SIZE64);
        if (g.gate != UnzipSession::Gate::Go) return g.code;
        place = std::move(g.place);
    }

    std::uint8_t magic[2] = {0, 0};
    if (run.archiveSize() >= 2 && !ReadAt(run.archiveFd(), 0, magic, 2)) return run.readFailure();
    if (IsGzipMagic(magic[0], magic[1])) return DecodeGzip(run, name, place, dosTime);
    return ExtractCompress(run, name, place, dosTime ? dosTime : ArchiveTime(run));
}

}  // namespace orvane::engine
