// The ARC branch of the unzip engine.
//
// The walk reads the headers through formats/arc_header.h, the reader the
// list uses, so both see the same members, names and sizes. Each member is
// decoded with its original size as the output limit and checked against
// its CRC-16 and size before its file takes its final name; a damaged
// member costs only itself. A member of a method the decoders do not know
// (the crushing and distilling of later archivers) is skipped with a
// warning. ARC names carry no directories; a name that tries to is treated
// like any other member name by the shared safeguards.
#include <string>

#include "codecs/arc.h"
#include "engine/unzip/unzip_run.h"
#include "formats/arc_header.h"
#include "formats/textformat.h"
#include "engine/unzip/unzip_path.h"

namespace orvane::engine {

namespace {

// Decodes one member into its temporary file (or nowhere, in test mode)
// and gives it its name once size and CRC-16 are right.
int DecodeOne(UnzipSession& run, const ArcHeaderFields& h, std::uint64_t dataOffset, const std::string& name,
              const OutputPlace& place) {
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;
    if (!run.announce(name)) return kUnzipAborted;

    MemberSink sink(run, run.testMode() ? nullptr : &file, h.size);
    ArchiveSource src(run, dataOffset, h.packed);
    codecs::ArcResult r;
    const codecs::Status st = codecs::ArcDecode(h.method, src, sink, h.size, &r);

    const std::string& shown = run.testMode() ? name : place.displayPath;
    if (int code = run.sinkFailure(sink, shown)) return code;
    if (src.readFailed()) return run.readFailure();
    if (st == codecs::Status::NoMemory) return run.fail(kUnzipFailed, kClassMemory, "Insufficient memory");
    // Damage ends this member only: its output is dropped with `file`.
    if (sink.overLimit() || st == codecs::Status::OutputLimit) {
        run.damaged(FormatText("ARC damaged: file %s: more data than the %s bytes its header announces",
                               {MessageName(shown), std::to_string(h.size)}));
        return 0;
    }
    if (!sink.flush()) return run.sinkFailure(sink, shown);
    // A decoder that met bad data ended with what it had; the CRC tells.
    if (r.crc != h.crc) {
        run.damaged(FormatText("ARC damaged: file %s: Bad CRC %04lx (should be %04lx)",
                               {MessageName(shown), std::int64_t(r.crc), std::int64_t(h.crc)}));
        return 0;
    }
    if (sink.produced() != h.size) {
        run.damaged(FormatText("ARC damaged: file %s: %s bytes (should be %s)",
                               {MessageName(shown), std::to_string(sink.produced()), std::to_string(h.size)}));
        return 0;
    }
    return run.commitOutput(place, file, sink, h.dosDateTime());
}

}  // namespace

int ExtractArc(UnzipSession& run) {
    const bool test = run.testMode();
    std::uint64_t at = 0;
    for (;;) {
        bool failed = false;
        std::span<const std::uint8_t> bytes = run.view(at, kArcHeaderSize, failed);
        if (failed) return run.readFailure();
        ArcHeaderFields h;
        switch (ReadArcHeaderFields(bytes, h)) {
        case ArcHeaderRead::End:
            return 0;
        case ArcHeaderRead::Truncated:
            return run.fail(kUnzipFailed, kClassIo, "ARC damaged: the archive ends inside a member's header");
        case ArcHeaderRead::NotHeader:
            return run.fail(kUnzipFailed, kClassIo, "Invalid ARC header");
        case ArcHeaderRead::Subdirectory:
            return run.fail(kUnzipFailed, kClassIo, "Cannot process an ARC containing subdirectories");
        case ArcHeaderRead::Information:
            at += h.headerBytes + h.packed;
            continue;
        case ArcHeaderRead::Member:
            break;
        }
        const std::uint64_t dataOffset = at + h.headerBytes;
        at = dataOffset + h.packed;
        const std::string name = ArcMemberName(h);
        // The data must be in the file; past its end nothing more can be read.
        if (at > run.archiveSize()) {
            run.damaged(FormatText("ARC damaged: file %s: the archive ends inside its data", {MessageName(name)}));
            return 0;
        }
        if (h.size == 0 && run.job().skipEmpty) continue;
        if (!test && !MemberSelected(name, run.job().names)) continue;
        if (!codecs::ArcMethodBuiltIn(h.method)) {
            run.refuse(FormatText("Skipped %s: packed with ARC method %d, which cannot be unpacked here",
                                  {MessageName(name), std::int64_t(h.method)}));
            continue;
        }

        OutputPlace place;
        if (!test) {
            UnzipSession::GateResult g = run.admit(name, h.dosDateTime(), h.size);
            if (g.gate == UnzipSession::Gate::Skip) continue;
            if (g.gate == UnzipSession::Gate::Stop) return g.code;
            place = std::move(g.place);
        }
        if (int code = DecodeOne(run, h, dataOffset, name, place)) return code;
    }
}

}  // namespace orvane::engine
