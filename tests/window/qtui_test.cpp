// The Qt Ui: real message boxes and dialogs, driven from a timer while they
// run modally.
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "catalogue/formatdlg.h"
#include "operations/adapters/standard_host.h"
#include "fixture.h"
#include "platform/msgbox.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"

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
    orvane::ui().dialog(kOverwriteDialog, state, nullptr);
    EXPECT_TRUE(allDisabled);
    EXPECT_EQ(state.answer, ENGINE_OVERWRITE_NO);
    // Closing it is Cancel.
    whenModal([](QWidget* modal) { modal->close(); });
    orvane::ui().dialog(kOverwriteDialog, state, nullptr);
    EXPECT_EQ(state.answer, ENGINE_OVERWRITE_CANCEL);
}

}  // namespace
}  // namespace orvane::testing
