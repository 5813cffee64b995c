// Waiting for a started process on Qt: an event loop keeps the window
// painted while the user's input to it is held back, the busy cursor shows,
// and a click on one of the program's windows either offers to stop the
// program (the launcher's commands) or opens the waiting dialog (a user's
// program, which can be left running).
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "formats/textformat.h"
#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/qt/qtui.h"
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr int kTextStopQuestion = 681;
constexpr int kPollMs = 200;  // covers a wait without thread, and a wake lost in a nested loop

class ProcessWaitLoop final : public QObject {
public:
    ProcessWaitLoop(ChildProcess& process, const ProcessWait& wait) : process_(process), wait_(wait) {}

    WaitOutcome run();
    // Called on the window thread when a completion may have arrived.
    void check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clicked();
    void askToStop();
    void offerWaitingDialog();

    ChildProcess& process_;
    const ProcessWait& wait_;
    QEventLoop loop_;
    QTimer poll_, kill_;
    WaitOutcome outcome_ = WaitOutcome::Ended;
    bool asking_ = false;
    bool done_ = false;
};

ProcessWaitLoop* g_current = nullptr;

bool IsHeldBackInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::Close: return true;
    default: return false;
    }
}

bool ProcessWaitLoop::eventFilter(QObject* watched, QEvent* event) {
    // While the question or the waiting dialog is up, it takes its input
    // normally; the main window stays locked behind it (modality).
    if (asking_ || done_ || !watched->isWidgetType() || !IsHeldBackInput(event->type())) return false;
    if (event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress ||
        type == QEvent::MouseButtonDblClick || type == QEvent::NonClientAreaMouseButtonDblClick) {
        // Asked from the loop, not from inside the filter.
        QTimer::singleShot(0, this, [this] { clicked(); });
    }
    return true;
}

void ProcessWaitLoop::clicked() {
    if (asking_ || done_) return;
    if (wait_.userProgram) offerWaitingDialog();
    else askToStop();
}

void ProcessWaitLoop::askToStop() {
    if (process_.stopRequested()) return;  // asked already; it is being stopped
    asking_ = true;
    QApplication::restoreOverrideCursor();
    const std::string text = FormatText(LoadText(kTextStopQuestion), {std::string_view(wait_.label)});
    const MsgResult answer =
        ShowMessage(0, wait_.owner, text, MsgIcon::Question, MsgButtons::YesNo, 2, kTextStopQuestion);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    asking_ = false;
    if (answer != MsgResult::Yes || process_.ended()) {
        check();
        return;
    }
    TraceLine("stopping " + wait_.label);
    process_.terminate();
    // A program that does not end when asked is killed.
    kill_.setSingleShot(true);
    kill_.start(kStopGraceMs);
}

void ProcessWaitLoop::offerWaitingDialog() {
    asking_ = true;
    QApplication::restoreOverrideCursor();
    WaitingDialogState state;
    state.label = wait_.label;
    RunDialog(kDialogWaiting, state, wait_.owner);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    asking_ = false;
    if (state.activate) TraceLine("activate " + wait_.label);  // the window manager decides
    if (state.stopWaiting && !process_.ended()) {
        outcome_ = WaitOutcome::StoppedWaiting;
        done_ = true;
        loop_.quit();
        return;
    }
    check();
}

void ProcessWaitLoop::check() {
    if (done_ || !process_.ended()) return;
    outcome_ = process_.stopRequested() ? WaitOutcome::Stopped : WaitOutcome::Ended;
    done_ = true;
    loop_.quit();
}

WaitOutcome ProcessWaitLoop::run() {
    ProcessWaitLoop* const outer = g_current;
    g_current = this;
    SetProcessEndedWake([] {
        // On the waiting thread: hand the news to the window thread.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (g_current) g_current->check();
            },
            Qt::QueuedConnection);
    });
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { check(); });
    QObject::connect(&kill_, &QTimer::timeout, this, [this] {
        TraceLine("killing " + wait_.label);
        process_.kill();
    });
    poll_.start(kPollMs);
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    check();
    if (!done_) loop_.exec();
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
    poll_.stop();
    kill_.stop();
    g_current = outer;
    if (!outer) SetProcessEndedWake(nullptr);
    return outcome_;
}

}  // namespace

WaitOutcome QtUi::waitForProcess(ChildProcess& process, const ProcessWait& wait) {
    if (!qApp) return Ui::waitForProcess(process, wait);
    ProcessWaitLoop loop(process, wait);
    return loop.run();
}

}  // namespace orvane
