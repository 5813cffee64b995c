// The host side: the standard host's answer to each engine message (output
// log, trace log, Ui boxes and dialogs, status line, meter), the output log
// itself, and the bridge that keeps host exceptions out of the engines.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "operations/adapters/standard_host.h"
#include "platform/misc.h"
#include "platform/outlog.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane {
namespace {

using orvane::testing::ResetProgramState;
using orvane::testing::ScriptedUi;
using orvane::testing::TempDir;
using Lines = std::vector<std::string>;

// The standard host with the window parts recorded.
class WindowHost : public StandardEngineHost {
public:
    int shown = 0;
    std::vector<std::uint64_t> positions;
    void meterPosition(std::uint64_t units) override { positions.push_back(units); }

protected:
    void showMeter() override { ++shown; }
};

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        Services().window.statusText = [this](std::string_view t) { statusTexts.emplace_back(t); };
        Services().window.refreshStatusBar = [this] { ++refreshes; };
        Services().operationStart = std::chrono::steady_clock::now();
    }
    void TearDown() override { ResetProgramState(); }
    std::string ReadTrace() {
        std::ifstream in(Services().tracePath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    TempDir dir;
    ScriptedUi ui;
    WindowHost host;
    Lines statusTexts;
    int refreshes = 0;
};

TEST_F(HostTest, ErrorsGoToTheLogAndTheErrorBoxWithTheClasssHelpTopic) {
    const int table[][2] = {{ERR_CLASS_NONE, 107},          {ERR_CLASS_LOGIC, 62},      {ERR_CLASS_MEMORY, 110},
                            {ERR_CLASS_NOTHING_TO_DO, 105}, {ERR_CLASS_BAD_REQUEST, 106}, {ERR_CLASS_IO, 103},
                            {ERR_CLASS_NOT_EXPANDED, 174},  {ERR_CLASS_UPDATE_FAILED, 175}, {96, 96}};
    for (const auto& row : table) {
        ui.clear();
        host.error(row[0], "Error: Nothing to do! (a.zip)");
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.last()->helpTopic, row[1]) << "class " << row[0];
        EXPECT_EQ(ui.last()->icon, MsgIcon::Error);
        EXPECT_NE(ui.last()->text.find("Error: Nothing to do! (a.zip)"), std::string::npos);
    }
    EXPECT_EQ(OutputLog().lines.size(), std::size(table));
    EXPECT_EQ(OutputLog().lines.front(), "Error: Nothing to do! (a.zip)");
    EXPECT_FALSE(OutputLog().warnings);
}

TEST_F(HostTest, StatusSetsTheStatusLineAndTheLogAndShowsTheMeterAfterASecond) {
    host.status("Extracting a.txt");
    EXPECT_EQ(statusTexts, Lines{"Extracting a.txt"});
    EXPECT_GE(refreshes, 1);
    EXPECT_EQ(OutputLog().lines, Lines{"Extracting a.txt"});
    EXPECT_EQ(host.shown, 0) << "a run shorter than a second keeps the meter hidden";

    Services().operationStart = std::chrono::steady_clock::now() - std::chrono::seconds(2);
    host.status("Extracting b.txt");
    EXPECT_EQ(host.shown, 1);
    host.progress(7);
    EXPECT_EQ(host.shown, 2);
    EXPECT_EQ(host.positions, std::vector<std::uint64_t>{7});
}

TEST_F(HostTest, TextRoutes) {
    struct Case {
        int route;
        const char* text;
        bool toStatus;
        bool toLog;
    };
    const Case cases[] = {
        {ENGINE_TEXT_STATUS_AND_LOG, "  deleting a.txt", true, true},
        {ENGINE_TEXT_STATUS_ONLY, "  Adding a.txt", true, false},
        {ENGINE_TEXT_LOG_ONLY, "  Adding docs/a.txt", false, true},
    };
    for (const Case& c : cases) {
        statusTexts.clear();
        ResetOutputLog();
        host.text(c.route, c.text);
        const std::string trimmed = std::string(c.text).substr(2);   // leading blanks are skipped
        EXPECT_EQ(statusTexts, c.toStatus ? Lines{trimmed} : Lines{}) << c.route;
        EXPECT_EQ(OutputLog().lines, c.toLog ? Lines{trimmed} : Lines{}) << c.route;
    }
    ResetOutputLog();
    host.text(0, "    ");
    EXPECT_EQ(OutputLog().lines, Lines{""});
}

TEST_F(HostTest, WarningsMarkTheLogAndGoToTheTraceLog) {
    Services().traceOn = true;
    Services().tracePath = (dir / "trace.log").string();
    host.warning("Warning: name not matched: *.txt");
    EXPECT_TRUE(OutputLog().warnings);
    EXPECT_EQ(OutputLog().lines, Lines{"Warning: name not matched: *.txt"});
    EXPECT_EQ(statusTexts, Lines{"Warning: name not matched: *.txt"});
    EXPECT_NE(ReadTrace().find("Warning: name not matched: *.txt\n"), std::string::npos);
    EXPECT_TRUE(ui.messages().empty()) << "a warning is not a message box";
}

