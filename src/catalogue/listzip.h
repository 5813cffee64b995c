// The ZIP directory reader: reads the open archive's central directory into
// the entry list and sets the ZIP reader flags and the data offset of the
// open archive. On false the message has been shown and the archive closed.
#pragma once

#include "platform/files.h"

namespace orvane {

bool ReadZipDirectory(File& file);

}  // namespace orvane
