// The gzip branch: every member of a file, every trailer checked, the time
// stamp, and damaged files that must not pass for good ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include <zlib.h>

#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// What gzip itself makes of a file.
std::string GzipDecompress(const fs::path& file) {
    // The file goes in through stdin, so gzip never judges its name or suffix. The single quotes
    // keep spaces in the path whole; a path with a quote of its own would end them early.
    std::string cmd = "gzip -dc < '" + file.string() + "'";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[65536];
    // When popen fails, `p` is null and the test stops before `n` is read, so the result is an
    // empty string. The exit status is not looked at either, which is why a caller that needs
    // proof of a real run must check the text it gets.
    for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) ::pclose(p);
    return out;
}

// Runs one extraction with the output name fixed to out.bin, whatever the archive is called, and
// returns the job's result: 0 for success, 2 for damage in the tests below. A `dosTime` of 0 means
// no time was requested, and the header's own stamp is then used. The compress (.Z) test goes
// through here too, with the same job kind.
int Gunzip(const fs::path& archive, const fs::path& target, TestUnzipHost& host, std::uint32_t dosTime = 0) {
    engine::UnzipJob job = ExtractJob(archive, target);
    job.kind = engine::kKindGzip;
    job.names = {"out.bin"};
    job.kindValue = dosTime;
    return RunJob(job, host);
}

