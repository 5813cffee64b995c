// A Ui for tests: answers from a script, records everything it is shown.
//
//   ScriptedUi ui;                      // installs itself, restores on exit
//   ui.answer(MsgResult::No);           // next question is answered No
//   ... run the code ...
//   EXPECT_TRUE(ui.shown(416, 93));     // message 416 with help topic 93
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace orvane::testing {

// Thrown by ScriptedUi::stop so that a test can observe an internal error.
struct ProgramStopped : std::runtime_error {
    int exitCode;
    explicit ProgramStopped(int code) : std::runtime_error("program stopped"), exitCode(code) {}
};

struct ShownDialog {
    int number;
};

class ScriptedUi final : public Ui {
public:
    using DialogAnswer = std::function<int(int number, DialogState& state)>;

    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // Script. Message boxes take the next queued button; with none queued a
    // box is answered with its default button. Dialogs take the next queued
    // dialog answer; with none they are cancelled (result 2).
    void answer(MsgResult result) { answers_.push_back(result); }
    void answerDialog(DialogAnswer answer) { dialogAnswers_.push_back(std::move(answer)); }

    // Record.
    const std::vector<MessageBox>& messages() const { return messages_; }
    const std::vector<ShownDialog>& dialogs() const { return dialogs_; }
    int beeps() const { return beeps_; }
    bool shown(int textNumber) const;
    bool shown(int textNumber, int helpTopic) const;
    const MessageBox* find(int textNumber) const;
    const MessageBox* last() const { return messages_.empty() ? nullptr : &messages_.back(); }
    // The texts shown, one per line (for failure output).
    std::string transcript() const;
    void clear();

    MsgResult message(const MessageBox& box) override;
    int dialog(int dialogNumber, DialogState& state, Owner owner) override;
    void beep(BeepKind) override { ++beeps_; }
    [[noreturn]] void stop(int exitCode) override { throw ProgramStopped(exitCode); }

private:
    std::deque<MsgResult> answers_;
    std::deque<DialogAnswer> dialogAnswers_;
    std::vector<MessageBox> messages_;
    std::vector<ShownDialog> dialogs_;
    int beeps_ = 0;
};

}  // namespace orvane::testing
