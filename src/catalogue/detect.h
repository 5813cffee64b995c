// Content tests of the archive kinds whose headers can sit anywhere near the
// start of a file (self-extracting programs, prefixed data). Each leaves the
// file positioned at the header it found.
#pragma once

#include "platform/files.h"

namespace orvane {

bool FindArjHeader(File& file);
bool FindLzhHeader(File& file);

}  // namespace orvane
