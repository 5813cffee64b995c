// Compressing one disk file into a new local entry of the temporary archive.
//
// The local header goes out first with the sizes unknown, then the data
// (stored or deflated), and then the header is rewritten with the CRC, the
// sizes and the method the compressor chose. The entry is changed only once
// the file has been opened, so that a file that vanished since it was found
// leaves the old member untouched for copying.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/zip/zipcompress.h"
#include "codecs/crc32.h"
#include "codecs/deflate.h"
#include "codecs/zipaes.h"
#include "codecs/zipcrypto.h"
#include "formats/zip.h"
#include "engine/zip/zipwrite.h"

namespace orvane::zip {

using namespace formats;   // the ZIP records

namespace {

constexpr std::uint16_t kVersionMadeByUnix = (kZipHostUnix << 8) | 50;   // Unix, 5.0
constexpr std::uint16_t kVersionMadeByDos = 20;                       // MS-DOS, 2.0
constexpr std::uint16_t kDosDirectory = 0x10;

// Files that are compressed already: stored as they are.
constexpr std::array<const char*, 6> kStoredSuffixes = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj"};

bool HasStoredSuffix(std::string_view name) {
    for (const char* s : kStoredSuffixes) {
        std::size_t n = std::char_traits<char>::length(s);
        if (name.size() >= n && ::strncasecmp(name.data() + name.size() - n, s, n) == 0) return true;
    }
    return false;
}

// Reads the input file for the compressor or the stored copy: keeps the
// count (and for the stored copy the CRC; the compressor keeps its own),
// takes the progress steps (an abort unwinds from here), and stops as if at
// the end on a read error; the caller looks at why it stopped.
class FileSource final : public codecs::ByteSource {
public:
    FileSource(ZipRun& run, int fd, bool keepCrc, std::string_view diskName)
        : run_(run), fd_(fd), keepCrc_(keepCrc), diskName_(diskName) {}

    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        if (stopped()) return 0;
        ssize_t k;
        do {
            k = ::read(fd_, buf, n);
        } while (k < 0 && errno == EINTR);
        if (k < 0) {
            readError = true;
            return 0;
        }
        std::size_t got = static_cast<std::size_t>(k);
        count += got;
        if (keepCrc_) crc = codecs::Crc32(crc, {buf, got});
        if (count == got && got > 0 && Hooks().duringRead) Hooks().duringRead(diskName_);
        run_.ctx.progress(got);
        return got;
    }

    bool stopped() const { return readError; }

    std::uint32_t crc = 0;
    std::uint64_t count = 0;
    bool readError = false;

private:
    ZipRun& run_;
    int fd_;
    bool keepCrc_;
    std::string_view diskName_;
};

struct Input {
    int fd = -1;
    ~Input() {
        if (fd >= 0) ::close(fd);
    }
};

// Extra blocks that describe the old file rather than the member's name:
// they would give the replaced member the old file's times, or (ZIP64) the
// old sizes and a 64-bit data descriptor it does not have.
constexpr std::uint16_t kStaleBlocks[] = {kZipExtraTime, kZipExtraUnixOld, kZipExtraNtfs, kZipExtraZip64,
                                          kZipExtraAes};

// AES-256, AE-2: the MAC proves the data, so the CRC-32 is left at 0 (a
// known CRC would tell something of the plain text of small files).
constexpr int kAesStrength = 3;
constexpr std::uint16_t kAesVersion = 2;
constexpr std::uint16_t kVersionNeededAes = 51;

// The encryption of one new member: its header goes out before the data,
// its data passes through `sink`, its trailer (the AES MAC) follows.
class MemberCipher {
public:
    MemberCipher(ZipRun& run, codecs::ByteSink& out) : run_(run), out_(out) {}

    bool aes() const { return run_.job.encryption != ZIP_ENCRYPT_TRADITIONAL; }

