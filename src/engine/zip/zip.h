// The zip engine: one run creates or changes a ZIP archive (add, update,
// freshen, delete, move). The exported ZIP entry point runs
// engine::ZipRun inside the frame; ZipRun reads its request into a ZipJob
// and carries it out with RunZipJob.
#pragma once

#include "engine/orvane_engine.h"
#include "engine/zip/zipctx.h"
#include "engine/zip/zipentry.h"

namespace orvane::zip {

// The request's fields as the engine uses them.
ZipJob JobOf(const ZipRequest& request);

// Carries out the job; returns the result code (0 success, 18 when files
// were skipped with warnings). A fatal error unwinds through the context.
int RunZipJob(ZipContext& ctx, const ZipJob& job);

}  // namespace orvane::zip
