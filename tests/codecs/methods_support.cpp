/*
 * Supplies codec tests with compressed data, expected results and repeatable inputs. ZIP fixtures
 * are read straight from their on-disk records, so members come out still compressed, and the
 * manifest gives the size and CRC to compare with. The zlib helpers make raw deflate streams and
 * inflate them again as an independent reference. Broken fixtures and failed zlib setup throw,
 * while a missing manifest row or a stream that does not inflate gives an empty optional. The
 * generators depend only on length and seed, and the source and sink at the end imitate short
 * reads and refused writes.
 */
#include "methods_support.h"

#include "support/testdata.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace orvane::testing {

namespace fs = std::filesystem;

Bytes ReadFileBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path.string());
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

namespace {

// Reads little-endian, so bytes 50 4B give 0x4B50. The wider readers are built from this one and
// inherit its range check, which turns a bad offset into an exception.
std::uint16_t U16(const Bytes& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("zip field out of range");
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (std::uint32_t{U16(b, at + 2)} << 16); }
std::uint64_t U64(const Bytes& b, std::size_t at) { return U32(b, at) | (std::uint64_t{U32(b, at + 4)} << 32); }

}  // namespace

// Works from the back of the file: end record, ZIP64 record if there is one, central directory,
// then each local header to find where the data starts.
std::vector<ZipMember> ReadZipMembers(const std::string& relative) {
    const Bytes zip = ReadFileBytes(DataPath(relative));
    // End record: the last signature within the largest comment.
    std::size_t eocd = std::string::npos;
    // Starts at the last place where the 22 fixed bytes of an end record still fit and moves
    // towards the front.
    for (std::size_t i = zip.size() >= 22 ? zip.size() - 22 : 0;; --i) {
        if (U32(zip, i) == 0x06054b50) {
            eocd = i;
            break;
        }
        // The test for zero must come before the decrement, since an unsigned index would wrap.
        // The other bound ends the search once the distance from the end exceeds 65557 bytes.
        if (i == 0 || zip.size() - i > 22 + 65535) break;
    }
    if (eocd == std::string::npos) throw std::runtime_error(relative + ": no end record");
    std::uint64_t entries = U16(zip, eocd + 10);
    std::uint64_t cdOffset = U32(zip, eocd + 16);
    // The ZIP64 locator takes the 20 bytes just before the end record; its field at offset 8 leads
    // to the record with the 64-bit count and directory offset.
    if (eocd >= 20 && U32(zip, eocd - 20) == 0x07064b50) {
        const std::uint64_t z64 = U64(zip, eocd - 20 + 8);
        entries = U64(zip, z64 + 32);
        cdOffset = U64(zip, z64 + 48);
    }
    // Self-extracting archives may count offsets from the archive start
    // rather than the file start: shift by the prefix the end record implies.
    const std::uint64_t cdSize = U32(zip, eocd + 12);
    // Stays zero when the directory is found at its recorded offset. Otherwise, with the end
    // record at 1000, a directory of 200 bytes and a recorded offset of 300, the directory really
    // starts at 800 and the shift is 500.
    std::int64_t shift = 0;
    if (U32(zip, static_cast<std::size_t>(cdOffset)) != 0x02014b50 && eocd >= cdSize)
        shift = static_cast<std::int64_t>(eocd - cdSize) - static_cast<std::int64_t>(cdOffset);

    std::vector<ZipMember> members;
    std::size_t at = static_cast<std::size_t>(cdOffset + shift);
    for (std::uint64_t e = 0; e < entries; ++e) {
        if (U32(zip, at) != 0x02014b50) throw std::runtime_error(relative + ": bad central header");
        ZipMember m;
        m.archive = relative;
        m.flags = U16(zip, at + 8);
        m.method = U16(zip, at + 10);
        m.crc = U32(zip, at + 16);
        // Sizes come from the central directory because a local header may hold zeros when the
        // sizes follow the data.
        m.compressedSize = U32(zip, at + 20);
        m.size = U32(zip, at + 24);
        const std::size_t n = U16(zip, at + 28), x = U16(zip, at + 30), k = U16(zip, at + 32);
        std::uint64_t local = U32(zip, at + 42);
        m.name.assign(zip.begin() + static_cast<std::ptrdiff_t>(at + 46), zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + n));
        // ZIP64 extra: the 0xFFFFFFFF fields in order.
        for (std::size_t p = at + 46 + n; p + 4 <= at + 46 + n + x;) {
            const std::uint16_t id = U16(zip, p), len = U16(zip, p + 2);
            if (id == 0x0001) {
                std::size_t q = p + 4;
                // A 64-bit value is present only for a field that is saturated, so q advances only
                // past those. If just the compressed size is saturated, its value is the first
                // one, at p + 4.
                if (m.size == 0xFFFFFFFF) m.size = U64(zip, q), q += 8;
                if (m.compressedSize == 0xFFFFFFFF) m.compressedSize = U64(zip, q), q += 8;
                if (local == 0xFFFFFFFF) local = U64(zip, q);
            }
            p += 4 + len;
        }
        const std::size_t lh = static_cast<std::size_t>(local + shift);
        if (U32(zip, lh) != 0x04034b50) throw std::runtime_error(relative + ": bad local header");
        // The name and extra lengths are read again from the local header, as its extra field can
        // differ in length from the central one.
        const std::size_t start = lh + 30 + U16(zip, lh + 26) + U16(zip, lh + 28);
        if (start + m.compressedSize > zip.size()) throw std::runtime_error(relative + ": data out of range");
        m.data.assign(zip.begin() + static_cast<std::ptrdiff_t>(start),
                      zip.begin() + static_cast<std::ptrdiff_t>(start + m.compressedSize));
        members.push_back(std::move(m));
        at += 46 + n + x + k;
    }
    return members;
}

