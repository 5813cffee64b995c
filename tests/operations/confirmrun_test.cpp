// The question before an archive's program runs from a menu icon: No runs
// nothing; Yes runs exactly the command, as its own process image (checked
// in a forked child, since a run replaces the process that asked).
#include "operations/confirmrun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scripted_ui.h"

namespace orvane {
namespace {
namespace fs = std::filesystem;

class ConfirmRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/orvane-confirm-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        marker_ = root_ / "ran";
        // The "archive's program": records its arguments, one per line.
        script_ = root_ / "setup with blank.sh";
        std::ofstream(script_) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << marker_.string() << "'\n";
        fs::permissions(script_, fs::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // ConfirmAndRun in a child answered `answer`; its exit status.
    int runInChild(testing::ScriptedUi& ui, MsgResult answer, const std::vector<std::string>& argv) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ui.answer(answer);   // the child's own copy of the script
            ::_exit(100 + ConfirmAndRun(argv));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path root_, marker_, script_;
};

TEST_F(ConfirmRunTest, NoRunsNothingAndYesRunsExactlyTheCommand) {
    testing::ScriptedUi ui;
    const std::vector<std::string> argv = {script_.string(), "a b", "$HOME", "--x"};
    EXPECT_EQ(runInChild(ui, MsgResult::No, argv), 100);
    EXPECT_FALSE(fs::exists(marker_));

    EXPECT_EQ(runInChild(ui, MsgResult::Yes, argv), 0);   // the script's own exit status
    std::ifstream in(marker_);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(lines, std::vector<std::string>({"a b", "$HOME", "--x"}));
}

TEST_F(ConfirmRunTest, TheQuestionNamesTheCommandAndDefaultsToNo) {
    testing::ScriptedUi ui;   // no answer queued: the default button
    EXPECT_EQ(ConfirmAndRun(std::vector<std::string>{script_.string(), "arg"}), 0);
    ASSERT_NE(ui.last(), nullptr);
    EXPECT_EQ(ui.last()->buttons, MsgButtons::YesNo);
    EXPECT_EQ(ui.last()->defaultButton, 2);
    EXPECT_NE(ui.last()->text.find("\"" + script_.string() + "\" arg"), std::string::npos) << ui.last()->text;
    EXPECT_FALSE(fs::exists(marker_));
    // A program that is not there is reported, not run.
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(ConfirmAndRun(std::vector<std::string>{"no-such-program-anywhere"}), 1);
    EXPECT_EQ(ui.last()->icon, MsgIcon::Error);
}

}  // namespace
}  // namespace orvane
