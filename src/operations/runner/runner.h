// The command runner: runs one external archiver (or scanner) command
// through the launcher `qv`, waits for it while the window stays painted,
// reads its exit code and fills the output log with what it printed; and
// starts the user's own programs (viewers) and waits for them.
//
// A DOS command is never started directly: the runner starts
//   qv ,<dir>/WO<n> <command text>
// from the program's directory, without a shell, in a process group of its
// own. qv splits the command text (blanks separate, double quotes group),
// runs the program with both output streams in the WO file and writes the
// exit code as decimal text on the first line of the WD file of the same
// number. The trio and any batch file live in one private run directory
// (mode 0700, files 0600, created exclusively) removed after the run.
//
// Every copy of a command that reaches the trace log, the output log or the
// status line has the archive password masked by asterisks; the command
// itself keeps it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace orvane {

// The longest command text. The launcher receives the whole text as one
// argument, and Linux holds one argument to 32 pages (131,072 bytes with its
// terminating NUL), so that is the limit here, in bytes, where DOS had 127
// characters; a longer text is refused with "DOS command too long" (395,
// help topic 67) before anything runs.
inline constexpr std::size_t kMaxDosCommandLength = 131071;

// Exit codes with a meaning of their own.
inline constexpr int kExitNotRun = -1;        // nothing ran; the reason has been shown
inline constexpr int kExitNoExitCode = 219;   // ended without a usable exit code (shown already)
inline constexpr int kExitCodeUnreadable = 220;

// A private directory for one or more runs: the WD/WP/WO trio, the batch
// file, list files and report files of a caller. Removed with everything
// in it when the object goes. Callers that prepare files for a run (the
// virus scan's batch file and report) make one and hand it to the run.
class RunDirectory {
public:
    // Message 358 and null when no directory can be made.
    static std::unique_ptr<RunDirectory> Create();
    ~RunDirectory();
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` inside the directory.
    std::string file(std::string_view name) const;
    // A new file `name` (created exclusively, mode 0600) holding `content`;
    // nullopt with errno set when it cannot be created or written (a
    // partial file is removed).
    std::optional<std::string> createFile(std::string_view name, std::string_view content);

private:
    explicit RunDirectory(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// One command for the launcher.
struct DosCommand {
    std::string text;           // the command text qv splits: program, blank, arguments
    std::string label;          // the program's short name: "PKZIP", "ARJ", "LHA", ...
    std::string batchFile;      // a batch file the caller prepared, run in place of the text
    std::string secondOutput;   // a file whose lines follow the command's output in the log
    std::string password;       // masked in every copy logged or shown; may not hold '"'
    RunDirectory* directory = nullptr;   // the caller's run directory; null: a private one
};

// Runs the command and returns its exit code (also left in
// Runner().exitCode): kExitNotRun when it could not be run (message shown),
// kExitNoExitCode when it ended without a usable code (message shown, log
// not filled), kExitCodeUnreadable, or the program's code. `minimised`
// is kept for callers (the virus scan's "Run Minimized"); there is no
// window to minimise here. Nothing runs when no archive is open.
int RunDosCommand(const DosCommand& command, bool minimised);

// Busy, runs minimised, not busy; a non-zero code is reported
// (ReportExitCode with the open archive's kind, exit_report.h). Returns 0
// on success, 1 when the run failed (reported or refused).
int RunDosCommandAndReport(const DosCommand& command);

// Busy, runs, not busy. 1 when the exit code is 0. A refused run and code
// 219 return 0 at once; another code beeps after a long run, shows the
// "Error" dialog (900, "Non-zero error level from command") and opens View
// Last Output, returning 0.
int RunDosCommandAndShow(const DosCommand& command, bool minimised);

// A user's program (viewer, associated program): argv[0] is the program's
// path (a bare name is looked for on PATH), the document one element of
// argv. Waits until it ends or the user
// chooses "Stop Waiting" in the waiting dialog (400). With titleRequired a
// document must be given (internal error otherwise).
enum class ShowMode : std::uint8_t { Normal, Minimised, Maximised };
struct ProgramRun {
    bool started = false;                        // false: message 559 shown
    WaitOutcome outcome = WaitOutcome::Ended;
    int waitStatus = 0;                          // when it ended
    std::chrono::steady_clock::duration runTime{};
};
ProgramRun StartWindowsProgram(bool titleRequired, Owner owner, std::span<const std::string> argv,
                               std::string_view document, ShowMode show);

// The command text of an argument vector as qv splits it back: arguments
// separated by one blank, an argument that is empty or holds a blank or tab
// in double quotes. Nullopt when an argument holds a double quote or a line
// end, which the text cannot carry.
std::optional<std::string> JoinCommandText(std::span<const std::string> argv);

// `text` with every occurrence of `password` (quoted or not) replaced by
// asterisks of the same length. An empty password masks nothing.
std::string MaskPassword(std::string_view text, std::string_view password);

// Program-wide state of the runner (tests: ResetRunner).
struct RunnerState {
    std::string launcher;          // the launcher's path; empty: "qv" beside this program
    int exitCode = 0;              // the last command's exit code
    bool outputCaptured = false;   // the output log holds a command's output
    // Opens the View Last Output window; the window installs it. Null:
    // nothing opens (tests, the command-line tool).
    std::function<void()> viewLastOutput;
    // The WD and WO files of the previous run in a caller's run directory.
    std::string previousWd, previousWo;
};
RunnerState& Runner();
void ResetRunner();
// The launcher that runs: Runner().launcher, else "qv" in the directory of
// this program's executable.
std::string LauncherPath();

}  // namespace orvane
