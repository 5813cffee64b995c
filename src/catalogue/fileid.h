// File identifiers: a path split into its parts, and the operations on them.
// On this platform the separator is "/", there are no drive letters (drive
// is always blank), case is kept, and the internal form is UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "formats/dosname.h"   // DosName83: the 8.3 form of a component
#include "formats/cp437.h"     // Cp437ToUtf8, Utf8ToCp437
#include "formats/textformat.h"   // EscapeControls, ShortenForMessage
#include "formats/utf8.h"      // IsValidUtf8

namespace orvane {

struct FileId {
    char drive = ' ';          // always blank here
    std::string directory;     // without the final "/", but "/" for the root; may be empty
    std::string name;          // before the last "." of the last component
    bool has_extension = false;
    std::string extension;     // after the last "."; empty when none
};

void ParseFileId(std::string_view path, FileId& id);
std::string BuildPath(const FileId& id, bool withDirectory);
bool NormaliseFileId(FileId& id, bool strict);
std::string CurrentDirectoryOf(char drive);
bool IsValidFileName(const FileId& id);
bool IsPlainName(std::string_view text, bool allowSeparators);
bool IsShortName(std::string_view path);
std::string ShortPath(std::string_view path);
std::string LongFileName(std::string_view path);
std::string NameForExternal(std::string_view program, std::string_view path);

// Member names from archives: code page 437 and UTF-8 (Cp437ToUtf8 and
// Utf8ToCp437, formats/cp437.h) and the UTF-8 test (IsValidUtf8,
// formats/utf8.h).

// A name as shown, control characters escaped: EscapeControls and
// AppendEscapedControls in formats/textformat.h.

// The internal form of a text typed by the user or found on disk, and the
// form shown and handed to the system. Both are UTF-8 here, so these only
// make sure the text is valid UTF-8 (a foreign byte is read as code page 437).
std::string ToInternal(std::string_view text);
std::string ToDisplay(std::string_view text);

}  // namespace orvane
