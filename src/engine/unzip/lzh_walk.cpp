// The LZH branch of the unzip engine.
//
// LZH has no central directory: the walk reads the member headers one
// after the other from the first one (found past any self-extracting
// prefix) through formats/lzh_header.h, the reader the list uses, so both
// see the same members, names and sizes. Each member's data is decoded with
// its announced size as the output limit and checked against the CRC-16
// its header records before its file takes its name; a damaged member costs
// only itself. Directory entries make their directories. Symbolic links are
// never made: a link written by an archive could point anywhere, and a
// later member written through it would land there.
#include <cstring>
#include <string>
#include <vector>

#include "codecs/crc16.h"
#include "codecs/lzh.h"
#include "engine/unzip/unzip_decode.h"
#include "engine/unzip/unzip_path.h"
#include "engine/unzip/unzip_run.h"
#include "formats/dostime.h"
#include "formats/lzh_header.h"
#include "formats/textformat.h"

namespace orvane::engine {

namespace {

// Keeps the CRC-16 of what passes on to the member's sink.
class Crc16Sink final : public codecs::ByteSink {
public:
    explicit Crc16Sink(codecs::ByteSink& out) : out_(out) {}
    bool write(const std::uint8_t* data, std::size_t n) override {
        crc_ = codecs::Crc16(crc_, {data, n});
        return out_.write(data, n);
    }
    std::uint16_t crc() const { return crc_; }

private:
    codecs::ByteSink& out_;
    std::uint16_t crc_ = 0;
};

bool StoredMethod(std::string_view id) { return id == "-lh0-" || id == "-lz4-"; }

std::string Hex4(unsigned v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return s;
}

int DecodeMember(UnzipSession& run, const LzhHeaderFields& f, std::uint64_t dataPos, const std::string& name,
                 std::uint32_t dosTime, const OutputPlace& place) {
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;
    if (!run.announce(name)) return kUnzipAborted;

    MemberSink sink(run, run.testMode() ? nullptr : &file, f.size);
    Crc16Sink checked(sink);
    ArchiveSource src(run, dataPos, f.packed);
    const std::string_view id(f.method, 5);
    codecs::Status st;
    if (StoredMethod(id)) {
        st = CopyStored(src, checked);
    } else {
        const std::optional<codecs::LzhMethod> method = codecs::LzhMethodFromId(id);
        st = codecs::DecodeLzh(*method, src, checked, f.size, nullptr);
    }

    const std::string& shown = run.testMode() ? name : place.displayPath;
    if (int code = run.sinkFailure(sink, shown)) return code;
    if (src.readFailed()) return run.readFailure();
    if (sink.overLimit() || st == codecs::Status::OutputLimit) {
        run.damaged(FormatText("LZH damaged: file %s: more data than the %s bytes its header announces",
                               {MessageName(shown), std::to_string(f.size)}));
        return 0;
    }
    if (st == codecs::Status::NoMemory) return run.fail(kUnzipFailed, kClassMemory, "Insufficient memory");
    if (!sink.flush()) return run.sinkFailure(sink, shown);
    if (sink.produced() != f.size) {
        run.damaged(FormatText("LZH damaged: file %s: %s bytes (should be %s)",
                               {MessageName(shown), std::to_string(sink.produced()), std::to_string(f.size)}));
        return 0;
    }
    if (f.hasCrc && checked.crc() != f.crc) {
        run.damaged(FormatText("LZH damaged: file %s: Bad CRC %s (should be %s)",
                               {MessageName(shown), Hex4(checked.crc()), Hex4(f.crc)}));
        return 0;
    }
    return run.commitOutput(place, file, sink, dosTime);
}

}  // namespace

int ExtractLzh(UnzipSession& run) {
    // Headers come through the run's input buffer, like the data after
    // them, from `pos` on.
    std::uint64_t pos = 0;
    bool readFailed = false;
    const LzhReadFn read = [&](std::span<std::uint8_t> out) {
        std::size_t done = 0;
        while (done < out.size()) {
            std::span<const std::uint8_t> v = run.view(pos, out.size() - done, readFailed);
            if (readFailed || v.empty()) break;
            std::memcpy(out.data() + done, v.data(), v.size());
            done += v.size();
            pos += v.size();
        }
        return done;
    };
    auto invalid = [&run] { return run.fail(kUnzipFailed, kClassIo, "Invalid archive directory"); };

    bool failed = false;
    std::span<const std::uint8_t> view = run.view(0, kLzhSearchLimit + 5, failed);
    if (failed) return run.readFailure();
    const std::vector<std::uint8_t> head(view.begin(), view.end());
    LzhHeaderFields f;
    const std::optional<std::uint64_t> start = LocateLzhStart(head, [&](std::uint64_t at) {
        pos = at;
        return ReadLzhHeaderFields(read, f) == LzhHeaderRead::Member;
    });
    if (readFailed) return run.readFailure();
    if (!start) return invalid();

    const bool test = run.testMode();
    for (std::uint64_t at = *start;;) {
        pos = at;
        const LzhHeaderRead r = ReadLzhHeaderFields(read, f);
        if (readFailed) return run.readFailure();
        if (r == LzhHeaderRead::End) return 0;
        if (r != LzhHeaderRead::Member) return invalid();
        const std::uint64_t dataPos = at + f.headerBytes;
        if (dataPos > run.archiveSize() || f.packed > run.archiveSize() - dataPos) {
            // The file ends inside this member's data; nothing follows it.
            run.damaged(FormatText("LZH damaged: file %s is cut short", {MessageName(LzhPathText(f))}));
            return 0;
        }
        at = dataPos + f.packed;

        const std::string name = LzhPathText(f);
        const std::string_view id(f.method, 5);
        if (LzhIsSymbolicLink(f)) {
            // Nothing to test; when extracting, the user learns why it is missing.
            if (!test && MemberSelected(name, run.job().names))
                run.refuse(FormatText("Skipped %s: symbolic links are not extracted", {MessageName(name)}));
            continue;
        }
        if (id == "-lhd-") {
            if (test) continue;
            UnzipSession::GateResult g = run.admitDirectory(name);
            if (g.gate == UnzipSession::Gate::Stop) return g.code;
            continue;
        }
        if (f.size == 0 && run.job().skipEmpty) continue;
        if (!StoredMethod(id) && !codecs::LzhMethodFromId(id)) {
            if (test || MemberSelected(name, run.job().names))
                run.refuse(FormatText("Skipped %s: its method %s is not supported",
                                      {MessageName(name), std::string(id)}));
            continue;
        }
        const std::uint32_t dosTime = f.unixTime ? UnixToDosTime(f.time) : f.time;
        OutputPlace place;
        if (!test) {
            UnzipSession::GateResult g = run.admit(name, dosTime, f.size);
            if (g.gate == UnzipSession::Gate::Skip) continue;
            if (g.gate == UnzipSession::Gate::Stop) return g.code;
            place = std::move(g.place);
        }
        if (int code = DecodeMember(run, f, dataPos, name, dosTime, place)) return code;
    }
}

}  // namespace orvane::engine
