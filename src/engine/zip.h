// The zip engine: one run creates or changes a ZIP archive (add, update,
// freshen, delete, move). The exported ZIP entry point reads its request
// into a ZipJob and calls RunZipJob with its host.
#pragma once

#include "engine/zipctx.h"
#include "engine/zipentry.h"

namespace orvane::zip {

// Carries out the job; returns the result code (0 success, 18 when files
// were skipped with warnings, else the first fatal error's code).
int RunZipJob(const ZipJob& job, ZipHost& host);

}  // namespace orvane::zip
