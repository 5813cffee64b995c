// Member names to output paths: the safeguards, the 8.3 form, selection.
#include <gtest/gtest.h>

#include "engine/unzip/unzip_path.h"

namespace orvane::engine {
namespace {

struct PathCase {
    const char* name;
    bool usePaths;
    const char* expected;   // null: refused
};

TEST(MemberOutputPath, StaysInsideTheTarget) {
    const PathCase cases[] = {
        {"docs/a.txt", true, "docs/a.txt"},
        {"docs/a.txt", false, "a.txt"},
        {"../x", true, "x"},
        {"../../../../etc/passwd", true, "etc/passwd"},
        {"a/../../x", true, "a/x"},
        {"/abs/x", true, "abs/x"},
        {"//server/share/x", true, "server/share/x"},
        {"\\\\server\\share\\x", true, "server/share/x"},
        {"C:\\windows\\x.dll", true, "windows/x.dll"},
        {"c:x", true, "x"},
        {"a\\b/c", true, "a/b/c"},
        {"./a/./b", true, "a/b"},
        {"a//b", true, "a/b"},
        {"..\\..\\x", false, "x"},
        {"/etc/x", false, "x"},
        {"dir.x/file", true, "dir.x/file"},
        {"...", true, "..."},            // a name, not a climb
        {"a/..", true, nullptr},         // the file part climbs
        {"a/.", true, nullptr},
        {"..", true, nullptr},
        {".", false, nullptr},
        {"", true, nullptr},
        {"C:", true, nullptr},
        {"/", true, nullptr},
    };
    for (const PathCase& c : cases) {
        std::optional<std::string> got = MemberOutputPath(c.name, c.usePaths);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << c.name << " -> " << got.value_or("");
        } else {
            ASSERT_TRUE(got.has_value()) << c.name;
            EXPECT_EQ(*got, c.expected) << c.name;
        }
    }
}

TEST(MemberOutputPath, RefusesWhatTheFileSystemCannotHold) {
    EXPECT_FALSE(MemberOutputPath(std::string("a/b\0c", 5), true).has_value());
    EXPECT_FALSE(MemberOutputPath(std::string(256, 'n'), true).has_value());
    EXPECT_TRUE(MemberOutputPath(std::string(255, 'n'), true).has_value());
    // Deep but legal names pass; longer than a path can be, they are refused.
    std::string deep;
    for (int i = 0; i < 3; ++i) deep += std::string(100, char('a' + i)) + "/";
    EXPECT_TRUE(MemberOutputPath(deep + "f", true).has_value());
    std::string tooDeep;
    while (tooDeep.size() < 5000) tooDeep += std::string(200, 'd') + "/";
    EXPECT_FALSE(MemberOutputPath(tooDeep + "f", true).has_value());
}

TEST(IsDirectoryName, TrailingSeparatorOfEitherKind) {
    EXPECT_TRUE(IsDirectoryName("docs/"));
    EXPECT_TRUE(IsDirectoryName("docs\\"));
    EXPECT_FALSE(IsDirectoryName("docs"));
    EXPECT_FALSE(IsDirectoryName(""));
}

TEST(MemberSelected, FullNamesWithCaseAndEitherSeparator) {
    std::vector<std::string> none;
    EXPECT_TRUE(MemberSelected("anything", none));
    std::vector<std::string> wanted = {"docs/a.txt", "B.TXT"};
    EXPECT_TRUE(MemberSelected("docs/a.txt", wanted));
    EXPECT_TRUE(MemberSelected("docs\\a.txt", wanted));
    EXPECT_TRUE(MemberSelected("B.TXT", wanted));
    EXPECT_FALSE(MemberSelected("b.txt", wanted));      // case counts on this platform
    EXPECT_FALSE(MemberSelected("a.txt", wanted));      // the whole name, not its file part
    EXPECT_FALSE(MemberSelected("docs/*.txt", {"docs/a.txt"}));
    EXPECT_FALSE(MemberSelected("docs/a.txt", {"docs/*.txt"}));   // no patterns
}

}  // namespace
}  // namespace orvane::engine
