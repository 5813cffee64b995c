// The runner's program-wide state and where the launcher lives.
#include <unistd.h>

#include <climits>

#include "operations/runner/runner.h"

namespace orvane {
namespace {

RunnerState g_runner;

}  // namespace

RunnerState& Runner() { return g_runner; }
void ResetRunner() { g_runner = RunnerState{}; }

std::string LauncherPath() {
    if (!g_runner.launcher.empty()) return g_runner.launcher;
    // qv is installed beside the program (start-up checks that it is there).
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "qv";
    std::string path(self, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + "qv";
}

}  // namespace orvane
