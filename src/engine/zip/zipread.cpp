// Reading and checking the old archive before it is changed.
//
// The archive is walked from the front: the prefix (a self-extracting
// program, say), every local header, then the central directory, which must
// agree with the local headers byte for byte, then the end record. Anything
// that does not add up stops the run before a byte is written: the new
// archive is built from these records, and copying a member whose extent we
// misread would damage it. The walk also keeps members from sharing bytes:
// each local header starts where the member before it ended and the
// central directory after the last, so an archive whose directory points
// several members at one header, or into another member's data (a zip
// bomb), fails the agreement and is never copied into a new archive. Sizes,
// offsets and counts come from the ZIP64 records wherever the 32-bit fields
// hold the marker (formats/zip reads them); a marker whose value is missing
// is damage.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/zip/zipentry.h"
#include "formats/utf8.h"
#include "formats/zip.h"

namespace orvane::zip {

using namespace formats;   // the ZIP records

namespace {

// A buffered reader over the old archive that knows its position.
class Reader {
public:
    Reader(int fd, std::uint64_t size) : fd_(fd), size_(size), buf_(1 << 16) {}

    std::uint64_t pos() const { return bufStart_ + bufPos_; }
    std::uint64_t size() const { return size_; }
    bool ioError() const { return ioError_; }

    void seek(std::uint64_t to) {
        if (to >= bufStart_ && to <= bufStart_ + bufLen_) {
            bufPos_ = static_cast<std::size_t>(to - bufStart_);
        } else {
            bufStart_ = to;
            bufPos_ = bufLen_ = 0;
        }
    }

    // -1 at the end of the file or on an error.
    int get() {
        if (bufPos_ == bufLen_ && !fill()) return -1;
        return buf_[bufPos_++];
    }

    bool read(std::uint8_t* out, std::size_t n) {
        while (n) {
            if (bufPos_ == bufLen_ && !fill()) return false;
            std::size_t k = std::min(n, bufLen_ - bufPos_);
            std::memcpy(out, buf_.data() + bufPos_, k);
            bufPos_ += k;
            out += k;
            n -= k;
        }
        return true;
    }

    // Skips n bytes; false when they are not all there.
    bool skip(std::uint64_t n) {
        if (pos() + n > size_) return false;
        seek(pos() + n);
        return true;
    }

private:
    bool fill() {
        bufStart_ += bufLen_;
        bufPos_ = bufLen_ = 0;
        if (bufStart_ >= size_) return false;
        while (true) {
            ssize_t n = ::pread(fd_, buf_.data(), buf_.size(), static_cast<off_t>(bufStart_));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ioError_ = true;
            if (n <= 0) return false;
            bufLen_ = static_cast<std::size_t>(n);
            return true;
        }
    }

    int fd_;
    std::uint64_t size_;
    std::vector<std::uint8_t> buf_;
    std::uint64_t bufStart_ = 0;
    std::size_t bufPos_ = 0, bufLen_ = 0;
    bool ioError_ = false;
};

struct Walk {
    ZipRun& run;
    Reader& in;

    [[noreturn]] void shortRead() { run.ctx.failZip(in.ioError() ? ZIP_ERR_READ : ZIP_ERR_EOF, run.job.archive); }
    [[noreturn]] void bad() { run.ctx.failZip(ZIP_ERR_FORMAT, run.job.archive); }

    void need(std::uint8_t* out, std::size_t n) {
        if (!in.read(out, n)) shortRead();
    }

    std::uint32_t sig() {
        std::uint8_t b[4];
        need(b, 4);
        return ZipSignature(b);
    }

    // The fixed part of the record whose signature sig() has just read.
    template <std::size_t N>
    void fixedPart(std::uint32_t signature, std::uint8_t (&out)[N]) {
        StoreLe32(out, signature);
        need(out + 4, N - 4);
    }

