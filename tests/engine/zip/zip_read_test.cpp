// Reading and checking the old archive: every inconsistency stops the run
// with its warning and "Zip file structure invalid", the archive untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/testdata.h"
#include "zipsupport.h"

namespace fs = std::filesystem;
using namespace orvane::testing;
using namespace orvane::zip;

namespace {

void Put16(std::string& s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    Put16(s, at, static_cast<std::uint16_t>(v));
    Put16(s, at + 2, static_cast<std::uint16_t>(v >> 16));
}
std::size_t EndOffset(const std::string& s) { return s.rfind(std::string("PK\5\6", 4)); }
std::size_t FirstCentral(const std::string& s) { return s.find(std::string("PK\1\2", 4)); }

struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
    int result;
    std::vector<std::string> warnings;
};

// Each damage is applied to a copy of deflate-normal.zip (made by zip).
std::vector<Damage> Damages() {
    return {
        {"central CRC differs from local",
         [](std::string& s) { s[FirstCentral(s) + 16] ^= 0x5a; },
         ZIP_ERR_FORMAT,
         {"Warning: local and central headers differ for readme.txt", "Warning:  offset 10--local = "}},
        {"local offset wrong",
         [](std::string& s) { Put32(s, FirstCentral(s) + 42, 7); },
         ZIP_ERR_FORMAT,
         {"Warning: local offset in central header incorrect for readme.txt"}},
        {"central name differs",
         [](std::string& s) { s[FirstCentral(s) + 46] = 'R'; },
         ZIP_ERR_FORMAT,
         {"Warning: names in local and central differ for readme.txt"}},
        {"entry count wrong",
         [](std::string& s) { Put16(s, EndOffset(s) + 10, 3); },
         ZIP_ERR_FORMAT,
         {"Warning: count in end of central directory incorrect"}},
        {"central directory start wrong",
         [](std::string& s) { Put32(s, EndOffset(s) + 16, 5); },
         ZIP_ERR_FORMAT,
         {"Warning: central directory start is incorrect"}},
        {"central directory size wrong (only a warning)",
         [](std::string& s) { Put32(s, EndOffset(s) + 12, 5); },
         ZIP_OK,
         {"Warning: central directory size is incorrect (made by stzip?)"}},
        {"disk numbers set (only a warning)",
         [](std::string& s) { Put16(s, EndOffset(s) + 4, 1); },
         ZIP_OK,
         {"Warning: multiple disk information ignored"}},
        {"garbage after the end record (only a warning)",
         [](std::string& s) { s += "trailing bytes"; },
         ZIP_OK,
         {"Warning: garbage at end of zip file ignored"}},
        {"no end record",
         [](std::string& s) { s.resize(EndOffset(s)); s += "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"; },
         ZIP_ERR_FORMAT,
         {"Warning: missing end signature--probably not a zip file"}},
        {"cut in the middle of a member",
         [](std::string& s) { s.resize(2000); },
         ZIP_ERR_EOF,
         {}},
        {"zero-length name",
         [](std::string& s) { Put16(s, 26, 0); },
         ZIP_ERR_FORMAT,
         {"Warning: zero-length name for entry #1"}},
        {"not an archive at all",
         [](std::string& s) { s = "just some text, no signature in here\n"; },
         ZIP_ERR_EOF,
         {}},
    };
}

TEST(ZipRead, DamagedArchivesAreRefusedUntouched) {
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.what);
        TempDir tmp;
        std::string bytes = ReadFile(DataPath("zip/deflate-normal.zip"));
        d.apply(bytes);
        WriteFile(tmp / "d.zip", bytes);
        WriteFile(tmp / "new.txt", "new");
        ChangeDir cd(tmp.path());
        ZipOutcome o = RunZip(Job(tmp / "d.zip", ZIP_ACTION_ADD, {"new.txt"}));
        EXPECT_EQ(o.result, d.result) << o.host.transcript();
        for (const std::string& w : d.warnings) EXPECT_TRUE(o.host.hasWarning(w)) << w << "\n" << o.host.transcript();
        auto errors = o.host.of(HostMessage::Error);
        if (d.result == ZIP_OK) {
            EXPECT_TRUE(errors.empty());
            RawZip z = ReadRawZip(tmp / "d.zip");
            ASSERT_TRUE(z.ok) << z.error;
            EXPECT_NE(z.find("new.txt"), nullptr);
            EXPECT_EQ(RunTool({"unzip", "-tq", (tmp / "d.zip").string()}).status, 0);
        } else {
            ASSERT_EQ(errors.size(), 1u) << o.host.transcript();
            std::string text = d.result == ZIP_ERR_EOF ? "Unexpected end of zip file" : "Zip file structure invalid";
            EXPECT_EQ(errors[0], "Error: " + text + " (" + (tmp / "d.zip").string() + ")");
            EXPECT_TRUE(ReadFile(tmp / "d.zip") == bytes);
        }
        EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
    }
}

