// The Qt Ui: real message boxes and dialogs, driven from a timer while they
// run modally.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "catalogue/formatdlg.h"
#include "catalogue/namedlg.h"
#include "operations/adapters/standard_host.h"
#include "operations/password.h"
#include "fixture.h"
#include "platform/msgbox.h"
#include "platform/qt/dialogs.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/qtui.h"
#include "window/windlg.h"

namespace orvane::testing {
namespace {

// Runs the Ui's message boxes and dialogs for real and checks both what they show and what they
// hand back. A test arms whenModal, then makes the blocking call; the step looks controls up by
// number, with 1 for OK and 2 for Cancel, and ends the dialog. Results come back as the call's
// return value and in the state object passed in, while things visible just during the run are
// copied into locals. Two tests at the end cover the placing of dialogs on the screen without
// running one.
class QtUiTest : public WindowEnvironment {
protected:
    void SetUp() override {
        WindowEnvironment::SetUp();
        qt_ = std::make_unique<QtUi>();
        RegisterPlatformDialogs(*qt_);
        SetUi(qt_.get());
    }
    void TearDown() override {
        // The raw pointer held since SetUp must be replaced before the QtUi it points to is
        // destroyed.
        SetUi(&ui());
        qt_.reset();
        WindowEnvironment::TearDown();
    }

    // Runs `step` on the modal widget once it is up.
    void whenModal(std::function<void(QWidget*)> step) {
        // The timer cannot fire until an event loop runs, which is normally the one of the
        // blocking call that follows. It accepts whatever widget is modal, so the steps cast and
        // check the type themselves.
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, step] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            // Stopping first keeps the step to a single run even if it opens a further modal
            // widget.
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
        // A click on a message box's button normally ends the box; here Help has to open the page
        // and leave the box running.
        help->click();
        helpShownWhileUp = HelpPageShown() == "topics/77.html" && box->isVisible();
        // Closes the page opened by the button, so that the next check shows that F1 opens it by
        // itself.
        CloseHelpWindow();
        QTest::keyClick(box, Qt::Key_F1);
        f1Shown = HelpPageShown() == "topics/77.html" && box->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowError(77, nullptr, 354), MsgResult::Ok);
    EXPECT_TRUE(helpShownWhileUp);
    EXPECT_TRUE(f1Shown);
}

TEST_F(QtUiTest, MessagesArePlainTextWithTheirOwnLineBreaks) {
    std::string shown;
    // Starts as a value the test does not expect, so PlainText must have been read from the box.
    // With AutoText, Qt could take the <b> in a file name for markup.
    Qt::TextFormat format = Qt::AutoText;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        shown = box->text().toStdString();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    // Each "\n\r" pair must come out as one "\n", and the sentence about F1 is added to the text
    // passed in.
    ShowError(1, nullptr, "Could not create directory /t/<b>bold</b>\n\rA file with same name already exists\n\r"
                          "Aborting extract operation");
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, "Could not create directory /t/<b>bold</b>\nA file with same name already exists\n"
                     "Aborting extract operation.  Please press F1 for help.");
}

TEST_F(QtUiTest, TheDefaultButtonAnswersEnter) {
    whenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); });
    // The last argument is the default button counted from 1: with YesNo, 2 makes Enter answer No,
    // and 1 below makes it answer Yes.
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
    // Qualified with orvane:: to reach the QtUi set in SetUp; a bare ui() in this fixture is the
    // one that TearDown puts back.
    EXPECT_EQ(orvane::ui().dialog(kDialogArchiveFormat, state, nullptr), 1);
    EXPECT_EQ(state.kind, KIND_LZH);
    whenModal([](QWidget* modal) { qobject_cast<QPushButton*>(FindControl(modal, 2))->click(); });
    // Cancel is reported by the return value 2, so a caller has to look at that before using the
    // kind, which the state still carries from the earlier run.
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
        // These buttons are found by their text, including the "&" that marks the shortcut letter.
        // allDisabled starts false, so a missing button fails the test just as an enabled one
        // does.
        for (QPushButton* b : modal->findChildren<QPushButton*>()) {
            if (b->text() == "Yes to &All") allDisabled = !b->isEnabled();
        }
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (b->text() == "&No") b->click();
    });
    // The outcome is read from state.answer, not from the return value. The same state goes into
    // the second run, where Cancel must replace the No left by the first.
    orvane::ui().dialog(kDialogOverwrite, state, nullptr);
    EXPECT_TRUE(allDisabled);
    EXPECT_EQ(state.answer, ENGINE_OVERWRITE_NO);
    // Closing it is Cancel.
    whenModal([](QWidget* modal) { modal->close(); });
    orvane::ui().dialog(kDialogOverwrite, state, nullptr);
    EXPECT_EQ(state.answer, ENGINE_OVERWRITE_CANCEL);
}

