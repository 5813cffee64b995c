// Virus scanning: the known scanners and their parameters, the scan
// command with its placeholders, the scan of a directory that holds the
// members, and the Virus Scan command (the members extracted into a
// private directory, the scanner run over it, the directory removed).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace orvane {

class RunDirectory;

struct KnownScanner {
    std::string_view program;
    std::string_view parameters;
    bool minimised;
};
// The drop-down list of the Program Locations dialog, in its order; the
// DOS and Windows scanners of old, then the native one found here.
std::span<const KnownScanner> KnownScanners();

// NAVW before 15 November 1993 wanted "/auto" in front of its parameters.
inline constexpr std::string_view kOldNavwParameters = "/auto *.* /s";

// A scan command built for one directory.
struct ScanCommand {
    std::string text;         // the command text for the launcher
    std::vector<std::string> argv;   // the same as words: the program and its arguments
    std::string label;        // the scanner's file name
    std::string reportFile;   // "%f": the report the scanner writes; empty when none
};

// Builds the command of the configured scanner (located at `scanner`) with
// the configured parameters over `directory`:
//   "*.*"    the directory; a DOS or Windows scanner gets "/*.*" after it
//            (MSAV, CPAV, WNCPAV and WNAPVIR only the directory), a native
//            one the directory alone;
//   "%d"     the directory without a final "/";
//   "%f"     a new report file name in `files` (the scanner creates it);
//   "%wscan" a list file written in `files` with the directory and WSCAN's
//            switches, passed as "/LOAD <file>".
// Without any placeholder the directory is appended as "*.*" would put it.
// Nullopt when a file in `files` cannot be made (message shown).
std::optional<ScanCommand> BuildScanCommand(std::string_view scanner, std::string_view parameters,
                                            std::string_view directory, RunDirectory& files);

// Extracts every member of the open archive into `directory` and runs the
// scanner over it. With `showOutput` a clean scan is followed by the beep
// after a long run and the output log. True when the scan ran and the
// scanner ended with code 0.
bool ScanDirectory(std::string_view directory, bool showOutput, Owner owner = nullptr);

// The Virus Scan command on the open archive.
void VirusScanCommand(Owner owner = nullptr);

// Registers Virus Scan with the operations registry.
void RegisterVirusScanOperation();

}  // namespace orvane
