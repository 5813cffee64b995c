// The runner's program-wide state and where the launcher lives.
#include "operations/runner/runner.h"

#include "platform/companions.h"

namespace orvane {
namespace {

RunnerState g_runner;

}  // namespace

RunnerState& Runner() { return g_runner; }
void ResetRunner() { g_runner = RunnerState{}; }

std::string LauncherPath() {
    if (!g_runner.launcher.empty()) return g_runner.launcher;
    // Start-up has not looked yet (a test, the command-line tool): qv beside
    // the program, or in the installed layout.
    return FindCompanions(ProgramDirectoryOfThisProcess()).qv;
}

}  // namespace orvane
