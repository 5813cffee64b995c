// The operations on outside programs in the window: their commands enabled
// once registered, and the Program Locations dialog driven through its
// numbered controls (a refused row keeps the dialog open with the focus
// on it; a scanner taken from the list brings its parameters).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <set>

#include "fixture.h"
#include "operations/commands.h"
#include "operations/locations.h"
#include "operations/programs.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"
#include "window/hooks.h"

namespace orvane::testing {
namespace {

// Drives the enabling of the outside-program commands through a real window, and the Program
// Locations dialog through the Qt Ui. Since that dialog blocks its caller, WhenModal is armed
// first; its step then runs inside the dialog's event loop, works the controls and copies what it
// sees into locals that the test checks afterwards. Accepted values end up in CurrentSettings(),
// which the tests also write to directly.
class ProgramOperationsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterProgramOperations();
        WindowHooksOfMain().virusScannerConfigured = VirusScannerConfigured;
    }
    bool enabled(int command) {
        // Refreshed on each query, because the tests change settings and archives and ask again at
        // once. A missing action counts as disabled.
        window().updateMenuStates();
        QAction* a = window().action(command);
        return a && a->isEnabled();
    }
};

TEST_F(ProgramOperationsTest, TheCommandsAreThereOnceRegistered) {
    EXPECT_TRUE(enabled(CMD_PROGRAM_LOCATIONS));
    EXPECT_FALSE(enabled(CMD_MAKE_EXE)) << "no archive";
    ASSERT_TRUE(open(copyFixture("zip/deflate-normal.zip", "docs.zip")));
    EXPECT_TRUE(enabled(CMD_MAKE_EXE));
    EXPECT_FALSE(enabled(CMD_VIRUS_SCAN)) << "no scanner configured";
    CurrentSettings().programs.scan = "clamscan";
    EXPECT_TRUE(enabled(CMD_VIRUS_SCAN));
    ASSERT_TRUE(open(copyFixture("tar/ustar-tree.tar", "t.tar")));
    EXPECT_FALSE(enabled(CMD_MAKE_EXE)) << "a TAR cannot become a program";
}

// Runs `step` once a modal widget of type T is up.
template <class T>
void WhenModal(std::function<void(T*)> step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        // A modal widget of another type leaves the timer polling, so a wait for QMessageBox
        // passes over the dialog beneath it.
        if (!modal) return;
        // Stopped before the step, which may open another modal widget and run a nested event
        // loop; the step must run once. Deletion is deferred because this is the timer's own
        // signal.
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start();
}

class LocationsDialogTest : public WindowEnvironment {
protected:
    void SetUp() override {
        WindowEnvironment::SetUp();
        qt_ = std::make_unique<QtUi>();
        RegisterPlatformDialogs(*qt_);
        SetUi(qt_.get());
        fs::create_directories(dir() / "bin");
        for (const char* name : {"arj", "lharc", "viewer"}) {
            std::ofstream(dir() / "bin" / name) << "#!/bin/sh\n";
            fs::permissions(dir() / "bin" / name, fs::perms::owner_all);
        }
        path_.emplace("PATH", (dir() / "bin").c_str());
        CurrentSettings().programs.viewer = "viewer";
    }
    void TearDown() override {
        // Puts the fixture's Ui back before the QtUi dies, as SetUi was given a raw pointer to it.
        SetUi(&ui());
        qt_.reset();
        path_.reset();
        WindowEnvironment::TearDown();
    }
    std::unique_ptr<QtUi> qt_;
    std::optional<ScopedEnv> path_;
};

TEST_F(LocationsDialogTest, ARefusedRowKeepsTheDialogWithTheFocusThere) {
    std::string refusal;
    bool focusBack = false, stillUp = false;
    WhenModal<QDialog>([&](QDialog* d) {
        auto* lha = qobject_cast<QLineEdit*>(FindControl(d, 2508));
        auto* ok = qobject_cast<QPushButton*>(FindControl(d, 1));
        ASSERT_TRUE(lha && ok);
        lha->setText("lharc");
        // Armed before OK is clicked, since that click does not return until the message box is
        // answered.
        WhenModal<QMessageBox>([&, d, lha](QMessageBox* box) {
            refusal = box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
            // Deferred to the dialog's event loop, so that the refused OK has finished and put the
            // focus back before it is checked.
            QTimer::singleShot(0, d, [&, d, lha] {
                focusBack = d->focusWidget() == lha;
                stillUp = d->isVisible();
                lha->setText("");
                qobject_cast<QLineEdit*>(FindControl(d, 2511))->setText("arj");
                qobject_cast<QPushButton*>(FindControl(d, 1))->click();
            });
        });
        ok->click();
    });
    EXPECT_TRUE(ShowProgramLocations(false));
    EXPECT_NE(refusal.find("old LHARC"), std::string::npos) << refusal;
    EXPECT_TRUE(focusBack);
    EXPECT_TRUE(stillUp);
    EXPECT_EQ(CurrentSettings().programs.arj, "arj");
    EXPECT_EQ(CurrentSettings().programs.lha, "");
}

TEST_F(LocationsDialogTest, AScannerFromTheListBringsItsParameters) {
    std::string parameters;
    bool minimised = true;
    WhenModal<QDialog>([&](QDialog* d) {
        auto* scan = qobject_cast<QComboBox*>(FindControl(d, 2504));
        ASSERT_NE(scan, nullptr);
        ASSERT_EQ(scan->count(), 12);
        ASSERT_EQ(qobject_cast<QComboBox*>(FindControl(d, 2505))->count(), 7);
        scan->setCurrentIndex(11);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // test emits it for the last of the twelve entries.
        Q_EMIT scan->activated(11);
        parameters = qobject_cast<QLineEdit*>(FindControl(d, kControlScanParameters))->text().toStdString();
        minimised = qobject_cast<QCheckBox*>(FindControl(d, kControlScanMinimised))->isChecked();
        qobject_cast<QPushButton*>(FindControl(d, 2))->click();   // Cancel
    });
    EXPECT_FALSE(ShowProgramLocations(false));
    EXPECT_EQ(parameters, "-r --log=%f %d");
    EXPECT_FALSE(minimised);
    EXPECT_EQ(CurrentSettings().scanParams, "") << "Cancel stores nothing";
}

TEST_F(LocationsDialogTest, TheExpressSetupAcceptsWithoutADialog) {
    // No step is armed here: a dialog that came up would block the test. The arj location is
    // filled in without being typed.
    EXPECT_TRUE(ShowProgramLocations(true, true));
    EXPECT_EQ(CurrentSettings().programs.arj, "arj");
    EXPECT_EQ(CurrentSettings().lastViewer, "viewer");
}

}  // namespace
}  // namespace orvane::testing
