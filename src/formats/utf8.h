// UTF-8, the internal form of every name here: the one test of whether a
// run of bytes is UTF-8 text. (Code page 437 and back: formats/cp437.h.)
#pragma once

#include <string_view>

namespace orvane {

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
// past U+10FFFF, and no NUL byte, which no name may hold.
bool IsValidUtf8(std::string_view bytes);

}  // namespace orvane
