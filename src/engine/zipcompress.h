// Compressing one disk file into the temporary archive.
#pragma once

#include "engine/zipentry.h"

namespace orvane::zip {

class OutArchive;

// Writes the entry's file as a new local entry at the end of `out`. Returns
// ZIP_OK, or ZIP_ERR_NOT_FOUND when the file could not be opened (nothing written,
// entry unchanged); every other failure is fatal.
int CompressOne(ZipRun& run, OutArchive& out, Entry& entry);

}  // namespace orvane::zip