// ZIP64 is refused rather than misread: archives made with zip -fz and from
// a pipe (ZIP64 local headers).
TEST(ZipRead, Zip64ArchivesAreRefused) {
    for (const char* fixture : {"zip/zip64-forced.zip", "zip/stdin-descriptor.zip"}) {
        SCOPED_TRACE(fixture);
        TempDir tmp;
        fs::copy_file(DataPath(fixture), tmp / "z.zip");
        std::string before = ReadFile(tmp / "z.zip");
        WriteFile(tmp / "new.txt", "new");
        ChangeDir cd(tmp.path());
        ZipOutcome o = RunZip(Job(tmp / "z.zip", ZIP_ACTION_ADD, {"new.txt"}));
        EXPECT_EQ(o.result, ZIP_ERR_FORMAT) << o.host.transcript();
        EXPECT_TRUE(o.host.hasWarning("ZIP64")) << o.host.transcript();
        EXPECT_TRUE(ReadFile(tmp / "z.zip") == before);
    }
}

// A self-extracting program whose offsets were never adjusted: the central
// directory points at the wrong places, so it is refused as it stands.
TEST(ZipRead, UnadjustedPrefixIsRefused) {
    TempDir tmp;
    fs::copy_file(DataPath("zip/sfx-prefix-unadjusted.zip"), tmp / "s.zip");
    std::string before = ReadFile(tmp / "s.zip");
    ZipOutcome o = RunZip(Job(tmp / "s.zip", ZIP_ACTION_DELETE, {"readme.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_FORMAT);
    EXPECT_TRUE(o.host.hasWarning("local offset in central header incorrect for readme.txt")) << o.host.transcript();
    EXPECT_TRUE(ReadFile(tmp / "s.zip") == before);
}

// Members whose sizes are only in a data descriptor (zip writing to a
// pipe) are found by their descriptor and copied with it.
TEST(ZipRead, StreamedMembersWithDescriptorsAreCopiedWhole) {
    TempDir tmp;
    fs::copy_file(DataPath("zip/stream-descriptor.zip"), tmp / "s.zip");
    RawZip before = ReadRawZip(tmp / "s.zip");
    ASSERT_TRUE(before.ok);
    WriteFile(tmp / "new.txt", "new");
    ChangeDir cd(tmp.path());
    ZipOutcome o = RunZip(Job(tmp / "s.zip", ZIP_ACTION_ADD, {"new.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip after = ReadRawZip(tmp / "s.zip");
    ASSERT_TRUE(after.ok) << after.error;
    for (const auto& m : before.members) {
        const RawMember* n = after.find(m.name);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->localBytes, m.localBytes) << m.name;
    }
    EXPECT_EQ(RunTool({"unzip", "-tq", (tmp / "s.zip").string()}).status, 0);
    EXPECT_EQ(RunTool({"7zz", "t", (tmp / "s.zip").string()}).status, 0);
}

// An empty file of the archive's name is a new archive; it is replaced at
// the end, keeping its mode, never deleted first.
TEST(ZipRead, EmptyFileBecomesTheNewArchive) {
    TempDir tmp;
    WriteFile(tmp / "e.zip", "");
    fs::permissions(tmp / "e.zip", fs::perms(0640));
    WriteFile(tmp / "a.txt", "a");
    ChangeDir cd(tmp.path());
    ZipOutcome o = RunZip(Job(tmp / "e.zip", ZIP_ACTION_ADD, {"a.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_EQ(ReadRawZip(tmp / "e.zip").members.size(), 1u);
    EXPECT_EQ(fs::status(tmp / "e.zip").permissions() & fs::perms::all, fs::perms(0640));
}

TEST(ZipRead, ArchiveThatIsADirectoryIsRefused) {
    TempDir tmp;
    fs::create_directory(tmp / "dir.zip");
    WriteFile(tmp / "a.txt", "a");
    ChangeDir cd(tmp.path());
    ZipOutcome o = RunZip(Job(tmp / "dir.zip", ZIP_ACTION_ADD, {"a.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_CREATE);
    EXPECT_TRUE(fs::is_directory(tmp / "dir.zip"));
}

}  // namespace