TEST_F(HostTest, FileInUseBox) {
    ui.answer(MsgResult::Ok);
    ui.answer(MsgResult::Cancel);
    EXPECT_TRUE(host.fileInUse("/out/bin/tool"));
    EXPECT_FALSE(host.fileInUse("/out/bin/tool"));
    ASSERT_EQ(ui.messages().size(), 2u);
    const MessageBox& box = ui.messages().front();
    EXPECT_EQ(box.text,
              "Skipping /out/bin/tool. This file is in use by the system and cannot be safely extracted at this "
              "time. Please press F1 for help.");
    EXPECT_EQ(box.helpTopic, 145);
    EXPECT_EQ(box.caption, "Orvane");
    EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_EQ(box.buttons, MsgButtons::OkCancel);
    // A path holding a placeholder is shown as it is, not formatted.
    EXPECT_TRUE(host.fileInUse("/out/%s%d"));
    EXPECT_NE(ui.last()->text.find("Skipping /out/%s%d."), std::string::npos);
}

TEST_F(HostTest, OverwriteDialog) {
    const OverwriteQuery query{"/out/a.txt", 0x58A16000u, 1234, "docs/a.txt", 0x58A20000u, 99, 1};
    ui.answerDialog([](int number, DialogState& state) {
        EXPECT_EQ(number, kDialogOverwrite);
        auto& s = dynamic_cast<OverwriteDialogState&>(state);
        EXPECT_EQ(s.replacePath, "/out/a.txt");
        EXPECT_EQ(s.replaceSize, 1234u);
        EXPECT_EQ(s.replaceDateTime, 0x58A16000u);
        EXPECT_EQ(s.withName, "docs/a.txt");
        EXPECT_EQ(s.withSize, 99u);
        EXPECT_EQ(s.withDateTime, 0x58A20000u);
        EXPECT_TRUE(s.allowYesToAll);
        s.answer = ENGINE_OVERWRITE_YES_TO_ALL;
        return 1;
    });
    EXPECT_EQ(host.overwrite(query), ENGINE_OVERWRITE_YES_TO_ALL);

    for (int answer : {int{ENGINE_OVERWRITE_YES}, int{ENGINE_OVERWRITE_NO}, int{ENGINE_OVERWRITE_CANCEL}, 0, 9}) {
        ui.answerDialog([answer](int, DialogState& state) {
            dynamic_cast<OverwriteDialogState&>(state).answer = answer;
            return 1;
        });
        const int expected = (answer >= 1 && answer <= 4) ? answer : ENGINE_OVERWRITE_CANCEL;
        EXPECT_EQ(host.overwrite(query), expected) << answer;
    }
    // Closing the dialog is Cancel.
    EXPECT_EQ(host.overwrite(query), ENGINE_OVERWRITE_CANCEL);
    // "Yes to All" cannot come from a dialog that did not offer it.
    OverwriteQuery single = query;
    single.allowYesToAll = 0;
    ui.answerDialog([](int, DialogState& state) {
        auto& s = dynamic_cast<OverwriteDialogState&>(state);
        EXPECT_FALSE(s.allowYesToAll);
        s.answer = ENGINE_OVERWRITE_YES_TO_ALL;
        return 1;
    });
    EXPECT_EQ(host.overwrite(single), ENGINE_OVERWRITE_CANCEL);
}

TEST_F(HostTest, InterruptionDialog) {
    ui.answerDialog([](int number, DialogState& state) {
        EXPECT_EQ(number, kDialogInterrupted);
        dynamic_cast<InterruptedDialogState&>(state).abort = true;
        return 1;
    });
    EXPECT_TRUE(host.cancelQuery());
    EXPECT_FALSE(host.cancelQuery()) << "closing the dialog continues";
    ASSERT_EQ(ui.dialogs().size(), 2u);
}

TEST_F(HostTest, AStandardHostNeverReportsInputOnItsOwn) {
    EXPECT_FALSE(host.pump());
}

// ---- The output log ----

TEST(OutputLogTest, LinesWarningsAndClearing) {
    ResetOutputLog();
    AppendOutputLine("Extracting to /out/");
    AppendOutputLine("Could not create directory x\n\rA file with same name already exists\n\rAborting extract operation");
    AppendOutputLine("one\r\ntwo\n");
    AppendOutputLine("");
    MarkOutputWarnings();
    EXPECT_EQ(OutputLog().lines, (Lines{"Extracting to /out/", "Could not create directory x",
                                        "A file with same name already exists", "Aborting extract operation", "one",
                                        "two", ""}));
    EXPECT_EQ(OutputLogText().substr(0, 20), "Extracting to /out/\n");
    EXPECT_TRUE(OutputLog().warnings);
    ClearOutputLog();
    EXPECT_TRUE(OutputLog().lines.empty());
    EXPECT_FALSE(OutputLog().warnings);
}

