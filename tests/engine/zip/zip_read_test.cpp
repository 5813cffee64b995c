// Reading and checking the old archive: every inconsistency stops the run
// with its warning and "Zip file structure invalid", the archive untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/testdata.h"
#include "support/zip_builder.h"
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

// Members that share bytes (zip bombs, data running into the directory)
// cannot pass the walk from the front: each local header must begin where
// the member before it ended, and the central directory must follow the
// last and name the same headers in order. Every Add, Delete or Freshen on
// such an archive stops before a byte is written, so the overlap is never
// copied into a new archive.
TEST(ZipRead, OverlappingMembersAreRefusedUntouched) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string warning;
    };
    const Case cases[] = {
        {"fifty central headers for one local header", BuildOverlappedBomb(50, 1 << 16),
         "extraneous central header signature"},
        {"each member's data quotes the next local header", BuildQuotedBomb(50, 1 << 16),
         "extraneous central header signature"},
        {"the quoted bomb behind a self-extractor's program",
         "MZ" + std::string(3000, 'x') + BuildQuotedBomb(50, 1 << 16), "local offset in central header incorrect"},
        {"a member's data runs into the central directory", BuildIntoTheDirectory(),
         "missing end signature--probably not a zip file"},
        {"a local extra field the directory does not show", BuildLongerLocalHeader(),
         "missing end signature--probably not a zip file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int action : {ZIP_ACTION_ADD, ZIP_ACTION_DELETE}) {
            SCOPED_TRACE(action);
            TempDir tmp;
            WriteFile(tmp / "bomb.zip", c.bytes);
            WriteFile(tmp / "new.txt", "new");
            ChangeDir cd(tmp.path());
            ZipOutcome o = RunZip(Job(tmp / "bomb.zip", action, {action == ZIP_ACTION_ADD ? "new.txt" : "m1"}));
            EXPECT_EQ(o.result, ZIP_ERR_FORMAT) << o.host.transcript();
            EXPECT_TRUE(o.host.hasWarning(c.warning)) << o.host.transcript();
            const auto errors = o.host.of(HostMessage::Error);
            ASSERT_EQ(errors.size(), 1u) << o.host.transcript();
            EXPECT_EQ(errors[0], "Error: Zip file structure invalid (" + (tmp / "bomb.zip").string() + ")");
            EXPECT_TRUE(ReadFile(tmp / "bomb.zip") == c.bytes);
            EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
        }
    }
}

// Archives with ZIP64 records (zip -fz, zip -fz from a pipe, 7zz from a
// pipe, bsdtar and Python with ZIP64 forced) are changed like any other: old members copied byte for byte, and
// the new archive, needing no 64-bit value, written without ZIP64 records.
TEST(ZipRead, Zip64ArchivesCanBeChanged) {
    for (const char* fixture : {"zip/zip64-forced.zip", "made/zip64-pipe.zip", "made/zip64-7zz-stdin.zip",
                                "made/zip64-bsdtar.zip", "made/zip64-python.zip"}) {
        SCOPED_TRACE(fixture);
        TempDir tmp;
        fs::copy_file(DataPath(fixture), tmp / "z.zip");
        // The test's own reader knows no ZIP64: unzip tells the members.
        const std::string before = RunTool({"unzip", "-Z1", (tmp / "z.zip").string()}).output;
        const std::string crcs = RunTool({"unzip", "-Zv", (tmp / "z.zip").string()}).output;
        WriteFile(tmp / "new.txt", "new");
        ChangeDir cd(tmp.path());
        ZipOutcome o = RunZip(Job(tmp / "z.zip", ZIP_ACTION_ADD, {"new.txt"}));
        ASSERT_EQ(o.result, 0) << o.host.transcript();
        RawZip after = ReadRawZip(tmp / "z.zip");
        ASSERT_TRUE(after.ok) << after.error;
        EXPECT_EQ(RunTool({"unzip", "-Z1", (tmp / "z.zip").string()}).output, before + "new.txt\n");
        for (const RawMember& m : after.members) {
            if (m.name == "new.txt" || m.name.back() == '/') continue;
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08x", m.crc);
            EXPECT_NE(crcs.find(crc), std::string::npos) << m.name;
        }
        EXPECT_EQ(ReadFile(tmp / "z.zip").find(std::string("PK\6\6", 4)), std::string::npos);
        EXPECT_EQ(RunTool({"unzip", "-tq", (tmp / "z.zip").string()}).status, 0);
        EXPECT_EQ(RunTool({"7zz", "t", (tmp / "z.zip").string()}).status, 0);
        EXPECT_EQ(RunTool({"bsdtar", "-tf", (tmp / "z.zip").string()}).status, 0);
    }
}

