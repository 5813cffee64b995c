// ARC archives: the walk over the member headers (listarc.cpp).
#pragma once

#include "catalogue/readutil.h"
#include "platform/files.h"

namespace orvane {

// Why a walk ended; the values are the numbers of the texts shown for them.
enum class ArcResult : int {
    Ok = 0,
    HeaderIo = 598,        // the file ends inside or before a header
    InvalidHeader = 599,   // a header does not start with the 0x1A marker
    Subdirectory = 600,    // an ARC-6 subdirectory entry (method 30)
};

ArcResult WalkArc(File& file, const MemberFn& onMember);

}  // namespace orvane
