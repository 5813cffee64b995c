#include "cli/cliui.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/texts.h"

namespace orvane::cli {

MsgResult CliUi::message(const MessageBox& box) {
    // The help sentence points at a help window a terminal does not have.
    std::string text = box.text;
    const std::string help = LoadText(310);
    if (!help.empty() && text.size() >= help.size() && text.compare(text.size() - help.size(), help.size(), help) == 0)
        text.resize(text.size() - help.size());
    std::fflush(stdout);
    std::fprintf(stderr, "orvane: %s\n", text.c_str());
    ++shown_;
    if (box.icon == MsgIcon::Error || box.icon == MsgIcon::Warning) failed_ = true;
    switch (box.buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return box.defaultButton == 2 ? MsgResult::Cancel : MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return box.defaultButton == 2 ? MsgResult::No : MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Cancel;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    }
    return MsgResult::Ok;
}

int CliUi::dialog(int, DialogState&, Owner) {
    failed_ = true;
    return 2;
}

void CliUi::stop(int exitCode) {
    std::fflush(stdout);
    std::exit(exitCode);
}

}  // namespace orvane::cli
