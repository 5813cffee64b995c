// The Password dialog's rules and command, the engine's password question
// as the standard host answers it, and the password's way to the engines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "operations/adapters/standard_host.h"
#include "operations/commands.h"
#include "operations/password.h"
#include "platform/misc.h"
#include "settings/settings.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane {
namespace {

using testing::ScriptedUi;

TEST(PasswordRules, WhatOkRefuses) {
    struct Case {
        const char* text;
        bool arj;
        int refusal;
    };
    const Case cases[] = {
        {"secret", false, 0},
        {"with blank", false, 0},   // a blank is fine for ZIP
        {"with blank", true, 445},
        {"noblank", true, 0},
        {"", true, 0},              // an empty text clears the password
        {"caf\xc3\xa9", false, 458},
        {"caf\xc3\xa9 x", true, 445},   // the blank is found first
        {"~!@#$%^&*()\"'", false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PasswordRefusal(c.text, c.arj), c.refusal) << c.text << " arj " << c.arj;
}

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetProgramState();
        Open().path = (dir / "a.zip").string();
        Open().kind = KIND_ZIP;
    }
    void TearDown() override { testing::ResetProgramState(); }

    // A dialog answer that types `text` and presses OK (and, when OK
    // refuses it, Cancel, as a user would).
    static ScriptedUi::DialogAnswer Type(std::string text, std::string* shown = nullptr, std::string* member = nullptr) {
        return [text, shown, member](int number, DialogState& base) {
            EXPECT_EQ(number, kDialogPassword);
            auto& state = dynamic_cast<PasswordDialogState&>(base);
            if (shown) *shown = state.password;
            if (member) *member = state.memberName;
            return AcceptPassword(state, text, nullptr) ? 1 : 2;
        };
    }

    testing::TempDir dir;
    ScriptedUi ui;
};

TEST_F(PasswordTest, OkSetsAndClearsTheArchivePassword) {
    std::string shown = "unset";
    ui.answerDialog(Type("first", &shown));
    PasswordCommand({});
    EXPECT_EQ(shown, "");
    EXPECT_EQ(Open().password, "first");
    ui.answerDialog(Type("", &shown));
    PasswordCommand({});
    EXPECT_EQ(shown, "first") << "the dialog shows the current password";
    EXPECT_EQ(Open().password, "");
}

TEST_F(PasswordTest, CancelAndRefusedTextsLeaveThePassword) {
    Open().password = "kept";
    PasswordCommand({});   // no answer queued: the dialog is cancelled
    EXPECT_EQ(Open().password, "kept");
    ui.answerDialog(Type("caf\xc3\xa9"));
    PasswordCommand({});
    EXPECT_TRUE(ui.shown(458, 22)) << ui.transcript();
    EXPECT_EQ(Open().password, "kept");
    Open().kind = KIND_ARJ;
    ui.answerDialog(Type("two words"));
    PasswordCommand({});
    EXPECT_TRUE(ui.shown(445, 22)) << ui.transcript();
    EXPECT_EQ(Open().password, "kept");
}

TEST_F(PasswordTest, MenuCommandGoesToTheDialog) {
    EXPECT_FALSE(HasOperation(CMD_PASSWORD));
    RegisterPasswordOperation();
    ASSERT_TRUE(HasOperation(CMD_PASSWORD));
    ui.answerDialog(Type("menu"));
    (*FindOperation(CMD_PASSWORD))({});
    EXPECT_EQ(Open().password, "menu");
}