// Paths stay relative to the test data because ReadZipMembers applies DataPath itself. Sorting is
// needed since directory iteration has no fixed order.
std::vector<ZipMember> FixtureMembers(const std::string& dir) {
    std::vector<std::string> archives;
    for (const auto& entry : fs::directory_iterator(DataPath(dir)))
        if (entry.path().extension() == ".zip") archives.push_back(dir + "/" + entry.path().filename().string());
    std::sort(archives.begin(), archives.end());
    std::vector<ZipMember> all;
    for (const auto& a : archives) {
        auto members = ReadZipMembers(a);
        all.insert(all.end(), std::make_move_iterator(members.begin()), std::make_move_iterator(members.end()));
    }
    return all;
}

// Returns the first row that matches both names. A "-" in the CRC column leaves e.crc as it was
// constructed, and an unreadable manifest looks the same as a missing row.
std::optional<ManifestEntry> ManifestLookup(const std::string& archive, const std::string& member) {
    std::ifstream f(DataPath("MANIFEST.tsv"));
    std::string line;
    while (std::getline(f, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, '\t');) cols.push_back(c);
        if (cols.size() < 7 || cols[0] != archive || cols[2] != member) continue;
        ManifestEntry e;
        e.size = std::stoull(cols[3]);
        if (cols[6] != "-") e.crc = static_cast<std::uint32_t>(std::stoul(cols[6].substr(0, 8), nullptr, 16));
        return e;
    }
    return std::nullopt;
}

// The negated window bits ask zlib for raw deflate, without header or checksum. The buffer is
// sized from deflateBound so that one Z_FINISH call can complete the stream; any other result
// throws.
Bytes ZlibDeflateRaw(std::span<const std::uint8_t> in, int level, int windowBits, int memLevel, int strategy) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -windowBits, memLevel, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2");
    Bytes out(deflateBound(&z, in.size()) + 64);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The chunk must be above zero unless the input is empty, or pos never reaches the end and the
