// The Qt Ui: real message boxes and dialogs, driven from a timer while they
// run modally.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "catalogue/formatdlg.h"
#include "catalogue/namedlg.h"
#include "operations/adapters/standard_host.h"
#include "fixture.h"
#include "platform/msgbox.h"
#include "platform/qt/dialogs.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/qtui.h"
#include "window/windlg.h"

namespace orvane::testing {
namespace {

class QtUiTest : public WindowEnvironment {
protected:
    void SetUp() override {
        WindowEnvironment::SetUp();
        qt_ = std::make_unique<QtUi>();
        RegisterPlatformDialogs(*qt_);
        SetUi(qt_.get());
    }
    void TearDown() override {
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
            timer->stop();
            timer->deleteLater();
            step(modal);
        });
        timer->start();
    }

    std::unique_ptr<QtUi> qt_;
};

TEST_F(QtUiTest, TheHelpButtonOpensTheTopicAndLeavesTheBoxUp) {
    bool helpShownWhileUp = false, f1Shown = false;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle().toStdString(), "Orvane");
        EXPECT_EQ(box->text().toStdString(), "Cannot create new ARC, TAR, gzip, or compressed files.  Please press F1 for help.");
        QAbstractButton* help = box->button(QMessageBox::Help);
        ASSERT_NE(help, nullptr);
        help->click();
        helpShownWhileUp = HelpPageShown() == "topics/77.html" && box->isVisible();
        CloseHelpWindow();
        QTest::keyClick(box, Qt::Key_F1);
        f1Shown = HelpPageShown() == "topics/77.html" && box->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowError(77, nullptr, 354), MsgResult::Ok);
    EXPECT_TRUE(helpShownWhileUp);
    EXPECT_TRUE(f1Shown);
}

TEST_F(QtUiTest, TheDefaultButtonAnswersEnter) {
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    EXPECT_EQ(ShowMessage(1, nullptr, "Go on?", MsgIcon::Question, MsgButtons::YesNo, 2), MsgResult::No);
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    EXPECT_EQ(ShowMessage(1, nullptr, "Go on?", MsgIcon::Question, MsgButtons::YesNo, 1), MsgResult::Yes);
}

TEST_F(QtUiTest, TheArchiveFormatQuestion) {
    whenModal([](QWidget* modal) {
        auto* lzh = qobject_cast<QRadioButton*>(FindControl(modal, kControlFormatLzh));
        ASSERT_NE(lzh, nullptr);
        EXPECT_TRUE(qobject_cast<QRadioButton*>(FindControl(modal, kControlFormatZip))->isChecked());
        lzh->click();
        qobject_cast<QPushButton*>(FindControl(modal, 1))->click();
    });
    ArchiveFormatDialog state;
    EXPECT_EQ(orvane::ui().dialog(kDialogArchiveFormat, state, nullptr), 1);
    EXPECT_EQ(state.kind, KIND_LZH);
    whenModal([](QWidget* modal) { qobject_cast<QPushButton*>(FindControl(modal, 2))->click(); });
    EXPECT_EQ(orvane::ui().dialog(kDialogArchiveFormat, state, nullptr), 2);
}

TEST_F(QtUiTest, TheOverwriteQuestion) {
    OverwriteDialogState state;
    state.replacePath = "/tmp/readme.txt";
    state.withName = "readme.txt";
    state.allowYesToAll = false;
    bool allDisabled = false;
    whenModal([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle().toStdString(), "Confirm File Overwrite");
        for (QPushButton* b : modal->findChildren<QPushButton*>()) {
            if (b->text() == "Yes to &All") allDisabled = !b->isEnabled();
        }
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == "&No") b->click();
    });
    orvane::ui().dialog(kDialogOverwrite, state, nullptr);
    EXPECT_TRUE(allDisabled);
    EXPECT_EQ(state.answer, ENGINE_OVERWRITE_NO);
    // Closing it is Cancel.
    whenModal([](QWidget* modal) { modal->close(); });
    orvane::ui().dialog(kDialogOverwrite, state, nullptr);
    EXPECT_EQ(state.answer, ENGINE_OVERWRITE_CANCEL);
}

// The program's registration, as start-up does it: a number in the table
// without a runner would end the program with an internal error the first
// time the code asked for it.
TEST(ProgramDialogs, EveryNumberTheCodeCanAskForHasAQtRunner) {
    QtUi qt;
    RegisterProgramDialogs(qt);
    for (const DialogInfo& d : kDialogs) EXPECT_TRUE(qt.hasDialog(d.number)) << d.number << " " << d.title;
}

TEST_F(QtUiTest, TheNameQuestionProposesWithTheCaretAtTheEndAndNeedsAName) {
    NameQuestionState state;
    state.name = "manual-noname.";
    bool okWhileEmpty = true, helpInForce = false, selected = true;
    int caret = -1;
    std::string shown, typed;
    whenModal([&](QWidget* modal) {
        auto* edit = qobject_cast<QLineEdit*>(FindControl(modal, NameQuestionState::kEditControl));
        ASSERT_NE(edit, nullptr);
        auto* ok = qobject_cast<QPushButton*>(FindControl(modal, 1));
        ASSERT_NE(ok, nullptr);
        QApplication::processEvents();
        shown = edit->text().toStdString();
        caret = edit->cursorPosition();
        selected = edit->hasSelectedText();
        helpInForce = Services().helpContext == NameQuestionState::kHelpTopic;
        // Typing completes the proposal rather than replacing it.
        QTest::keyClicks(edit, "txt");
        typed = edit->text().toStdString();
        edit->clear();
        okWhileEmpty = ok->isEnabled();
        // Return on an empty name does not end the dialog.
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(QApplication::activeModalWidget(), modal);
        QTest::keyClicks(edit, "manual.txt");
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    EXPECT_EQ(RunDialog(kDialogNameQuestion, state, nullptr), 1);
    EXPECT_EQ(shown, "manual-noname.");
    EXPECT_EQ(caret, static_cast<int>(shown.size()));
    EXPECT_FALSE(selected);
    EXPECT_EQ(typed, "manual-noname.txt");
    EXPECT_TRUE(helpInForce);
    EXPECT_FALSE(okWhileEmpty);
    EXPECT_EQ(state.name, "manual.txt");

    // A name longer than a directory entry takes is not accepted; Cancel
    // leaves the state's name alone.
    bool okWhileLong = true;
    whenModal([&](QWidget* modal) {
        auto* edit = qobject_cast<QLineEdit*>(FindControl(modal, NameQuestionState::kEditControl));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString(300, 'x'));
        okWhileLong = qobject_cast<QPushButton*>(FindControl(modal, 1))->isEnabled();
        qobject_cast<QPushButton*>(FindControl(modal, 2))->click();
    });
    EXPECT_EQ(RunDialog(kDialogNameQuestion, state, nullptr), 2);
    EXPECT_FALSE(okWhileLong);
    EXPECT_EQ(state.name, "manual.txt");
}

}  // namespace
}  // namespace orvane::testing
