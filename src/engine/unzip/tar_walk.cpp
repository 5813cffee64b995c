// The TAR branch of the unzip engine.
//
// A TAR archive is a row of 512-byte headers, each followed by its data
// padded to a multiple of 512; an all-zero name ends it. Regular files are
// copied out (with the optional line-end conversion for text); directories
// appear as parents of files; links and devices are never made.
//
// Long names come in three forms, all honoured with the same safeguards as
// any name: the ustar prefix field, a GNU "L" entry whose data is the next
// member's name, and a pax "x" entry whose "path" record is. A header whose
// checksum or size field is wrong stops the walk: its data would otherwise
// be taken for headers.
#include <cstring>
#include <ctime>
#include <optional>

#include "engine/unzip/unzip_decode.h"
#include "engine/unzip/unzip_out.h"
#include "engine/unzip/zip_records.h"
#include "engine/unzip/unzip_run.h"
#include "formats/cp437.h"
#include "formats/utf8.h"
#include "platform/msgbox.h"

namespace orvane::engine {

namespace {

constexpr std::size_t kBlock = 512;

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// An octal field: leading white space, then digits "0" to "7" within the
// field, ended by the field's end, a NUL or white space. GNU tar writes
// values too large for the digits in base 256, marked by the top bit.
std::optional<std::uint64_t> NumberField(const std::uint8_t* p, std::size_t width) {
    if (width && (p[0] & 0x80)) {
        if (p[0] & 0x40) return std::nullopt;   // negative
        std::uint64_t v = p[0] & 0x3F;
        for (std::size_t i = 1; i < width; ++i) {
            if (v >> 56) return std::nullopt;
            v = (v << 8) | p[i];
        }
        return v;
    }
    std::size_t i = 0;
    while (i < width && IsBlank(p[i])) ++i;
    if (i == width || p[i] < '0' || p[i] > '7') return std::nullopt;
    std::uint64_t v = 0;
    for (; i < width && p[i] >= '0' && p[i] <= '7'; ++i) {
        if (v >> 60) return std::nullopt;
        v = v * 8 + static_cast<std::uint64_t>(p[i] - '0');
    }
    if (i < width && p[i] != 0 && !IsBlank(p[i])) return std::nullopt;
    return v;
}

bool ChecksumMatches(const std::uint8_t* h) {
    std::optional<std::uint64_t> stored = NumberField(h + 148, 8);
    if (!stored) return false;
    std::uint64_t plain = 0;
    std::int64_t signedSum = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        std::uint8_t c = (i >= 148 && i < 156) ? ' ' : h[i];
        plain += c;
        signedSum += static_cast<std::int8_t>(c);
    }
    // Some old writers summed signed bytes.
    return *stored == plain || static_cast<std::int64_t>(*stored) == signedSum;
}

std::string Field(const std::uint8_t* p, std::size_t width) {
    std::size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// TAR names are UTF-8 when they are valid UTF-8, else code page 437.
std::string NameText(const std::string& raw) { return IsValidUtf8(raw) ? raw : Cp437ToUtf8(raw); }

// pax extended header records: "<length> <key>=<value>\n".
void ReadPaxRecords(const std::string& data, std::optional<std::string>& path, std::optional<std::uint64_t>& size,
                    std::optional<std::int64_t>& mtime) {
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t len = 0, i = pos;
        while (i < data.size() && data[i] >= '0' && data[i] <= '9' && len < (1u << 24))
            len = len * 10 + static_cast<std::size_t>(data[i++] - '0');
        if (i >= data.size() || data[i] != ' ' || len <= i - pos || pos + len > data.size()) return;
        std::string_view rec(data.data() + i + 1, pos + len - i - 1);
        if (!rec.empty() && rec.back() == '\n') rec.remove_suffix(1);
        std::size_t eq = rec.find('=');
        if (eq != std::string_view::npos) {
            std::string_view key = rec.substr(0, eq), value = rec.substr(eq + 1);
            if (key == "path") {
                path = std::string(value);
            } else if (key == "size" || key == "mtime") {
                std::uint64_t v = 0;
                std::size_t k = 0;
                bool ok = !value.empty();
                for (; k < value.size() && value[k] != '.'; ++k) {
                    if (value[k] < '0' || value[k] > '9' || (v >> 58)) { ok = false; break; }
                    v = v * 10 + static_cast<std::uint64_t>(value[k] - '0');
                }
                if (ok && key == "size") size = v;
                if (ok && key == "mtime") mtime = static_cast<std::int64_t>(v);
            }
        }
        pos += len;
    }
}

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

}  // namespace

