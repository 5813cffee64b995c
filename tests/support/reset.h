// One reset of everything the program keeps program-wide, for test
// fixtures: each test starts as the program does, whatever the test before
// it left behind. Fixtures call it in SetUp (and TearDown), then set what
// the test needs.
#pragma once

namespace orvane::testing {

// The common services, the settings (the live options record back to the
// start-up defaults), the open archive with its list host and catalogue
// hooks, the output log, the engine adapters, the registered operations and
// archiver backends, the confidence test's seams, the profile cache and
// read-only mode, and the volume sources. It leaves alone what belongs to
// the test's own objects (a scripted Ui removes itself) and what is not
// program state (environment, current directory). The window's own hooks
// are reset by ResetWindowProgramState (reset_window.h).
void ResetProgramState();

}  // namespace orvane::testing
