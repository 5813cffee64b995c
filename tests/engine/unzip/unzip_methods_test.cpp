// Members of the methods other archivers write (Deflate64, bzip2, LZMA,
// zstd, xz), damaged one way at a time: each such member fails on its own
// with the engine's damage message, leaves no file, and the members after
// it still come out.
#include <gtest/gtest.h>

#include "codecs/methods_support.h"   // tests/codecs
#include "support/testdata.h"
#include "support/zip_builder.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

struct Source {
    const char* method;
    const char* archive;
    const char* member;
};

const Source kSources[] = {
    {"Deflate64", "zip/7z-deflate64.zip", "docs/manual.txt"},
    {"Deflate64 (64 KiB distances)", "zip/7z-deflate64-long.zip", "repeat40k.bin"},
    {"BZip2", "zip/7z-bzip2.zip", "docs/manual.txt"},
    {"LZMA with end marker", "zip/7z-lzma.zip", "docs/manual.txt"},
    {"LZMA without end marker", "zip/7z-lzma-noeos.zip", "docs/manual.txt"},
    {"Zstd", "zip/py-zstd.zip", "docs/manual.txt"},
    {"XZ", "zip/7z-xz.zip", "docs/manual.txt"},
};

ZipMember Find(const Source& s) {
    for (ZipMember& m : ReadZipMembers(s.archive))
        if (m.name == s.member) return m;
    ADD_FAILURE() << s.archive << " has no " << s.member;
    return {};
}

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct Damage {
    const char* what;
    // Changes the member as it goes into the archive.
    void (*apply)(BuildMember& member, const ZipMember& good);
    // Only the stream's trailer is touched: a method may have given every
    // byte before it, and then the member's CRC says the data is whole.
    bool trailerOnly = false;
};

const Damage kDamage[] = {
    {"a byte changed in the middle",
     [](BuildMember& b, const ZipMember& g) { (*b.packed)[g.data.size() / 2] ^= 0x55; }},
    {"a byte changed near the start",
     [](BuildMember& b, const ZipMember&) { (*b.packed)[30] ^= 0x01; }},
    {"the data cut to half", [](BuildMember& b, const ZipMember& g) { b.packed->resize(g.data.size() / 2); }},
    {"the last 5 bytes missing",
     [](BuildMember& b, const ZipMember& g) { b.packed->resize(g.data.size() - 5); }, true},
    {"no data at all", [](BuildMember& b, const ZipMember&) { b.packed->clear(); }},
    {"a size one byte short", [](BuildMember& b, const ZipMember& g) { b.size = g.size - 1; }},
    {"a size a tenth of the real one", [](BuildMember& b, const ZipMember& g) { b.size = g.size / 10; }},
    {"a size one byte long", [](BuildMember& b, const ZipMember& g) { b.size = g.size + 1; }},
    {"a CRC that lies", [](BuildMember& b, const ZipMember& g) { b.crc = g.crc ^ 0x80; }},
    {"the data of another method's member",
     [](BuildMember& b, const ZipMember&) { b.packed = std::string(2000, '\x5A'); }},
};

// The good member, as the archive held it, keeps its method and flags.
BuildMember AsBuilt(const ZipMember& g) {
    BuildMember b;
    b.name = g.name;
    b.method = g.method;
    b.flags = g.flags;
    b.packed = Text(g.data);
    b.crc = g.crc;
    b.size = g.size;
    return b;
}

TEST(UnzipMethods, TheGoodMembersAsBuiltHereExtract) {
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.method);
        const ZipMember g = Find(s);
        TempDir dir;
        const fs::path zip = dir / "m.zip";
        WriteFile(zip, BuildZip({AsBuilt(g), {.name = "after.txt", .data = "after"}}));
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ExtractJob(zip, dir / "out"), host), 0) << host.transcript();
        const std::string out = ReadFile(dir / "out" / s.member);
        EXPECT_EQ(out.size(), g.size);
        EXPECT_EQ(CrcOf(out), g.crc);
    }
}

TEST(UnzipMethods, DamagedMembersFailOnTheirOwn) {
    for (const Source& s : kSources) {
        const ZipMember g = Find(s);
        for (const Damage& d : kDamage) {
            SCOPED_TRACE(std::string(s.method) + ": " + d.what);
            BuildMember bad = AsBuilt(g);
            d.apply(bad, g);
            TempDir dir;
            const fs::path zip = dir / "m.zip";
            WriteFile(zip, BuildZip({bad, {.name = "after.txt", .data = "after"}}));
            for (bool extract : {true, false}) {
                TestUnzipHost host;
                const int result = RunJob(extract ? ExtractJob(zip, dir / "out") : TestJob(zip), host);
                if (result == 0 && d.trailerOnly) {
                    // bzip2 keeps its end mark and whole-stream CRC after the
                    // data: without them the data still came out whole.
                    if (extract) {
                        const std::string out = ReadFile(dir / "out" / s.member);
                        EXPECT_EQ(out.size(), g.size);
                        EXPECT_EQ(CrcOf(out), g.crc);
                    }
                    continue;
                }
                EXPECT_EQ(result, 2) << host.transcript();
                ASSERT_EQ(host.count(Kind::Error), 1u) << host.transcript();
                const std::string text = host.texts(Kind::Error).front();
                EXPECT_EQ(text.rfind("ZIP damaged: file ", 0), 0u) << text;
                EXPECT_NE(text.find(fs::path(s.member).filename().string()), std::string::npos) << text;
                if (extract) {
                    // Nothing of the damaged member is left; the next one is there.
                    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"after.txt", "after"}}));
                }
            }
            std::error_code ec;
            fs::remove_all(dir / "out", ec);
        }
    }
}

}  // namespace
}  // namespace orvane::testing
