// The confirmation before a program that came out of an archive runs from
// a menu icon: the icon's entry starts "orvanent /confirmrun PROGRAM ARGS",
// and this asks the user about that exact command before it replaces the
// process with it.
#pragma once

#include <span>
#include <string>

#include "platform/ui.h"

namespace orvane {

// Asks, then runs argv (argv[0] a path, or a bare name found on PATH) in
// place of this process. Returns only when it did not run: 0 when the user
// said No, 1 when it could not be started (with a message).
int ConfirmAndRun(std::span<const std::string> argv, Owner owner = nullptr);

}  // namespace orvane
