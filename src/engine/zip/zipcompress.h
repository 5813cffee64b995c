// Compressing one disk file into the temporary archive.
#pragma once

#include "engine/zip/zipentry.h"

namespace orvane::zip {

class OutArchive;

// Whether a file goes in stored rather than deflated: directories, empty
// files, a request to store, and files compressed already (by suffix).
bool StoredAsIs(const ZipJob& job, std::string_view diskName, std::uint64_t size);

// Writes the entry's file as a new local entry at the end of `out`. Returns
// ZIP_OK, or ZIP_ERR_NOT_FOUND when the file could not be opened (nothing written,
// entry unchanged); every other failure is fatal.
int CompressOne(ZipRun& run, OutArchive& out, Entry& entry);

}  // namespace orvane::zip