// ---- The bridge ----

class ThrowingHost : public StandardEngineHost {
public:
    int pumps = 0;
    int questions = 0;
    bool pump() override {
        if (++pumps == 2) throw std::runtime_error("the window went away");
        return false;
    }
    int overwrite(const OverwriteQuery&) override {
        ++questions;
        return ENGINE_OVERWRITE_YES;
    }
};

TEST(HostBridgeTest, AHostExceptionEndsTheRunAndReachesTheCaller) {
    ResetOutputLog();
    ThrowingHost host;
    HostBridge bridge(host);
    engine::EngineContext ctx(engine::EngineKind::Unzip, &bridge, &bridge, &HostBridge::Send);
    std::int32_t result = -1;
    int steps = 0;
    engine::RunEngine(ctx, &result, [&](engine::EngineContext& c) {
        for (int i = 0; i < 5; ++i) {
            ++steps;
            c.progress(10240);
        }
        return UNZIP_OK;
    });
    EXPECT_EQ(result, UNZIP_ABORTED) << "after a host failure every question answers stop";
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(bridge.hasPending());
    // Later questions are answered without the host.
    const OverwriteQuery q{};
    EXPECT_EQ(HostBridge::Send(&bridge, MSG_ENGINE_OVERWRITE, 0, reinterpret_cast<std::intptr_t>(&q)),
              ENGINE_OVERWRITE_CANCEL);
    EXPECT_EQ(host.questions, 0);
    EXPECT_THROW(bridge.rethrowPending(), std::runtime_error);
    EXPECT_FALSE(bridge.hasPending());
    bridge.rethrowPending();   // nothing left
}

TEST(HostBridgeTest, UnknownMessagesAndNullTexts) {
    ResetOutputLog();
    StandardEngineHost host;
    HostBridge bridge(host);
    EXPECT_EQ(HostBridge::Send(&bridge, 0x999, 1, 2), 0);
    EXPECT_EQ(HostBridge::Send(nullptr, MSG_ENGINE_STATUS, 0, 0), 0);
    EXPECT_EQ(HostBridge::Send(&bridge, MSG_ENGINE_STATUS, 0, 0), 1);
    EXPECT_EQ(OutputLog().lines, Lines{""});
    EXPECT_EQ(HostBridge::Send(&bridge, MSG_ENGINE_OVERWRITE, 0, 0), ENGINE_OVERWRITE_CANCEL);
}


// The engine's password question: the frame hands its own buffer, takes
// the answer only with 1, never reads past the buffer and wipes it; a host
// that cannot ask (the plain EngineHost) declines, and a failed host stops.
class AnsweringHost : public StandardEngineHost {
public:
    std::string answer;
    bool give = true;
    bool password(std::string_view memberName, std::string& out) override {
        asked = std::string(memberName);
        if (give) out = answer;
        return give;
    }
    std::string asked;
};

TEST(HostBridgeTest, PasswordQuestion) {
    ResetOutputLog();
    AnsweringHost host;
    HostBridge bridge(host);
    engine::EngineContext ctx(engine::EngineKind::Unzip, &bridge, &bridge, &HostBridge::Send);
    host.answer = "opens";
    EXPECT_EQ(ctx.askPassword("dir/member.txt"), std::optional<std::string>("opens"));
    EXPECT_EQ(host.asked, "dir/member.txt");
    host.give = false;
    EXPECT_EQ(ctx.askPassword("m"), std::nullopt);
    // Longest that fits, and one byte too many.
    host.give = true;
    host.answer = std::string(ENGINE_PASSWORD_SIZE - 1, 'p');
    EXPECT_EQ(ctx.askPassword("m"), std::optional<std::string>(host.answer));
    host.answer += 'p';
    EXPECT_EQ(ctx.askPassword("m"), std::nullopt);
    // A host without the question declines, and a null query is refused.
    struct Plain : StandardEngineHost {
        bool password(std::string_view n, std::string& o) override { return EngineHost::password(n, o); }
    } plain;
    HostBridge plainBridge(plain);
    engine::EngineContext plainCtx(engine::EngineKind::Unzip, &plainBridge, &plainBridge, &HostBridge::Send);
    EXPECT_EQ(plainCtx.askPassword("m"), std::nullopt);
    EXPECT_EQ(HostBridge::Send(&bridge, MSG_ENGINE_PASSWORD, 0, 0), 0);
    // Nothing of it reaches the output log.
    EXPECT_TRUE(OutputLog().lines.empty());
}

}  // namespace
}  // namespace orvane
