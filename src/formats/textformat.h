// Texts with placeholders, formatted without printf. Both the platform's
// message boxes and the engines' host messages build their texts here; it
// holds no state and needs nothing of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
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
std::string FormatText(std::string_view format, std::span<const FormatArg> args);

// ---- Names in messages ----
//
// A member name may be 4,095 bytes long and hold any byte but NUL; a message
// box, a status line or a terminal line must neither overflow nor obey it.
// So a name is quoted in a message escaped and of bounded length.

// Where a shortened text was cut. Plain ASCII: every message box, status
// line and terminal shows it the same.
inline constexpr std::string_view kMessageEllipsis = "...";

// The most bytes of one name or path a message quotes. Messages quote at
// most two, and with their own words they stay far below the limit of a
// message box's text.
inline constexpr std::size_t kMessageNameMax = 256;

// `text` itself when it has at most `max` bytes. Otherwise its start, the
// ellipsis and its end, `max` bytes at most in all; the end, where a path
// has its file name, keeps the larger share. A cut never splits a UTF-8
// character or an escape ("\x1b"). A `max` smaller than the ellipsis gives
// the ellipsis cut to `max`.
std::string ShortenForMessage(std::string_view text, std::size_t max);

// A name or path as a message quotes it: control characters escaped, then
// shortened to kMessageNameMax bytes. Messages that quote names pass them
// through this, so the line breaks of a message's own text stay line breaks
// while a line break inside a name shows as "\x0a".
std::string MessageName(std::string_view name);

// Why a file could not be made or written, from the errno of the failure,
// as a message gives it after the failure itself: a permission or a
// read-only disk, a full disk, else the system's own words.
std::string FailureCause(int error);

// A name as shown: C0 controls, DEL and the C1 controls escaped ("\x1b"),
// never raw; everything else, UTF-8 included, as it is.
std::string EscapeControls(std::string_view name);
// The same, appended to `out` (no allocation when the name is plain).
void AppendEscapedControls(std::string& out, std::string_view name);

}  // namespace orvane
