// Starting the program that shows a viewed copy: the command of a desktop
// entry's Exec line, or a named viewer with the copy as its argument; the
// wait for it to end. Every command is an argument vector run without a
// shell, the document one element of it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

using ProgramArgv = std::vector<std::string>;

// The Exec value of a desktop entry turned into an argument vector for
// `file`: quoting as the Desktop Entry Specification gives it (double
// quotes group; inside them "\" escapes '"', '`', '$' and '\'), field codes
// %f %F %u %U replaced by the file as one argument (an argument of its own
// only: inside another argument they are dropped), %c by the entry's name,
// %k by its location, %i by "--icon" and the icon when there is one, %% by
// "%", the deprecated codes dropped. When the line names no file code the
// file is appended. Nullopt for an empty line, an unbalanced quote or an
// unknown field code.
std::optional<ProgramArgv> ParseDesktopExec(std::string_view exec, std::string_view file,
                                            std::string_view name = {}, std::string_view location = {},
                                            std::string_view icon = {});

// How a started viewer came back.
struct ViewerRun {
    bool started = false;
    bool endedWhileWaiting = false;  // false: the user stopped waiting, or it handed the file on
    int exitCode = -1;
};

// The one place viewers are started and waited for. `start` runs the
// command shown normally and waits (the window stays painted); tests put a
// recorder here.
struct ViewerLaunchService {
    std::function<ViewerRun(const ProgramArgv& argv, const std::string& document)> start;
    // A program that returns sooner than this has most likely handed the
    // file to a program already running (xdg-open, a single-instance
    // editor): the copy may still be in use.
    std::chrono::milliseconds handOnTime{2000};
};
ViewerLaunchService& ViewerLaunch();
void ResetViewerLaunch();

// Starts and waits through the service (UseExternalPrograms installs the
// command runner's StartWindowsProgram); without one nothing starts. A bare
// program name is looked for on PATH first.
ViewerRun StartViewerProgram(const ProgramArgv& argv, const std::string& document);

// The named viewer's command: the viewer (split as a command text: blanks
// separate, double quotes group) and the copy's path as one argument.
std::optional<ProgramArgv> NamedViewerCommand(std::string_view viewer, std::string_view copy);

// Whether the file at `path` is a DOS (MZ) program: such a viewer is given
// names with a "." where they have no extension.
bool IsDosProgramFile(std::string_view path);

}  // namespace orvane
