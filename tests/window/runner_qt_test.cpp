// The runner's side of the Qt Ui: its dialogs (2400, 900, 400) and the wait
// for a started process, offscreen, driven from timers while they run.
#include <signal.h>
#include <sys/wait.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "fixture.h"
#include "operations/runner/exit_report.h"
#include "platform/dialog_numbers.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/helpwin.h"
#include "platform/qt/qtui.h"

namespace orvane::testing {
namespace {

// Checks the dialogs that report a failed command and the wait for a child process, using real
// processes and simulated clicks. Timers are armed first, then RunDialog or waitForProcess blocks
// and its event loop fires them. The dialogs answer through their state and return value; the wait
// answers with a WaitOutcome, and the child object tells how the process ended. Tests of the wait
// that use a window must hand it to setMainWindow before waiting, since the clicks go to it.
class RunnerQtTest : public WindowEnvironment {
protected:
    void SetUp() override {
        WindowEnvironment::SetUp();
        qt_ = std::make_unique<QtUi>();
        RegisterPlatformDialogs(*qt_);
        SetUi(qt_.get());
    }
    void TearDown() override {
        // Has to come before the reset, because the global Ui is a raw pointer to the object being
        // destroyed.
        SetUi(&ui());
        qt_.reset();
        WindowEnvironment::TearDown();
    }

    // Runs `step` on the modal widget once it is up.
    void whenModal(std::function<void(QWidget*)> step) {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, step] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            // Stopped before the step so that it runs once, although the step may arm another wait
            // of the same kind.
            timer->stop();
            timer->deleteLater();
            step(modal);
        });
        timer->start();
    }

    std::unique_ptr<QtUi> qt_;
};

// Gives null when the number is not found or belongs to something other than a push button.
QPushButton* ButtonNumbered(QWidget* dialog, int number) {
    return qobject_cast<QPushButton*>(FindControl(dialog, number));
}

TEST_F(RunnerQtTest, TheDosCommandErrorDialog) {
    DosCommandErrorState state;
    state.text = "Error 5:\r\nOut of memory";
    std::string shown, title;
    bool readOnly = false, viewFocused = false, helpUp = false;
    whenModal([&](QWidget* modal) {
        title = modal->windowTitle().toStdString();
        auto* edit = qobject_cast<QPlainTextEdit*>(FindControl(modal, DosCommandErrorState::kEdit));
        ASSERT_NE(edit, nullptr);
        shown = edit->toPlainText().toStdString();
        readOnly = edit->isReadOnly();
        QPushButton* view = ButtonNumbered(modal, DosCommandErrorState::kViewOutput);
        ASSERT_NE(view, nullptr);
        // Either sign will do, as a widget has the keyboard focus only while its window is active,
        // which is not certain offscreen.
        viewFocused = view->hasFocus() || view->isDefault();
        QPushButton* help = ButtonNumbered(modal, DosCommandErrorState::kHelp);
        ASSERT_NE(help, nullptr);
        help->click();
        helpUp = HelpPageShown() == "topics/999.html" && modal->isVisible();
        view->click();
    });
    RunDialog(kDialogDosCommandError, state, nullptr);
    EXPECT_EQ(title, "DOS Command Error");
    // The "\r\n" passed in must show as a single line break, without a stray carriage return.
    EXPECT_EQ(shown, "Error 5:\nOut of memory");
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(viewFocused);
    EXPECT_TRUE(helpUp);
    EXPECT_TRUE(state.viewOutput);

    // OK ends it without the output.
    whenModal([](QWidget* modal) { ButtonNumbered(modal, 1)->click(); });
    EXPECT_EQ(RunDialog(kDialogDosCommandError, state, nullptr), 1);
    // The state still held true from the run above, so the dialog itself must have cleared it.
    EXPECT_FALSE(state.viewOutput);
    // So does closing it.
    whenModal([](QWidget* modal) { modal->close(); });
    EXPECT_EQ(RunDialog(kDialogDosCommandError, state, nullptr), 2);
    EXPECT_FALSE(state.viewOutput);
}

TEST_F(RunnerQtTest, TheNonZeroLevelDialog) {
    NonZeroLevelState state;
    std::string title;
    bool saysIt = false;
    whenModal([&](QWidget* modal) {
        title = modal->windowTitle().toStdString();
        for (QLabel* l : modal->findChildren<QLabel*>())
            if (l->text() == "Non-zero error level from command") saysIt = true;
        QPushButton* view = ButtonNumbered(modal, NonZeroLevelState::kViewOutput);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->text().toStdString(), "View Command Output");
        view->click();
    });
    EXPECT_EQ(RunDialog(kDialogNonZeroLevel, state, nullptr), 1);
    EXPECT_EQ(title, "Error");
    EXPECT_TRUE(saysIt);
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    // Escape returns 1 just as the view button does, so the return value does not tell the two
    // apart.
    EXPECT_EQ(RunDialog(kDialogNonZeroLevel, state, nullptr), 1);
}

// Thirty seconds is far longer than a test needs, so the waits here end by a signal or an answer,
// not by the program finishing. Callers check for null, the result of a failed start.
std::unique_ptr<ChildProcess> StartSleep() {
    const std::vector<std::string> argv = {"/bin/sleep", "30"};
    int error = 0;
    return ChildProcess::Start(argv, SpawnOptions{}, &error, nullptr);
}

