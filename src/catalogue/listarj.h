// ARJ archives: the walk over the member headers (listarj.cpp).
#pragma once

#include <cstdint>

#include "catalogue/readutil.h"
#include "formats/arj_header.h"
#include "platform/files.h"

namespace orvane {

// Why a walk ended; the values are the numbers of the texts shown for them.
enum class ArjResult : int {
    Ok = 0,
    NotArj = 335,      // no main header in the search range
    BadHeader = 407,   // wrong id, a size above 2600, or fields that do not fit
    ReadError = 408,   // the file ends inside a header or its data
    CrcError = 409,
};

// Lists the members of an ARJ archive, or of the ARJ archive appended to a
// self-extracting program, in directory order.
ArjResult WalkArj(File& file, const MemberFn& onMember);

}  // namespace orvane
