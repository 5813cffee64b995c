// The shell's part of the main window: the first-run steps in the window's
// hooks, the desktop configuration on its menu command and on "/fmc".
#pragma once

namespace orvane {

void InstallShellHooks();

}  // namespace orvane
