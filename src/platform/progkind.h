// What kind of program a file is, from its header (formats/program_header):
// the questions the operations ask before they run a program. A DOS or
// 16-bit Windows program cannot run here; a 32-bit Windows program's place
// is taken by the native ones (ELF and "#!" scripts), which run directly.
#pragma once

#include <string_view>

#include "formats/program_header.h"

namespace orvane {

// The header of the file at `path` (CannotOpen when it is not a regular
// file that can be read).
ProgramHeader ReadProgramHeaderOf(std::string_view path);

// The configured name is located (LocateProgram) and is a 16-bit program
// for Windows 3.0 or later. Not found, a 32-bit or native program: false.
bool IsWindowsProgram(std::string_view name);
// A 32-bit Windows program, or a native one.
bool IsWin32Program(std::string_view path);
// A real NE or PE header: a Windows or OS/2 program, never a DOS one.
bool HasNewHeader(std::string_view path);
// An "MZ" file that is not a 32-bit program: it wants DOS names.
bool WantsDosTreatment(std::string_view path);

}  // namespace orvane
