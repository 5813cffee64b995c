// The user-interface service: the only way the layers below the window reach
// the user. The program installs a Qt implementation; tests install the
// scripted one from tests/support, which answers from a script and records
// every text it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// An opaque window handle. The Qt implementation casts it to QWidget*; code
// below the window only passes it through. Null means "the main window".
struct UiWindow;
using Owner = UiWindow*;

enum class MsgIcon : std::uint8_t { None, Error, Warning, Information, Question };

enum class MsgButtons : std::uint8_t { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// Button results, numbered as the message boxes of the original program
// numbered them, so that stored answers and tests read the same.
enum class MsgResult : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBox {
    int helpTopic = 0;
    int textNumber = 0;   // the text's number when it came from the table, else 0
    std::string text;
    std::string caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    int defaultButton = 1;   // 1-based position of the default button
    Owner owner = nullptr;
};

// State handed to a dialog and read back after it closes. Each dialog
// defines its own derived struct; the number says which one it is.
struct DialogState {
    virtual ~DialogState() = default;
};

enum class BeepKind : std::uint8_t { Default, Information, Error };

class ChildProcess;   // platform/process.h

// What the user sees while the program waits for a process it started.
struct ProcessWait {
    std::string label;        // the program's short name, for the texts
    std::string statusText;   // the status line while it runs ("Orvane running %s")
    // A viewer or other program of the user's: a click opens the waiting
    // dialog (400), which can end the wait while the program goes on.
    // Otherwise (the launcher) a click offers to stop the program.
    bool userProgram = false;
    Owner owner = nullptr;
};

// The waiting dialog (400) of a user's program: "&Activate" brings the
// program forward (best effort here) and the wait goes on; "&Stop Waiting"
// ends the wait; losing activation closes it and the wait goes on.
struct WaitingDialogState : DialogState {
    std::string label;
    bool stopWaiting = false;   // set by the dialog
    bool activate = false;      // set by the dialog
};

enum class WaitOutcome : std::uint8_t {
    Ended,            // the process ended
    StoppedWaiting,   // the user chose "Stop Waiting"; the process runs on
    Stopped,          // the user had the process stopped; it has ended
};

class Ui {
public:
    virtual ~Ui() = default;

    // Shows a message box and returns the button pressed.
    virtual MsgResult message(const MessageBox& box) = 0;

    // Runs a modal dialog by its resource number; returns the dialog's
    // result (1 for OK, 2 for Cancel, or the dialog's own code), or -1 when
    // the dialog cannot be made. Code below the window calls RunDialog
    // (platform/msgbox.h), which keeps the dialog's number in force.
    virtual int dialog(int dialogNumber, DialogState& state, Owner owner) = 0;

    virtual void beep(BeepKind kind) = 0;

    // Ends the program after an internal error. Never returns: the program
    // exits, a test implementation throws.
    [[noreturn]] virtual void stop(int exitCode) = 0;

    // Waits until the process ends, keeping the program's window painted
    // and its input locked. The default blocks (tests, the command-line
    // tool); the Qt service runs an event loop.
    virtual WaitOutcome waitForProcess(ChildProcess& process, const ProcessWait& wait);
};

// The installed service. Until one is installed a text-only fallback writes
// messages to standard error and answers every question with its default.
Ui& ui();
void SetUi(Ui* service);   // null restores the fallback

}  // namespace orvane
