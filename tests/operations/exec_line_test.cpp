// Desktop-entry Exec lines as argument vectors, and the named viewer's
// command: the document is always one argument, nothing is re-split.
#include <gtest/gtest.h>

#include "operations/view_launch.h"

namespace orvane {
namespace {

struct ExecCase {
    const char* exec;
    std::vector<std::string> argv;  // empty: refused
};

TEST(DesktopExec, FieldCodesQuotingAndTheFileAsOneArgument) {
    const std::string file = "/tmp/q v/it's a \"file\" $HOME.txt";
    const ExecCase cases[] = {
        {"gedit %U", {"gedit", file}},
        {"gedit %f", {"gedit", file}},
        {"mousepad", {"mousepad", file}},  // no code: the file is appended
        {"\"/opt/my editor/bin/ed\" --new %F", {"/opt/my editor/bin/ed", "--new", file}},
        {"sh -c \"echo \\\"\\$1\\\"\" %f", {"sh", "-c", "echo \"$1\"", file}},
        {"viewer --title=%c %f", {"viewer", "--title=Viewer", file}},
        {"viewer %i %f", {"viewer", "--icon", "accessories", file}},
        {"viewer 100%% %f", {"viewer", "100%", file}},
        {"viewer %d %D %n %N %v %m %f", {"viewer", file}},
        {"viewer --file=%f", {"viewer", "--file=", file}},  // a code inside an argument
        {"viewer %f %u", {"viewer", file}},                 // one file, once
        {"viewer \"unbalanced %f", {}},
        {"viewer %z %f", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const ExecCase& c : cases) {
        const std::optional<ProgramArgv> argv =
            ParseDesktopExec(c.exec, file, "Viewer", "/x.desktop", "accessories");
        if (c.argv.empty()) {
            EXPECT_FALSE(argv) << c.exec;
        } else {
            ASSERT_TRUE(argv) << c.exec;
            EXPECT_EQ(*argv, c.argv) << c.exec;
        }
    }
}

TEST(DesktopExec, NamedViewerTakesTheCopyAsOneArgument) {
    EXPECT_EQ(*NamedViewerCommand("less", "/t/a b.txt"), (ProgramArgv{"less", "/t/a b.txt"}));
    EXPECT_EQ(*NamedViewerCommand("\"/opt/x y/v\" -r", "/t/c"), (ProgramArgv{"/opt/x y/v", "-r", "/t/c"}));
    EXPECT_FALSE(NamedViewerCommand("", "/t/c"));
    EXPECT_FALSE(NamedViewerCommand("\"v", "/t/c"));
}

}  // namespace
}  // namespace orvane
