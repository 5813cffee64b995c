// The TAR branch of the unzip engine.
//
// The walk over the headers is formats/tar.h, the one the list uses: both
// see the same members, names, sizes and end, and a damaged or cut archive
// stops both with "Invalid archive directory". Regular files are copied out
// (with the optional line-end conversion for text), empty ones too; sparse
// files are written whole, their holes left as holes; directories appear as
// parents of files; links and devices are never made. Names from the ustar
// prefix, GNU long names and pax records get the same safeguards as any.
#include <cstring>
#include <ctime>
#include <optional>

#include "engine/unzip/unzip_decode.h"
#include "engine/unzip/unzip_out.h"
#include "engine/unzip/zip_records.h"
#include "engine/unzip/unzip_run.h"
#include "formats/tar.h"
#include "platform/msgbox.h"
#include "formats/dostime.h"
#include "formats/textformat.h"

namespace orvane::engine {

namespace {

// Text members get CR LF line ends: a lone LF or a lone CR becomes CR LF, a
// CR LF pair stays; a CR at the very end stays alone, no byte follows it.
class LineEndSink final : public codecs::ByteSink {
public:
    explicit LineEndSink(codecs::ByteSink& out) : out_(out) {}

    bool write(const std::uint8_t* data, std::size_t n) override {
        std::size_t start = 0;   // the run of bytes that go out unchanged
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t c = data[i];
            bool followsCr = pendingCr_;
            if (pendingCr_) {
                // The waiting CR goes out now (start == i): alone before an
                // LF, which then follows it as a pair; with an LF otherwise.
                pendingCr_ = false;
                if (!out_.write(kCrLf, c == '\n' ? 1 : 2)) return false;
            }
            if (c == '\r') {
                if (!flushRun(data, start, i)) return false;
                start = i + 1;
                pendingCr_ = true;
            } else if (c == '\n' && !followsCr) {
                if (!flushRun(data, start, i)) return false;
                if (!out_.write(kCrLf, 1)) return false;
                start = i;   // the LF itself goes out with the run
            }
        }
        return flushRun(data, start, n);
    }

    // The member ended: a CR still waiting goes out alone.
    bool finish() {
        if (!pendingCr_) return true;
        pendingCr_ = false;
        return out_.write(kCrLf, 1);
    }

private:
    static constexpr std::uint8_t kCrLf[2] = {'\r', '\n'};
    bool flushRun(const std::uint8_t* data, std::size_t from, std::size_t to) {
        return from >= to || out_.write(data + from, to - from);
    }
    codecs::ByteSink& out_;
    bool pendingCr_ = false;
};

// The member looks like text: its first bytes (at most 80) are control
// characters of text, printable ASCII, or UTF-8 (a sequence cut at the end
// of the sample still counts).
bool LooksLikeText(const std::uint8_t* p, std::size_t n) {
    if (n > 80) n = 80;
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t c = p[i];
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || (c >= 32 && c <= 127)) {
            ++i;
            continue;
        }
        std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || c == 0xC0 || c == 0xC1) return false;
        std::size_t have = i + len <= n ? len : n - i;
        for (std::size_t k = 1; k < have; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += have;
    }
    return true;
}

int CopyMember(UnzipSession& run, std::uint64_t dataPos, std::uint64_t size, const std::string& name,
               std::uint32_t dosTime, const OutputPlace& place) {
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;
    if (!run.announce(name)) return kUnzipAborted;
    // The copy is bounded by the header's size already; conversion may add
    // up to one byte per input byte.
    MemberSink sink(run, run.testMode() ? nullptr : &file, UINT64_MAX);
    ArchiveSource src(run, dataPos, size);
    const std::string& shown = run.testMode() ? name : place.displayPath;

    std::span<const std::uint8_t> first = src.chunk();
    bool convert = run.job().kindValue == 1 && !first.empty() && LooksLikeText(first.data(), first.size());
    LineEndSink lines(sink);
    codecs::ByteSink& out = convert ? static_cast<codecs::ByteSink&>(lines) : sink;
    bool ok = first.empty() || out.write(first.data(), first.size());
    while (ok) {
        std::span<const std::uint8_t> c = src.chunk();
        if (c.empty()) break;
        ok = out.write(c.data(), c.size());
    }
    if (ok && convert) ok = lines.finish();
    if (int code = run.sinkFailure(sink, shown)) return code;
    if (src.readFailed()) return run.readFailure();
    return run.commitOutput(place, file, sink, dosTime);
}

// A sparse file: each stored run at its place, holes between them and up
// to the real size.
int CopySparse(UnzipSession& run, const TarMember& t, const std::string& name, std::uint32_t dosTime,
               const OutputPlace& place) {
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;
    if (!run.announce(name)) return kUnzipAborted;
    MemberSink sink(run, run.testMode() ? nullptr : &file, t.size);
    const std::string& shown = run.testMode() ? name : place.displayPath;
    std::uint64_t written = 0;
    std::uint64_t from = t.dataOffset;
    bool ok = true;
    bool readFailed = false;
    for (const TarSparseRun& r : t.runs) {
        ok = sink.hole(r.offset - written);
        ArchiveSource src(run, from, r.length);
        while (ok) {
            std::span<const std::uint8_t> c = src.chunk();
            if (c.empty()) break;
            ok = sink.write(c.data(), c.size());
        }
        readFailed = src.readFailed();
        if (!ok || readFailed) break;
        from += r.length;
        written = r.offset + r.length;
    }
    if (ok && !readFailed) ok = sink.hole(t.size - written);
    if (int code = run.sinkFailure(sink, shown)) return code;
    if (readFailed) return run.readFailure();
    return run.commitOutput(place, file, sink, dosTime);
}

}  // namespace

int ExtractTar(UnzipSession& run) {
    // Headers come through the run's input buffer, so that the headers and
    // data of small members lying together cost one read between them.
    auto read = [&run](std::uint64_t offset, std::span<std::uint8_t> out) {
        std::size_t done = 0;
        while (done < out.size()) {
            bool failed = false;
            std::span<const std::uint8_t> v = run.view(offset + done, out.size() - done, failed);
            if (failed || v.empty()) return false;
            std::memcpy(out.data() + done, v.data(), v.size());
            done += v.size();
        }
        return true;
    };
    int code = 0;
    auto onMember = [&](const TarMember& t) {
        if (t.kind != TarEntryKind::File) return true;
        // Empty files are members like any other (__init__.py, .keep),
        // unless the request leaves out every empty member.
        if (t.size == 0 && run.job().skipEmpty) return true;
        std::string name = TarNameText(t.name);
        std::uint32_t dosTime = UnixToDosTime(static_cast<std::time_t>(t.mtime));
        OutputPlace place;
        if (!run.testMode()) {
            UnzipSession::GateResult g = run.admit(name, dosTime, t.size);
            if (g.gate == UnzipSession::Gate::Stop) {
                code = g.code;
                return false;
            }
            if (g.gate != UnzipSession::Gate::Go) return true;
            place = std::move(g.place);
        }
        code = t.sparse ? CopySparse(run, t, name, dosTime, place)
                        : CopyMember(run, t.dataOffset, t.size, name, dosTime, place);
        return code == 0;
    };
    switch (WalkTarArchive(run.archiveSize(), read, onMember)) {
    case TarWalkResult::Ok: return 0;
    case TarWalkResult::Stopped: return code;
    case TarWalkResult::ReadFailed: return run.readFailure();
    case TarWalkResult::Invalid: break;
    }
    return run.fail(kUnzipFailed, kClassIo, "Invalid archive directory");
}

}  // namespace orvane::engine