TEST_F(QtUiTest, ThePasswordDialog) {
    PasswordDialogState state;
    state.password = "old";
    state.memberName = "docs/secret.txt";
    bool hidden = false, limited = false, named = false, noted = false;
    std::string shownText;
    whenModal([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle().toStdString(), "Password");
        auto* edit = qobject_cast<QLineEdit*>(FindControl(modal, kControlPasswordEdit));
        ASSERT_NE(edit, nullptr);
        hidden = edit->echoMode() == QLineEdit::Password;
        limited = edit->maxLength() == kPasswordMaxLength;
        shownText = edit->text().toStdString();
        for (QLabel* l : modal->findChildren<QLabel*>()) {
            if (l->text().contains("docs/secret.txt")) named = true;
            if (l->text().startsWith("Note: Password will automatically be cleared")) noted = true;
        }
        // A blank is accepted here because state.arj is not set; the next test sets it and has the
        // same kind of text refused.
        edit->setText("with blank");
        qobject_cast<QPushButton*>(FindControl(modal, 1))->click();
    });
    EXPECT_EQ(orvane::ui().dialog(kDialogPassword, state, nullptr), 1);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(limited);
    EXPECT_TRUE(named);
    EXPECT_TRUE(noted);
    EXPECT_EQ(shownText, "old");
    EXPECT_TRUE(state.accepted);
    EXPECT_EQ(state.password, "with blank");

    // Cancel leaves the state's password as it was.
    whenModal([](QWidget* modal) {
        qobject_cast<QLineEdit*>(FindControl(modal, kControlPasswordEdit))->setText("other");
        qobject_cast<QPushButton*>(FindControl(modal, 2))->click();
    });
    EXPECT_EQ(orvane::ui().dialog(kDialogPassword, state, nullptr), 2);
    // accepted was left true by the first run, so this shows that Cancel clears it while the
    // password stays.
    EXPECT_FALSE(state.accepted);
    EXPECT_EQ(state.password, "with blank");
}

// A refused text shows its message and the dialog stays up for another try.
TEST_F(QtUiTest, ThePasswordDialogStaysUpAfterARefusal) {
    PasswordDialogState state;
    state.arj = true;
    std::string refusal;
    bool stillUp = false;
    whenModal([&](QWidget* dialog) {
        auto* edit = qobject_cast<QLineEdit*>(FindControl(dialog, kControlPasswordEdit));
        ASSERT_NE(edit, nullptr);
        edit->setText("two words");
        // The refusal's box comes up over the dialog while OK's click runs.
        whenModal([&, dialog, edit](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            refusal = message->text().toStdString();
            message->button(QMessageBox::Ok)->click();
            // Queued on the dialog, so it runs after the box has closed and the first OK click has
            // unwound. A second OK click from inside the first would be nested in it.
            QTimer::singleShot(0, dialog, [&, dialog, edit] {
                stillUp = dialog->isVisible();
                edit->setText("oneword");
                qobject_cast<QPushButton*>(FindControl(dialog, 1))->click();
            });
        });
        // The password dialog is modal too, but no event loop runs between arming the inner wait
        // and the box going up, so the inner step gets the box and not this dialog.
        qobject_cast<QPushButton*>(FindControl(dialog, 1))->click();
    });
    EXPECT_EQ(orvane::ui().dialog(kDialogPassword, state, nullptr), 1);
    EXPECT_NE(refusal.find("Spaces are not allowed in passwords when working with ARJ files"), std::string::npos)
        << refusal;
    EXPECT_TRUE(stillUp);
    EXPECT_EQ(state.password, "oneword");
}

