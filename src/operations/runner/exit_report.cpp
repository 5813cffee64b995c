// Exit codes of the external archivers in words, and the "DOS Command
// Error" dialog.
#include "operations/runner/exit_report.h"

#include "catalogue/list.h"
#include "formats/textformat.h"
#include "operations/runner/runner.h"
#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr int kTextUnknownError = 386;
constexpr int kTextErrorHeader = 387;
constexpr int kTextUnrecognized = 388;
constexpr int kTextErrorExtracting = 406;
constexpr int kHelpErrorExtracting = 74;

}  // namespace

int ExitCodeTextNumber(std::span<const ExitCodePair> table, int exitCode) {
    int carried = kTextUnrecognized;
    for (const ExitCodePair& pair : table) {
        if (pair.message != 0) carried = pair.message;
        if (pair.code == exitCode) return carried;
    }
    return 0;
}

std::string ExitCodeReport(std::span<const ExitCodePair> table, int exitCode) {
    const int number = ExitCodeTextNumber(table, exitCode);
    if (number != 0) {
        // A number the text table lacks still tells the user the code.
        return FormatText(LoadText(kTextErrorHeader),
                          {std::int64_t{exitCode}, std::string_view(LoadTextOr(number, ""))});
    }
    if (exitCode == kExitNoExitCode) return {};  // the runner has said what went wrong
    return FormatText(LoadText(kTextUnknownError), {std::int64_t{exitCode}});
}

int ReportExitCode(ArchiveKind kind, std::string_view programLabel, int exitCode) {
    if (kind == KIND_ARC) {
        // The ARC programs' codes have no documented meaning: their output says it.
        ShowError(kHelpErrorExtracting, nullptr, kTextErrorExtracting);
        if (Runner().viewLastOutput) Runner().viewLastOutput();
        return 1;
    }
    if (kind != KIND_ZIP && kind != KIND_LZH && kind != KIND_ARJ) InternalError("exit_report", __LINE__);
    const ArchiverBackend* backend = ArchiverForKind(kind);
    std::span<const ExitCodePair> table;
    if (backend) table = backend->exitCodeTable(programLabel);
    const std::string text = ExitCodeReport(table, exitCode);
    if (!text.empty()) ShowDosCommandError(text);
    return 1;
}

void ShowDosCommandError(std::string_view text) {
    TraceLine(text);
    LeaveBusy();
    DosCommandErrorState state;
    state.text = std::string(text);
    RunDialog(kDialogDosCommandError, state, nullptr);
    if (state.viewOutput && Runner().viewLastOutput) Runner().viewLastOutput();
}

}  // namespace orvane