    [[noreturn]] void missingZip64(std::string_view name) {
        run.ctx.zipWarning("ZIP64 extra field missing or short for ", name);
        bad();
    }
};

// The first local header or end record: the bytes before it are a prefix.
bool FindStart(Reader& in, std::uint64_t& start) {
    int c;
    while ((c = in.get()) >= 0) {
        if (c != 'P') continue;
        std::uint64_t at = in.pos() - 1;
        std::uint8_t rest[3];
        if (!in.read(rest, 3)) return false;
        const std::uint8_t sig[4] = {'P', rest[0], rest[1], rest[2]};
        const std::uint32_t found = ZipSignature(sig);
        if (found == kZipLocalSig || found == kZipEndSig) {
            start = at;
            in.seek(at);
            return true;
        }
        in.seek(at + 1);
    }
    return false;
}

// The data descriptor after a member's data when its local header has no
// sizes: looked for from the data's start, and taken only where its
// compressed size puts it exactly. A signature that happens to occur inside
// the data is passed by.
std::optional<ZipDescriptor> ScanForDescriptor(Reader& in, std::uint64_t dataStart, bool zip64) {
    const std::size_t length = zip64 ? kZip64DescriptorSize : kZipDescriptorSize;
    std::uint8_t d[kZip64DescriptorSize];
    in.seek(dataStart);
    int c;
    while ((c = in.get()) >= 0) {
        if (c != 'P') continue;
        const std::uint64_t at = in.pos() - 1;
        d[0] = 'P';
        if (!in.read(d + 1, length - 1)) break;
        const std::optional<ZipDescriptor> found = ParseZipSignedDescriptor(std::span(d, length), zip64);
        if (found && found->compressedSize == at - dataStart) return found;
        in.seek(at + 1);
    }
    return std::nullopt;
}

void ReadLocal(Walk& w, std::size_t number) {
    ZipRun& run = w.run;
    auto e = std::make_unique<Entry>();
    e->localOffset = w.in.pos() - 4;
    std::uint8_t h[kZipLocalSize];
    w.fixedPart(kZipLocalSig, h);
    const ZipLocalHeader lf = *ParseZipLocal(h);
    e->rawName.resize(lf.nameLength);
    w.need(reinterpret_cast<std::uint8_t*>(e->rawName.data()), lf.nameLength);
    e->localExtra.resize(lf.extraLength);
    w.need(e->localExtra.data(), lf.extraLength);
    if (lf.nameLength == 0) {
        run.ctx.zipWarning("zero-length name for entry #", std::to_string(number));
        w.bad();
    }

    // A ZIP64 block in a local header holds the sizes whose fields carry
    // the marker, and makes a data descriptor's sizes 64-bit. The member is
    // copied as it is, block and all.
    const bool zip64 = FindZipExtra(e->localExtra, kZipExtraZip64).has_value();
    const std::optional<Zip64Values> values = ZipLocalValues(lf, e->localExtra);
    if (!values) w.missingZip64(e->rawName);
    Zip64Values v = *values;
    e->localZip64 = zip64;
    e->versionNeeded = lf.versionNeeded;
    e->flags = e->localFlags = lf.flags;
    e->method = lf.method;
    e->dosDateTime = lf.dosDateTime;
    e->crc = lf.crc;

    const std::uint64_t dataStart = w.in.pos();
    if (lf.flags & kZipFlagDescriptor) {
        std::optional<ZipDescriptor> d;
        if (v.compressedSize != 0) {
            if (!w.in.skip(v.compressedSize)) w.shortRead();
            std::uint8_t bytes[kZip64DescriptorSize];
            const std::size_t length = zip64 ? kZip64DescriptorSize : kZipDescriptorSize;
            if (w.in.read(bytes, length)) d = ParseZipSignedDescriptor(std::span(bytes, length), zip64);
            if (!d) {
                run.ctx.zipWarning("extended local header not found for ", e->rawName);
                w.bad();
            }
        } else {
            d = ScanForDescriptor(w.in, dataStart, zip64);
            if (!d) {
                run.ctx.zipWarning("bad extended local header for ", e->rawName);
                w.bad();
            }
        }
        v.compressedSize = d->compressedSize;
        v.size = d->size;
        e->crc = d->crc;
        e->descriptorLength = static_cast<std::uint32_t>(d->length);
    }
    e->compressedSize = v.compressedSize;
    e->size = v.size;
    if (!(lf.flags & kZipFlagDescriptor) && !w.in.skip(v.compressedSize)) w.shortRead();
    run.members.push_back(std::move(e));
}

void ReadCentral(Walk& w, std::size_t index) {
    ZipRun& run = w.run;
    std::uint8_t h[kZipCentralSize];
    w.fixedPart(kZipCentralSig, h);
    const ZipCentralHeader cf = *ParseZipCentral(h);
    std::string name(cf.nameLength, '\0');
    w.need(reinterpret_cast<std::uint8_t*>(name.data()), cf.nameLength);
    std::vector<std::uint8_t> extra(cf.extraLength), comment(cf.commentLength);
    w.need(extra.data(), extra.size());
    w.need(comment.data(), comment.size());
    if (index >= run.members.size()) {
        run.ctx.zipWarning("extraneous central header signature");
        w.bad();
    }
    Entry& e = *run.members[index];
    const std::optional<Zip64Values> values = ZipCentralValues(cf, extra);
    if (!values) w.missingZip64(name);

    // The two headers must describe the same member: the fields they share
    // (the sizes as 64-bit values, whichever field or block held them), the
    // place of the local header, and the name.
    ZipLocalHeader fromLocal, fromCentral;
    fromLocal.versionNeeded = e.versionNeeded;
    fromLocal.flags = e.localFlags & 0x1FFF;
    fromLocal.method = e.method;
    fromLocal.dosDateTime = e.dosDateTime;
    fromLocal.crc = e.crc;
    fromLocal.nameLength = static_cast<std::uint16_t>(e.rawName.size());
    // A local header with a ZIP64 block needs version 4.5 where its central
    // header, holding no 64-bit value, may need less (zip -fz writes so).
    fromCentral.versionNeeded = e.localZip64 ? e.versionNeeded : cf.versionNeeded;
    fromCentral.flags = cf.flags & 0x1FFF;
    fromCentral.method = cf.method;
    fromCentral.dosDateTime = cf.dosDateTime;
    fromCentral.crc = cf.crc;
    fromCentral.nameLength = cf.nameLength;
    std::uint8_t local[24], central[24];
    StoreZipSharedFields(fromLocal, local);
    StoreZipSharedFields(fromCentral, central);
    if (std::memcmp(local, central, 24) != 0) {
        run.ctx.zipWarning("local and central headers differ for ", e.rawName);
        for (int i = 0; i < 24; ++i) {
            if (local[i] == central[i]) continue;
            char line[64];
            std::snprintf(line, sizeof line, " offset %d--local = %02x, central = %02x", i,
                          local[i], central[i]);
            run.ctx.zipWarning(line);
        }
        w.bad();
    }
    if (values->compressedSize != e.compressedSize || values->size != e.size) {
        run.ctx.zipWarning("local and central headers differ for ", e.rawName);
        run.ctx.zipWarning(" sizes--local = " + std::to_string(e.compressedSize) + "/" + std::to_string(e.size) +
                           ", central = " + std::to_string(values->compressedSize) + "/" +
                           std::to_string(values->size));
        w.bad();
    }
    if (values->localOffset != e.localOffset) {
        run.ctx.zipWarning("local offset in central header incorrect for ", e.rawName);
        w.bad();
    }
    if (name != e.rawName) {
        run.ctx.zipWarning("names in local and central differ for ", e.rawName);
        w.bad();
    }
    e.versionMadeBy = cf.versionMadeBy;
    e.versionNeeded = cf.versionNeeded;
    e.flags = cf.flags;
    e.method = cf.method;
    e.dosDateTime = cf.dosDateTime;
    e.crc = cf.crc;
    e.diskStart = static_cast<std::uint16_t>(values->diskStart);
    e.internalAttributes = cf.internalAttributes;
    e.externalAttributes = cf.externalAttributes;
    e.centralExtra = std::move(extra);
    e.comment = std::move(comment);
    e.name = MemberNameUtf8(e.rawName, e.flags, e.versionMadeBy, e.centralExtra);
}

}  // namespace

Entry* FindMember(ZipRun& run, std::string_view name) {
    auto it = std::lower_bound(run.sorted.begin(), run.sorted.end(), name,
                               [](const Entry* e, std::string_view n) { return e->name < n; });
    if (it != run.sorted.end() && (*it)->name == name) return *it;
    // A disk name that is not UTF-8 was stored as its bytes, and reads back
    // as code page 437: such a member is found by its stored bytes.
    if (!IsValidUtf8(name)) {
        for (Entry* e : run.sorted)
            if (e->rawName == name) return e;
    }
    return nullptr;
}

void ReadOldArchive(ZipRun& run) {
    const std::string& path = run.job.archive;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;   // a new archive
        run.ctx.failZip(ZIP_ERR_READ, path);
    }
    if (!S_ISREG(st.st_mode)) run.ctx.failZip(ZIP_ERR_CREATE, path);
    run.archiveExists = true;
    run.archiveStat = st;
    // An empty file of that name becomes the new archive; it is replaced at
    // the end like any other, never deleted first.
    if (st.st_size == 0) return;

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) run.ctx.failZip(ZIP_ERR_READ, path);
    run.archiveFd = fd;
    struct stat fst;
    if (::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) run.ctx.failZip(ZIP_ERR_READ, path);
    run.archiveStat = fst;

    Reader in(fd, static_cast<std::uint64_t>(fst.st_size));
    Walk w{run, in};
    std::uint64_t start = 0;
    if (!FindStart(in, start)) w.shortRead();
    run.prefixLength = start;

    std::uint32_t s = w.sig();
    std::size_t number = 0;
    while (s == kZipLocalSig) {
        ReadLocal(w, ++number);
        s = w.sig();
    }
    std::uint64_t centralStart = in.pos() - 4;
    std::size_t centrals = 0;
    while (s == kZipCentralSig) {
        ReadCentral(w, centrals++);
        s = w.sig();
    }
    const std::uint64_t directoryEnd = in.pos() - 4;
    // A ZIP64 end record and its locator, when there are, hold the real
    // counts, size and offset; the new archive gets them again only when
    // it needs them.
    std::optional<Zip64EndRecord> end64;
    if (s == kZip64EndSig) {
        std::uint8_t r[kZip64EndSize];
        w.fixedPart(kZip64EndSig, r);
        end64 = ParseZip64End(r);
        if (end64->recordLength < kZip64EndSize || !in.skip(end64->recordLength - kZip64EndSize))
            w.shortRead();
        s = w.sig();
        if (s != kZip64LocatorSig) {
            run.ctx.zipWarning("ZIP64 end record without its locator");
            w.bad();
        }
    }
    if (s == kZip64LocatorSig) {
        if (!end64) {
            run.ctx.zipWarning("ZIP64 locator without its end record");
            w.bad();
        }
        std::uint8_t l[kZip64LocatorSize];
        w.fixedPart(kZip64LocatorSig, l);
        s = w.sig();
    }
    if (s != kZipEndSig) {
        run.ctx.zipWarning("missing end signature--probably not a zip file");
        w.bad();
    }
    if (centrals < run.members.size()) {
        run.ctx.zipWarning("central header missing for ", run.members[centrals]->rawName);
        w.bad();
    }
    std::uint8_t h[kZipEndSize];
    w.fixedPart(kZipEndSig, h);
    const ZipEndRecord ef = *ParseZipEnd(h);
    const std::uint64_t thisDisk = end64 ? end64->thisDisk : ef.thisDisk;
    const std::uint64_t centralDisk = end64 ? end64->centralDisk : ef.centralDisk;
    const std::uint64_t entriesOnDisk = end64 ? end64->entriesOnDisk : ef.entriesOnDisk;
    const std::uint64_t entriesTotal = end64 ? end64->entriesTotal : ef.entriesTotal;
    const std::uint64_t centralSize = end64 ? end64->centralSize : ef.centralSize;
    const std::uint64_t centralOffset = end64 ? end64->centralOffset : ef.centralOffset;
    if (thisDisk != 0 || centralDisk != 0 || entriesOnDisk != entriesTotal)
        run.ctx.zipWarning("multiple disk information ignored");
    if (entriesTotal != run.members.size()) {
        run.ctx.zipWarning("count in end of central directory incorrect");
        w.bad();
    }
    if (centralSize != directoryEnd - centralStart)
        run.ctx.zipWarning("central directory size is incorrect (made by stzip?)");
    if (centralOffset != centralStart) {
        run.ctx.zipWarning("central directory start is incorrect");
        w.bad();
    }
    run.centralOffset = centralStart;
    run.comment.resize(ef.commentLength);
    w.need(run.comment.data(), run.comment.size());
    if (in.pos() < in.size()) run.ctx.zipWarning("garbage at end of zip file ignored");

    run.sorted.reserve(run.members.size());
    for (auto& m : run.members) run.sorted.push_back(m.get());
    std::stable_sort(run.sorted.begin(), run.sorted.end(),
                     [](const Entry* a, const Entry* b) { return a->name < b->name; });
}

}  // namespace orvane::zip
