// The Ui service on Qt: message boxes with their help topic (a Help button
// and F1 open it), dialogs by number, the beep and the internal-error stop.
//
// Dialogs are registered by number (platform/dialog_numbers.h) by the module
// that owns them; the platform registers those the layers below the window
// ask for (1700 the name question, 2000 "Archive Operation Interrupted",
// 3100 "Archive Format", 4400 "Confirm File Overwrite").
#pragma once

#include <functional>
#include <map>

#include "platform/ui.h"

class QWidget;

namespace orvane {

// Runs one dialog: the state to fill, the owner (never null). Returns the
// dialog's result (1 OK, 2 Cancel, or its own code).
using DialogRunner = std::function<int(DialogState& state, QWidget* owner)>;

class QtUi final : public Ui {
public:
    QtUi();
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    MsgResult message(const MessageBox& box) override;
    int dialog(int dialogNumber, DialogState& state, Owner owner) override;
    void beep(BeepKind kind) override;
    [[noreturn]] void stop(int exitCode) override;
    // An event loop keeps the window painted while input to it is held
    // back: a click offers to stop the program (the launcher) or opens the
    // waiting dialog (a user's program). In processwait.cpp.
    WaitOutcome waitForProcess(ChildProcess& process, const ProcessWait& wait) override;

    void registerDialog(int number, DialogRunner runner);
    bool hasDialog(int number) const { return dialogs_.count(number) != 0; }

    // The window that owns boxes and dialogs given no owner.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }
    QWidget* ownerWidget(Owner owner) const;

private:
    std::map<int, DialogRunner> dialogs_;
    QWidget* mainWindow_ = nullptr;
};

// The installed Qt service, or null when another Ui is installed.
QtUi* TheQtUi();

// Helpers for code that hands widgets through the Ui's opaque owner.
inline Owner AsOwner(QWidget* w) { return reinterpret_cast<Owner>(w); }
inline QWidget* AsWidget(Owner o) { return reinterpret_cast<QWidget*>(o); }

// Registers the dialogs of the layers below the window (1700, 2000, 3100,
// 4400, and the runner's 400, 900, 2400) with `ui`.
void RegisterPlatformDialogs(QtUi& ui);
// The runner's dialogs alone (runnerdlg.cpp).
void RegisterRunnerDialogs(QtUi& ui);
// How long a program asked to stop has before it is killed.
inline constexpr int kStopGraceMs = 2000;

// Opens help on this topic (the help window, platform/qt/helpwin.h).
void ShowHelpTopic(int topic);

}  // namespace orvane
