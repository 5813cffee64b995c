// Microsoft-compress expansion through libmspack.
//
// libmspack reaches files only through an mspack_system of function
// pointers and hands its "file names" to that system's open() unchanged. We
// pass the address of an Endpoint as the name: the input endpoint reads the
// caller's open file with pread (so the caller's file position is left
// alone), the output endpoint hands every block to the caller's writer and
// counts it against the limit. Nothing touches the file system by name.
#include "codecs/lzexpand.h"

#include <mspack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace orvane::codecs {

namespace {

struct Endpoint {
    mspack_file base{};   // first, so that a mspack_file* is an Endpoint*
    // Input side.
    int fd = -1;
    // Set once by PrepareInput from fstat. SysRead stops at this mark and SysSeek measures from
    // it, so bytes appended to the file later are not seen.
    std::uint64_t size = 0;
    // The read position lives here because pread never moves the descriptor's own.
    std::uint64_t pos = 0;
    // The library only sees -1 from a callback, so the cause is kept here for FromLibrary to turn
    // into a precise status. The two output flags below serve the same purpose.
    bool readFailed = false;
    // Output side.
    const LzWriter* writer = nullptr;
    // Never exceeds limit: SysWrite adds a block only after checking that it fits.
    std::uint64_t written = 0;
    std::uint64_t limit = 0;
    bool limitHit = false;
    bool writeFailed = false;
};

Endpoint* AsEndpoint(mspack_file* f) { return reinterpret_cast<Endpoint*>(f); }

// The result is an address in disguise, not text, and must not be read as a string. The Endpoint
// has to outlive the library's use of it, so callers declare theirs before the decompressor.
const char* AsName(Endpoint& e) { return reinterpret_cast<const char*>(&e); }

mspack_file* SysOpen(mspack_system*, const char* name, int mode) {
    auto* e = reinterpret_cast<Endpoint*>(const_cast<char*>(name));
    if (!e) return nullptr;
    if (mode == MSPACK_SYS_OPEN_READ) {
        if (e->fd < 0) return nullptr;
        // Each open for reading starts from the first byte, wherever an earlier pass stopped.
        e->pos = 0;
    } else if (mode == MSPACK_SYS_OPEN_WRITE) {
        if (!e->writer) return nullptr;
    } else {
        return nullptr;
    }
    return &e->base;
}

// Nothing to release: the Endpoint is a local of the calling function and the descriptor belongs
// to whoever passed it in.
void SysClose(mspack_file*) {}

int SysRead(mspack_file* f, void* buffer, int bytes) {
    Endpoint* e = AsEndpoint(f);
    if (e->fd < 0 || bytes < 0) return -1;
    // A position at or past the end leaves 0 bytes, which reads as end of file. The comparison
    // also keeps the unsigned subtraction from wrapping.
    std::uint64_t left = e->pos < e->size ? e->size - e->pos : 0;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(bytes), left));
    std::size_t done = 0;
    // pread may return less than asked, so it is repeated until the request is filled. A short
    // count therefore means the end of the file.
    while (done < want) {
        ssize_t n = ::pread(e->fd, static_cast<char*>(buffer) + done, want - done,
                            static_cast<off_t>(e->pos + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            e->readFailed = true;
            return -1;
        }
        // The file ended before the size fstat gave, for instance because it was truncated
        // meanwhile; what was read so far is returned.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Moved only after success, so a failed read leaves the position where it was.
    e->pos += done;
    return static_cast<int>(done);
}

int SysWrite(mspack_file* f, void* buffer, int bytes) {
    Endpoint* e = AsEndpoint(f);
    if (!e->writer || bytes < 0) return -1;
    auto n = static_cast<std::uint64_t>(bytes);
    // A block that does not fit is refused whole, not cut. With limit 100 and written 90, 10 bytes
    // pass but 11 are refused and the writer never sees them. Comparing with the remainder avoids
    // the overflow that written + n could have.
    if (n > e->limit - e->written) {
        e->limitHit = true;
        return -1;
    }
    if (!(*e->writer)(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(buffer), n))) {
        e->writeFailed = true;
        return -1;
    }
    e->written += n;
    return bytes;
}

// Only changes the offset that SysRead will use. With size 100, -10 from the end gives 90, while
// -101 is refused and the position stays. A target past the end is accepted, and the next read
// returns 0.
int SysSeek(mspack_file* f, off_t offset, int mode) {
    Endpoint* e = AsEndpoint(f);
    std::int64_t base = 0;
    switch (mode) {
    case MSPACK_SYS_SEEK_START: base = 0; break;
    case MSPACK_SYS_SEEK_CUR: base = static_cast<std::int64_t>(e->pos); break;
    case MSPACK_SYS_SEEK_END: base = static_cast<std::int64_t>(e->size); break;
    default: return -1;
    }
    std::int64_t target = base + static_cast<std::int64_t>(offset);
    if (target < 0) return -1;
    e->pos = static_cast<std::uint64_t>(target);
    return 0;
}