// A click on the window while the launcher's command runs asks whether to
// stop it; Yes stops its process group.
TEST_F(RunnerQtTest, AClickOffersToStopTheProgram) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    qt_->setMainWindow(&window);
    auto child = StartSleep();
    ASSERT_NE(child, nullptr);

    std::string question;
    int asked = 0;
    // First answer No: the program runs on; then Yes.
    bool busyCursor = false;
    // Fires inside waitForProcess, the first event loop to run after this. The cursor is read
    // before the click, while nothing but the wait is in progress.
    QTimer::singleShot(50, &window, [&] {
        busyCursor =
            QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QTest::mouseClick(&window, Qt::LeftButton);
    });
    // A named std::function, because the step has to arm itself again for the second question. It
    // refers to the test's locals, which outlive the wait.
    std::function<void(QWidget*)> answer = [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        question = box->text().toStdString();
        ++asked;
        if (asked == 1) {
            box->button(QMessageBox::No)->click();
            // The click is delayed so that the first box is gone by then; while it is up, a modal
            // box keeps input from the window.
            QTimer::singleShot(20, &window, [&] { QTest::mouseClick(&window, Qt::LeftButton); });
            whenModal(answer);
        } else {
            box->button(QMessageBox::Yes)->click();
        }
    };
    whenModal(answer);
    ProcessWait wait;
    wait.label = "sleep";
    const WaitOutcome outcome = orvane::ui().waitForProcess(*child, wait);
    EXPECT_EQ(outcome, WaitOutcome::Stopped);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(busyCursor);
    EXPECT_NE(question.find("sleep is still running"), std::string::npos) << question;
    EXPECT_TRUE(child->ended());
    EXPECT_TRUE(WIFSIGNALED(child->waitStatus()));
    // The status shows death by SIGTERM, so the program was really ended and the wait was not
    // merely given up.
    EXPECT_EQ(WTERMSIG(child->waitStatus()), SIGTERM);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// While it waits the window paints but takes no typing and does not close.
TEST_F(RunnerQtTest, TheWindowIsLockedWhileTheProgramRuns) {
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.resize(300, 200);
    window.show();
    edit->setFocus();
    qt_->setMainWindow(&window);
    auto child = StartSleep();
    ASSERT_NE(child, nullptr);
    bool stillShown = false;
    // Typing and closing are tried while the wait runs; ending the child then lets the wait return
    // without a question.
    QTimer::singleShot(30, &window, [&] {
        QTest::keyClicks(edit, "typed");
        window.close();
        stillShown = window.isVisible();
        child->terminate();
    });
    ProcessWait wait;
    wait.label = "sleep";
    // The outcome is Stopped although nobody was asked: a child ended by terminate() counts as
    // stopped, while one that exits by itself gives Ended.
    EXPECT_EQ(orvane::ui().waitForProcess(*child, wait), WaitOutcome::Stopped);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(edit->text().toStdString(), "");
    // Afterwards it takes input again.
    QTest::keyClicks(edit, "now");
    EXPECT_EQ(edit->text().toStdString(), "now");
}

TEST_F(RunnerQtTest, AProgramThatEndsEndsTheWaitWithoutAQuestion) {
    const std::vector<std::string> argv = {"/bin/sh", "-c", "exit 4"};
    int error = 0;
    auto child = ChildProcess::Start(argv, SpawnOptions{}, &error, nullptr);
    ASSERT_NE(child, nullptr);
    ProcessWait wait;
    wait.label = "sh";
    // A non-zero exit code is still an ordinary end; the caller reads the 4 from the wait status.
    EXPECT_EQ(orvane::ui().waitForProcess(*child, wait), WaitOutcome::Ended);
    EXPECT_EQ(WEXITSTATUS(child->waitStatus()), 4);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RunnerQtTest, TheWaitingDialogCanStopTheWaitAndLeaveTheProgramRunning) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    qt_->setMainWindow(&window);
    auto child = StartSleep();
    ASSERT_NE(child, nullptr);
    std::string text, activate;
    QTimer::singleShot(50, &window, [&] { QTest::mouseClick(&window, Qt::LeftButton); });
    whenModal([&](QWidget* modal) {
        // The texts of all labels are joined, so the comparison below also fails if the dialog
        // shows any further label text.
        for (QLabel* l : modal->findChildren<QLabel*>()) text += l->text().toStdString();
        activate = ButtonNumbered(modal, 2)->text().toStdString();
        ButtonNumbered(modal, 1)->click();  // "&Stop Waiting"
    });
    ProcessWait wait;
    wait.label = "sleep";
    // This flag brings up the waiting dialog in place of the Yes/No question seen in the earlier
    // test.
    wait.userProgram = true;
    EXPECT_EQ(orvane::ui().waitForProcess(*child, wait), WaitOutcome::StoppedWaiting);
    EXPECT_EQ(text, "Orvane is waiting for sleep to finish.");
    EXPECT_EQ(activate, "&Activate sleep");
    EXPECT_FALSE(child->ended());  // it runs on
    // The wait left the program running, so the test ends it here instead of leaving it to sleep
    // on.
    child->stop(std::chrono::seconds(5));
}

}  // namespace
}  // namespace orvane::testing
