// The Ui of the command-line tool: messages go to standard error as
// "orvane: TEXT"; questions get their default answer, dialogs are cancelled.
#pragma once

#include "platform/ui.h"

namespace orvane::cli {

class CliUi final : public Ui {
public:
    MsgResult message(const MessageBox& box) override;
    int dialog(int dialogNumber, DialogState& state, Owner owner) override;
    void beep(BeepKind) override {}
    [[noreturn]] void stop(int exitCode) override;

    // An error or warning was shown: the command has failed.
    bool failed() const { return failed_; }
    // How many messages were shown so far.
    int shown() const { return shown_; }

private:
    bool failed_ = false;
    int shown_ = 0;
};

}  // namespace orvane::cli
