// The ARJ branch of the unzip engine.
//
// The headers are read by formats/arj_header.h, the reader the list uses,
// so both see the same members, names and sizes. The walk starts where the
// header search finds the archive header, which is how archives behind a
// self-extractor stub are read.
//
// A member marked as going on in the next volume is written piece by
// piece: the next volume (.a01, .a02, ... beside the archive) must begin
// with the continuation of the same member at the offset reached so far.
// Every piece is a stream of its own with its own size and CRC-32, and
// each is checked as it ends; the file takes its final name only when the
// last piece has checked out. The walk then goes on with the members that
// follow in the last volume opened.
//
// Garbled members are decoded with the request's password; without one
// they are skipped with a warning, like encrypted ZIP members. The
// garbling has no check value, so a wrong password shows as a CRC error
// and the member's output is dropped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "codecs/arj.h"
#include "engine/unzip/unzip_path.h"
#include "engine/unzip/unzip_run.h"
#include "engine/unzip/zip_records.h"
#include "formats/arj_header.h"
#include "formats/textformat.h"

namespace orvane::engine {

namespace {

constexpr unsigned kMethodStored = 0;
constexpr unsigned kMethodLast = 4;
// Encryption versions 0 and 1 are the old garbling; later ones are other
// ciphers this engine does not have.
constexpr std::uint8_t kLastGarbleVersion = 1;

// One volume file: the first is the session's archive, later ones are
// opened here and closed with the volume.
class Volume {
public:
    Volume() = default;
    Volume(int fd, std::uint64_t size, bool owned) : fd_(fd), size_(size), owned_(owned) {}
    ~Volume() { release(); }
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;
    Volume& operator=(Volume&& o) noexcept {
        if (this != &o) {
            release();
            fd_ = o.fd_;
            size_ = o.size_;
            owned_ = o.owned_;
            pos_ = o.pos_;
            failed_ = o.failed_;
            o.owned_ = false;
            o.fd_ = -1;
        }
        return *this;
    }

    std::uint64_t size() const { return size_; }
    std::uint64_t pos() const { return pos_; }
    void seek(std::uint64_t p) { pos_ = p; }
    bool failed() const { return failed_; }

    // Up to out.size() bytes from the current position.
    std::size_t read(std::span<std::uint8_t> out) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - std::min(pos_, size_)));
        if (n && !ReadAt(fd_, pos_, out.data(), n)) {
            failed_ = true;
            return 0;
        }
        pos_ += n;
        return n;
    }

private:
    void release() {
        if (owned_ && fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool owned_ = false;
    std::uint64_t pos_ = 0;
    bool failed_ = false;
};

// A member's data (one piece) as a byte source.
class PieceSource final : public codecs::ByteSource {
public:
    PieceSource(Volume& v, std::uint64_t length) : v_(v), left_(length) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
        const std::size_t got = v_.read(std::span<std::uint8_t>(buf, n));
        if (got < n) short_ = true;
        left_ -= got;
        return got;
    }
    bool shortRead() const { return short_; }

private:
    Volume& v_;
    std::uint64_t left_;
    bool short_ = false;
};

// The name of the volume after `name`: "x.arj" (or any other extension)
// is followed by "x.a01", "x.a01" by "x.a02", up to "x.a99"; the case of
// the letter follows the archive's. None after that.
std::optional<std::string> NextVolumeName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    std::string base = name;
    int number = 1;
    bool upper = false;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string ext = name.substr(dot + 1);
        base = name.substr(0, dot);
        upper = !ext.empty() && std::isupper(static_cast<unsigned char>(ext[0]));
        if (ext.size() == 3 && (ext[0] == 'a' || ext[0] == 'A') &&
            std::isdigit(static_cast<unsigned char>(ext[1])) &&
            std::isdigit(static_cast<unsigned char>(ext[2])))
            number = (ext[1] - '0') * 10 + (ext[2] - '0') + 1;
    }
    if (number > 99) return std::nullopt;
    std::string ext = upper ? ".A" : ".a";
    ext += static_cast<char>('0' + number / 10);
    ext += static_cast<char>('0' + number % 10);
    return base + ext;
}

enum class Start { Ok, NotArj, ReadFailed };

// Finds the archive header in `v` and reads past it.
Start ReadArchiveHeader(Volume& v, ArjHeaderFields& main) {
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(v.size(), kArjSearchWindow)));
    v.seek(0);
    if (v.read(head) != head.size()) return Start::ReadFailed;
    const std::optional<std::size_t> at = FindArjStart(head);
    if (!at) return Start::NotArj;
    v.seek(*at);
    const ArjReadFn read = [&v](std::span<std::uint8_t> out) { return v.read(out); };
    if (ReadArjHeader(read, main) != ArjHeaderRead::Header)
        return v.failed() ? Start::ReadFailed : Start::NotArj;
    return Start::Ok;
}

