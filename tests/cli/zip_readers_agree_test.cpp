// The three readers of a ZIP archive agree on what its members are called:
// every member the list shows is found under that very name by the unzip
// engine (extract it, test the archive) and by the zip engine (delete it,
// freshen it), over every ZIP archive in the test data and over archives
// whose name fields disagree with each other.
//
// Through the built orvane-cli, as a user runs it: a member that one reader
// names differently is not found by the next, and that shows as an
// extraction that succeeds without writing a file, or a delete that matches
// nothing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "support/testdata.h"
#include "support/zip_builder.h"
#include "support/ziptools.h"

namespace fs = std::filesystem;
using namespace orvane::testing;

namespace {

const std::string kCli = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";

ToolResult Cli(std::vector<std::string> args, const fs::path& cwd = {}) {
    args.insert(args.begin(), kCli);
    return RunTool(args, cwd);
}

struct Listed {
    bool opened = false;
    std::string output;
    std::vector<std::string> names;
    std::map<std::string, std::string> sizes;
};

// The member names orvane-cli list shows (the first column of each line).
Listed List(const fs::path& archive) {
    Listed l;
    ToolResult r = Cli({"list", "--", archive.string()});
    l.opened = r.status == 0;
    l.output = r.output;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string name = line.substr(0, tab);
        const std::size_t next = line.find('\t', tab + 1);
        l.names.push_back(name);
        l.sizes[name] = line.substr(tab + 1, next - tab - 1);
    }
    return l;
}

std::size_t FilesUnder(const fs::path& dir) {
    if (!fs::exists(dir)) return 0;
    std::size_t n = 0;
    // A link member is written as a link, whose target may not be there.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_symlink() || e.is_regular_file()) ++n;
    return n;
}

// A name the zip engine can take from the disk as it stands: relative,
// without "." or ".." components or "\".
bool IsPlainPath(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    std::istringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    return name.back() != '/';
}