TEST(Ungz, EveryMemberInOrderAsGzipSees) {
    TempDir dir;
    fs::path two = DataPath("gz/two-members.gz");
    TestUnzipHost host;
    ASSERT_EQ(Gunzip(two, dir / "out", host), 0) << host.transcript();
    std::string expected = GzipDecompress(two);
    // Checks the reference itself: without it, a gzip that failed to run and an engine that wrote
    // nothing would compare equal.
    ASSERT_EQ(expected.size(), 517u + 1000u);
    EXPECT_EQ(ReadFile(dir / "out" / "out.bin"), expected);

    // Many members, made by the real gzip, and padding after them.
    std::string parts;
    // The parts hold 1000, 8777, 16554, 24331 and 32108 bytes of 'a' to 'e', so a lost, repeated
    // or swapped member changes the output. `part` is rewritten each round, while `>>` strings the
    // members together in many.gz.
    for (int i = 0; i < 5; ++i) {
        WriteFile(dir / "part", std::string(1000 + i * 7777, static_cast<char>('a' + i)));
        std::string cmd = "gzip -c '" + (dir / "part").string() + "' >> '" + (dir / "many.gz").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string many = ReadFile(dir / "many.gz");
    WriteFile(dir / "padded.gz", many + std::string(512, '\0'));
    for (const char* name : {"many.gz", "padded.gz"}) {
        SCOPED_TRACE(name);
        TestUnzipHost h;
        // The second pass must start without the first one's out.bin, or a leftover file could
        // pass for its output.
        fs::remove_all(dir / "m");
        ASSERT_EQ(Gunzip(dir / name, dir / "m", h), 0) << h.transcript();
        // The reference is many.gz for both names, because the zero padding must add nothing to
        // the output.
        EXPECT_EQ(ReadFile(dir / "m" / "out.bin"), GzipDecompress(dir / "many.gz"));
        EXPECT_EQ(h.count(Kind::Warning), 0u);
    }
    // Something else after the last member is left alone, with a warning.
    WriteFile(dir / "junk.gz", many + "trailing junk");
    TestUnzipHost junk;
    ASSERT_EQ(Gunzip(dir / "junk.gz", dir / "j", junk), 0);
    EXPECT_EQ(junk.count(Kind::Warning), 1u) << junk.transcript();
    EXPECT_EQ(ReadFile(dir / "j" / "out.bin"), GzipDecompress(dir / "many.gz"));
}

TEST(Ungz, TrailerMismatchIsAnError) {
    TempDir dir;
    std::string good = ReadFile(DataPath("gz/readme.txt.gz"));
    struct Case {
        std::size_t fromEnd;   // the trailer byte changed, counted from the end
        const char* text;
    };
    const Case cases[] = {
        {8, "Bad CRC"},   // first byte of the CRC
        {1, "size"},      // last byte of the length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string bad = good;
        // The trailer is the last eight bytes: the CRC-32, then the length, both low byte first.
        // Counting 8 from the end hits the CRC's lowest byte, and 1 hits the length's highest.
        // Flipping one bit guarantees a different value, and the deflate data stays intact, so
        // only the trailer check can notice.
        bad[bad.size() - c.fromEnd] ^= 0x40;
        WriteFile(dir / "bad.gz", bad);
        WriteFile(dir / "out" / "out.bin", "kept");
        TestUnzipHost host;
        host.overwriteAnswers = {engine::kReplace};
        EXPECT_EQ(Gunzip(dir / "bad.gz", dir / "out", host), 2);
        ASSERT_EQ(host.count(Kind::Error), 1u) << host.transcript();
        EXPECT_EQ(host.events.back().errorClass, 7004);
        EXPECT_NE(host.events.back().text.find(c.text), std::string::npos) << host.events.back().text;
        // `rfind(prefix, 0) == 0` is a starts-with test. The message has to name the output file,
        // not the archive.
        EXPECT_EQ(host.events.back().text.rfind("gzip damaged: file " + (dir / "out" / "out.bin").string(), 0), 0u);
        // The file the user agreed to replace is still there.
        EXPECT_EQ(ReadFile(dir / "out" / "out.bin"), "kept");
        // No partial or temporary output may stay beside the kept file.
        EXPECT_EQ(EntriesUnder(dir / "out"), std::vector<std::string>{"out.bin"});
    }
}

TEST(Ungz, TruncatedAndCorruptStreamsAreErrors) {
    TempDir dir;
    std::string good = ReadFile(DataPath("gz/corpus.txt.gz"));
    // The cuts fall in different places: with 3 bytes gone, the CRC is whole but only one byte of
    // the length is left, and 10 bytes are just the fixed header. The last two cases change the
    // header alone: method 7 instead of 8 (deflate), and flag bit 0x20, which the format reserves.
    const std::pair<const char*, std::string> cases[] = {
        {"fixture", ReadFile(DataPath("bad/tgz-truncated.tgz"))},
        {"no trailer", good.substr(0, good.size() - 8)},
        {"half trailer", good.substr(0, good.size() - 3)},
        {"half stream", good.substr(0, good.size() / 2)},
        {"header only", good.substr(0, 10)},
        {"bad method", std::string("\x1f\x8b\x07", 3) + good.substr(3)},
        {"reserved flag", std::string("\x1f\x8b\x08\x20", 4) + good.substr(4)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        WriteFile(dir / "bad.gz", bytes);
        TestUnzipHost host;
        fs::remove_all(dir / "out");
        EXPECT_EQ(Gunzip(dir / "bad.gz", dir / "out", host), 2);
        EXPECT_EQ(host.count(Kind::Error), 1u) << host.transcript();
        EXPECT_TRUE(EntriesUnder(dir / "out").empty());
    }
}

// A gzip member of `data` whose header carries the optional fields that
// `flags` names (extra field, name, comment, header CRC).
std::string Member(const std::string& data, std::uint8_t flags) {
    std::string h("\x1f\x8b\x08", 3);
    h += static_cast<char>(flags);
    // The lengths are given explicitly because the literals contain zero bytes. These six bytes
    // are the time stamp, the extra flags and the system, and complete the ten-byte fixed header.
    h += std::string("\x00\xf1\x53\x5f\x00\x03", 6);
    // Length 4, then a subfield "AB" with no data. The literal is split because a hex escape takes
    // every hex digit after it, so `\x00AB` would be read as one escape. The optional fields must
    // follow in this order, which is not the order of their flag bits.
    if (flags & 0x04) h += std::string("\x04\x00" "AB\x00\x00", 6);
    if (flags & 0x08) h += std::string("stored-name.txt\0", 16);
    if (flags & 0x10) h += std::string("a comment\0", 10);
    if (flags & 0x02) {
        // The header CRC is the low 16 bits of a CRC-32 over all header bytes before it, so it has
        // to be added last.
        auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(h.data()), h.size()));
        h += static_cast<char>(crc & 0xFF);
        h += static_cast<char>((crc >> 8) & 0xFF);
    }
    z_stream zs{};
    // Negative window bits give a raw deflate stream; the gzip header and trailer around it are
    // written by hand here.
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The 64 spare bytes leave room for short data that grows when packed, so that a single
    // Z_FINISH call can end the stream.
    std::string packed(data.size() + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_out = static_cast<uInt>(packed.size());
    deflate(&zs, Z_FINISH);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    auto le32 = [](std::uint32_t v) {
        std::string out(4, '\0');
        for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    return h + packed + le32(crc) + le32(static_cast<std::uint32_t>(data.size()));
}

TEST(Ungz, EveryOptionalHeaderFieldIsSteppedOver) {
    // Each member has other optional fields; gzip itself reads them all.
    TempDir dir;
    std::string file, want;
    // 0x1E sets all four optional fields at once, and 0x0C the extra field with the name. Each
    // text carries its flags in decimal (0x1E gives "30"), so a mismatch shows which member went
    // wrong.
    for (std::uint8_t flags : {0x00, 0x02, 0x04, 0x08, 0x10, 0x1E, 0x0C}) {
        std::string part = "member with flags " + std::to_string(flags) + "\n";
        file += Member(part, flags);
        want += part;
    }
    WriteFile(dir / "fields.gz", file);
    // Real gzip must accept the handmade file first; a failure here points at `Member`, not at the
    // engine.
    EXPECT_EQ(GzipDecompress(dir / "fields.gz"), want);
    TestUnzipHost host;
    ASSERT_EQ(Gunzip(dir / "fields.gz", dir / "out", host), 0) << host.transcript();
    EXPECT_EQ(ReadFile(dir / "out" / "out.bin"), want);
    EXPECT_EQ(host.count(Kind::Warning), 0u);
}

TEST(Ungz, StampsTheRequestsTimeElseTheHeaders) {
    TempDir dir;
    struct stat st;
    // The high half is the date: years since 1980 (25), month, day. The low half is the time, with
    // seconds in steps of two, so 3 stands for 6.
    std::uint32_t dos = ((25u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u);   // 2005-02-03 04:05:06
    TestUnzipHost host;
    ASSERT_EQ(Gunzip(DataPath("gz/readme.txt.gz"), dir / "a", host, dos), 0);
    ASSERT_EQ(::stat((dir / "a" / "out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, ManifestTime("2005-02-03 04:05:06"));

    TestUnzipHost header;
    ASSERT_EQ(Gunzip(DataPath("gz/readme.txt.gz"), dir / "b", header), 0);
    ASSERT_EQ(::stat((dir / "b" / "out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, ManifestTime("2021-03-14 15:09:26"));
}

TEST(Ungz, TestModeChecksWithoutWriting) {
    TestUnzipHost host;
    engine::UnzipJob job = TestJob(DataPath("gz/two-members.gz"));
    job.kind = engine::kKindGzip;
    EXPECT_EQ(RunJob(job, host), 0) << host.transcript();
    // One status event for the whole file, although it holds two members.
    EXPECT_EQ(host.count(Kind::Status), 1u);
    TestUnzipHost bad;
    engine::UnzipJob badJob = TestJob(DataPath("bad/tgz-truncated.tgz"));
    badJob.kind = engine::kKindGzip;
    EXPECT_EQ(RunJob(badJob, bad), 2);
}

}  // namespace
}  // namespace orvane::testing

namespace orvane::testing {
namespace {

TEST(Unz, CompressFlagsAndDamage) {
    TempDir dir;
    std::string good = ReadFile(DataPath("Z/manual-b16.txt.Z"));
    ASSERT_EQ(static_cast<unsigned char>(good[2]), 0x90u);   // block mode, 16 bits: accepted
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;   // null: decodes
    };
    // The third byte holds the largest code width in its low five bits and block mode in 0x80. So
    // 0xB0 is 0x90 plus the undefined bit 0x20, and 0x91 asks for 17 bits, one more than the limit
    // of 16.
    auto withFlags = [&](unsigned char flags) {
        std::string b = good;
        b[2] = static_cast<char>(flags);
        return b;
    };
    // In the last case the first 9-bit code is all ones, 511, but a stream has to open with a
    // literal below 256.
    const Case cases[] = {
        {"0x90", good, nullptr},
        {"0xB0", withFlags(0xB0), "unknown flags"},
        {"0x91", withFlags(0x91), "compressed with too many bits"},
        {"not compress", "plain text, neither gzip nor compress", "corrupt input."},
        {"bad first code", std::string("\x1f\x9d\x90\xff\xff\xff\xff", 7), "corrupt input."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "in.Z", c.bytes);
        fs::remove_all(dir / "out");
        TestUnzipHost host;
        int result = Gunzip(dir / "in.Z", dir / "out", host);
        if (!c.text) {
            EXPECT_EQ(result, 0) << host.transcript();
            EXPECT_EQ(CrcOf(ReadFile(dir / "out" / "out.bin")), 0x7A5D96CCu);
            continue;
        }
        EXPECT_EQ(result, 2);
        // The decoder's own text, as a plain error box (no class).
        ASSERT_EQ(host.count(Kind::Error), 1u) << host.transcript();
        EXPECT_EQ(host.events.back().text, c.text);
        EXPECT_EQ(host.events.back().errorClass, 0);
        EXPECT_TRUE(EntriesUnder(dir / "out").empty());
    }
}

// A request that names no member: the output is named after the archive
// by the same rule the list uses, and never takes the archive's own name.
TEST(Ungz, WithoutANameTheOutputIsNamedAfterTheArchive) {
    TempDir dir;
    const std::string data = ReadFile(DataPath("gz/readme.txt.gz"));
    // Suffixes match in either case and after '.', '-' or '_'. A name with no known suffix gets
    // ".out" added, so the output cannot land on the archive's name.
    const std::pair<const char*, const char*> cases[] = {
        {"notes.TGZ", "notes.tar"}, {"a.tar-gz", "a.tar"}, {"log_z", "log"}, {"plain", "plain.out"}};
    for (const auto& [archive, output] : cases) {
        SCOPED_TRACE(archive);
        // Every archive holds the same gzip data, so only the naming differs between the cases.
        WriteFile(dir / archive, data);
        engine::UnzipJob job = ExtractJob(dir / archive, dir / "out");
        job.kind = engine::kKindGzip;
        TestUnzipHost host;
        ASSERT_EQ(RunJob(job, host), 0) << host.transcript();
        EXPECT_EQ(ReadFile(dir / "out" / output).size(), 2345u);
    }
}

}  // namespace
}  // namespace orvane::testing