// A ZIP64 end record is the truth about the directory: the new archive is
// written without one when nothing needs it. A record whose total or
// offset does not match the directory walked keeps the archive refused;
// another count on this disk or another size is warned about, as for the
// plain end record.
TEST(ZipRead, Zip64EndRecordsAreCheckedAgainstTheDirectory) {
    const std::string bytes = ReadFile(DataPath("made/zip64-locator.zip"));
    const std::size_t end64 = bytes.rfind(std::string("PK\6\6", 4));
    ASSERT_NE(end64, std::string::npos);
    {
        TempDir tmp;
        WriteFile(tmp / "z.zip", bytes);
        WriteFile(tmp / "new.txt", "new");
        ChangeDir cd(tmp.path());
        ZipOutcome o = RunZip(Job(tmp / "z.zip", ZIP_ACTION_ADD, {"new.txt"}));
        ASSERT_EQ(o.result, 0) << o.host.transcript();
        const std::string after = ReadFile(tmp / "z.zip");
        EXPECT_EQ(after.find(std::string("PK\6\6", 4)), std::string::npos);
        EXPECT_EQ(RunTool({"unzip", "-tq", (tmp / "z.zip").string()}).status, 0);
        EXPECT_EQ(RunTool({"7zz", "t", (tmp / "z.zip").string()}).status, 0);
    }
    struct Case {
        std::size_t field;
        bool refused;
        const char* warning;
    };
    const Case cases[] = {
        {24, false, "multiple disk information ignored"},
        {32, true, "count in end of central directory incorrect"},
        {40, false, "central directory size is incorrect"},
        {48, true, "central directory start is incorrect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TempDir tmp;
        std::string other = bytes;
        other[end64 + c.field + 4] = 1;   // a value past 32 bits
        WriteFile(tmp / "z.zip", other);
        WriteFile(tmp / "new.txt", "new");
        ChangeDir cd(tmp.path());
        ZipOutcome o = RunZip(Job(tmp / "z.zip", ZIP_ACTION_ADD, {"new.txt"}));
        EXPECT_TRUE(o.host.hasWarning(c.warning)) << o.host.transcript();
        if (c.refused) {
            EXPECT_EQ(o.result, ZIP_ERR_FORMAT) << o.host.transcript();
            EXPECT_TRUE(ReadFile(tmp / "z.zip") == other);
        } else {
            EXPECT_EQ(o.result, 0) << o.host.transcript();
            EXPECT_EQ(RunTool({"unzip", "-tq", (tmp / "z.zip").string()}).status, 0);
        }
    }
}

// zip reading a pipe cannot know the sizes in advance, so it gives every
// local header a ZIP64 block and a 64-bit data descriptor, however small
// the member. Nothing in such an archive needs 64 bits: it is changed like
// any other, the streamed member copied byte for byte.
TEST(ZipRead, PipeArchivesWithSmallMembersCanBeChanged) {
    TempDir tmp;
    const std::string original = ReadFile(DataPath("zip/stdin-descriptor.zip"));
    RawZip raw = ReadRawZip(DataPath("zip/stdin-descriptor.zip"));
    ASSERT_TRUE(raw.ok) << raw.error;
    ASSERT_EQ(raw.members.size(), 1u);
    // The member as stored: local header with its ZIP64 block, data and the
    // 24-byte descriptor, all before the central directory.
    const std::string streamed = original.substr(0, FirstCentral(original));
    ASSERT_EQ(streamed.size(), 30 + 1 + 20 + raw.members[0].csize + 24);

    const fs::path zip = tmp / "p.zip";
    WriteFile(zip, original);
    WriteFile(tmp / "new.txt", "new");
    ChangeDir cd(tmp.path());
    auto check = [&](const char* step, std::vector<std::string> names) {
        SCOPED_TRACE(step);
        RawZip after = ReadRawZip(zip);
        ASSERT_TRUE(after.ok) << after.error;
        std::vector<std::string> got;
        for (const auto& m : after.members) got.push_back(m.name);
        EXPECT_EQ(got, names);
        EXPECT_EQ(RunTool({"unzip", "-tq", zip.string()}).status, 0);
        EXPECT_EQ(RunTool({"7zz", "t", zip.string()}).status, 0);
    };

    ZipOutcome o = RunZip(Job(zip, ZIP_ACTION_ADD, {"new.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    check("add", {"-", "new.txt"});
    EXPECT_TRUE(ReadFile(zip).substr(0, streamed.size()) == streamed);

    o = RunZip(Job(zip, ZIP_ACTION_DELETE, {"new.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    check("delete", {"-"});
    EXPECT_TRUE(ReadFile(zip).substr(0, streamed.size()) == streamed);

    // Replaced, the member gets a header of its own: no ZIP64 block is left
    // to promise a 64-bit descriptor the new data does not have.
    WriteFile(tmp / "-", "fresh content");
    SetMtime(tmp / "-", LocalSeconds(2031, 1, 1, 0, 0, 0));
    o = RunZip(Job(zip, ZIP_ACTION_FRESHEN, {"-"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    check("freshen", {"-"});
    RawZip after = ReadRawZip(zip);
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(after.members[0].usize, 13u);
    EXPECT_EQ(after.members[0].localBytes.find(std::string("\x01\x00\x10\x00", 4)), std::string::npos);
    EXPECT_EQ(RunTool({"unzip", "-p", zip.string(), "-"}).output, "fresh content");
}

// The same archive with a descriptor whose size needs the upper 32 bits is
// ZIP64 for real, and stays refused.
TEST(ZipRead, PipeArchiveWithALargeDescriptorSizeIsRefused) {
    TempDir tmp;
    std::string bytes = ReadFile(DataPath("zip/stdin-descriptor.zip"));
    const std::size_t descriptor = FirstCentral(bytes) - 24;
    ASSERT_EQ(bytes.substr(descriptor, 4), std::string("PK\7\10", 4));
    Put32(bytes, descriptor + 20, 1);   // the high half of the uncompressed size
    WriteFile(tmp / "z.zip", bytes);
    WriteFile(tmp / "new.txt", "new");
    ChangeDir cd(tmp.path());
    ZipOutcome o = RunZip(Job(tmp / "z.zip", ZIP_ACTION_ADD, {"new.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_FORMAT) << o.host.transcript();
    EXPECT_TRUE(o.host.hasWarning("local and central headers differ for -")) << o.host.transcript();
    EXPECT_TRUE(ReadFile(tmp / "z.zip") == bytes);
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