// The program's registration, as start-up does it: a number in the table
// without a runner would end the program with an internal error the first
// time the code asked for it.
TEST(ProgramDialogs, EveryNumberTheCodeCanAskForHasAQtRunner) {
    QtUi qt;
    // Uses the program's full registration in a QtUi of its own, unlike the fixture, which
    // registers the platform's dialogs alone. hasDialog asks about the number without opening
    // anything.
    RegisterProgramDialogs(qt);
    for (const DialogInfo& d : kDialogs) EXPECT_TRUE(qt.hasDialog(d.number)) << d.number << " " << d.title;
}

TEST_F(QtUiTest, TheNameQuestionProposesWithTheCaretAtTheEndAndNeedsAName) {
    NameQuestionState state;
    state.name = "manual-noname.";
    // Each flag starts opposite to what is expected, so a step that never ran would fail the test.
    bool okWhileEmpty = true, helpInForce = false, selected = true;
    int caret = -1;
    std::string shown, typed;
    whenModal([&](QWidget* modal) {
        auto* edit = qobject_cast<QLineEdit*>(FindControl(modal, NameQuestionState::kEditControl));
        ASSERT_NE(edit, nullptr);
        auto* ok = qobject_cast<QPushButton*>(FindControl(modal, 1));
        ASSERT_NE(ok, nullptr);
        // Lets pending show and focus events through first, because gaining the focus can change a
        // line edit's selection and caret.
        QApplication::processEvents();
        shown = edit->text().toStdString();
        caret = edit->cursorPosition();
        selected = edit->hasSelectedText();
        // Read while the dialog is up, since the help topic has to be in force during the
        // question.
        helpInForce = Services().helpContext == NameQuestionState::kHelpTopic;
        // Typing completes the proposal rather than replacing it.
        QTest::keyClicks(edit, "txt");
        typed = edit->text().toStdString();
        edit->clear();
        okWhileEmpty = ok->isEnabled();
        // Return on an empty name does not end the dialog.
        QTest::keyClick(edit, Qt::Key_Return);
        // The dialog must still be the active modal widget, which shows that Return neither ended
        // it nor brought up a box over it.
        EXPECT_EQ(QApplication::activeModalWidget(), modal);
        QTest::keyClicks(edit, "manual.txt");
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    EXPECT_EQ(RunDialog(kDialogNameQuestion, state, nullptr), 1);
    EXPECT_EQ(shown, "manual-noname.");
    // The proposal "manual-noname." has 14 characters, so the caret stands at 14, behind the dot,
    // ready for an extension.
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
        // 300 characters are more than the 255 bytes that common file systems allow for one name.
        // OK must be disabled, so the step leaves through Cancel.
        edit->setText(QString(300, 'x'));
        okWhileLong = qobject_cast<QPushButton*>(FindControl(modal, 1))->isEnabled();
        qobject_cast<QPushButton*>(FindControl(modal, 2))->click();
    });
    EXPECT_EQ(RunDialog(kDialogNameQuestion, state, nullptr), 2);
    EXPECT_FALSE(okWhileLong);
    EXPECT_EQ(state.name, "manual.txt");
}