off_t SysTell(mspack_file* f) { return static_cast<off_t>(AsEndpoint(f)->pos); }

// Library messages are dropped; the outcome is taken from error codes and the Endpoint flags.
void SysMessage(mspack_file*, const char*, ...) {}

bool g_failAllocations = false;

// Zeroed: libmspack 0.11's KWAJ reader frees the header's name fields when
// the header cannot be read, before it has set them. Zeroed memory makes
// those frees harmless (a file cut inside the header crashed otherwise).
void* SysAlloc(mspack_system*, std::size_t bytes) {
    if (g_failAllocations) return nullptr;
    return std::calloc(1, bytes);
}

void SysFree(void* p) { std::free(p); }

// The library passes the source first, the reverse of memcpy, hence the swapped arguments.
void SysCopy(void* src, void* dest, std::size_t bytes) { std::memcpy(dest, src, bytes); }

// The entries are matched by position, so their order must follow the declaration of
// mspack_system.
mspack_system g_system = {SysOpen, SysClose, SysRead, SysWrite, SysSeek, SysTell,
                          SysMessage, SysAlloc, SysFree, SysCopy, nullptr};

bool LibraryUsable() {
    // The self-test, which checks that the library and this build agree, for example on the width
    // of off_t, runs on the first call only.
    static const bool usable = [] {
        int result = 0;
        MSPACK_SYS_SELFTEST(result);
        return result == MSPACK_ERR_OK;
    }();
    return usable;
}

// A handle made by the library must go back to its own destroy function, not to delete.
struct SzddDeleter {
    void operator()(msszdd_decompressor* d) const { mspack_destroy_szdd_decompressor(d); }
};
struct KwajDeleter {
    void operator()(mskwaj_decompressor* d) const { mspack_destroy_kwaj_decompressor(d); }
};

