// File types and the programs that open them, from the freedesktop MIME
// database and the user's default applications (mimeapps.list and desktop
// entries), through GIO. Plain C GIO only: no Qt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The MIME type a file name suggests ("application/zip"); the name alone is
// looked at, never the file. "application/octet-stream" when nothing fits.
std::string MimeTypeOfName(std::string_view fileName);

// The default application of a MIME type.
struct DefaultApp {
    std::string id;            // desktop entry id ("org.gnome.TextEditor.desktop")
    std::string name;          // display name
    std::string executable;    // the program the entry runs
    std::string commandLine;   // the entry's Exec line, field codes included
};
std::optional<DefaultApp> DefaultApplicationFor(std::string_view mimeType);

// Types that are programs here: ELF executables and libraries, "#!" script
// languages, desktop entries, AppImages, Java archives, and DOS and Windows
// executables (which a default application would hand to an emulator).
bool IsExecutableType(std::string_view mimeType);

// The class of a member by its extension (without the dot, any case, any
// length): 2 a program, 1 a document with an associated program, 3 other.
// COM, EXE, PIF and BAT and every executable type are programs; a type with
// a default application, or an extension listed in win.ini [Extensions],
// is a document. Results are cached per extension.
int FileClassOfExtension(std::string_view ext);
enum MimeFileClass : int { FILE_CLASS_DOCUMENT = 1, FILE_CLASS_PROGRAM = 2, FILE_CLASS_OTHER = 3 };

// Forgets the cached classes (tests; after the user's associations change).
void ForgetFileClasses();

}  // namespace orvane
