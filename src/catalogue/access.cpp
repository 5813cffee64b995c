// Text forms of names: code page 437 (the form DOS archivers stored) and
// UTF-8 (the internal form here). The escaped form in which names with
// control characters are shown is in formats/textformat.h, where the
// engines reach it too.
#include "catalogue/fileid.h"

namespace orvane {

std::string ToInternal(std::string_view text) {
    return IsValidUtf8(text) ? std::string(text) : Cp437ToUtf8(text);
}

std::string ToDisplay(std::string_view text) { return ToInternal(text); }

}  // namespace orvane
