// Running one command through the launcher: RunDosCommand and the two ways
// the operations call it.
#include <unistd.h>

#include <memory>

#include "catalogue/list.h"
#include "formats/textformat.h"
#include "operations/runner/exit_report.h"
#include "operations/runner/pieces.h"
#include "operations/runner/runner.h"
#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr int kTextCommandTooLong = 395;
constexpr int kHelpCommandTooLong = 67;
constexpr int kTextRunning = 396;
constexpr int kTextNoTrio = 402;
constexpr int kHelpNoTrio = 69;
constexpr int kTextNotDeleted = 459;
constexpr int kHelpNotDeleted = 62;
constexpr int kTextNoThread = 558;
constexpr int kHelpNoThread = 1;
constexpr int kTextProcessFailed = 559;
constexpr int kTextQuoteInPassword = 680;
constexpr int kHelpQuoteInPassword = 67;

// A path holding blanks stays one word when qv splits the command text, because double quotes
// group there. A double quote inside the path is not escaped.
std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Clears the caller's string as well as deleting the file, so a later call with the same string
// does nothing. The result of unlink is ignored, since the file may have gone with its directory.
void RemoveIfThere(std::string& path) {
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
}

}  // namespace

int RunDosCommand(const DosCommand& command, bool /*minimised*/) {
    RunnerState& state = Runner();
    // This return alone leaves state.exitCode as it was; the later ones store the code they
    // return.
    if (Open().path.empty()) return kExitNotRun;
    const std::string masked = MaskPassword(command.text, command.password);
    TraceLine(masked);

    // The command line could not mask a password that closes its quotes.
    if (command.password.find('"') != std::string::npos) {
        ShowError(kHelpQuoteInPassword, nullptr, kTextQuoteInPassword);
        return state.exitCode = kExitNotRun;
    }
    // The limit is checked on the text even when a batch file will run in its place.
    if (command.text.size() > kMaxDosCommandLength) {
        ShowError(kHelpCommandTooLong, nullptr, kTextCommandTooLong);
        return state.exitCode = kExitNotRun;
    }
    // This has to come before ChooseTrio, which steps over numbers whose files exist. If the last
    // run in a caller's directory left WD1, deleting it here lets number 1 be chosen again.
    RemoveIfThere(state.previousWd);
    RemoveIfThere(state.previousWo);

    // Owns the directory only when the caller gave none. Its destructor deletes the trio on
    // return, so the exit code and the output must be read before then.
    std::unique_ptr<RunDirectory> own;
    RunDirectory* dir = command.directory;
    if (!dir) {
        own = RunDirectory::Create();  // message 358 when it cannot be made
        if (!own) return state.exitCode = kExitNotRun;
        dir = own.get();
    }
    const std::optional<runner::Trio> trio = runner::ChooseTrio(dir->path());
    if (!trio) {
        ShowFormatted(kHelpNoTrio, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextNoTrio, {dir->path()});
        return state.exitCode = kExitNotRun;
    }

    // Stays empty for a batch file the caller prepared, which is therefore not deleted here.
    std::string batch;  // one this run wrote, deleted afterwards
    std::string commandArgument = command.text;
    if (!command.batchFile.empty()) {
        commandArgument = Quoted(command.batchFile);
    } else if (runner::NeedsBatchFile(command.text)) {
        std::optional<std::string> written = runner::WriteBatchFile(dir->path(), command.text);
        if (!written) return state.exitCode = kExitNotRun;
        batch = *written;
        commandArgument = Quoted(batch);
    }

    // The comma and the WO path form one argument and the whole command another. With number 1 the
    // second element is ",<dir>/WO1".
    const std::vector<std::string> argv = {LauncherPath(), "," + trio->wo, commandArgument};
    TraceLine(MaskPassword(argv[0] + " ," + trio->wo + " " + commandArgument, command.password));
    const std::string status =
        MaskPassword(FormatText(LoadText(kTextRunning), {std::string_view(command.label)}), command.password);
    if (Services().window.statusText) Services().window.statusText(status);

    int error = 0;
    bool threadFailed = false;
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(argv, SpawnOptions{}, &error, &threadFailed);
    if (!child) {
        TraceLine("spawn " + argv[0] + ": " + std::to_string(error));
        ShowMessageRaw(0, nullptr, LoadText(kTextProcessFailed), LoadText(311), MsgIcon::None, MsgButtons::Ok,
                       1, kTextProcessFailed);
        // Needed for a caller's directory, which outlives this call.
        if (!batch.empty()) ::unlink(batch.c_str());
        if (Services().window.refreshStatusBar) Services().window.refreshStatusBar();
        return state.exitCode = kExitNotRun;
    }
    if (threadFailed) ShowError(kHelpNoThread, nullptr, kTextNoThread);  // the wait polls instead

    ProcessWait wait;
    wait.label = command.label;
    wait.statusText = status;
    const WaitOutcome outcome = ui().waitForProcess(*child, wait);

    if (Services().window.refreshStatusBar) Services().window.refreshStatusBar();
    state.outputCaptured = true;
    // A program the user had stopped leaves no code worth reporting; what it
    // printed until then is still worth reading.
    const bool stopped = outcome == WaitOutcome::Stopped;
    if (stopped) TraceLine("stopped by the user: " + command.label);
    // After a stop the WD file may well be missing, so its messages are suppressed.
    runner::ExitCodeRead read = runner::ReadExitCode(trio->wd, command.label, !stopped);
    if (stopped) {
        // Replaces whatever was read, so a stopped program gives 219 even if it left a code.
        read.code = kExitNoExitCode;
        read.fillLog = true;
    }
    if (read.fillLog) runner::FillOutputLog(masked, trio->wo, command.secondOutput, command.password);

    // A failed deletion is reported but does not change the exit code returned.
    if (!batch.empty() && ::unlink(batch.c_str()) != 0)
        ShowFormatted(kHelpNotDeleted, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextNotDeleted, {batch});
    if (command.directory) {
        // A caller's directory keeps what is left until its next run.
        state.previousWd = trio->wd;
        state.previousWo = trio->wo;
    }
    return state.exitCode = read.code;
}

// Code 219 goes to ReportExitCode like other non-zero codes; only a refused run, already explained
// to the user, skips it.
int RunDosCommandAndReport(const DosCommand& command) {
    EnterBusy();
    Runner().exitCode = 0;
    const int code = RunDosCommand(command, true);
    LeaveBusy();
    if (code == kExitNotRun) return 1;
    if (code != 0) return ReportExitCode(Open().kind, command.label, code);
    return 0;
}

// The result is the reverse of RunDosCommandAndReport: 1 means exit code 0, and 0 covers
// everything else.
int RunDosCommandAndShow(const DosCommand& command, bool minimised) {
    MarkOperationStart();
    EnterBusy();
    Runner().exitCode = 0;
    const int code = RunDosCommand(command, minimised);
    // Busy ends before the dialog below opens, and on every path out.
    LeaveBusy();
    if (code == 0) return 1;
    if (code == kExitNotRun || code == kExitNoExitCode) return 0;
    BeepIfLong();
    NonZeroLevelState dialog;
    RunDialog(kDialogNonZeroLevel, dialog, nullptr);
    if (Runner().viewLastOutput) Runner().viewLastOutput();
    return 0;
}

}  // namespace orvane