// The signatures libmspack knows: SZDD, its QBasic variant, and KWAJ.
LzFormat Sniff(Endpoint& in) {
    std::uint8_t sig[8] = {};
    in.pos = 0;
    int got = SysRead(&in.base, sig, 8);
    // Rewound because the unchanged copy in LzExpand reads without going through SysOpen;
    // otherwise it would lose the first eight bytes.
    in.pos = 0;
    // Anything shorter than eight bytes cannot hold a signature and counts as Unknown.
    if (got != 8) return LzFormat::Unknown;
    static constexpr std::uint8_t kSzdd[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
    static constexpr std::uint8_t kQbasic[8] = {'S', 'Z', ' ', 0x88, 0xF0, 0x27, 0x33, 0xD1};
    static constexpr std::uint8_t kKwaj[8] = {'K', 'W', 'A', 'J', 0x88, 0xF0, 0x27, 0xD1};
    if (std::memcmp(sig, kSzdd, 8) == 0 || std::memcmp(sig, kQbasic, 8) == 0) return LzFormat::Szdd;
    if (std::memcmp(sig, kKwaj, 8) == 0) return LzFormat::Kwaj;
    return LzFormat::Unknown;
}

LzStatus FromLibrary(int error, const Endpoint& in, const Endpoint* out) {
    // The output flags come before the error code, since a refused block reaches the library only
    // as a failed write. `out` is null when only a header is read.
    if (out && out->limitHit) return LzStatus::OutputLimit;
    if (out && out->writeFailed) return LzStatus::WriteError;
    switch (error) {
    case MSPACK_ERR_OK: return LzStatus::Ok;
    case MSPACK_ERR_NOMEMORY: return LzStatus::NoMemory;
    case MSPACK_ERR_SIGNATURE: return LzStatus::NotRecognised;
    default: return in.readFailed ? LzStatus::ReadError : LzStatus::DataError;
    }
}

bool PrepareInput(int fd, Endpoint& in) {
    struct stat st;
    // The sign is checked before the cast below, which would turn a negative size into a huge one.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 0) return false;
    in.fd = fd;
    in.size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// Gives "setup.ex_" for "dir/setup.ex_", the whole text when there is no slash, and an empty
// string after a trailing one.
std::string FilePart(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string WithoutExtension(std::string name) {
    std::size_t dot = name.find_last_of('.');
    // "a.tar.gz" becomes "a.tar"; a name whose only dot comes first, such as ".profile", is kept
    // whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

// For tests: makes every allocation of the library fail.
void LzFailAllocationsForTesting(bool fail) { g_failAllocations = fail; }

LzStatus LzReadInfo(int fd, std::string_view path, LzInfo& info) {
    // Cleared first, so that a failure leaves nothing from an earlier call.
    info = LzInfo{};
    Endpoint in;
    if (!PrepareInput(fd, in)) return LzStatus::ReadError;
    if (!LibraryUsable()) return LzStatus::NotRecognised;
    info.format = Sniff(in);
    std::string name = FilePart(path);

    if (info.format == LzFormat::Szdd) {
        std::unique_ptr<msszdd_decompressor, SzddDeleter> d(mspack_create_szdd_decompressor(&g_system));
        if (!d) return LzStatus::NoMemory;
        msszddd_header* h = d->open(d.get(), AsName(in));
        if (!h) return FromLibrary(d->last_error(d.get()), in, nullptr);
        // With 'e' in the header, "setup.ex_" becomes "setup.exe". A zero character, or a name
        // without the final underscore, leaves the name as it is.
        if (h->missing_char != 0 && !name.empty() && name.back() == '_') name.back() = h->missing_char;
        info.expandedName = name;
        info.expandedSize = static_cast<std::uint64_t>(h->length);
        // The header is released through the decompressor that opened it, so this must come before
        // `d` goes out of scope and after the last use of `h`.
        d->close(d.get(), h);
        return LzStatus::Ok;
    }
    if (info.format == LzFormat::Kwaj) {
        std::unique_ptr<mskwaj_decompressor, KwajDeleter> d(mspack_create_kwaj_decompressor(&g_system));
        if (!d) return LzStatus::NoMemory;
        mskwajd_header* h = d->open(d.get(), AsName(in));
        if (!h) return FromLibrary(d->last_error(d.get()), in, nullptr);
        info.kwajMethod = h->comp_type;
        // Copied into a string, as the header's own text goes away with close. FilePart also
        // strips directories from the stored name.
        std::string stored = h->filename ? FilePart(h->filename) : std::string();
        info.expandedName = stored.empty() ? WithoutExtension(name) : stored;
        // A recorded length wins. Otherwise a 1000-byte stored file with data at offset 14 gives
        // 986. An offset past the end, or another method without a length, leaves the size unset.
        if (h->headers & MSKWAJ_HDR_HASLENGTH) {
            info.expandedSize = static_cast<std::uint64_t>(h->length);
        } else if ((h->comp_type == MSKWAJ_COMP_NONE || h->comp_type == MSKWAJ_COMP_XOR) &&
                   static_cast<std::uint64_t>(h->data_offset) <= in.size) {
            // Stored and XOR data are as long as the rest of the file.
            info.expandedSize = in.size - static_cast<std::uint64_t>(h->data_offset);
        }
        d->close(d.get(), h);
        return LzStatus::Ok;
    }
    return LzStatus::NotRecognised;
}

LzStatus LzExpand(int fd, const LzWriter& write, std::uint64_t limit, LzExpandResult& result) {
    result = LzExpandResult{};
    Endpoint in;
    Endpoint out;
    out.writer = &write;
    out.limit = limit;
    if (!PrepareInput(fd, in)) return result.status = LzStatus::ReadError;
    // If the self-test fails the format stays Unknown, and the file takes the plain copy below.
    result.format = LibraryUsable() ? Sniff(in) : LzFormat::Unknown;

    int error = MSPACK_ERR_OK;
    if (result.format == LzFormat::Szdd) {
        std::unique_ptr<msszdd_decompressor, SzddDeleter> d(mspack_create_szdd_decompressor(&g_system));
        if (!d) return result.status = LzStatus::NoMemory;
        msszddd_header* h = d->open(d.get(), AsName(in));
        if (!h) {
            error = d->last_error(d.get());
        } else {
            // Runs the whole expansion: the library pulls input through SysRead and pushes blocks
            // through SysWrite, whose refusal ends it with an error.
            error = d->extract(d.get(), h, AsName(out));
            d->close(d.get(), h);
        }
    } else if (result.format == LzFormat::Kwaj) {
        std::unique_ptr<mskwaj_decompressor, KwajDeleter> d(mspack_create_kwaj_decompressor(&g_system));
        if (!d) return result.status = LzStatus::NoMemory;
        mskwajd_header* h = d->open(d.get(), AsName(in));
        if (!h) {
            error = d->last_error(d.get());
        } else {
            error = d->extract(d.get(), h, AsName(out));
            d->close(d.get(), h);
        }
    } else {
        // Not a format the library knows: the file comes through unchanged.
        std::vector<std::uint8_t> buf(64 * 1024);
        for (;;) {
            int n = SysRead(&in.base, buf.data(), static_cast<int>(buf.size()));
            if (n < 0) return result.status = LzStatus::ReadError;
            if (n == 0) break;
            // The reason for a refusal is already in the flags of `out`, so leaving the loop is
            // enough.
            if (SysWrite(&out.base, buf.data(), n) != n) break;
        }
        result.written = out.written;
        // No library error exists on this path, so MSPACK_ERR_OK is passed and only the output
        // flags can change the result. A complete copy is then reported as NotRecognised.
        LzStatus s = FromLibrary(MSPACK_ERR_OK, in, &out);
        return result.status = (s == LzStatus::Ok ? LzStatus::NotRecognised : s);
    }
    // Counts the bytes the writer accepted, also when expansion stopped early.
    result.written = out.written;
    return result.status = FromLibrary(error, in, &out);
}

}  // namespace orvane::codecs
