// The ZIP branch of the unzip engine.
//
// The walk follows the central directory: it names the members, gives
// their sizes and CRCs and says where each local header is. A member's
// local header is read only to find the start of its data and to check
// that it names the same member; a crafted archive must not list one name
// and write another. Members that are not wanted cost no reading at all.
// Members that share bytes are refused: decoding the same compressed bytes
// once for each member that points at them is how a few kilobytes unpack
// into gigabytes.
//
// Every member is decoded with its announced size as the output limit, its
// CRC is checked, and only then does its file take its final name. A
// damaged member costs only itself: the walk goes on with the next.
#include <cinttypes>

#include "engine/unzip/unzip_decode.h"
#include "engine/unzip/unzip_path.h"
#include "engine/unzip/zip_records.h"
#include "engine/unzip/zip_unlock.h"
#include "engine/unzip/unzip_run.h"
#include "formats/textformat.h"
#include "formats/zip.h"

namespace orvane::engine {

namespace {

// The help topic of the error box for members that overlap, sent in place
// of an error class (the host takes any other value as the topic itself).
constexpr int kHelpOverlapping = 177;

int Overlapping(UnzipSession& run) {
    return run.fail(kUnzipFailed, kHelpOverlapping,
                    "ZIP damaged: its members overlap one another or the central directory, the mark of a "
                    "zip bomb");
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The times (the local header's blocks first: they carry the access time
// too) and, for a member made on a Unix host, the mode.
UnixDetails MemberUnixDetails(const ZipDirectory& dir, const ZipMember& m, std::span<const std::uint8_t> localExtra) {
    UnixDetails d;
    formats::ZipUnixTimes t = formats::ReadZipUnixTimes(localExtra);
    if (!t.modified) t = formats::ReadZipUnixTimes(std::span(dir.block).subspan(m.extraOffset, m.extraLength));
    d.modified = t.modified;
    d.accessed = t.accessed;
    d.mode = formats::ZipUnixMode(m.versionMadeBy, m.externalAttributes);
    return d;
}

// A symbolic link member: its data, the link's target, is decoded and
// checked like any member's, then the link is made if it stays inside.
int ExtractLink(UnzipSession& run, MemberDecoder& decoder, const ZipMember& m, std::uint64_t dataOffset,
                const std::string& name, const OutputPlace& place, const UnixDetails& unix) {
    if (m.size == 0 || m.size > kMaxLinkTarget) {
        run.refuse(FormatText("Skipped %s: its symbolic link target is empty or too long", {MessageName(name)}));
        return 0;
    }
    if (!run.announce(name)) return kUnzipAborted;
    std::string target;
    MemberSink sink(run, nullptr, m.size);
    sink.captureInto(&target);
    ArchiveSource src(run, dataOffset, m.packedSize);
    const codecs::Status st = decoder.decode(m.method, m.flags, m.size, src, sink);
    if (int code = run.sinkFailure(sink, place.displayPath)) return code;
    if (src.readFailed()) return run.readFailure();
    if (st == codecs::Status::NoMemory) return run.fail(kUnzipFailed, kClassMemory, "Insufficient memory");
    if (sink.overLimit() || st == codecs::Status::OutputLimit || sink.crc() != m.crc || target.size() != m.size) {
        run.damaged(FormatText("ZIP damaged: file %s: Bad CRC %08lx (should be %08lx)",
                               {MessageName(place.displayPath), std::int64_t(sink.crc()), std::int64_t(m.crc)}));
        return 0;
    }
    return run.makeLink(place, name, target, unix);
}

int DecodeOne(UnzipSession& run, MemberDecoder& decoder, const ZipMember& m, std::uint64_t dataOffset,
              const std::string& name, const OutputPlace& place, MemberLock& lock, const UnixDetails& unix) {
    OutputFile file;
    if (int code = run.createOutput(place, file)) return code;
    if (!run.announce(name)) return kUnzipAborted;

    MemberSink sink(run, run.testMode() ? nullptr : &file, m.size);
    // An encrypted member's data starts after its encryption header and,
    // with AES, ends with the MAC that ZipAesSource reads itself.
    ArchiveSource src(run, dataOffset + lock.headerSize, m.packedSize - lock.headerSize);
    codecs::Status st;
    bool authentic = true;
    if (lock.aes) {
        codecs::ZipAesSource plain(src, *lock.aes, lock.payload);
        st = decoder.decode(lock.method, m.flags, m.size, plain, sink);
        if (st == codecs::Status::Ok) authentic = plain.finish();
    } else if (lock.traditional) {
        codecs::ZipCryptoSource plain(src, *lock.traditional);
        st = decoder.decode(lock.method, m.flags, m.size, plain, sink);
    } else {
        st = decoder.decode(m.method, m.flags, m.size, src, sink);
    }

    // The text names the output path, or in test mode the stored name.
    const std::string& shown = run.testMode() ? name : place.displayPath;
    if (int code = run.sinkFailure(sink, shown)) return code;
    if (src.readFailed()) return run.readFailure();
    // Damage ends this member only: its output is dropped (the file is
    // abandoned with `file`) and the walk goes on with the next one.
    if (sink.overLimit() || st == codecs::Status::OutputLimit) {
        run.damaged(FormatText("ZIP damaged: file %s: more data than the %s bytes its header announces",
                               {MessageName(shown), std::to_string(m.size)}));
        return 0;
    }
    if (st == codecs::Status::NoMemory) return run.fail(kUnzipFailed, kClassMemory, "Insufficient memory");
    if (!sink.flush()) return run.sinkFailure(sink, shown);

    // The MAC proves an AES member's data as it was stored; AE-2 members
    // have no CRC-32 to check besides.
    if (!authentic) {
        run.damaged(FormatText("ZIP damaged: file %s: the encrypted data fails its authentication check",
                               {MessageName(shown)}));
        return 0;
    }
    // A decoder that met bad data ended with what it had; the CRC tells.
    if ((!lock.aes || lock.crcStored) && sink.crc() != m.crc) {
        run.damaged(FormatText("ZIP damaged: file %s: Bad CRC %08lx (should be %08lx)",
                               {MessageName(shown), std::int64_t(sink.crc()), std::int64_t(m.crc)}));
        return 0;
    }
    if (sink.produced() != m.size) {
        run.damaged(FormatText("ZIP damaged: file %s: %s bytes (should be %s)",
                               {MessageName(shown), std::to_string(sink.produced()), std::to_string(m.size)}));
        return 0;
    }
    return run.commitOutput(place, file, sink, m.dosDateTime, unix);
}

}  // namespace

int ExtractZip(UnzipSession& run) {
    // An empty file is an empty archive: there is nothing to do.
    if (run.archiveSize() == 0) return 0;

    ZipDirectory dir;
    switch (ReadZipDirectory(run.archiveFd(), run.archiveSize(), dir)) {
    case ZipReadError::None:
        break;
    case ZipReadError::ReadFailed:
        return run.readFailure();
    case ZipReadError::NoEndRecord:
    case ZipReadError::Damaged:
        return run.fail(kUnzipFailed, kClassIo, "Invalid Zipfile Header");
    case ZipReadError::Overlapping:
        return Overlapping(run);
    }

    MemberDecoder decoder;
    ZipUnlock unlock(run.job().password);
    const bool test = run.testMode();
    for (const ZipMember& m : dir.members) {
        std::string name = dir.name(m);
        if (m.size == 0 && (run.job().skipEmpty || IsDirectoryName(name))) continue;

        // Every member is tested; extraction takes the selected ones.
        if (!test && !MemberSelected(name, run.job().names)) continue;

        // The local header, and the name after it.
        bool failed = false;
        std::span<const std::uint8_t> fixed = run.view(m.localOffset, formats::kZipLocalSize, failed);
        if (failed) return run.readFailure();
        const std::optional<formats::ZipLocalHeader> lh = formats::ParseZipLocal(fixed);
        if (!lh) return run.fail(kUnzipFailed, kClassIo, "Invalid Zipfile Header");
        std::span<const std::uint8_t> stored =
            run.view(m.localOffset + formats::kZipLocalSize, lh->nameLength, failed);
        if (failed) return run.readFailure();
        if (stored.size() < lh->nameLength) return run.fail(kUnzipFailed, kClassIo, "Invalid Zipfile Header");
        const std::string_view localName(reinterpret_cast<const char*>(stored.data()), stored.size());
        const bool sameName = SameStoredName(localName, dir.rawName(m));
        const std::uint64_t dataOffset = m.localOffset + lh->dataStart();
        // The local extra field may be longer than the directory let on: the
        // data must still end before the next member begins.
        const formats::ZipExtent real{m.localOffset, SaturatingAdd(dataOffset, m.packedSize), 0};
        if (!formats::ZipExtentClear(real, m.limit, m.last, run.archiveSize())) return Overlapping(run);
        if (!sameName) {
            run.refuse(FormatText("Skipped %s: its local header names another member", {MessageName(name)}));
            continue;
        }
        // A wrong password is found here, before the output is decided on.
        MemberLock lock;
        lock.method = m.method;
        if (m.encrypted()) {
            int code = 0;
            if (unlock.open(run, dir, m, name, dataOffset, lock, code) != ZipUnlock::Outcome::Open) {
                if (code) return code;
                continue;
            }
        }
        if (!MethodBuiltIn(lock.method)) return run.fail(kUnzipFailed, kClassLogic, "unknown compression");

        // A stored name with a NUL byte in it is known by what comes before
        // the NUL; the rest would be lost on the way to a file name, so the
        // member is refused rather than written under a shorter name.
        if (!test && dir.rawName(m).find('\0') != std::string_view::npos) {
            run.refuse(FormatText("Skipped %s: the name cannot be used as a file name", {name}));
            continue;
        }

        OutputPlace place;
        UnixDetails unix;
        if (!test) {
            std::vector<std::uint8_t> localExtra;
            std::span<const std::uint8_t> extra =
                run.view(m.localOffset + formats::kZipLocalSize + lh->nameLength, lh->extraLength, failed);
            if (failed) return run.readFailure();
            localExtra.assign(extra.begin(), extra.end());
            unix = MemberUnixDetails(dir, m, localExtra);

            UnzipSession::GateResult g = run.admit(name, m.dosDateTime, m.size);
            if (g.gate == UnzipSession::Gate::Skip) continue;
            if (g.gate == UnzipSession::Gate::Stop) return g.code;
            place = std::move(g.place);
            if (formats::ZipIsSymbolicLink(m.versionMadeBy, m.externalAttributes)) {
                if (int code = ExtractLink(run, decoder, m, dataOffset, name, place, unix)) return code;
                continue;
            }
        }
        if (int code = DecodeOne(run, decoder, m, dataOffset, name, place, lock, unix)) return code;
    }
    return 0;
}

}  // namespace orvane::engine
