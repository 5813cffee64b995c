// Unix compress (.Z) files in the unzip engine's gzip branch.
//
// The LZW decoder is one of the methods. Its few failure texts are not
// engine messages: they appear in a plain message box of their own, and the
// run then ends with result 2 (the partly written file is removed).
#include "engine/unzip_records.h"
#include "engine/unzip_run.h"
#include "platform/msgbox.h"

#if __has_include("engine/unlzw.h")
#include "engine/unlzw.h"
#define ORVANE_HAVE_UNLZW 1
#endif

namespace orvane::engine {

namespace {

int DecoderBox(std::string_view text) {
    ShowMessageRaw(0, nullptr, text, "Error", MsgIcon::None, MsgButtons::Ok);
    return kUnzipFailed;
}

}  // namespace

int ExtractCompress(UnzipSession& run, const std::string& name, const OutputPlace& place, std::uint32_t dosTime) {
    if (!run.announce(name)) return kUnzipAborted;
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;

    std::uint8_t magic[2] = {0, 0};
    if (run.archiveSize() < 3 || !ReadAt(run.archiveFd(), 0, magic, 2) || magic[0] != 0x1F || magic[1] != 0x9D)
        return DecoderBox("corrupt input.");

#ifdef ORVANE_HAVE_UNLZW
    MemberSink sink(run, run.testMode() ? nullptr : &file, UINT64_MAX);
    ArchiveSource src(run, 2, run.archiveSize() - 2);
    src.countProgress(true);
    methods::UnlzwResult r;
    methods::Status st = methods::Unlzw(src, sink, UINT64_MAX, r);
    if (src.aborted()) return kUnzipAborted;
    if (int code = run.sinkFailure(sink, run.testMode() ? name : place.displayPath)) return code;
    if (src.readFailed()) return DecoderBox("read");
    if (r.text) return DecoderBox(r.text);
    if (st == methods::Status::NoMemory) return DecoderBox("insufficient memory");
    if (st != methods::Status::Ok) return DecoderBox("corrupt input.");
    return run.commitOutput(place, file, sink, dosTime);
#else
    (void)dosTime;
    return DecoderBox("corrupt input.");
#endif
}

}  // namespace orvane::engine
