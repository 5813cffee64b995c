// Common services used by every layer: the busy state, the help context,
// the trace log, the temporary directory and unique temporary names, finding
// programs, number formatting, path text helpers, directory-tree removal,
// name lists and the end-of-operation beep. None of them needs a window: the
// window attaches itself through WindowHooks.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace orvane {

// What the main window contributes to the services; empty hooks do nothing,
// which is what tests and the command-line tool get.
struct WindowHooks {
    std::function<void(bool busy)> busyChanged;        // "busy" property, cursor, status light
    std::function<void()> dropPendingStatusRefresh;    // remove a queued status refresh (0x532)
    std::function<void()> refreshStatusBar;
    std::function<void(std::string_view)> statusText;  // the status line's text
    std::function<void()> suspendAlwaysOnTop;
};

// Program-wide state of the services. Tests call ResetServices().
struct ServiceState {
    bool busy = false;
    int helpContext = 0;          // help topic in force (F1)
    int dialogNumber = 0;         // the dialog running modally, 0 for none
    bool messageBoxShown = false;

    bool traceOn = false;         // the logCommands option or a /DEBUG switch
    std::FILE* traceFile = nullptr;
    std::string tracePath;        // empty: orvane.log in the settings directory

    std::string tempDir;          // ends in "/"
    bool tempDirFromSetting = false;

    // Directories this run made (canonical paths): the only ones DeleteTree
    // may remove.
    std::vector<std::string> ownedDirectories;

    std::chrono::steady_clock::time_point operationStart{};
    bool beepAfterLong = false;

    WindowHooks window;
};

ServiceState& Services();
void ResetServices();   // closes the trace log and forgets everything

// Busy state. Nested enters are not counted: one leave ends it.
void EnterBusy();
void LeaveBusy();

// Trace log: one line, when tracing is on. The log is "orvane.log" in the
// settings directory (or tracePath), opened for appending on the first line.
void TraceLine(std::string_view text);
std::string TraceLogPath();
// The start-up line of the trace: "cl:" and the arguments after the
// program's name, separated by blanks (an argument holding a blank, or an
// empty one, in double quotes).
void TraceCommandLine(std::span<const std::string_view> arguments);

// Temporary directory: the "TempDir" setting when usable, else the first
// usable absolute path of QVTMP, TMP, TEMP, PKTMP, TMPDIR, else "/tmp/".
void ChooseTempDirectory(std::string_view tempDirSetting);
// The candidate test: an absolute path of an existing directory in which a
// unique "QV" file can be created (and is deleted again). Returns the
// directory with a final "/".
std::optional<std::string> UsableTempDirectory(std::string_view candidate);
// The temporary directory in use (chosen from the environment when nothing
// has chosen it yet).
const std::string& TempDirectory();
// A reserved empty file "<temp dir><prefix><n in hex>" (n = 1..999), created
// exclusively; nullopt after 999 collisions.
std::optional<std::string> MakeUniqueTempFile(std::string_view prefix);
// A new private (0700) directory "qv..." in the temporary directory, owned
// by this run (DeleteTree may remove it); message 358 and nullopt when none
// can be made. The path has no final "/".
std::optional<std::string> MakeTempSubdirectory();

// Programs. FindOnPath: a regular, executable file in a PATH element; the
// name is taken as it is (no extension added), a name with "/" is not
// searched. LocateProgram: a configured name containing "/" is a path that
// must name a regular file (text 314 otherwise); any other name is searched
// on PATH (text 315). Found paths are absolute. An empty name is not found
// and has no text.
std::optional<std::string> FindOnPath(std::string_view name);
struct Located {
    std::string path;     // set on success
    std::string error;    // text 314 or 315 filled in, on failure
    bool ok() const { return !path.empty(); }
};
Located LocateProgram(std::string_view configured);

// "?" for the unknown size (the largest 64-bit value), else the digits grouped by the thousands separator.
std::string FormatNumber(std::uint64_t value);
// The thousands separator in use: win.ini [Intl] sThousand, else the locale's.
std::string ThousandsSeparator();

// Path text. AddBackslash leaves an empty text empty: an empty directory
// means the current one, never the root.
std::string AddBackslash(std::string_view path);    // ensures a final "/"
std::string StripBackslash(std::string_view path);  // drops a final "/" (never from "/")
// Message 316 when a directory is incomplete (a relative path containing "/").
bool CheckCompleteFileId(std::string_view directory, Owner owner);

// The path lies on removable or optical media.
bool IsRemovableDrive(std::string_view path);

// Removes a directory tree this run created, the directory included: links
// are unlinked, never followed; mounts are never crossed. Message 446 (help
// topic 103) on the first failure. A directory that is not owned is an
// internal error: only directories made by MakeTempSubdirectory or handed to
// AllowDeleteTree (a private directory the caller made, the confirmed
// CheckOut directory) may be removed. A directory already gone is success.
bool DeleteTree(std::string_view directory);
void AllowDeleteTree(std::string_view directory);

// Beeps when the option is on and the operation took longer than a second.
void MarkOperationStart();
void BeepIfLong();

}  // namespace orvane