// Both file dialogs: "List Files of Type:" takes Alt+T (its "&" is no
// literal), and the detail view's size, type and date columns are as wide
// as their texts.
TEST_F(QtUiTest, TheFileDialogsLabelsAndColumnsFit) {
    // The file dialogs are not among those that SetUp registers, so they are added to the same
    // QtUi.
    RegisterWindowDialogs(*qt_);
    fs::create_directories(dir() / "archives");
    // The long name and the six-digit size give the columns something wide to hold; the second
    // file makes two rows to wait for.
    std::ofstream(dir() / "archives" / "a-rather-long-archive-name-of-some-length.zip") << std::string(123456, 'x');
    std::ofstream(dir() / "archives" / "b.zip") << "b";
    for (const int number : {kDialogOpenArchive, kDialogNewArchive}) {
        SCOPED_TRACE(number);
        bool checked = false;
        whenModal([&](QWidget* modal) {
            auto* d = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(d, nullptr);
            // These are the object names that Qt's own widget file dialog gives its parts, so the
            // lookups depend on the dialog not being the platform's native one.
            auto* label = d->findChild<QLabel*>("fileTypeLabel");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text().toStdString(), "List Files of &Type:");
            // The label's shortcut works through its buddy: Alt+T moves the focus to the combo box
            // it is tied to.
            EXPECT_EQ(label->buddy(), d->findChild<QComboBox*>("fileTypeCombo"));
            auto* view = d->findChild<QTreeView*>("treeView");
            auto* model = d->findChild<QFileSystemModel*>();
            ASSERT_NE(view, nullptr);
            ASSERT_NE(model, nullptr);
            d->setViewMode(QFileDialog::Detail);
            const QModelIndex root = view->rootIndex();
            // QFileSystemModel reads a directory in the background, so the rows may not be there
            // yet. Measuring earlier would compare the widths of an empty view.
            EXPECT_TRUE(WaitFor([&] { return model->rowCount(root) == 2; })) << model->rowCount(root);
            QApplication::processEvents();
            // (QTreeView keeps the measure protected; the base class's is public.)
            const QAbstractItemView* measured = view;
            // Starts at 1 because the name column may be narrower than its longest name; below it
            // just has to be visible.
            for (int column = 1; column < model->columnCount(root); ++column)
                EXPECT_GE(view->columnWidth(column), measured->sizeHintForColumn(column)) << "column " << column;
            EXPECT_GT(view->columnWidth(0), 0);
            // Reached when no assertion has left the step early; the test checks it after the
            // dialog has returned.
            checked = true;
            d->reject();
        });
        FileDialogState state;
        state.title = "Test";
        state.directory = (dir() / "archives").string();
        state.save = number == kDialogNewArchive;
        EXPECT_EQ(orvane::ui().dialog(number, state, nullptr), 2);
        EXPECT_TRUE(checked);
    }
}

// Dialogs centred over a window near an edge are moved onto the screen's
// available area, as little as needed.
TEST(KeptOnScreenTest, DialogsStayWithinTheAvailableArea) {
    const QRect screen(0, 0, 1280, 800);
    // A frame is x, y, width, height. At x 1100 a width of 400 would reach 1500, so x becomes 1280
    // - 400 = 880. A frame too large for the screen keeps its left or top edge visible: 900 high
    // goes to y 0, not to 800 - 900 = -100.
    struct Case {
        const char* what;
        QRect frame;
        QPoint expect;
    } cases[] = {
        {"inside", {100, 100, 400, 300}, {100, 100}},
        {"past the right edge", {1100, 100, 400, 300}, {880, 100}},
        {"past the bottom", {100, 700, 400, 300}, {100, 500}},
        {"left of the screen", {-150, 100, 400, 300}, {0, 100}},
        {"above it", {100, -40, 400, 300}, {100, 0}},
        {"past a corner", {1200, 760, 400, 300}, {880, 500}},
        {"wider than the screen", {-100, 50, 1500, 300}, {0, 50}},
        {"taller than the screen", {10, 300, 200, 900}, {10, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(KeptOnScreen(c.frame, screen), c.expect) << c.what;
    // A second screen to the right, with a panel along its top.
    const QRect second(1280, 30, 1920, 1050);
    // The area covers x 1280 to 3200 and y from 30. The frame would reach 3400, so x becomes 3200
    // - 400 = 2800, and y 10 moves down below the panel to 30.
    EXPECT_EQ(KeptOnScreen(QRect(3000, 10, 400, 300), second), QPoint(2800, 30));
    // No area known: left where it is.
    EXPECT_EQ(KeptOnScreen(QRect(-5, -5, 10, 10), QRect()), QPoint(-5, -5));
}

// A dialog over a main window hanging off the screen still opens on it.
TEST_F(QtUiTest, ADialogOverAWindowOffTheScreenOpensOnIt) {
    QWidget owner;
    // The owner's centre is at (-50, -50), so a 300 by 200 dialog merely centred on it would start
    // at (-200, -150), outside the screen.
    owner.setGeometry(-300, -200, 500, 300);
    owner.show();
    QDialog d(&owner);
    d.resize(300, 200);
    CentreOver(d, &owner);
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(d.frameGeometry().topLeft())) << d.frameGeometry().x() << "," << d.frameGeometry().y();
}

}  // namespace
}  // namespace orvane::testing
