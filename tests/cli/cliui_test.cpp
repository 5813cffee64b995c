// The command-line tool's Ui held to the dialog table: every dialog the tool
// can meet while it opens an archive has an answer, and the others are
// refused with their reason instead of failing in silence.
#include <gtest/gtest.h>

#include "catalogue/formatdlg.h"
#include "catalogue/namedlg.h"
#include "cli/cliui.h"
#include "platform/dialog_numbers.h"

namespace orvane::cli {
namespace {

TEST(CliUiDialogs, EveryDialogTheToolCanMeetHasAnAnswer) {
    int met = 0;
    for (const DialogInfo& d : kDialogs) {
        if (!d.commandLine) continue;
        ++met;
        EXPECT_TRUE(CliUi::Answers(d.number)) << d.number << " " << d.title;
    }
    EXPECT_GE(met, 2);
}

TEST(CliUiDialogs, TheNameQuestionTakesTheProposalAndSaysSo) {
    struct Case {
        const char* proposal;
        const char* name;
    } cases[] = {
        {"manual-noname.", "manual-noname"},   // the dot that invites an extension goes
        {"zeros.bin", "zeros.bin"},
        {"a\x1b.", "a\x1b"},
    };
    for (const Case& c : cases) {
        CliUi ui;
        NameQuestionState state;
        state.name = c.proposal;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ui.dialog(kDialogNameQuestion, state, nullptr), 1);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(state.name, c.name);
        EXPECT_FALSE(ui.failed());
        EXPECT_NE(err.find("using \""), std::string::npos) << err;
        // Control characters reach the terminal escaped.
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    }
}

TEST(CliUiDialogs, ADialogWithoutAnAnswerIsRefusedAloud) {
    CliUi ui;
    DialogState state;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ui.dialog(kDialogFont, state, nullptr), 2);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ui.failed());
    EXPECT_NE(err.find("4000"), std::string::npos) << err;

    CliUi other;
    ArchiveFormatDialog format;
    EXPECT_EQ(other.dialog(kDialogArchiveFormat, format, nullptr), 2);
    EXPECT_TRUE(other.failed());
}

}  // namespace
}  // namespace orvane::cli
