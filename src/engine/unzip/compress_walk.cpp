// Unix compress (.Z) files in the unzip engine's gzip branch.
//
// The LZW decoder is one of the methods. Its few failure texts are its own,
// not the engine's: they go to the host with no error class (a plain error
// box), and the run ends with result 2 (the partly written file is removed).
// The engine reaches its host only by messages, never the program's Ui.
#include "codecs/unlzw.h"
#include "engine/unzip/zip_records.h"
#include "engine/unzip/unzip_run.h"
#include "formats/gzip.h"

namespace orvane::engine {

namespace {

int DecoderBox(UnzipSession& run, std::string_view text) { return run.fail(kUnzipFailed, kClassNone, text); }

}  // namespace

int ExtractCompress(UnzipSession& run, const std::string& name, const OutputPlace& place, std::uint32_t dosTime) {
    if (!run.announce(name)) return kUnzipAborted;
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;

    std::uint8_t magic[2] = {0, 0};
    if (run.archiveSize() < 3 || !ReadAt(run.archiveFd(), 0, magic, 2) || !IsCompressMagic(magic[0], magic[1]))
        return DecoderBox(run, "corrupt input.");

    MemberSink sink(run, run.testMode() ? nullptr : &file, UINT64_MAX);
    sink.countProgress(false);
    ArchiveSource src(run, 2, run.archiveSize() - 2);
    src.countProgress(true);
    codecs::UnlzwResult r;
    codecs::Status st = codecs::Unlzw(src, sink, UINT64_MAX, &r);
    if (src.aborted()) return kUnzipAborted;
    if (int code = run.sinkFailure(sink, run.testMode() ? name : place.displayPath)) return code;
    if (src.readFailed()) return DecoderBox(run, "read");
    if (r.text) return DecoderBox(run, r.text);
    if (st == codecs::Status::NoMemory) return DecoderBox(run, "insufficient memory");
    if (st != codecs::Status::Ok) return DecoderBox(run, "corrupt input.");
    return run.commitOutput(place, file, sink, dosTime);
}

}  // namespace orvane::engine
