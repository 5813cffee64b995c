// New archives written by the zip engine, judged by the peer archivers
// (unzip, 7zz, bsdtar, zipinfo) and by reading the records back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <set>

#include "support/testdata.h"
#include "zipsupport.h"

namespace fs = std::filesystem;
using namespace orvane::testing;

namespace {

std::uint32_t Crc(std::string_view s) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

struct Tree {
    std::string text = TextOfSize(50000, 1);
    std::string binary = RandomBytes(70000, 2);
    std::string script = "#!/bin/sh\necho hello\n";
    std::string small = "plain ascii text\n";
};

// A varied tree: text, random bytes, an empty file, an executable, a
// read-only file, names that need UTF-8 and names that fit code page 437.
void MakeTree(const fs::path& root, const Tree& t) {
    WriteFile(root / "docs/manual.txt", t.text);
    WriteFile(root / "data/random.bin", t.binary);
    WriteFile(root / "data/empty.txt", "");
    WriteFile(root / "bin/run.sh", t.script);
    fs::permissions(root / "bin/run.sh", fs::perms(0755));
    WriteFile(root / "ro.txt", t.small);
    fs::permissions(root / "ro.txt", fs::perms(0444));
    WriteFile(root / "intl/日本語.txt", t.small);
    WriteFile(root / "intl/résumé.txt", t.small);
    WriteFile(root / "inner.zip", t.text.substr(0, 3000));
    for (const auto& e : fs::recursive_directory_iterator(root))
        SetMtime(e.path(), LocalSeconds(2021, 3, 14, 15, 9, 27));
    SetMtime(root / "docs", LocalSeconds(2020, 1, 2, 3, 4, 6));
}

TEST(ZipCreate, NewArchiveReadsBackInEveryPeerTool) {
    TempDir tmp;
    Tree t;
    MakeTree(tmp / "src", t);
    ChangeDir cd(tmp / "src");
    auto job = Job(tmp / "out.zip", ZIP_ACTION_ADD, {"docs", "data", "bin", "ro.txt", "intl", "inner.zip"});
    job.recurse = true;
    job.storePaths = true;
    ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();

    std::string zip = (tmp / "out.zip").string();
    ToolResult u = RunTool({"unzip", "-t", zip});
    EXPECT_EQ(u.status, 0) << u.output;
    EXPECT_NE(u.output.find("No errors detected"), std::string::npos) << u.output;
    ToolResult s = RunTool({"7zz", "t", zip});
    EXPECT_EQ(s.status, 0) << s.output;
    EXPECT_NE(s.output.find("Everything is Ok"), std::string::npos) << s.output;
    ToolResult l7 = RunTool({"7zz", "l", "-ba", zip});
    EXPECT_EQ(l7.status, 0) << l7.output;
    ToolResult b = RunTool({"bsdtar", "-tf", zip});
    EXPECT_EQ(b.status, 0) << b.output;
    for (const char* name : {"docs/", "docs/manual.txt", "data/random.bin", "data/empty.txt", "bin/run.sh",
                             "ro.txt", "intl/日本語.txt", "intl/résumé.txt", "inner.zip"}) {
        EXPECT_NE(b.output.find(std::string(name) + "\n"), std::string::npos) << name << "\n" << b.output;
        EXPECT_NE(l7.output.find(std::string(name).substr(0, std::string(name).size() - (std::string(name).back() == '/'))), std::string::npos) << name << "\n" << l7.output;
    }

    RawZip z = ReadRawZip(zip);
    ASSERT_TRUE(z.ok) << z.error;
    std::uint32_t when = DosTime(2021, 3, 14, 15, 9, 28);   // rounded up to an even second
    struct Expect {
        const char* name;
        const std::string* content;
        std::uint32_t mode;
        bool text;
    };
    std::string empty;
    Expect expects[] = {
        {"docs/manual.txt", &t.text, 0100644, true},  {"data/random.bin", &t.binary, 0100644, false},
        {"data/empty.txt", &empty, 0100644, false},   {"bin/run.sh", &t.script, 0100755, true},
        {"ro.txt", &t.small, 0100444, true},
    };
    for (const Expect& e : expects) {
        const RawMember* m = z.find(e.name);
        ASSERT_NE(m, nullptr) << e.name;
        EXPECT_EQ(m->usize, e.content->size()) << e.name;
        EXPECT_EQ(m->crc, Crc(*e.content)) << e.name;
        EXPECT_EQ(m->dosTime, when) << e.name;
        EXPECT_EQ(m->madeBy, 0x0332) << e.name;   // Unix, version 5.0
        EXPECT_EQ(m->externalAttr >> 16, e.mode) << e.name;
        EXPECT_EQ(m->externalAttr & 1, (e.mode & 0200) ? 0u : 1u) << e.name;
        EXPECT_EQ(m->internalAttr & 1, e.text ? 1 : 0) << e.name;
        EXPECT_EQ(m->flags & 0x0808, 0) << e.name;   // no descriptor, plain name
    }
    const RawMember* empty_ = z.find("data/empty.txt");
    EXPECT_EQ(empty_->method, 0);
    EXPECT_EQ(empty_->needed, 10);
    const RawMember* manual = z.find("docs/manual.txt");
    EXPECT_EQ(manual->method, 8);
    EXPECT_EQ(manual->needed, 20);
    EXPECT_LT(manual->csize, manual->usize / 2);
    // Files that are compressed already are stored.
    const RawMember* inner = z.find("inner.zip");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->method, 0);
    // A directory entry: stored, no data, the directory's own time and mode.
    const RawMember* docs = z.find("docs/");
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->method, 0);
    EXPECT_EQ(docs->usize, 0u);
    EXPECT_EQ(docs->dosTime, DosTime(2020, 1, 2, 3, 4, 6));
    EXPECT_EQ((docs->externalAttr >> 16) & 0170000, 040000u);
    EXPECT_EQ(docs->externalAttr & 0x10, 0x10u);
    // A name outside code page 437 is UTF-8 with flag bit 11; one that fits
    // is stored in code page 437 with a Unicode path field beside it.
    const RawMember* jp = z.find("intl/日本語.txt");
    ASSERT_NE(jp, nullptr);
    EXPECT_EQ(jp->flags & 0x0800, 0x0800);
    const RawMember* fr = z.find("intl/r\x82sum\x82.txt");
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(fr->flags & 0x0800, 0);
    EXPECT_NE(fr->centralExtra.find("intl/résumé.txt"), std::string::npos);

    // unzip restores content, times and the Unix mode bits.
    fs::create_directories(tmp / "x");
    ToolResult x = RunTool({"unzip", "-q", zip, "-d", (tmp / "x").string()});
    ASSERT_EQ(x.status, 0) << x.output;
    EXPECT_EQ(ReadFile(tmp / "x/docs/manual.txt"), t.text);
    EXPECT_EQ(ReadFile(tmp / "x/data/random.bin"), t.binary);
    EXPECT_EQ(ReadFile(tmp / "x/intl/日本語.txt"), t.small);
    EXPECT_EQ(ReadFile(tmp / "x/intl/résumé.txt"), t.small);
    EXPECT_EQ(fs::status(tmp / "x/bin/run.sh").permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(tmp / "x/ro.txt").permissions() & fs::perms::all, fs::perms(0444));
    struct stat st;
    ASSERT_EQ(::stat((tmp / "x/docs/manual.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, LocalSeconds(2021, 3, 14, 15, 9, 28));

    // 7zz and bsdtar extract the same bytes.
    ToolResult x7 = RunTool({"7zz", "x", "-y", "-o" + (tmp / "x7").string(), zip});
    ASSERT_EQ(x7.status, 0) << x7.output;
    EXPECT_EQ(ReadFile(tmp / "x7/intl/résumé.txt"), t.small);
    EXPECT_EQ(ReadFile(tmp / "x7/data/random.bin"), t.binary);
    fs::create_directories(tmp / "xb");
    ToolResult xb = RunTool({"bsdtar", "-xf", zip, "-C", (tmp / "xb").string()});
    ASSERT_EQ(xb.status, 0) << xb.output;
    EXPECT_EQ(ReadFile(tmp / "xb/intl/日本語.txt"), t.small);
    EXPECT_EQ(ReadFile(tmp / "xb/docs/manual.txt"), t.text);

    ToolResult zi = RunTool({"zipinfo", "-v", zip, "docs/manual.txt"});
    EXPECT_NE(zi.output.find("file system or operating system of origin:      Unix"), std::string::npos) << zi.output;
    EXPECT_NE(zi.output.find("version of encoding software:                   5.0"), std::string::npos);
    EXPECT_NE(zi.output.find("minimum software version required to extract:   2.0"), std::string::npos);
    EXPECT_NE(zi.output.find("compression sub-type (deflation):               normal"), std::string::npos);
    EXPECT_NE(zi.output.find("extended local header:                          no"), std::string::npos);
    EXPECT_NE(zi.output.find("apparent file type:                             text"), std::string::npos);
    EXPECT_NE(zi.output.find("Unix file attributes (100644 octal):"), std::string::npos);
}

TEST(ZipCreate, DosNamesAreShortAndMadeByDos) {
    TempDir tmp;
    WriteFile(tmp / "src/Long Name.text", "x");
    WriteFile(tmp / "src/sub dir/a+b.c", "y");
    WriteFile(tmp / "src/ro.txt", "z");
    fs::permissions(tmp / "src/ro.txt", fs::perms(0444));
    ChangeDir cd(tmp / "src");
    auto job = Job(tmp / "dos.zip", ZIP_ACTION_ADD, {"Long Name.text", "sub dir/a+b.c", "ro.txt"});
    job.storePaths = true;
    job.dosNames = true;
    ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip z = ReadRawZip(tmp / "dos.zip");
    ASSERT_TRUE(z.ok) << z.error;
    ASSERT_NE(z.find("LONGNAME.TEX"), nullptr);
    ASSERT_NE(z.find("SUBDIR/A_B.C"), nullptr);
    const RawMember* ro = z.find("RO.TXT");
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(ro->madeBy, 20);
    EXPECT_EQ(ro->externalAttr, 1u);   // the DOS attribute byte: read-only
    EXPECT_EQ(z.find("LONGNAME.TEX")->externalAttr, 0u);
    ToolResult zi = RunTool({"zipinfo", "-v", (tmp / "dos.zip").string(), "RO.TXT"});
    EXPECT_NE(zi.output.find("MS-DOS, OS/2 or NT FAT"), std::string::npos) << zi.output;
    EXPECT_NE(zi.output.find("version of encoding software:                   2.0"), std::string::npos);
    EXPECT_EQ(RunTool({"unzip", "-t", (tmp / "dos.zip").string()}).status, 0);
}

// The level's flag bits, the stored fallback and the store-everything method.
TEST(ZipCreate, LevelsFlagsAndStoredFallback) {
    TempDir tmp;
    std::string text = TextOfSize(40000, 7);
    std::string hundred = RandomBytes(100, 3);
    std::string noise = RandomBytes(300000, 4);
    WriteFile(tmp / "t.txt", text);
    WriteFile(tmp / "r100.bin", hundred);
    WriteFile(tmp / "noise.bin", noise);
    ChangeDir cd(tmp.path());
    struct Case {
        int method, level;
        std::uint16_t flagBits;
    } cases[] = {{-1, 1, 4}, {-1, 5, 0}, {-1, 9, 2}, {0, 0, 0}};
    for (const Case& c : cases) {
        fs::path zip = tmp / ("l" + std::to_string(c.level) + ".zip");
        auto job = Job(zip, ZIP_ACTION_ADD, {"t.txt", "r100.bin", "noise.bin"});
        job.method = c.method;
        job.level = c.level;
        ZipOutcome o = RunZip(job);
        ASSERT_EQ(o.result, 0) << o.host.transcript();
        RawZip z = ReadRawZip(zip);
        ASSERT_TRUE(z.ok) << z.error;
        const RawMember* t = z.find("t.txt");
        const RawMember* r = z.find("r100.bin");
        const RawMember* n = z.find("noise.bin");
        ASSERT_TRUE(t && r && n);
        if (c.method == 0) {
            for (const RawMember* m : {t, r, n}) {
                EXPECT_EQ(m->method, 0);
                EXPECT_EQ(m->csize, m->usize);
                EXPECT_EQ(m->needed, 10);
            }
        } else {
            EXPECT_EQ(t->method, 8);
            EXPECT_EQ(t->flags & 6, c.flagBits) << "level " << c.level;
            EXPECT_EQ(t->internalAttr, 1);
            // 100 random bytes do not shrink: stored whole.
            EXPECT_EQ(r->method, 0);
            EXPECT_EQ(r->needed, 10);
            EXPECT_EQ(r->csize, 100u);
            // A large incompressible file stays deflated (stored blocks inside).
            EXPECT_EQ(n->method, 8);
            EXPECT_EQ(n->internalAttr, 0);
        }
        EXPECT_EQ(RunTool({"unzip", "-t", zip.string()}).status, 0);
    }
}

TEST(ZipCreate, NamesStoredWithoutPaths) {
    TempDir tmp;
    WriteFile(tmp / "w/a/one.txt", "1");
    WriteFile(tmp / "w/b/two.txt", "2");
    ChangeDir cd(tmp.path());
    ZipOutcome o = RunZip(Job(tmp / "flat.zip", ZIP_ACTION_ADD, {"w/a/one.txt", "/" + (tmp / "w/b/two.txt").string()}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip z = ReadRawZip(tmp / "flat.zip");
    ASSERT_EQ(z.members.size(), 2u);
    EXPECT_NE(z.find("one.txt"), nullptr);
    EXPECT_NE(z.find("two.txt"), nullptr);

    auto job = Job(tmp / "paths.zip", ZIP_ACTION_ADD, {"w/a/one.txt", (tmp / "w/b/two.txt").string()});
    job.storePaths = true;
    o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    z = ReadRawZip(tmp / "paths.zip");
    EXPECT_NE(z.find("w/a/one.txt"), nullptr);
    // Only the leading "/" goes from an absolute name.
    EXPECT_NE(z.find((tmp / "w/b/two.txt").string().substr(1)), nullptr);
}

// In the exact mode a name is the one file (or directory) it names: never a
// pattern, never looked for again in the subdirectories.
TEST(ZipCreate, LiteralNamesAreNeverExpanded) {
    TempDir tmp;
    WriteFile(tmp / "a.txt", "a");
    WriteFile(tmp / "b.txt", "b");
    WriteFile(tmp / "sub/a.txt", "sub a");
    ChangeDir cd(tmp.path());
    auto names = [](const fs::path& zip) {
        std::set<std::string> out;
        for (const auto& m : ReadRawZip(zip).members) out.insert(m.name);
        return out;
    };
    struct Case {
        const char* what;
        std::vector<std::string> given;
        bool exact;
        std::set<std::string> stored;   // empty: nothing to do
    };
    const Case cases[] = {
        {"a name searched below as well", {"a.txt"}, false, {"a.txt", "sub/a.txt"}},
        {"a literal name", {"a.txt"}, true, {"a.txt"}},
        {"a pattern", {"*.txt"}, false, {"a.txt", "b.txt", "sub/a.txt"}},
        {"a literal name that looks like a pattern", {"*.txt"}, true, {}},
        {"a literal directory is still descended", {"sub"}, true, {"sub/", "sub/a.txt"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path zip = tmp / ("l" + std::to_string(n++) + ".zip");
        auto job = Job(zip, ZIP_ACTION_ADD, c.given);
        job.recurse = true;
        job.storePaths = true;
        job.exactNames = c.exact;
        ZipOutcome o = RunZip(job);
        if (c.stored.empty()) {
            EXPECT_EQ(o.result, ZIP_ERR_NOTHING) << o.host.transcript();
            EXPECT_TRUE(o.host.hasWarning("name not matched: " + c.given[0]));
            EXPECT_FALSE(fs::exists(zip));
            continue;
        }
        ASSERT_EQ(o.result, 0) << o.host.transcript();
        EXPECT_EQ(names(zip), c.stored);
    }

    // A freshen does not take a literal name as a pattern for members either
    // (l2.zip is the pattern case's archive: it holds all three files).
    WriteFile(tmp / "a.txt", "newer a");
    SetMtime(tmp / "a.txt", LocalSeconds(2031, 1, 1, 0, 0, 0));
    auto job = Job(tmp / "l2.zip", ZIP_ACTION_FRESHEN, {"*.txt"});
    job.exactNames = true;
    const std::string before = ReadFile(tmp / "l2.zip");
    ZipOutcome o = RunZip(job);
    EXPECT_EQ(o.result, ZIP_ERR_NOTHING) << o.host.transcript();
    EXPECT_TRUE(ReadFile(tmp / "l2.zip") == before);
    job.exactNames = false;
    o = RunZip(job);
    EXPECT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_EQ(ReadRawZip(tmp / "l2.zip").find("a.txt")->usize, 7u);
}

}  // namespace