class ArjWalk {
public:
    explicit ArjWalk(UnzipSession& run) : run_(run) {}
    int run();

private:
    int invalid() { return run_.fail(kUnzipFailed, kClassIo, "Invalid ARJ archive header"); }
    int headerError(ArjHeaderRead r);
    int member(const ArjHeaderFields& h);
    // Makes `h` the piece in hand: the walk goes on after its data.
    void take(const ArjHeaderFields& h) {
        last_ = h;
        pieceEnd_ = vol_.pos() + h.packed;
    }
    // Decodes the piece described by `h` (its data at the volume's
    // position) into `sink`; false when the member is finished with (its
    // damage told, or `code` set to stop the run).
    bool piece(const ArjHeaderFields& h, MemberSink& sink, const std::string& shown, int& code);
    // Opens the next volume and reads its continuation header into `h`.
    bool nextVolume(const ArjHeaderFields& prev, std::uint64_t reached, ArjHeaderFields& h,
                    const std::string& shown, int& code);

    UnzipSession& run_;
    Volume vol_;
    std::string volumeName_;
    std::uint8_t encryption_ = 0;
    ArjHeaderFields last_;        // the last piece header read
    std::uint64_t pieceEnd_ = 0;  // where its data ends in vol_
    bool volumesEnded_ = false;   // a next volume was missing: nothing follows
};

// The offset in the whole file that the end of piece `h` reaches.
std::uint64_t Reached(const ArjHeaderFields& h) {
    return (h.continuation() ? std::uint64_t{h.pieceOffset} : 0) + h.size;
}

int ArjWalk::headerError(ArjHeaderRead r) {
    if (vol_.failed()) return run_.readFailure();
    if (r == ArjHeaderRead::Truncated)
        return run_.fail(kUnzipFailed, kClassIo,
                         FormatText("ARJ damaged: %s ends inside a header", {MessageName(volumeName_)}));
    if (r == ArjHeaderRead::CrcError)
        return run_.fail(kUnzipFailed, kClassIo,
                         FormatText("ARJ damaged: %s: header CRC error", {MessageName(volumeName_)}));
    return run_.fail(kUnzipFailed, kClassIo,
                     FormatText("ARJ damaged: %s: bad header", {MessageName(volumeName_)}));
}

int ArjWalk::run() {
    vol_ = Volume(run_.archiveFd(), run_.archiveSize(), false);
    volumeName_ = run_.archiveName();
    ArjHeaderFields main;
    switch (ReadArchiveHeader(vol_, main)) {
    case Start::Ok: break;
    case Start::ReadFailed: return run_.readFailure();
    case Start::NotArj: return invalid();
    }
    encryption_ = main.encryptionVersion;
    for (;;) {
        ArjHeaderFields h;
        const ArjReadFn read = [this](std::span<std::uint8_t> out) { return vol_.read(out); };
        const ArjHeaderRead r = ReadArjHeader(read, h);
        if (r == ArjHeaderRead::End) return 0;
        if (r != ArjHeaderRead::Header) return headerError(r);
        const std::uint64_t next = vol_.pos() + h.packed;
        if (next > vol_.size())
            return run_.fail(kUnzipFailed, kClassIo,
                             FormatText("ARJ damaged: %s ends inside the data of %s",
                                        {MessageName(volumeName_), MessageName(h.nameText())}));
        take(h);
        if (int code = member(h)) return code;
        // A member that goes on into later volumes leaves the walk in the
        // last of them, after its final piece, whether it was extracted,
        // skipped or found damaged.
        while (!volumesEnded_ && last_.continues()) {
            vol_.seek(pieceEnd_);
            ArjHeaderFields nextPiece;
            int code = 0;
            if (!nextVolume(last_, Reached(last_), nextPiece, last_.nameText(), code)) return code;
            take(nextPiece);
        }
        if (volumesEnded_) return 0;
        vol_.seek(pieceEnd_);
    }
}

int ArjWalk::member(const ArjHeaderFields& h) {
    if (h.isLabel() || h.isDirectory()) return 0;
    const std::string name = h.nameText();
    const bool test = run_.testMode();
    if (h.size == 0 && !h.continues() && run_.job().skipEmpty) return 0;
    if (!test && !MemberSelected(name, run_.job().names)) return 0;
    if (h.continuation()) {
        run_.refuse(FormatText("Skipped %s: it begins in the previous volume", {MessageName(name)}));
        return 0;
    }
    if (h.garbled()) {
        if (encryption_ > kLastGarbleVersion) {
            run_.refuse(FormatText("Skipped %s: its encryption is not supported", {MessageName(name)}));
            return 0;
        }
        if (!run_.job().password || run_.job().password->empty()) {
            run_.refuse(FormatText("Skipped %s: the member is encrypted", {MessageName(name)}));
            return 0;
        }
    }
    if (h.method > kMethodLast) {
        run_.refuse(FormatText("Skipped %s: unknown compression method %d",
                               {MessageName(name), std::int64_t(h.method)}));
        return 0;
    }
    // A stored name with a NUL cannot come from the header reader (the
    // name ends at the first one), so the name is used as read.
    OutputPlace place;
    if (!test) {
        UnzipSession::GateResult g = run_.admit(name, h.dosDateTime(), h.size);
        if (g.gate == UnzipSession::Gate::Skip) return 0;
        if (g.gate == UnzipSession::Gate::Stop) return g.code;
        place = std::move(g.place);
    }

    OutputFile file;
    if (int code = run_.createOutput(place, file)) return code;
    if (!run_.announce(name)) return kUnzipAborted;
    const std::string& shown = test ? name : place.displayPath;
    // Each piece is bounded by its own header; a member in one piece by
    // the size it announces.
    MemberSink sink(run_, test ? nullptr : &file, h.continues() ? UINT64_MAX : h.size);

    int code = 0;
    for (;;) {
        if (!piece(last_, sink, shown, code)) return code;
        if (!last_.continues()) break;
        vol_.seek(pieceEnd_);
        ArjHeaderFields nextPiece;
        if (!nextVolume(last_, Reached(last_), nextPiece, shown, code)) return code;
        take(nextPiece);
    }
    return run_.commitOutput(place, file, sink, h.dosDateTime());
}