    // `check` is the traditional header's check byte.
    bool begin(std::uint8_t check) {
        if (aes()) {
            aes_ = std::make_unique<codecs::ZipAesCipher>();
            std::vector<std::uint8_t> head = codecs::ZipAesMakeHeader(*aes_, run_.job.password.text, kAesStrength);
            if (head.empty()) return false;
            aesSink_ = std::make_unique<codecs::ZipAesSink>(out_, *aes_);
            return out_.write(head.data(), head.size());
        }
        keys_ = std::make_unique<codecs::ZipCryptoKeys>(run_.job.password.text);
        std::array<std::uint8_t, codecs::kZipCryptoHeaderSize> head{};
        if (!codecs::ZipCryptoMakeHeader(*keys_, check, head)) return false;
        cryptoSink_ = std::make_unique<codecs::ZipCryptoSink>(out_, *keys_);
        return out_.write(head.data(), head.size());
    }
    codecs::ByteSink& sink() {
        if (aesSink_) return *aesSink_;
        return *cryptoSink_;
    }
    bool end() {
        if (!aes_) return true;
        const auto mac = aes_->mac();
        return out_.write(mac.data(), mac.size());
    }

private:
    ZipRun& run_;
    codecs::ByteSink& out_;
    std::unique_ptr<codecs::ZipAesCipher> aes_;
    std::unique_ptr<codecs::ZipCryptoKeys> keys_;
    std::unique_ptr<codecs::ZipAesSink> aesSink_;
    std::unique_ptr<codecs::ZipCryptoSink> cryptoSink_;
};

}  // namespace

bool StoredAsIs(const ZipJob& job, std::string_view diskName, std::uint64_t size) {
    bool directory = !diskName.empty() && diskName.back() == '/';
    return directory || size == 0 || job.method == 0 || HasStoredSuffix(diskName);
}