// GCC 12 at -O2 believes the payloads of the pax optionals below may be read
// before they are set (its known false positive with std::optional); every
// read is guarded by the optional's own test.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
int ExtractTar(UnzipSession& run) {
    std::uint64_t pos = 0;
    std::optional<std::string> longName, paxPath;
    std::optional<std::uint64_t> paxSize;
    std::optional<std::int64_t> paxTime;

    for (;;) {
        if (run.archiveSize() - pos < kBlock) return 0;
        bool failed = false;
        std::span<const std::uint8_t> v = run.view(pos, kBlock, failed);
        if (failed) return run.readFailure();
        if (v.size() < kBlock) return 0;
        std::uint8_t h[kBlock];   // a copy: reading the data moves the buffer on
        std::memcpy(h, v.data(), kBlock);
        if (h[0] == 0) return 0;
        std::optional<std::uint64_t> size = NumberField(h + 124, 12);
        if (!ChecksumMatches(h) || !size) return run.fail(kUnzipFailed, kClassIo, "Invalid archive directory");
        std::uint64_t dataPos = pos + kBlock;
        std::uint64_t length = paxSize.value_or(*size);
        if (length > run.archiveSize() - dataPos && h[156] != '0' && h[156] != 0)
            return run.fail(kUnzipFailed, kClassIo, "Invalid archive directory");
        std::uint64_t padded = length + ((kBlock - length % kBlock) % kBlock);
        char type = static_cast<char>(h[156]);

        // Entries that describe the next one.
        if (type == 'L' || type == 'x') {
            if (length > (1u << 20)) return run.fail(kUnzipFailed, kClassIo, "Invalid archive directory");
            std::string data(static_cast<std::size_t>(length), '\0');
            if (length && !ReadAt(run.archiveFd(), dataPos, reinterpret_cast<std::uint8_t*>(data.data()), data.size()))
                return run.readFailure();
            if (type == 'L') {
                longName = data.substr(0, data.find('\0'));
            } else {
                ReadPaxRecords(data, paxPath, paxSize, paxTime);
            }
            pos = dataPos + padded;
            continue;
        }

        std::string raw;
        if (paxPath) {
            raw = *paxPath;
        } else if (longName) {
            raw = *longName;
        } else {
            raw = Field(h, 100);
            // POSIX ustar keeps the leading directories in the prefix field;
            // the GNU form uses those bytes for other things.
            if (std::memcmp(h + 257, "ustar\0", 6) == 0) {
                std::string prefix = Field(h + 345, 155);
                if (!prefix.empty()) raw = prefix + "/" + raw;
            }
        }
        std::string name = NameText(raw);
        std::int64_t mtime = paxTime ? *paxTime : static_cast<std::int64_t>(NumberField(h + 136, 12).value_or(0));
        longName.reset();
        paxPath.reset();
        paxSize.reset();
        paxTime.reset();

        if ((type == '0' || type == 0) && length != 0) {
            std::uint32_t dosTime = UnixToDosTime(static_cast<std::time_t>(mtime));
            OutputPlace place;
            bool go = true;
            if (!run.testMode()) {
                UnzipSession::GateResult g = run.admit(name, dosTime, length);
                if (g.gate == UnzipSession::Gate::Stop) return g.code;
                go = g.gate == UnzipSession::Gate::Go;
                place = std::move(g.place);
            }
            if (go)
                if (int code = CopyMember(run, dataPos, length, name, dosTime, place)) return code;
        }
        if (padded > run.archiveSize() - dataPos) return 0;
        pos = dataPos + padded;
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace orvane::engine
