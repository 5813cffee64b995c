// The Ui of the command-line tool: messages go to standard error as
// "orvane: TEXT"; questions get their default answer. A terminal has no
// dialogs: the few the tool can meet while opening an archive have an
// answer here (the name question takes its proposal and says so), any
// other is refused with its reason.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui.h"

namespace orvane::cli {

// A message's text as a terminal line: its own line breaks ("\n\r",
// "\r\n", "\n" or "\r") become line feeds, every other control character
// is escaped ("\x1b"). Names inside a message come escaped already, so a
// line break shown raw is the message's own.
std::string TerminalText(std::string_view text);

class CliUi final : public Ui {
public:
    MsgResult message(const MessageBox& box) override;
    int dialog(int dialogNumber, DialogState& state, Owner owner) override;
    void beep(BeepKind) override {}
    [[noreturn]] void stop(int exitCode) override;

    // Whether `dialog` has an answer of its own for this dialog.
    static bool Answers(int dialogNumber);

    // An error or warning was shown, or a dialog had to be refused: the
    // command has failed.
    bool failed() const { return failed_; }
    // How many messages were shown so far.
    int shown() const { return shown_; }
    // How many lines the Ui wrote to standard error so far (messages, and
    // the dialogs' answers and refusals): a command that fails with none
    // since it began must say why itself.
    int reported() const { return reported_; }

private:
    bool failed_ = false;
    int shown_ = 0;
    int reported_ = 0;
};

}  // namespace orvane::cli
