// TAR archives: the list of their members (listtar.cpp). The headers are
// read by formats/tar.h, which the extraction walks with too.
#pragma once

#include "catalogue/readutil.h"
#include "platform/files.h"

namespace orvane {

enum class TarResult {
    Ok,
    Invalid,   // "Invalid archive directory": a bad header, checksum or size, an archive
               // cut short, a failed read
};

// Lists the regular files (sparse ones under their real names and sizes).
TarResult WalkTar(File& file, const MemberFn& onMember);

}  // namespace orvane
