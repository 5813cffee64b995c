// Microsoft-compress (SZDD and KWAJ) files in the unzip engine.
//
// The expansion itself is the platform's (platform/lzexpand, over
// libmspack). What the engine adds: the output path with its safeguards,
// the temporary output file, the announced size as the output limit, and
// the check of the result against it.
#include <sys/stat.h>

#include "engine/orvane_engine.h"
#include "engine/unzip/unzip_out.h"
#include "engine/unzip/unzip_path.h"
#include "engine/unzip/unzip_run.h"
#include "platform/lzexpand.h"
#include "platform/msgbox.h"


namespace orvane::engine {

int ExtractMsCompress(UnzipSession& run) {
    const UnzipJob& job = run.job();
    File in = File::Open(run.archiveName());
    if (!in) return run.fail(kUnzipFailed, kClassIo, FormatText("Can't open input file: %s", {run.archiveName()}));

    // The request carries the name and the size the header announces; a
    // caller that gives neither gets them from the header itself.
    std::string name = job.names.empty() ? std::string() : job.names.front();
    std::optional<std::uint64_t> expected;
    if (job.kindValue != 0 && job.kindValue != ENGINE_UNKNOWN_SIZE) expected = job.kindValue;
    if (name.empty() || !expected) {
        LzInfo info;
        if (LzReadInfo(in, run.archiveName(), info) == LzStatus::Ok) {
            if (name.empty()) name = info.expandedName;
            if (!expected) expected = info.expandedSize;
        }
        if (!in.seek(0)) return run.readFailure();
    }
    if (name.empty()) name = std::string(BaseName(run.archiveName()));

    struct stat st;
    std::uint32_t dosTime = UnixToDosTime(::fstat(in.fd(), &st) == 0 ? st.st_mtime : 0);

    OutputPlace place;
    if (!run.testMode()) {
        UnzipSession::GateResult g = run.admit(name, dosTime, expected.value_or(0xFFFFFFFF));
        if (g.gate != UnzipSession::Gate::Go) return g.code;
        place = std::move(g.place);
    }
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;
    if (!run.announce(name)) return kUnzipAborted;

    const std::string& shown = run.testMode() ? name : place.displayPath;
    MemberSink sink(run, run.testMode() ? nullptr : &file, expected.value_or(UINT64_MAX));
    LzExpandResult r;
    LzStatus s = LzExpand(in, [&sink](std::span<const std::uint8_t> data) { return sink.write(data.data(), data.size()); },
                          expected.value_or(UINT64_MAX), r);
    if (int code = run.sinkFailure(sink, shown)) return code;
    switch (s) {
    case LzStatus::Ok:
        break;
    case LzStatus::NoMemory:
        return run.fail(kUnzipFailed, kClassMemory, "Insufficient memory");
    case LzStatus::ReadError:
        return run.readFailure();
    case LzStatus::WriteError:
        if (!sink.overLimit()) return run.sinkFailure(sink, shown);
        [[fallthrough]];
    case LzStatus::OutputLimit:
    case LzStatus::DataError:
        return run.fail(kUnzipFailed, kClassIo, "Output file size does not match size in header");
    case LzStatus::NotRecognised:
        // The file was copied as it is, as the system's library does with a
        // file it does not know; the user is told, the copy is kept.
        run.host().error(kClassNotExpanded, kLzNotExpandedText);
        return run.commitOutput(place, file, sink, dosTime);
    }
    if (expected && sink.produced() != *expected)
        return run.fail(kUnzipFailed, kClassIo, "Output file size does not match size in header");
    return run.commitOutput(place, file, sink, dosTime);
}


}  // namespace orvane::engine
