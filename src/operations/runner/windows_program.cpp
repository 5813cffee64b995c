// Starting a user's own program (a viewer, the associated program) and
// waiting for it while the window stays painted.
#include "formats/textformat.h"
#include "operations/runner/runner.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr int kTextRunning = 396;
constexpr int kTextNoThread = 558;
constexpr int kHelpNoThread = 1;
constexpr int kTextProcessFailed = 559;

// The program's short name: the file name part of its path.
std::string LabelOf(std::string_view program) {
    const std::size_t slash = program.rfind('/');
    return std::string(slash == std::string_view::npos ? program : program.substr(slash + 1));
}

}  // namespace

ProgramRun StartWindowsProgram(bool titleRequired, Owner owner, std::span<const std::string> argv,
                               std::string_view document, ShowMode /*show*/) {
    if (titleRequired && document.empty()) InternalError("windows_program", __LINE__);
    ProgramRun run;
    if (argv.empty()) InternalError("windows_program", __LINE__);
    const std::string label = LabelOf(argv[0]);
    ServiceState& services = Services();
    if (services.window.suspendAlwaysOnTop) services.window.suspendAlwaysOnTop();
    const std::string status = FormatText(LoadText(kTextRunning), {std::string_view(label)});
    if (services.window.statusText) services.window.statusText(status);

    std::string traced;
    for (const std::string& a : argv) traced += (traced.empty() ? "" : " ") + a;
    TraceLine(traced);

    // A bare program name (a desktop entry's Exec usually has one) is looked
    // for on PATH; the process is started from a path, never a search.
    std::vector<std::string> args(argv.begin(), argv.end());
    if (args[0].find('/') == std::string::npos) {
        if (std::optional<std::string> found = FindOnPath(args[0])) args[0] = *found;
    }
    int error = 0;
    bool threadFailed = false;
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(args, SpawnOptions{}, &error, &threadFailed);
    if (!child) {
        TraceLine("spawn " + args[0] + ": " + std::to_string(error));
        ShowMessageRaw(0, owner, LoadText(kTextProcessFailed), LoadText(311), MsgIcon::None, MsgButtons::Ok,
                       1, kTextProcessFailed);
        if (services.window.refreshStatusBar) services.window.refreshStatusBar();
        return run;
    }
    run.started = true;
    if (threadFailed) ShowError(kHelpNoThread, owner, kTextNoThread);

    ProcessWait wait;
    wait.label = label;
    wait.statusText = status;
    wait.userProgram = true;
    wait.owner = owner;
    run.outcome = ui().waitForProcess(*child, wait);
    if (run.outcome != WaitOutcome::StoppedWaiting) {
        run.waitStatus = child->waitStatus();
        run.runTime = child->runTime();
    }
    if (services.window.refreshStatusBar) services.window.refreshStatusBar();
    return run;
}

}  // namespace orvane