// The engine's question travels as MSG_ENGINE_PASSWORD through the bridge:
// the standard host shows the dialog naming the member, and the answer
// becomes the archive's password too; it reaches no log.
TEST_F(PasswordTest, EngineQuestionThroughTheStandardHost) {
    Services().traceOn = true;
    Services().tracePath = (dir / "trace.log").string();
    StandardEngineHost host;
    HostBridge bridge(host);
    UnzipRequest r{};
    bridge.attach(r);

    std::string member;
    ui.answerDialog(Type("Hunter2", nullptr, &member));
    char buffer[ENGINE_PASSWORD_SIZE] = {};
    PasswordQuery q{"docs/secret.txt", buffer, ENGINE_PASSWORD_SIZE};
    EXPECT_EQ(r.send(r.host, MSG_ENGINE_PASSWORD, 0, reinterpret_cast<std::intptr_t>(&q)), 1);
    EXPECT_STREQ(buffer, "Hunter2");
    EXPECT_EQ(member, "docs/secret.txt");
    EXPECT_EQ(Open().password, "Hunter2");

    // Cancel, and an empty text, give no password.
    EXPECT_EQ(r.send(r.host, MSG_ENGINE_PASSWORD, 0, reinterpret_cast<std::intptr_t>(&q)), 0);
    ui.answerDialog(Type(""));
    EXPECT_EQ(r.send(r.host, MSG_ENGINE_PASSWORD, 0, reinterpret_cast<std::intptr_t>(&q)), 0);
    // A password longer than the engine's buffer is refused, not cut short.
    char small[4] = {};
    PasswordQuery tiny{"m", small, sizeof small};
    ui.answerDialog(Type("toolong"));
    EXPECT_EQ(r.send(r.host, MSG_ENGINE_PASSWORD, 0, reinterpret_cast<std::intptr_t>(&tiny)), 0);
    EXPECT_STREQ(small, "");

    std::fflush(Services().traceFile);
    std::ifstream in(Services().tracePath);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str().find("Hunter2"), std::string::npos);
}

// The archive's password reaches the engines in the request, and no line of
// the output log or the trace log.
struct Seen {
    std::string unzipPassword, zipPassword;
    int encryption = -1;
    bool unzipNull = true, zipNull = true;
};
Seen* g_seen = nullptr;

int SeeUnzip(UnzipRequest* r) {
    g_seen->unzipNull = r->password == nullptr;
    if (r->password) g_seen->unzipPassword = r->password;
    r->result = 0;
    return ENGINE_RAN;
}
int SeeZip(ZipRequest* r) {
    g_seen->zipNull = r->password == nullptr;
    if (r->password) g_seen->zipPassword = r->password;
    g_seen->encryption = r->encryption;
    r->result = 0;
    return ENGINE_RAN;
}

TEST_F(PasswordTest, TheEnginesGetThePasswordAndTheLogsDoNot) {
    Seen seen;
    g_seen = &seen;
    Adapters().unzip = &SeeUnzip;
    Adapters().zip = &SeeZip;
    Services().traceOn = true;
    Services().tracePath = (dir / "trace.log").string();
    Options().internalUnzip = 1;
    Options().internalZip = 1;
    Open().password = "Sesame99";
    int result = -1;
    EXPECT_EQ(RunUnzipEngine(nullptr, std::nullopt, std::string_view("/out/"), true, false, result), 1);
    EXPECT_FALSE(seen.unzipNull);
    EXPECT_EQ(seen.unzipPassword, "Sesame99");
    EXPECT_EQ(RunZipEngine(ZIPOP_ADD, "a.txt", nullptr, result, false), 1);
    EXPECT_EQ(seen.zipPassword, "Sesame99");
    EXPECT_EQ(seen.encryption, ZIP_ENCRYPT_AES256);
    CurrentSettings().zipEncryption = 1;
    EXPECT_EQ(RunZipEngine(ZIPOP_ADD, "a.txt", nullptr, result, false), 1);
    EXPECT_EQ(seen.encryption, ZIP_ENCRYPT_TRADITIONAL);
    // Deleting encrypts nothing.
    EXPECT_EQ(RunZipEngine(ZIPOP_DELETE, "a.txt", nullptr, result, false), 1);
    EXPECT_TRUE(seen.zipNull);
    // Without a password the request carries none.
    Open().password.clear();
    EXPECT_EQ(RunUnzipEngine(nullptr, std::nullopt, std::string_view("/out/"), true, false, result), 1);
    EXPECT_TRUE(seen.unzipNull);

    std::fflush(Services().traceFile);
    std::ifstream in(Services().tracePath);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_NE(s.str().find("Action: Add"), std::string::npos) << "the trace log is written";
    EXPECT_EQ(s.str().find("Sesame99"), std::string::npos);
    g_seen = nullptr;
}

}  // namespace
}  // namespace orvane
