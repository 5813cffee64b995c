/*
 * Answers engine messages through dialogs, message boxes, the output log and the status line. The
 * overwrite and cancel questions run a dialog on a state object and translate what it left there
 * into the engine's answer. Reports go to the log, the status line or both, and status and
 * progress also bring up the meter once the run is a second old, counted from
 * Services().operationStart.
 */
#include "operations/adapters/standard_host.h"

#include <chrono>

#include "operations/password.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/outlog.h"
#include "platform/texts.h"

namespace orvane {

int StandardEngineHost::overwrite(const OverwriteQuery& query) {
    OverwriteDialogState state;
    state.replacePath = query.existingPath ? query.existingPath : "";
    state.replaceSize = query.existingSize;
    state.replaceDateTime = query.existingDateTime;
    state.withName = query.memberName ? query.memberName : "";
    state.withSize = query.memberSize;
    state.withDateTime = query.memberDateTime;
    state.allowYesToAll = query.allowYesToAll != 0;
    RunDialog(kDialogOverwrite, state, nullptr);
    // Only the listed values are let through, so an unexpected answer from the dialog ends as
    // Cancel.
    switch (state.answer) {
    case ENGINE_OVERWRITE_YES:
    case ENGINE_OVERWRITE_NO:
        return state.answer;
    case ENGINE_OVERWRITE_YES_TO_ALL:
        // A dialog that offered no "Yes to All" cannot have answered it.
        return state.allowYesToAll ? state.answer : ENGINE_OVERWRITE_CANCEL;
    default:
        return ENGINE_OVERWRITE_CANCEL;
    }
}

void StandardEngineHost::status(std::string_view text) {
    showMeterIfLong();
    statusLine(text);
    AppendOutputLine(text);
}

bool StandardEngineHost::cancelQuery() {
    InterruptedDialogState state;
    RunDialog(kDialogInterrupted, state, nullptr);
    return state.abort;
}

void StandardEngineHost::progress(std::uint64_t position) {
    showMeterIfLong();
    meterPosition(position);
}

void StandardEngineHost::text(int route, std::string_view text) {
    // Leading spaces are dropped, so "  a.txt" becomes "a.txt". Text of spaces alone becomes
    // empty, because substr(npos) would throw.
    const std::size_t first = text.find_first_not_of(' ');
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    // Each test excludes one route, so a value that is neither of these two reaches both places.
    if (route != ENGINE_TEXT_LOG_ONLY) statusLine(text);
    if (route != ENGINE_TEXT_STATUS_ONLY) AppendOutputLine(text);
}

void StandardEngineHost::warning(std::string_view text) {
    MarkOutputWarnings();
    TraceLine(text);
    // The parameter hides the method of the same name, hence this->. The trace log got the text
    // with its leading spaces; this call trims them.
    this->text(ENGINE_TEXT_STATUS_AND_LOG, text);
}

void StandardEngineHost::error(int errorClass, std::string_view text) {
    AppendOutputLine(text);
    ShowError(EngineErrorHelpTopic(errorClass), nullptr, text);
}

bool StandardEngineHost::fileInUse(std::string_view path) {
    const std::string message = FormatText(
        "Skipping %Fs. This file is in use by the system and cannot be safely extracted at this time. "
        "Please press F1 for help.",
        {MessageName(path)});
    return ShowMessageRaw(kFileInUseHelpTopic, nullptr, message, LoadText(311), MsgIcon::Error,
                          MsgButtons::OkCancel) == MsgResult::Ok;
}

bool StandardEngineHost::password(std::string_view memberName, std::string& out) {
    return AskMemberPassword(memberName, out);
}

void StandardEngineHost::statusLine(std::string_view text) {
    const WindowHooks& hooks = Services().window;
    if (hooks.statusText) hooks.statusText(text);
    if (hooks.refreshStatusBar) hooks.refreshStatusBar();
}

void StandardEngineHost::showMeterIfLong() {
    // From 1000 ms on, showMeter is called again at each status or progress message, so an
    // override must tolerate repeated calls.
    if (std::chrono::steady_clock::now() - Services().operationStart >= std::chrono::seconds(1)) showMeter();
}

}  // namespace orvane