std::string BaseName(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Every listed member, through each engine, by its listed name.
void CheckReadersAgree(const fs::path& archive) {
    const Listed listed = List(archive);
    if (!listed.opened) return;   // refused with its message: nothing to agree on
    const std::string original = ReadFile(archive);

    // The unzip engine: a test of the whole archive names every member it
    // tests; when all of them pass, each must also extract by its name.
    const ToolResult tested = Cli({"test", "--", archive.string()});
    const bool allGood = tested.status == 0;
    for (const std::string& name : listed.names) {
        SCOPED_TRACE("member " + name);
        if (allGood) {
            EXPECT_NE(tested.output.find("Testing " + BaseName(name)), std::string::npos) << tested.output;
        }

        TempDir out;
        const ToolResult r = Cli({"extract", "--paths", "--quiet", "--", archive.string(),
                                  (out / "t").string(), name});
        // Success means the member was written; a member that cannot be
        // (a method not built in, encrypted, a hostile name) says so with a
        // failing status. Success with nothing written is a name not found.
        if (r.status == 0) {
            EXPECT_EQ(FilesUnder(out / "t"), 1u) << r.output;
        }
        // A name that is no file name (a NUL byte cut it short), or a link
        // that would lead out of the target, is found and refused; every
        // other member of a sound archive extracts.
        const bool refusedName = r.output.find("cannot be used as a file name") != std::string::npos ||
                                 r.output.find("would lead outside the target directory") != std::string::npos;
        if (allGood && !refusedName) {
            EXPECT_EQ(r.status, 0) << r.output;
        }
    }

    // The zip engine, on copies: a delete by the listed name removes that
    // member; a freshen by it replaces it. An archive the engine will not
    // change says why, and never "nothing matched".
    for (const std::string& name : listed.names) {
        SCOPED_TRACE("member " + name);
        {
            TempDir tmp;
            const fs::path copy = tmp / "copy.zip";
            WriteFile(copy, original);
            const ToolResult r = Cli({"delete", "-q", "--", copy.string(), name}, tmp.path());
            EXPECT_EQ(r.output.find("name not matched"), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("Nothing to do"), std::string::npos) << r.output;
            if (r.status == 0) {
                const Listed after = List(copy);
                EXPECT_EQ(after.names.size() + 1, listed.names.size()) << after.output;
                EXPECT_EQ(std::count(after.names.begin(), after.names.end(), name),
                          std::count(listed.names.begin(), listed.names.end(), name) - 1)
                    << after.output;
            } else {
                EXPECT_TRUE(ReadFile(copy) == original);
            }
        }
        if (!IsPlainPath(name)) continue;
        {
            TempDir tmp;
            const fs::path copy = tmp / "copy.zip";
            WriteFile(copy, original);
            const std::string content = "fresh content of " + name;
            WriteFile(tmp / name, content);
            SetMtime(tmp / name, LocalSeconds(2031, 1, 1, 0, 0, 0));
            const ToolResult r = Cli({"freshen", "-p", "-q", "--", copy.string(), name}, tmp.path());
            EXPECT_EQ(r.output.find("name not matched"), std::string::npos) << r.output;
            EXPECT_EQ(r.output.find("Nothing to do"), std::string::npos) << r.output;
            if (r.status == 0) {
                const Listed after = List(copy);
                EXPECT_EQ(after.sizes.count(name), 1u) << after.output;
                if (after.sizes.count(name)) {
                    EXPECT_EQ(after.sizes.at(name), std::to_string(content.size()));
                }
                EXPECT_EQ(after.names.size(), listed.names.size()) << after.output;
            } else {
                EXPECT_TRUE(ReadFile(copy) == original);
            }
        }
    }
}

// Every ZIP archive in the test data.
std::vector<std::string> ZipFixtures() {
    std::vector<std::string> out;
    const fs::path root = DataPath("");
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".zip") out.push_back(fs::relative(e.path(), root).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class FixtureReadersAgree : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureReadersAgree, EveryListedMemberIsFoundByBothEngines) {
    TempDir tmp;
    const fs::path archive = tmp / "a.zip";
    fs::copy_file(DataPath(GetParam()), archive);
    CheckReadersAgree(archive);
}

INSTANTIATE_TEST_SUITE_P(TestData, FixtureReadersAgree, ::testing::ValuesIn(ZipFixtures()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string n = param.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST(FixtureReadersAgree, TheTestDataHasZipArchives) { EXPECT_GE(ZipFixtures().size(), 40u); }

// An Info-ZIP Unicode path block ("up", version 1) naming `utf8` for a
// member whose name field holds `field`; `crcOf` is what its CRC covers.
std::string UnicodePathBlock(const std::string& utf8, const std::string& crcOf) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(crcOf.data()), static_cast<uInt>(crcOf.size())));
    std::string b;
    auto put16 = [&](std::uint32_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    put16(0x7075);
    put16(static_cast<std::uint32_t>(5 + utf8.size()));
    b += '\x01';
    put16(crc & 0xFFFF);
    put16(crc >> 16);
    b += utf8;
    return b;
}

struct NameCase {
    const char* what;
    BuildMember member;
    std::string listed;   // the name all three readers must use
};

// Name fields that say different things: the one rule decides, and every
// reader follows it.
std::vector<NameCase> NameCases() {
    const std::string cafe = "caf\xC3\xA9.txt";
    return {
        // Flag bit 11 says the stored name is UTF-8: it is the name, whatever
        // a Unicode path block claims (even one whose CRC matches).
        {"bit 11 and a matching Unicode path",
         {.name = cafe, .data = "cafe", .flags = 0x0800, .extra = UnicodePathBlock("other.txt", cafe)},
         cafe},
        // No bit 11: a Unicode path block whose CRC matches the stored name
        // gives the name, even for a plain ASCII stored name.
        {"ASCII name with a matching Unicode path",
         {.name = "readme.txt", .data = "r",
          .extra = UnicodePathBlock("\xE6\x97\xA5\xE6\x9C\xAC.txt", "readme.txt"), .madeBy = 0x0014},
         "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        // A CRC that does not match: the member was renamed by a program
        // that knew nothing of the block; the stored name (code page 437
        // from DOS) is the true one.
        {"Unicode path with a stale CRC",
         {.name = "M\x81LLER.TXT", .data = "m", .extra = UnicodePathBlock("old.txt", "OLD.TXT"),
          .madeBy = 0x0014},
         "M\xC3\xBCLLER.TXT"},
        // Bit 11 over bytes that are not UTF-8: read as code page 437.
        {"bit 11 over code page 437 bytes", {.name = "\x94L.TXT", .data = "o", .flags = 0x0800}, "\xC3\xB6L.TXT"},
        // A Unix host's valid UTF-8 without flag or block.
        {"Unix host UTF-8", {.name = cafe, .data = "u"}, cafe},
        // The same bytes from a DOS host are code page 437.
        {"DOS host bytes", {.name = cafe, .data = "d", .madeBy = 0x0014}, "caf\xE2\x94\x9C\xE2\x8C\x90.txt"},
        // The name ends at a NUL byte.
        {"NUL in the name", {.name = std::string("nul\0byte.txt", 12), .data = "n"}, "nul"},
    };
}

TEST(CraftedReadersAgree, EveryReaderUsesTheOneNameRule) {
    for (const NameCase& c : NameCases()) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path archive = tmp / "names.zip";
        // A second member keeps a delete from emptying the archive.
        WriteFile(archive, BuildZip({c.member, {.name = "keep.txt", .data = "keep"}}));
        ASSERT_EQ(RunTool({"unzip", "-tq", archive.string()}).status, 0) << "the builder made a sound archive";
        const Listed listed = List(archive);
        ASSERT_TRUE(listed.opened) << listed.output;
        EXPECT_EQ(listed.names, (std::vector<std::string>{c.listed, "keep.txt"}));
        CheckReadersAgree(archive);
    }
}

// The fault these tests exist for: listed as one name, extracted as
// another, so that extracting the listed name wrote nothing and said it
// had succeeded.
TEST(CraftedReadersAgree, TheListedNameExtractsAndNoOtherDoes) {
    TempDir tmp;
    const std::string cafe = "caf\xC3\xA9.txt";
    const fs::path archive = tmp / "cafe.zip";
    WriteFile(archive, BuildZip({{.name = cafe, .data = "cafe", .flags = 0x0800,
                                  .extra = UnicodePathBlock("other.txt", cafe)}}));
    ASSERT_EQ(List(archive).names, std::vector<std::string>{cafe});

    ToolResult r = Cli({"extract", "--paths", "--quiet", "--", archive.string(), (tmp / "out").string(), cafe});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(tmp / "out" / cafe), "cafe");

    r = Cli({"extract", "--paths", "--quiet", "--", archive.string(), (tmp / "other").string(), "other.txt"});
    EXPECT_EQ(FilesUnder(tmp / "other"), 0u);
    EXPECT_NE(r.status, 0) << "asking for a name the archive does not hold is not a success: " << r.output;
}

}  // namespace
