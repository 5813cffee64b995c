// The DOS 8.3 form of names: what a name becomes on a volume that keeps only
// short names, and what the zip engine stores when DOS names are asked for.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// The 8.3 form of one name component. The name part (before the last ".")
// keeps its first 8 characters that are neither "." nor blank, the extension
// its first 3 non-blank ones; there is no "." when the extension comes out
// empty. "+,;<=>[]|" become "_" and ASCII letters capitals. Characters, not
// bytes, are counted, and a UTF-8 sequence is never cut; bytes above 0x7F
// are kept as they are.
std::string DosName83(std::string_view component);

// The 8.3 form of a "/"-separated path, component by component. Empty, "."
// and ".." components stay as they are, so a trailing "/" survives and the
// caller's own check of "." and ".." still sees them.
std::string DosPath83(std::string_view path);

}  // namespace orvane
