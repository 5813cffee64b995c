// UTF-8, the internal form of every name here: the one test of whether a
// run of bytes is UTF-8 text.
#pragma once

#include <string_view>

namespace orvane {

// True when the bytes are UTF-8 as RFC 3629 allows it: no overlong forms, no
// surrogates, nothing past U+10FFFF, and no NUL byte (a name holding one
// would be cut short by every C interface it reaches).
bool IsValidUtf8(std::string_view bytes);

}  // namespace orvane