// loop does not finish.
Bytes ZlibDeflateRawChunked(std::span<const std::uint8_t> in, int level, std::size_t chunk, int flush) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    Bytes out;
    std::uint8_t buf[4096];
    std::size_t pos = 0;
    int ret;
    do {
        const std::size_t n = std::min(chunk, in.size() - pos);
        z.next_in = const_cast<Bytef*>(in.data() + pos);
        z.avail_in = static_cast<uInt>(n);
        pos += n;
        // Ten bytes in chunks of 4 go in as 4, 4 and 2; the first two use the caller's flush mode
        // and the last one finishes the stream. Empty input finishes at once.
        const int mode = pos == in.size() ? Z_FINISH : flush;
        // A completely filled buffer may mean more output is pending, so deflate is called again
        // until it leaves room.
        do {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            ret = deflate(&z, mode);
            out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        } while (z.avail_out == 0);
    } while (ret != Z_STREAM_END);
    deflateEnd(&z);
    return out;
}

// Truncated input, damaged input and output above maxOut all return an empty optional. Bytes after
// the end of the deflate stream are ignored.
std::optional<Bytes> ZlibInflateRaw(std::span<const std::uint8_t> in, std::size_t maxOut) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("inflateInit2");
    Bytes out;
    std::uint8_t buf[16384];
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int ret;
    do {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        ret = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        // Checked after the append, so the limit may be passed by up to one buffer before the loop
        // stops. Output of exactly maxOut bytes is accepted.
        if (out.size() > maxOut) ret = Z_DATA_ERROR;
    } while (ret == Z_OK);
    inflateEnd(&z);
    if (ret != Z_STREAM_END) return std::nullopt;
    return out;
}

Bytes TextInput(std::size_t n, std::uint32_t seed) {
    static const char* words[] = {"the", "archive", "member", "of", "a", "deflate", "stream", "window",
                                  "and", "to", "compressed", "data", "is", "with", "for", "Orvane",
                                  "file", "header", "in", "block", "\n", ", ", ". ", "table"};
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const char* w = words[rng() % std::size(words)];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        if (rng() % 3) out.push_back(' ');
    }
    out.resize(n);
    return out;
}

Bytes RandomInput(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng());
    return out;
}

// Each record takes 6 to 12 bytes: six fixed, up to five zeros and sometimes one random byte. The
// last record is cut to fit n.
Bytes BinaryInput(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    std::uint32_t counter = 0;
    while (out.size() < n) {
        // A record: a tag, a growing counter, a small value, some padding.
        out.push_back(static_cast<std::uint8_t>(0xE0 + rng() % 8));
        // Stored low byte first; the steps of 1 to 3 leave the upper bytes mostly unchanged
        // between records.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(counter >> (8 * i)));
        counter += 1 + rng() % 3;
        out.push_back(static_cast<std::uint8_t>(rng() % 16));
        out.insert(out.end(), rng() % 6, 0);
        if (rng() % 7 == 0) out.push_back(static_cast<std::uint8_t>(rng()));
    }
    out.resize(n);
    return out;
}

// Joins runs of 100 to 5099 bytes, each repeating a random unit of 1 to 9 bytes. Such short
// periods invite matches that overlap their own output.
Bytes RepetitiveInput(std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        const std::size_t period = 1 + rng() % 9;
        const std::size_t len = 100 + rng() % 5000;
        Bytes unit(period);
        for (auto& b : unit) b = static_cast<std::uint8_t>(rng());
        for (std::size_t i = 0; i < len; ++i) out.push_back(unit[i % period]);
    }
    out.resize(n);
    return out;
}

const InputKind kInputKinds[4] = {
    {"text", TextInput}, {"random", RandomInput}, {"binary", BinaryInput}, {"repetitive", RepetitiveInput}};

// Returns at most step_ bytes however many are asked for, and zero once the data is used up, so
// callers must cope with short reads.
std::size_t TrickleSource::read(std::uint8_t* buf, std::size_t n) {
    n = std::min({n, step_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, n, buf);
    pos_ += n;
    return n;
}

// Takes a block whole or not at all. With 10 left, a write of 6 passes, a following 5 is refused,
// and a later 4 still fits.
bool FailingSink::write(const std::uint8_t*, std::size_t n) {
    if (n > left_) return false;
    left_ -= n;
    taken += n;
    return true;
}

}  // namespace orvane::testing
