// The reset of the program-wide state for window tests: everything of
// ResetProgramState, and what the window adds (its hooks, the help window).
#pragma once

#include "operations/firstrun.h"
#include "platform/menus.h"
#include "platform/qt/helpwin.h"
#include "support/reset.h"
#include "window/hooks.h"

namespace orvane::testing {

inline void ResetWindowProgramState() {
    ResetProgramState();
    ResetMainWindowHooks();
    ResetFirstRun();
    TheMenuPolicy() = {};
    CloseHelpWindow();
}

}  // namespace orvane::testing