int CompressOne(ZipRun& run, OutArchive& out, Entry& target) {
    Entry e = target;   // changed for real only on success
    std::string zipping = "was zipping " + e.diskName;
    bool directory = e.isDirectory() || (!e.diskName.empty() && e.diskName.back() == '/');

    FileInfo info;
    if (!TakeFileInfo(e.diskName, info, directory)) return ZIP_ERR_NOT_FOUND;
    if (directory != info.directory) return ZIP_ERR_NOT_FOUND;

    Input input;
    struct stat beforeRead {};
    if (!directory) {
        input.fd = ::open(e.diskName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (input.fd < 0) return ZIP_ERR_NOT_FOUND;
        struct stat st;
        // Only a regular file is read: what was found may have been swapped
        // for a FIFO or a device since.
        if (::fstat(input.fd, &st) != 0 || !S_ISREG(st.st_mode)) return ZIP_ERR_NOT_FOUND;
        beforeRead = st;
        ::fcntl(input.fd, F_SETFL, ::fcntl(input.fd, F_GETFL) & ~O_NONBLOCK);
        info.size = static_cast<std::uint64_t>(st.st_size);
    }

    bool stored = directory || StoredAsIs(run.job, e.diskName, info.size);

    e.versionMadeBy = e.dosNames ? kVersionMadeByDos : kVersionMadeByUnix;
    e.method = stored ? 0 : 8;
    e.versionNeeded = stored ? 10 : 20;
    e.dosDateTime = info.dosDateTime;
    e.crc = 0;
    e.size = info.size;
    e.localZip64 = !directory && NeedsLocalZip64(info.size);
    e.compressedSize = stored ? e.size : 0;
    e.diskStart = 0;
    e.internalAttributes = 0;
    std::uint32_t dosAttributes = (info.attributes & 1) | (directory ? kDosDirectory : 0);
    e.externalAttributes = e.dosNames ? dosAttributes : ((info.attributes & 0xFFFF0000u) | dosAttributes);
    std::uint16_t nameFlags = 0;
    if (e.isNew) {
        StoredName sn = EncodeName(e.name);
        e.rawName = sn.bytes;
        e.localExtra = sn.extra;
        e.centralExtra = sn.extra;
        e.comment.clear();
        if (sn.utf8) nameFlags = kZipFlagUtf8;
    } else {
        // A replaced member keeps its stored name, its comment and the
        // extra fields about its name; not those about the old file.
        nameFlags = target.flags & kZipFlagUtf8;
        e.localExtra = DropZipExtraBlocks(e.localExtra, kStaleBlocks);
        e.centralExtra = DropZipExtraBlocks(e.centralExtra, kStaleBlocks);
        // The member is now made on this host, which may read the stored
        // bytes otherwise (code page 437 from DOS that happens to be valid
        // UTF-8): the name is then stored anew, so that the member keeps
        // the name it is listed and was found under.
        if (MemberNameUtf8(e.rawName, nameFlags, e.versionMadeBy, e.centralExtra) != e.name) {
            StoredName sn = EncodeName(e.name);
            static constexpr std::uint16_t kNameBlocks[] = {kZipExtraUnicodePath};
            e.rawName = sn.bytes;
            e.localExtra = DropZipExtraBlocks(e.localExtra, kNameBlocks);
            e.centralExtra = DropZipExtraBlocks(e.centralExtra, kNameBlocks);
            e.localExtra.insert(e.localExtra.end(), sn.extra.begin(), sn.extra.end());
            e.centralExtra.insert(e.centralExtra.end(), sn.extra.begin(), sn.extra.end());
            nameFlags = sn.utf8 ? kZipFlagUtf8 : 0;
        }
    }
    // Directories hold no data to encrypt.
    const bool encrypt = run.job.encrypt && !directory;
    MemberCipher cipher(run, out);
    if (encrypt) {
        nameFlags = static_cast<std::uint16_t>(nameFlags | kZipFlagEncrypted);
        if (cipher.aes()) {
            // The block's method is set once the compressor has chosen; its
            // size is fixed now, so the header keeps its length.
            const std::vector<std::uint8_t> block = ZipAesExtraBlock({kAesVersion, kAesStrength, e.method});
            e.localExtra.insert(e.localExtra.end(), block.begin(), block.end());
            e.centralExtra.insert(e.centralExtra.end(), block.begin(), block.end());
        }
    }
    e.flags = e.localFlags = static_cast<std::uint16_t>(kZipFlagDescriptor | nameFlags);
    e.localOffset = out.pos();
    e.descriptorLength = 0;

    std::vector<std::uint8_t> header = LocalHeaderBytes(e);
    if (!out.put(header)) run.ctx.failZip(ZIP_ERR_TEMP, zipping);
    std::uint64_t dataStart = out.pos();

    if (!directory) {
        FileSource src(run, input.fd, stored, e.diskName);
        // The traditional header's check byte: the CRC is not known yet, so
        // the member keeps its data descriptor and the byte comes from the
        // time, as readers then expect.
        if (encrypt && !cipher.begin(codecs::ZipCryptoCheckByte(kZipFlagDescriptor, 0, e.dosDateTime))) {
            if (out.error()) run.ctx.failZip(ZIP_ERR_TEMP, zipping);
            run.ctx.failZip(ZIP_ERR_LOGIC, "no random bytes for the encryption of " + e.diskName);
        }
        codecs::ByteSink& data = encrypt ? cipher.sink() : static_cast<codecs::ByteSink&>(out);
        if (stored) {
            std::vector<std::uint8_t> buf(1 << 18);
            while (true) {
                std::size_t n = src.read(buf.data(), buf.size());
                if (n == 0) break;
                if (!data.write(buf.data(), n)) run.ctx.failZip(ZIP_ERR_TEMP, zipping);
            }
        } else {
            if (!run.deflater) run.deflater = std::make_unique<codecs::Deflater>();
            codecs::DeflateResult r = run.deflater->run(src, data, codecs::DeflateOptions{run.job.level});
            if (r.status == codecs::Status::BadLevel) run.ctx.failZip(ZIP_ERR_LOGIC, "bad pack level");
            if (r.status == codecs::Status::NoMemory) run.ctx.failZip(ZIP_ERR_MEMORY, zipping);
            if (r.status != codecs::Status::Ok) run.ctx.failZip(ZIP_ERR_TEMP, zipping);
            e.method = r.method;
            e.flags = e.localFlags = static_cast<std::uint16_t>(e.flags | r.flags);
            e.internalAttributes = r.text ? 1 : 0;
            src.crc = r.crc32;
        }
        // A file that cannot be read to its end is not stored cut short.
        if (src.readError) run.ctx.failZip(ZIP_ERR_READ, zipping);
        // The file as it was when the read began must be the file as it is
        // when it ended: else the member may hold a mix of old and new
        // parts, and a move must not delete the file.
        struct stat afterRead;
        e.changedWhileRead = ::fstat(input.fd, &afterRead) != 0 || !SameFileState(beforeRead, afterRead) ||
                             src.count != static_cast<std::uint64_t>(beforeRead.st_size);
        e.zipped = beforeRead;
        if (e.changedWhileRead) e.zipped = {};
        if (encrypt && !cipher.end()) run.ctx.failZip(ZIP_ERR_TEMP, zipping);
        e.crc = src.crc;
        e.size = src.count;
        e.compressedSize = out.pos() - dataStart;
        // The local header was written without room for 64-bit sizes: the
        // file grew past what its size promised while it was read, and the
        // header cannot take the member's sizes. The run stops; the old
        // archive stays as it was.
        if (!e.localZip64 && (ZipNeeds64(e.size) || ZipNeeds64(e.compressedSize)))
            run.ctx.failZip(ZIP_ERR_REQUEST, e.diskName + " grew past 4 GiB while it was read");
    }
    e.versionNeeded = e.localZip64 ? 45 : e.method == 8 ? 20 : 10;
    const bool traditional = encrypt && !cipher.aes();
    if (!traditional) e.flags = e.localFlags = static_cast<std::uint16_t>(e.flags & ~kZipFlagDescriptor);
    if (encrypt && cipher.aes()) {
        // Method 99 with the real method in the AES block (same size as before).
        const ZipAesInfo aesInfo{kAesVersion, kAesStrength, e.method};
        static constexpr std::uint16_t kAesBlock[] = {kZipExtraAes};
        const std::vector<std::uint8_t> block = ZipAesExtraBlock(aesInfo);
        e.localExtra = DropZipExtraBlocks(e.localExtra, kAesBlock);
        e.centralExtra = DropZipExtraBlocks(e.centralExtra, kAesBlock);
        e.localExtra.insert(e.localExtra.end(), block.begin(), block.end());
        e.centralExtra.insert(e.centralExtra.end(), block.begin(), block.end());
        e.method = kZipMethodAes;
        e.versionNeeded = kVersionNeededAes;
        e.crc = 0;
    }

    header = LocalHeaderBytes(e);
    if (!out.patch(e.localOffset, header)) run.ctx.failZip(ZIP_ERR_TEMP, zipping);
    std::uint64_t expected = e.localOffset + header.size() + e.compressedSize;
    if (out.pos() != expected) {
        char line[80];
        std::snprintf(line, sizeof line, " s=%llu, actual=%llu ",
                      static_cast<unsigned long long>(expected),
                      static_cast<unsigned long long>(out.pos()));
        run.ctx.text(line);
        run.ctx.failZip(ZIP_ERR_LOGIC, "incorrect compressed size");
    }
    if (traditional) {
        // The data descriptor the flag announces: signature, CRC, sizes.
        std::array<std::uint8_t, kZipDescriptorSize> d{};
        StoreLe32(d.data(), kZipDescriptorSig);
        StoreLe32(d.data() + 4, e.crc);
        StoreLe32(d.data() + 8, e.compressedSize);
        StoreLe32(d.data() + 12, e.size);
        if (!out.put(d)) run.ctx.failZip(ZIP_ERR_TEMP, zipping);
        e.descriptorLength = kZipDescriptorSize;
    }
    e.wrote = true;
    if (e.changedWhileRead) {
        run.ctx.zipWarning("file changed while it was read: ", e.diskName);
        run.warned = true;
    }
    target = std::move(e);
    return ZIP_OK;
}

}  // namespace orvane::zip
