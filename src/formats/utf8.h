// UTF-8, the internal form of names: checking it, and turning it into code
// page 437 where a name has to be stored the DOS way.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing
// past U+10FFFF, and no NUL byte, which no name may hold.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 text in code page 437; false (and `out` unusable) when the text is
// not valid UTF-8 or a character has no place in code page 437.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

}  // namespace orvane
