// Microsoft-compress expansion through libmspack: every SZDD and KWAJ
// fixture expands to the bytes the manifest checks.
#include "codecs/lzexpand.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/testdata.h"

namespace orvane::testing {
namespace {

using namespace orvane::codecs;

// The expansion reads a descriptor it does not own; the test owns it here.
struct Input {
    // Stays negative when the open fails, and the destructor then closes nothing.
    int fd = -1;
    explicit Input(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~Input() { if (fd >= 0) ::close(fd); }
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    // A seek of zero bytes from the current place reports the offset without moving it, so a test
    // can see what a call left behind.
    off_t tell() const { return ::lseek(fd, 0, SEEK_CUR); }
};

// One manifest row, built from its tab-separated columns 0, 2, 3 and 6, counted from zero.
struct Expected {
    std::string file;
    std::string name;
    std::uint64_t size;
    std::uint32_t crc;
};

// Splits each manifest line at its tabs and keeps the rows whose second column equals the kind, in
// manifest order. A manifest that does not open yields an empty list rather than an error, so a
// caller has to check the count.
std::vector<Expected> FixturesOfKind(const std::string& kind) {
    std::ifstream in(DataPath("MANIFEST.tsv"));
    std::vector<Expected> out;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
        // Seven cells are needed before f[6] may be read, so shorter lines are skipped. The size
        // is decimal and the CRC hexadecimal; a kept row with no number in either place makes the
        // conversion throw.
        if (f.size() > 6 && f[1] == kind)
            out.push_back({f[0], f[2], std::stoull(f[3]), static_cast<std::uint32_t>(std::stoul(f[6], nullptr, 16))});
    }
    return out;
}

// The writer captures a pointer to this object, so the object must stay in place and outlive the
// last call to the writer.
struct Collect {
    std::string bytes;
    bool refuse = false;
    LzWriter writer() {
        return [this](std::span<const std::uint8_t> b) {
            // Looked up at each call, so setting it after writer() has returned still takes
            // effect. A refused block leaves the collected bytes as they were.
            if (refuse) return false;
            bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
            return true;
        };
    }
};

std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}

TEST(LzExpand, EveryFixtureExpandsToItsManifestBytes) {
    std::vector<Expected> all = FixturesOfKind("szdd");
    std::vector<Expected> kwaj = FixturesOfKind("kwaj");
    all.insert(all.end(), kwaj.begin(), kwaj.end());
    // Without this count an unreadable manifest would give the loop nothing to check, and the test
    // would pass.
    ASSERT_EQ(all.size(), 13u);
    for (const Expected& e : all) {
        Input f(DataPath(e.file).string());
        Collect out;
        LzExpandResult r;
        EXPECT_EQ(LzExpand(f.fd, out.writer(), UINT64_MAX, r), LzStatus::Ok) << e.file;
        EXPECT_EQ(r.written, e.size) << e.file;
        EXPECT_EQ(out.bytes.size(), e.size) << e.file;
        EXPECT_EQ(Crc(out.bytes), e.crc) << e.file;
        // A search that starts at position 0 and runs backwards can match only there, so this
        // tests for the folder prefix.
        EXPECT_EQ(r.format, e.file.rfind("szdd/", 0) == 0 ? LzFormat::Szdd : LzFormat::Kwaj) << e.file;
    }
}

TEST(LzExpand, HeadersGiveTheExpandedNameAndSize) {
    struct Case {
        const char* file;
        LzFormat format;
        const char* name;
        std::int64_t size;   // -1: not recorded
    } cases[] = {
        {"szdd/readme.tx_", LzFormat::Szdd, "readme.txt", 2345},
        {"szdd/DEFAULT.PA_", LzFormat::Szdd, "DEFAULT.PAl", 2912},
        {"szdd/zeros.bin_", LzFormat::Szdd, "zeros.bin_", 8192},   // the character was not kept
        {"kwaj/corpus-mszip.kwj", LzFormat::Kwaj, "corpus.txt", 300000},
        {"kwaj/mspack-hdr-f13.kwj", LzFormat::Kwaj, "1.123", 3},
        {"kwaj/readme-xor.kwj", LzFormat::Kwaj, "readme-xor", 2345},
        {"kwaj/zeros-lzh.kwj", LzFormat::Kwaj, "zeros.bin", -1},
    };
    for (const Case& c : cases) {
        std::string path = DataPath(c.file).string();
        Input f(path);
        LzInfo info;
        ASSERT_EQ(LzReadInfo(f.fd, path, info), LzStatus::Ok) << c.file;
        EXPECT_EQ(info.format, c.format) << c.file;
        EXPECT_EQ(info.expandedName, c.name) << c.file;
        // A size of -1 expects an empty optional, which differs from a recorded size of zero.
        if (c.size < 0) { EXPECT_FALSE(info.expandedSize) << c.file; }
        else { EXPECT_EQ(info.expandedSize, std::optional<std::uint64_t>(c.size)) << c.file; }
        EXPECT_EQ(f.tell(), 0) << "the caller's position is left alone";
    }
}

TEST(LzExpand, AnUnknownFileIsCopiedUnchanged) {
    TempDir dir;
    std::string plain = "not compressed at all, just text\n";
    std::ofstream(dir / "plain.txt") << plain;
    Input f((dir / "plain.txt").string());
    Collect out;
    LzExpandResult r;
    // Status and output are separate here: input reported as NotRecognised must still reach the
    // writer whole.
    EXPECT_EQ(LzExpand(f.fd, out.writer(), UINT64_MAX, r), LzStatus::NotRecognised);
    EXPECT_EQ(out.bytes, plain);
    EXPECT_EQ(r.written, plain.size());
    LzInfo info;
    EXPECT_EQ(LzReadInfo(f.fd, (dir / "plain.txt").string(), info), LzStatus::NotRecognised);
}

TEST(LzExpand, LimitsWriterFailuresAndMemory) {
    std::string path = DataPath("szdd/corpus.tx_").string();
    {
        Input f(path);
        Collect out;
        LzExpandResult r;
        EXPECT_EQ(LzExpand(f.fd, out.writer(), 1000, r), LzStatus::OutputLimit);
        EXPECT_LE(out.bytes.size(), 1000u);
    }
    {
        Input f(path);
        Collect out;
        out.refuse = true;
        LzExpandResult r;
        EXPECT_EQ(LzExpand(f.fd, out.writer(), UINT64_MAX, r), LzStatus::WriteError);
    }
    {
        Input f(DataPath("kwaj/manual-lzh.kwj").string());
        Collect out;
        LzExpandResult r;
        // The status is kept in s so that the switch is off again before the check runs; left on,
        // it would carry over into later expansions.
        LzFailAllocationsForTesting(true);
        LzStatus s = LzExpand(f.fd, out.writer(), UINT64_MAX, r);
        LzFailAllocationsForTesting(false);
        EXPECT_EQ(s, LzStatus::NoMemory);
    }
}

TEST(LzExpand, FilesCutInsideTheHeaderAreRefused) {
    // libmspack frees fields it has not set when a KWAJ header ends early.
    TempDir dir;
    for (const char* name : {"kwaj/corpus-mszip.kwj", "kwaj/readme-xor.kwj", "kwaj/mspack-hdr-f13.kwj",
                             "szdd/readme.tx_"}) {
        std::ifstream in(DataPath(name), std::ios::binary);
        std::string good((std::istreambuf_iterator<char>(in)), {});
        // Tries cuts of 0 to 63 bytes, or up to one byte below the size of a smaller fixture, so
        // the whole file is never among them.
        for (std::size_t n = 0; n < std::min<std::size_t>(good.size(), 64); ++n) {
            std::ofstream(dir / "cut", std::ios::binary | std::ios::trunc) << good.substr(0, n);
            Input f((dir / "cut").string());
            LzInfo info;
            LzStatus s = LzReadInfo(f.fd, (dir / "cut").string(), info);
            Collect out;
            LzExpandResult r;
            LzExpand(f.fd, out.writer(), 1 << 20, r);
            // Below eight bytes both calls must report NotRecognised and the expansion must copy
            // the input through. From eight bytes on they only have to return, as no status is
            // demanded.
            if (n < 8) {
                EXPECT_EQ(s, LzStatus::NotRecognised) << name << " " << n;
                EXPECT_EQ(r.status, LzStatus::NotRecognised) << name << " " << n;
                EXPECT_EQ(out.bytes, good.substr(0, n)) << name << " " << n;
            }
        }
    }
}

TEST(LzExpand, DamagedFilesFailWithoutCrashing) {
    TempDir dir;
    for (const char* name : {"szdd/readme.tx_", "kwaj/manual-lzh.kwj", "kwaj/corpus-mszip.kwj", "kwaj/manual-lzss.kwj"}) {
        std::ifstream in(DataPath(name), std::ios::binary);
        std::string good((std::istreambuf_iterator<char>(in)), {});
        Collect full;
        {
            Input f(DataPath(name).string());
            LzExpandResult r;
            ASSERT_EQ(LzExpand(f.fd, full.writer(), UINT64_MAX, r), LzStatus::Ok);
        }
        // A fixed start for each fixture makes the damage the same on every run, so a failing
        // round can be repeated.
        std::uint32_t seed = 1;
        for (int round = 0; round < 60; ++round) {
            std::string bad = good;
            if (round % 2 == 0) {
                // Even rounds cut the file at round/60 of its length: round 0 leaves it empty,
                // round 30 leaves half.
                bad.resize(static_cast<std::size_t>(round) * bad.size() / 60);
            } else {
                for (int i = 0; i < 4; ++i) {
                    // Unsigned arithmetic wraps at 32 bits by definition. From seed 1 the first
                    // value is 0x41C67EA6, so byte 0x41C67E modulo the size is overwritten with
                    // 0x41.
                    seed = seed * 1103515245u + 12345u;
                    bad[(seed >> 8) % bad.size()] = static_cast<char>(seed >> 24);
                }
            }
            std::ofstream(dir / "bad", std::ios::binary | std::ios::trunc) << bad;
            Input f((dir / "bad").string());
            Collect out;
            LzExpandResult r;
            // The status is ignored because damage can still leave a stream that expands. The
            // limit, twice the good size plus 64 KiB, is what the next check holds the output to.
            LzExpand(f.fd, out.writer(), 2 * full.bytes.size() + 65536, r);
            EXPECT_LE(out.bytes.size(), 2 * full.bytes.size() + 65536) << name << " round " << round;
        }
    }
}

}  // namespace
}  // namespace orvane::testing
