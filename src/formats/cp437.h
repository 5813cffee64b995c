// Code page 437, the character set DOS archivers stored member names in.
// Its lower half is ASCII; the upper half holds accented letters, Greek,
// box drawing and a few symbols.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// The Unicode code point of one code page 437 byte.
char32_t Cp437CodePoint(std::uint8_t byte);

// Code page 437 text as UTF-8. Every byte has a character, so this never fails.
std::string Cp437ToUtf8(std::string_view bytes);

// A stored name as UTF-8 when it is valid UTF-8, else read as code page 437:
// the rule for names that Unix hosts wrote (TAR, and ARJ, LZH and ZIP
// members from a Unix host), where nothing says which the bytes are.
std::string Utf8OrCp437(std::string_view raw);

// UTF-8 text as code page 437: false (and `out` unspecified) when the text
// is not valid UTF-8 or holds a character that has no place in the code page.
bool Utf8ToCp437(std::string_view utf8, std::string& out);

}  // namespace orvane
