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
#include <string>
#include <string_view>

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

    std::chrono::steady_clock::time_point operationStart{};
    bool beepAfterLong = false;

    WindowHooks window;
};

ServiceState& Services();
void ResetServices();   // closes the trace log and forgets everything

// Busy state. Nested enters are not counted: one leave ends it.
void EnterBusy();
void LeaveBusy();

// Trace log: one line, when tracing is on.
void TraceLine(std::string_view text);

// Temporary directory: the "TempDir" setting when usable, else the first
// usable absolute path of QVTMP, TMP, TEMP, PKTMP, TMPDIR, else "/tmp/".
void ChooseTempDirectory(std::string_view tempDirSetting);
// A reserved empty file "<temp dir><prefix><n in hex>" (n = 1..999), created
// exclusively; nullopt after 999 collisions.
std::optional<std::string> MakeUniqueTempFile(std::string_view prefix);
// A new private (0700) directory in the temporary directory; message 358
// and nullopt when none can be made.
std::optional<std::string> MakeTempSubdirectory();

// Programs. FindOnPath: a regular, executable file in a PATH element.
std::optional<std::string> FindOnPath(std::string_view name);
struct Located {
    std::string path;     // set on success
    std::string error;    // text 314 or 315 filled in, on failure
    bool ok() const { return !path.empty(); }
};
Located LocateProgram(std::string_view configured);

// "?" for 0xFFFFFFFF, else the digits grouped by the thousands separator.
std::string FormatNumber(std::uint64_t value);
// The thousands separator in use: win.ini [Intl] sThousand, else the locale's.
std::string ThousandsSeparator();

// Path text.
std::string AddBackslash(std::string_view path);    // ensures a final "/"
std::string StripBackslash(std::string_view path);  // drops a final "/" (never from "/")
// Message 316 when a directory is incomplete (a relative path containing "/").
bool CheckCompleteFileId(std::string_view directory, Owner owner);

// The path lies on removable or optical media.
bool IsRemovableDrive(std::string_view path);

// Removes a directory tree this run created: links are unlinked, never
// followed; mounts are never crossed. Message 446 on the first failure.
bool DeleteTree(std::string_view directory);

// Beeps when the option is on and the operation took longer than a second.
void MarkOperationStart();
void BeepIfLong();

}  // namespace orvane
