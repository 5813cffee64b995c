// Texts with placeholders, formatted without printf. Both the platform's
// message boxes and the engines' host messages build their texts here; it
// holds no state and needs nothing of the program.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace orvane {

// An argument of a formatted text: a string or a number.
using FormatArg = std::variant<std::string_view, std::int64_t>;

// Formats a text with the placeholders "%s", "%Fs", "%d", "%ld", "%u", "%lu",
// "%x", "%lx", "%c" and "%%", with optional flags and width ("%5d", "%-8s",
// "%08lx"). The format is never handed to printf: a placeholder without an
// argument prints nothing, a surplus argument is ignored, and a number given
// for "%s" or a string for "%d" prints as it is.
std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace orvane
