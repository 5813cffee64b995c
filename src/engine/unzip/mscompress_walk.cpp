// Microsoft-compress (SZDD and KWAJ) files in the unzip engine.
//
// The expansion itself is the LZ codec's (codecs/lzexpand, over
// libmspack). What the engine adds: the output path with its safeguards,
// the temporary output file, the announced size as the output limit, and
// the check of the result against it.
#include <sys/stat.h>

#include "codecs/lzexpand.h"
#include "engine/orvane_engine.h"
#include "engine/unzip/unzip_out.h"
#include "engine/unzip/unzip_path.h"
#include "engine/unzip/unzip_run.h"
#include "formats/dostime.h"

namespace orvane::engine {

int ExtractMsCompress(UnzipSession& run) {
    const UnzipJob& job = run.job();
    // The archive the run opened (a regular file); the codec reads it with
    // pread, so no position needs restoring between header and expansion.
    const int in = run.archiveFd();

    // The request carries the name and the size the header announces; a
    // caller that gives neither gets them from the header itself.
    std::string name = job.names.empty() ? std::string() : job.names.front();
    std::optional<std::uint64_t> expected;
    if (job.kindValue != 0 && job.kindValue != ENGINE_UNKNOWN_SIZE) expected = job.kindValue;
    if (name.empty() || !expected) {
        codecs::LzInfo info;
        if (codecs::LzReadInfo(in, run.archiveName(), info) == codecs::LzStatus::Ok) {
            if (name.empty()) name = info.expandedName;
            if (!expected) expected = info.expandedSize;
        }
    }
    if (name.empty()) name = std::string(BaseName(run.archiveName()));

    struct stat st;
    std::uint32_t dosTime = UnixToDosTime(::fstat(in, &st) == 0 ? st.st_mtime : 0);

    OutputPlace place;
    if (!run.testMode()) {
        UnzipSession::GateResult g = run.admit(name, dosTime, expected.value_or(ENGINE_UNKNOWN_SIZE64));
        if (g.gate != UnzipSession::Gate::Go) return g.code;
        place = std::move(g.place);
    }
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;
    if (!run.announce(name)) return kUnzipAborted;

    const std::string& shown = run.testMode() ? name : place.displayPath;
    MemberSink sink(run, run.testMode() ? nullptr : &file, expected.value_or(UINT64_MAX));
    codecs::LzExpandResult r;
    auto write = [&sink](std::span<const std::uint8_t> data) { return sink.write(data.data(), data.size()); };
    codecs::LzStatus s = codecs::LzExpand(in, write, expected.value_or(UINT64_MAX), r);
    if (int code = run.sinkFailure(sink, shown)) return code;
    switch (s) {
    case codecs::LzStatus::Ok:
        break;
    case codecs::LzStatus::NoMemory:
        return run.fail(kUnzipFailed, kClassMemory, "Insufficient memory");
    case codecs::LzStatus::ReadError:
        return run.readFailure();
    case codecs::LzStatus::WriteError:
        if (!sink.overLimit()) return run.sinkFailure(sink, shown);
        [[fallthrough]];
    case codecs::LzStatus::OutputLimit:
    case codecs::LzStatus::DataError:
        return run.fail(kUnzipFailed, kClassIo, "Output file size does not match size in header");
    case codecs::LzStatus::NotRecognised:
        // The file was copied as it is, as the system's library does with a
        // file it does not know; the user is told, the copy is kept.
        run.host().error(kClassNotExpanded, codecs::kLzNotExpandedText);
        return run.commitOutput(place, file, sink, dosTime);
    }
    if (expected && sink.produced() != *expected)
        return run.fail(kUnzipFailed, kClassIo, "Output file size does not match size in header");
    return run.commitOutput(place, file, sink, dosTime);
}


}  // namespace orvane::engine
