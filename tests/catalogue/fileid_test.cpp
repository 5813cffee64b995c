#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "catalogue/fileid.h"
#include "support/testdata.h"

namespace orvane {
namespace {

struct ParseCase {
    const char* path;
    const char* directory;
    const char* name;
    bool hasExtension;
    const char* extension;
};

TEST(FileId, ParseSplitsDirectoryNameAndExtension) {
    const ParseCase cases[] = {
        {"/DIR/FILE.TAR.GZ", "/DIR", "FILE.TAR", true, "GZ"},
        {"FILE", "", "FILE", false, ""},
        {"/FILE.ZIP", "/", "FILE", true, "ZIP"},
        {"a/b/c.zip", "a/b", "c", true, "zip"},
        {".profile", "", ".profile", false, ""},
        {"/home/u/.config", "/home/u", ".config", false, ""},
        {"dir.d/readme", "dir.d", "readme", false, ""},
        {"x.", "", "x", true, ""},
        {".tar.gz", "", ".tar", true, "gz"},
        {"c:x.zip", "", "c:x", true, "zip"},   // no drive letters here
        {"back\\slash.zip", "", "back\\slash", true, "zip"},
    };
    for (const ParseCase& c : cases) {
        FileId id;
        ParseFileId(c.path, id);
        EXPECT_EQ(id.drive, ' ') << c.path;
        EXPECT_EQ(id.directory, c.directory) << c.path;
        EXPECT_EQ(id.name, c.name) << c.path;
        EXPECT_EQ(id.has_extension, c.hasExtension) << c.path;
        EXPECT_EQ(id.extension, c.extension) << c.path;
        EXPECT_EQ(BuildPath(id, true), c.path) << "parse and build give the path back";
    }
}

TEST(FileId, BuildWithoutDirectoryGivesTheFilePart) {
    FileId id;
    ParseFileId("/a/b/archive.zip", id);
    EXPECT_EQ(BuildPath(id, false), "archive.zip");
    ParseFileId("x/y", id);
    EXPECT_EQ(BuildPath(id, true), "x/y");
}

TEST(FileId, NormaliseMakesTheDirectoryAbsolute) {
    char cwd[PATH_MAX];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    const std::string here = cwd;

    struct Case {
        const char* path;
        bool strict;
        bool ok;
        std::string directory;
    };
    const std::string parent = std::filesystem::path(here).parent_path().string();
    const Case cases[] = {
        {"/a/./b/../c/x.zip", true, true, "/a/c"},
        {"/x.zip", true, true, "/"},
        {"/a/b/../../x.zip", true, true, "/"},
        {"/../x.zip", true, false, ""},        // up from the root
        {"/a/../../x.zip", true, false, ""},
        {"/../x.zip", false, true, "/"},       // stays at the root, as the kernel does
        {"x.zip", true, true, here},
        {"sub/x.zip", true, true, here == "/" ? "/sub" : here + "/sub"},
        {"../x.zip", true, true, parent},
        {"/a//b/x.zip", true, false, ""},     // an empty component
        {"/a//b/x.zip", false, true, "/a/b"},
    };
    for (const Case& c : cases) {
        FileId id;
        ParseFileId(c.path, id);
        EXPECT_EQ(NormaliseFileId(id, c.strict), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(id.directory, c.directory) << c.path;
        }
    }
}

TEST(FileId, CurrentDirectoryIsTheProcessDirectory) {
    char cwd[PATH_MAX];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    EXPECT_EQ(CurrentDirectoryOf(' '), cwd);
}

TEST(FileId, ValidNamesAreCheckedWithoutOpening) {
    orvane::testing::TempDir dir;
    FileId id;
    ParseFileId((dir.path() / "absent.zip").string(), id);
    EXPECT_TRUE(IsValidFileName(id)) << "an absent file is valid";
    ParseFileId((dir.path() / std::string(NAME_MAX + 1, 'n')).string() + ".zip", id);
    EXPECT_FALSE(IsValidFileName(id)) << "a component over NAME_MAX";
    ParseFileId("/" + std::string(PATH_MAX + 10, 'p'), id);
    EXPECT_FALSE(IsValidFileName(id)) << "a path over PATH_MAX";
    // A FIFO must not be opened (that would block): stat only.
    const std::string fifo = (dir.path() / "pipe.zip").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ParseFileId(fifo, id);
    EXPECT_TRUE(IsValidFileName(id));
}

TEST(FileId, PlainNames) {
    EXPECT_TRUE(IsPlainName("README", false));
    EXPECT_TRUE(IsPlainName("résumé", false));
    for (const char* bad : {"a*b", "a?b", "a.b", "a\"b", "a/b", "a\\b", "[x]", "a:b", "a|b", "<a>", "a+b",
                            "a=b", "a;b", "a,b", "tab\there"})
        EXPECT_FALSE(IsPlainName(bad, false)) << bad;
    EXPECT_TRUE(IsPlainName("dir/file.txt", true));
    EXPECT_FALSE(IsPlainName("dir\\file", true)) << "a backslash is no separator here";
    EXPECT_FALSE(IsPlainName("a*b", true));
}

TEST(FileId, ShortNameTest) {
    struct Case {
        const char* path;
        bool shortName;
    };
    const Case cases[] = {
        {"A-B_C.T~T", true},
        {"A.B.C", true},
        {"ABCDEFGH.TXT", true},
        {"ABCDEFGHI.TXT", false},
        {"A+B.TXT", false},
        {"FILE.TEXT", false},
        {"DIR/SUB/FILE.C", true},
        {"DIR\\SUB\\FILE.C", true},
        {"LONGDIRECTORY/FILE.C", false},
        {"readme.txt", true},
        {"read me.txt", false},
        {".profile", false},
        {"{}~!#$%&.()", true},
        {"@^`.-_", true},
        {"MüLLER.TXT", true},        // one character above 0x7F, however many bytes
        {"日本語日本語日本.TXT", true},
        {"日本語日本語日本語.TXT", false},
        {"", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsShortName(c.path), c.shortName) << c.path;
}

TEST(FileId, ShortPathIsTheIdentity) {
    EXPECT_EQ(ShortPath("/home/user/Long Name Archive.zip"), "/home/user/Long Name Archive.zip");
    EXPECT_EQ(ShortPath("/tmp/*.zip"), "/tmp/*.zip") << "wildcards pass unchanged";
}

TEST(FileId, LongFileNameIsAbsolute) {
    char cwd[PATH_MAX];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    const std::string base = std::string(cwd) == "/" ? "" : std::string(cwd);
    EXPECT_EQ(LongFileName("x/../y.zip"), base + "/y.zip");
    EXPECT_EQ(LongFileName("/a/b.zip"), "/a/b.zip");
}

TEST(FileId, NameForExternalByProgramKind) {
    orvane::testing::TempDir dir;
    auto make = [&](const std::string& name, const std::string& bytes) {
        const std::string p = (dir.path() / name).string();
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    };
    std::string dos = "MZ";
    dos.resize(64, '\0');
    const std::string dosProgram = make("pkzip.exe", dos);
    std::string pe = dos;
    pe[60] = 64;
    pe += std::string("PE\0\0", 4);
    pe.resize(64 + 64, '\0');   // the whole new-format header is there
    const std::string peProgram = make("win.exe", pe);
    const std::string script = make("tool.sh", "#!/bin/sh\n");

    EXPECT_EQ(NameForExternal(dosProgram, "/a/ARCHIVE"), "/a/ARCHIVE.") << "a DOS program would add its own extension";
    EXPECT_EQ(NameForExternal(dosProgram, "/a.d/ARCHIVE"), "/a.d/ARCHIVE.") << "a dot in a directory does not count";
    EXPECT_EQ(NameForExternal(dosProgram, "/a/X.ZIP"), "/a/X.ZIP");
    EXPECT_EQ(NameForExternal("/bin/sh", "/a/my archive.zip"), "\"/a/my archive.zip\"");
    EXPECT_EQ(NameForExternal("/bin/sh", "/a/ARCHIVE"), "/a/ARCHIVE");
    EXPECT_EQ(NameForExternal(script, "/a/ARCHIVE"), "/a/ARCHIVE");
    EXPECT_EQ(NameForExternal(peProgram, "/a/b c"), "\"/a/b c\"");
}

TEST(FileId, ControlCharactersAreShownEscaped) {
    EXPECT_EQ(EscapeControls("plain.txt"), "plain.txt");
    EXPECT_EQ(EscapeControls("evil\x1b[2J.txt"), "evil\\x1b[2J.txt");
    EXPECT_EQ(EscapeControls("line\nbreak\r\t"), "line\\x0abreak\\x0d\\x09");
    EXPECT_EQ(EscapeControls("del\x7f"), "del\\x7f");
    EXPECT_EQ(EscapeControls("c1\xC2\x9B" "x"), "c1\\x9bx") << "C1 controls too";
    EXPECT_EQ(EscapeControls("résumé"), "résumé");
    EXPECT_EQ(EscapeControls(std::string_view("nul\0", 4)), "nul\\x00");
    std::string out = "a\t";
    AppendEscapedControls(out, "b\x01");
    EXPECT_EQ(out, "a\tb\\x01");
}

}  // namespace
}  // namespace orvane
