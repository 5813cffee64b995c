// The directory readers, one per archive kind. Each reads the open archive
// file into the entry list through ReadMembers (catalogue/list.h); on false
// the message has been shown and the archive closed.
#pragma once

#include "platform/files.h"

namespace orvane {

bool ReadZipDirectory(File& file);
bool ReadLzhDirectory(File& file);
bool ReadArjDirectory(File& file);
bool ReadArcDirectory(File& file);
bool ReadTarDirectory(File& file);
bool ReadGzipDirectory(File& file);
bool ReadMsCompressDirectory(File& file);

}  // namespace orvane
