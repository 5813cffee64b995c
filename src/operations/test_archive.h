// Test: the open archive's integrity checked, every member decoded and
// nothing written; the operation always ends by showing its output.
#pragma once

namespace orvane {

struct TestOptions {
    // Shift held: the external program tests a ZIP archive even when the
    // built-in engine could.
    bool preferExternal = false;
};

// Returns 0 when every member tested good, else the engine's result or the
// program's exit code (-1 when nothing could run).
int TestCommand(const TestOptions& options = {});

}  // namespace orvane
