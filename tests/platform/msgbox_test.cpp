#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/utf8.h"
#include "platform/misc.h"
#include "platform/texts.h"
#include "support/scripted_ui.h"

namespace orvane {
namespace {

using testing::ScriptedUi;

TEST(MessageText, Normalisation) {
    const std::string help = LoadText(310);
    struct Case { const char* in; std::string out; };
    const Case cases[] = {
        {"IO Error", std::string("IO Error.") + help},
        {"Really?", std::string("Really?") + help},
        {"Done.", std::string("Done.") + help},
        {"PLEASE insert the disk", "PLEASE insert the disk."},
        {"Please try again?", "Please try again?"},
        {"", std::string(".") + help},
    };
    for (const Case& c : cases) EXPECT_EQ(NormaliseMessageText(c.in), c.out) << c.in;
}

// No text from outside can stop the program: a text of 899 bytes or more is
// cut in the middle to fit, its start and its end kept, and then normalised
// as any other.
TEST(MessageText, LongTextsAreShortenedNotFatal) {
    ScriptedUi ui;
    const std::string help = LoadText(310);
    struct Case {
        const char* label;
        std::string text;
    };
    std::string utf8;
    while (utf8.size() < 1004) utf8 += "\u00e9\u20ac\U0001F600";
    std::string controls(1004, '\x1b');
    const Case cases[] = {
        {"898 bytes", "Error: " + std::string(891, 'a')},
        {"899 bytes", "Error: " + std::string(892, 'b')},
        {"1,004 bytes", "Error: " + std::string(997, 'c')},
        {"4,095-byte path", "ZIP damaged: file " + std::string(4095, 'd') + ": Bad CRC 6b73c908 (should be e8b88597)"},
        {"multi-byte characters at the cut", utf8},
        {"control characters", controls},
        {"a megabyte", std::string(1 << 20, 'e')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out;
        ASSERT_NO_THROW(out = NormaliseMessageText(c.text));
        EXPECT_FALSE(ui.shown(560)) << "no internal error";
        if (c.text.size() < 899) {
            EXPECT_EQ(out, c.text + "." + help);
            continue;
        }
        ASSERT_TRUE(out.ends_with(help));
        const std::string body = out.substr(0, out.size() - help.size());
        EXPECT_LE(body.size(), 899u);
        EXPECT_TRUE(body.find("...") != std::string::npos) << body;
        EXPECT_EQ(body.substr(0, 20), c.text.substr(0, 20));
        if (c.text.back() != '.') {
            ASSERT_EQ(body.back(), '.');
            EXPECT_EQ(body.substr(body.size() - 21, 20), c.text.substr(c.text.size() - 20));
        }
        if (IsValidUtf8(c.text)) { EXPECT_TRUE(IsValidUtf8(body)); }
        ASSERT_NO_THROW(ShowError(1, nullptr, c.text));
    }
    EXPECT_FALSE(ui.shown(560)) << ui.transcript();
}

// The names a formatted message quotes are escaped and bounded, so the
// longest path fits with room to spare and says where it ends.
TEST(MessageText, FormattedMessagesQuoteNamesShortenedAndEscaped) {
    ScriptedUi ui;
    const std::string path = "/home/user/" + std::string(4080, 'x') + "/a.zip";
    ASSERT_NO_THROW(ShowFormatted(1, nullptr, MsgIcon::Error, MsgButtons::Ok, 312,
                                  {std::string_view("/srv"), std::string_view(path)}));
    ASSERT_TRUE(ui.shown(312, 1)) << ui.transcript();
    const std::string& text = ui.last()->text;
    EXPECT_TRUE(text.starts_with("Could not change to /srv - closing /home/user/xxx")) << text;
    EXPECT_NE(text.find("xxx...xxx"), std::string::npos) << text;
    EXPECT_NE(text.find("xxx/a.zip." + LoadText(310)), std::string::npos) << text;
    EXPECT_LT(text.size(), 400u);

    ShowFormatted(1, nullptr, MsgIcon::Error, MsgButtons::Ok, 312,
                  {std::string_view("/srv"), std::string_view("bad\x1b[2J\nname.zip")});
    EXPECT_EQ(ui.last()->text, "Could not change to /srv - closing bad\\x1b[2J\\x0aname.zip." + LoadText(310));
    EXPECT_FALSE(ui.shown(560));
}

TEST(MessageBoxes, RecordNumberTopicCaptionAndIcon) {
    ResetServices();
    ScriptedUi ui;
    Services().busy = true;
    Services().helpContext = 5;
    ShowError(93, nullptr, 560);
    ASSERT_TRUE(ui.shown(560, 93)) << ui.transcript();
    const MessageBox* box = ui.last();
    EXPECT_EQ(box->caption, "Orvane");
    EXPECT_EQ(box->icon, MsgIcon::Error);
    EXPECT_FALSE(Services().busy) << "a message box ends the busy state";
    EXPECT_EQ(Services().helpContext, 5) << "the help context is restored";
}

// The raw box shows its text and caption untouched; a formatted one fills
// in the text by number and is then normalised like any other, keeping the
// format's number for the record.
TEST(MessageBoxes, RawAndFormattedBoxes) {
    ScriptedUi ui;
    ShowMessageRaw(7, nullptr, "no full stop", "Own caption", MsgIcon::Warning, MsgButtons::OkCancel, 2);
    const MessageBox* raw = ui.last();
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->text, "no full stop");
    EXPECT_EQ(raw->caption, "Own caption");
    EXPECT_EQ(raw->helpTopic, 7);
    EXPECT_EQ(raw->icon, MsgIcon::Warning);
    EXPECT_EQ(raw->buttons, MsgButtons::OkCancel);
    EXPECT_EQ(raw->defaultButton, 2);

    ShowFormatted(1, nullptr, MsgIcon::Error, MsgButtons::Ok, 312, {std::string_view("/srv"), std::string_view("a.zip")});
    ASSERT_TRUE(ui.shown(312, 1)) << ui.transcript();
    EXPECT_EQ(ui.last()->text, "Could not change to /srv - closing a.zip." + LoadText(310));
    EXPECT_EQ(ui.last()->caption, "Orvane");
    EXPECT_EQ(ui.last()->icon, MsgIcon::Error);
}

// The dialog in force is the running one, also inside a dialog that opens
// another; afterwards the one before is back. A dialog that cannot be made
// stops the program.
TEST(Dialogs, RunDialogKeepsTheDialogNumberInForce) {
    ResetServices();
    ScriptedUi ui;
    std::vector<int> inForce;
    ui.answerDialog([&](int, DialogState& state) {
        inForce.push_back(Services().dialogNumber);
        const int inner = RunDialog(3100, state, nullptr);
        inForce.push_back(Services().dialogNumber);
        return inner == 2 ? 1 : 0;
    });
    ui.answerDialog([&](int, DialogState&) {
        inForce.push_back(Services().dialogNumber);
        return 2;
    });
    DialogState state;
    EXPECT_EQ(RunDialog(1700, state, nullptr), 1);
    EXPECT_EQ(inForce, (std::vector<int>{1700, 3100, 1700}));
    EXPECT_EQ(Services().dialogNumber, 0);

    ui.answerDialog([](int, DialogState&) { return -1; });
    EXPECT_THROW(RunDialog(4400, state, nullptr), testing::ProgramStopped);
    EXPECT_TRUE(ui.shown(560));
    EXPECT_EQ(Services().dialogNumber, 0) << "put back even when the program stops";
}

TEST(MessageBoxes, QuestionsTakeTheScriptedAnswer) {
    ScriptedUi ui;
    ui.answer(MsgResult::No);
    EXPECT_EQ(ShowMessage(1, nullptr, "Continue?", MsgIcon::Question, MsgButtons::YesNo), MsgResult::No);
    EXPECT_EQ(ShowMessage(1, nullptr, "Continue?", MsgIcon::Question, MsgButtons::YesNo, 2), MsgResult::No);
    EXPECT_EQ(ShowMessage(1, nullptr, "Continue?", MsgIcon::Question, MsgButtons::YesNo, 1), MsgResult::Yes);
}

TEST(MessageBoxes, InternalErrorStopsTheProgram) {
    ScriptedUi ui;
    try {
        InternalError("listzip", 123);
        FAIL() << "InternalError returned";
    } catch (const testing::ProgramStopped& stop) {
        EXPECT_EQ(stop.exitCode, 1);
    }
    ASSERT_TRUE(ui.shown(560, 62));
    EXPECT_EQ(ui.last()->text, "Orvane internal error in file listzip line 123");
}

}  // namespace
}  // namespace orvane