bool ArjWalk::piece(const ArjHeaderFields& h, MemberSink& sink, const std::string& shown, int& code) {
    sink.restartCheck();
    const std::uint64_t before = sink.produced();
    PieceSource raw(vol_, h.packed);
    const std::string& password = run_.job().password ? *run_.job().password : std::string();
    codecs::ArjUngarble ungarbled(raw,
                                  std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(
                                                                    password.data()),
                                                                h.garbled() ? password.size() : 0),
                                  h.garbleModifier);
    if (h.method == kMethodStored) {
        std::uint8_t buf[16384];
        for (;;) {
            const std::size_t n = ungarbled.read(buf, sizeof buf);
            if (n == 0) break;
            if (!sink.write(buf, n)) break;
        }
    } else {
        // The decoder stops at the piece's size; the sink's own limit
        // (the whole member's) is the second bound.
        codecs::ArjDecode(h.method, ungarbled, sink, h.size, nullptr);
    }
    if ((code = run_.sinkFailure(sink, shown))) return false;
    if (vol_.failed()) {
        code = run_.readFailure();
        return false;
    }
    if (sink.overLimit()) {
        run_.damaged(FormatText("ARJ damaged: file %s: more data than the %s bytes its header announces",
                                {MessageName(shown), std::to_string(h.size)}));
        return false;
    }
    if (!sink.flush()) {
        code = run_.sinkFailure(sink, shown);
        return false;
    }
    const std::uint64_t got = sink.produced() - before;
    if (sink.crc() != h.crc) {
        run_.damaged(FormatText("ARJ damaged: file %s: Bad CRC %08lx (should be %08lx)%s",
                                {MessageName(shown), std::int64_t(sink.crc()), std::int64_t(h.crc),
                                 std::string(h.garbled() ? "; is the password right?" : "")}));
        return false;
    }
    // A stream cut short or damaged ends with less than its size, unless
    // its last codes were all that was missing; the CRC has ruled on the
    // bytes themselves.
    if (got != h.size || raw.shortRead()) {
        run_.damaged(FormatText("ARJ damaged: file %s: %s bytes (should be %s)",
                                {MessageName(shown), std::to_string(got), std::to_string(h.size)}));
        return false;
    }
    return true;
}

bool ArjWalk::nextVolume(const ArjHeaderFields& prev, std::uint64_t reached, ArjHeaderFields& h,
                         const std::string& shown, int& code) {
    const std::optional<std::string> next = NextVolumeName(volumeName_);
    int fd = next ? ::open(next->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK) : -1;
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        run_.damaged(FormatText("ARJ: file %s goes on in the next volume %s, which cannot be opened",
                                {MessageName(shown), MessageName(next ? *next : std::string("?"))}));
        volumesEnded_ = true;
        code = 0;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    vol_ = Volume(fd, static_cast<std::uint64_t>(st.st_size), true);
    volumeName_ = *next;
    ArjHeaderFields main;
    const Start s = ReadArchiveHeader(vol_, main);
    ArjHeaderRead r = ArjHeaderRead::BadHeader;
    if (s == Start::Ok) {
        const ArjReadFn read = [this](std::span<std::uint8_t> out) { return vol_.read(out); };
        r = ReadArjHeader(read, h);
    }
    if (s == Start::ReadFailed || vol_.failed()) {
        code = run_.readFailure();
        return false;
    }
    // The next volume must carry on exactly this member where it stopped.
    if (r != ArjHeaderRead::Header || !h.continuation() || h.name != prev.name || h.pieceOffset != reached ||
        h.method > kMethodLast || h.garbled() != prev.garbled() || vol_.pos() + h.packed > vol_.size()) {
        code = run_.fail(kUnzipFailed, kClassIo,
                         FormatText("ARJ damaged: %s does not continue %s",
                                    {MessageName(volumeName_), MessageName(shown)}));
        return false;
    }
    return true;
}

}  // namespace

int ExtractArj(UnzipSession& run) { return ArjWalk(run).run(); }

}  // namespace orvane::engine
