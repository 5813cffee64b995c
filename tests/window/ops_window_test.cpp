// Delete, Test, View and Configuration in the main window with the
// program's own dialogs, driven through their numbered controls; results
// checked on disk and in the list.
#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <deque>

#include "fixture.h"
#include "operations/view.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"
#include "support/ziptools.h"
#include "window/windlg.h"
#include "window/winops.h"

namespace orvane::testing {
namespace {

// Acts on the modal dialogs and boxes as they come up: each step is given
// the active modal widget and returns true when it is done with it.
class ModalScript {
public:
    using Step = std::function<bool(QWidget* modal)>;
    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || steps_.empty() || modal == inStep_) return;
            // A step may open the next modal window and wait in it: the
            // step is taken off first, so the next one can answer that.
            Step step = std::move(steps_.front());
            steps_.pop_front();
            QWidget* outer = inStep_;
            inStep_ = modal;
            const bool done = step(modal);
            inStep_ = outer;
            if (!done) steps_.push_front(std::move(step));
        });
        timer_.start();
        // A script that falls out of step must fail, not hang: after a while
        // every modal window is closed until the command returns.
        watchdog_.setInterval(100);
        QObject::connect(&watchdog_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timedOut_ = true;
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(2);
                else modal->close();
            }
        });
        QTimer::singleShot(15000, &watchdog_, [this] { watchdog_.start(); });
    }
    bool done() const { return steps_.empty() && !timedOut_; }

private:
    std::deque<Step> steps_;
    QTimer timer_;
    QTimer watchdog_;
    bool timedOut_ = false;
    QWidget* inStep_ = nullptr;
};

template <class T = QWidget>
T* Control(QWidget* dialog, int number) {
    return qobject_cast<T*>(FindControl(dialog, number));
}

// Clicked from the event loop: a click that opens a modal window waits in
// it, and the script's timer does not fire again until its step returns.
void Click(QWidget* dialog, int number) {
    auto* b = Control<QAbstractButton>(dialog, number);
    ASSERT_NE(b, nullptr) << "no control " << number;
    QTimer::singleShot(0, b, [b] { b->click(); });
}

// A message box answered with the button of this role.
ModalScript::Step AnswerBox(QMessageBox::StandardButton button, std::string* text = nullptr) {
    return [=](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        if (text) *text = box->text().toStdString();
        QTimer::singleShot(0, box, [box, button] {
            if (QAbstractButton* b = box->button(button)) b->click();
            else box->done(button);
        });
        return true;
    };
}

class OpsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterProgramDialogs(qt_);
        RegisterViewerOperations(window());
        SetUi(&qt_);
        fs::create_directories(dir() / "tmp");
        ChooseTempDirectory((dir() / "tmp").string());
        Options().promptOnView = 0;
    }
    void TearDown() override {
        SetUi(&ui());
        WindowTest::TearDown();
    }

    std::string makeZip(const std::vector<std::pair<std::string, std::string>>& files) {
        const fs::path src = dir() / "src";
        std::vector<std::string> argv = {"zip", "-q", "-X", (dir() / "a.zip").string()};
        for (const auto& [path, data] : files) {
            WriteTextFile(src / path, data);
            argv.push_back(path);
        }
        const ToolResult made = RunTool(argv, src);
        EXPECT_EQ(made.status, 0) << made.output;
        fs::remove_all(src);
        return (dir() / "a.zip").string();
    }
    std::string onDisk(const std::string& zip) { return RunTool({"unzip", "-Z1", zip}).output; }
    std::size_t positionOf(const std::string& path) {
        const EntryList& l = Open().list;
        for (std::size_t i = 0; i < l.display.size(); ++i)
            if (l.display[i]->path == path) return i;
        ADD_FAILURE() << path;
        return 0;
    }
    // Runs the command with the script answering; true when every step ran.
    bool run(int command, std::deque<ModalScript::Step> steps, CommandSource source = CommandSource::Menu) {
        ModalScript script(std::move(steps));
        window().dispatch(command, source);
        return WaitFor([&] { return script.done(); }, 5000);
    }

    QtUi qt_;
};

TEST_F(OpsWindowTest, DeleteTheSelectedMembers) {
    const std::string zip = makeZip({{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
    ASSERT_TRUE(open(zip));
    list().select(positionOf("b.txt"), true);
    bool selectedChecked = false, entireChecked = true;
    ASSERT_TRUE(run(CMD_DELETE, {[&](QWidget* d) {
                        selectedChecked = Control<QRadioButton>(d, 605)->isChecked();
                        entireChecked = Control<QRadioButton>(d, 606)->isChecked();
                        Click(d, 1);
                        return true;
                    }}));
    EXPECT_TRUE(selectedChecked);
    EXPECT_FALSE(entireChecked);
    EXPECT_EQ(onDisk(zip), "a.txt\nc.txt\n");
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"a.txt", "c.txt"}));
}

TEST_F(OpsWindowTest, DeleteBySpecification) {
    const std::string zip = makeZip({{"a.txt", "a"}, {"b.doc", "b"}, {"c.txt", "c"}});
    ASSERT_TRUE(open(zip));
    bool selectedEnabled = true, filesChecked = false;
    ASSERT_TRUE(run(CMD_DELETE, {[&](QWidget* d) {
                        selectedEnabled = Control<QRadioButton>(d, 605)->isEnabled();
                        filesChecked = Control<QRadioButton>(d, 603)->isChecked();
                        QTest::keyClicks(Control<QLineEdit>(d, 602), "*.txt");
                        Click(d, 1);
                        return true;
                    }}));
    EXPECT_FALSE(selectedEnabled);
    EXPECT_TRUE(filesChecked);
    EXPECT_EQ(onDisk(zip), "b.doc\n");
    EXPECT_EQ(displayNames(), (std::vector<std::string>{"b.doc"}));
}

TEST_F(OpsWindowTest, DeleteTheEntireArchive) {
    const std::string zip = makeZip({{"a.txt", "a"}});
    ASSERT_TRUE(open(zip));
    std::string question;
    ASSERT_TRUE(run(CMD_DELETE, {[&](QWidget* d) {
                                     Click(d, 606);
                                     Click(d, 1);
                                     return true;
                                 },
                                 AnswerBox(QMessageBox::Yes, &question)}));
    EXPECT_NE(question.find("delete the entire archive"), std::string::npos) << question;
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_TRUE(Open().path.empty());
    EXPECT_TRUE(displayNames().empty());
    EXPECT_FALSE(window().action(CMD_DELETE)->isEnabled());
}

TEST_F(OpsWindowTest, TestShowsTheOutputOfAGoodAndADamagedArchive) {
    const std::string zip = makeZip({{"a.txt", "some text"}});
    ASSERT_TRUE(open(zip));
    std::string title, text;
    auto viewer = [&](QWidget* d) {
        auto* edit = Control<QPlainTextEdit>(d, 2703);
        if (!edit) {  // a box about the damage comes first
            if (auto* box = qobject_cast<QMessageBox*>(d))
                QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
            return false;
        }
        title = d->windowTitle().toStdString();
        text = edit->toPlainText().toStdString();
        Click(d, 1);
        return true;
    };
    ASSERT_TRUE(run(CMD_TEST, {viewer}));
    EXPECT_EQ(title, "View Last Output");
    EXPECT_NE(text.find("a.txt"), std::string::npos) << text;

    const std::string bad = copyFixture("bad/zip-crc-mismatch.zip");
    ASSERT_TRUE(open(bad));
    title.clear();
    ASSERT_TRUE(run(CMD_TEST, {viewer}));
    EXPECT_EQ(title, "View Last Output");
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(window().action(CMD_VIEW_OUTPUT)->isEnabled());
}

TEST_F(OpsWindowTest, ViewFourMembersWithViewNextAndCopyTheLast) {
    const std::string zip =
        makeZip({{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"}, {"4.txt", "four"}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_TEXT;
    list().selectAll(true);
    std::vector<std::string> texts, titles;
    std::vector<bool> nextDefault;
    auto page = [&](QWidget* d) {
        auto* edit = Control<QPlainTextEdit>(d, 2703);
        if (!edit) return false;
        // The click of the page before is still on its way: wait for the
        // next member (each has a title of its own).
        const std::string title = d->windowTitle().toStdString();
        if (!titles.empty() && titles.back() == title) return false;
        texts.push_back(edit->toPlainText().toStdString());
        titles.push_back(title);
        auto* next = Control<QPushButton>(d, 2702);
        nextDefault.push_back(next->isEnabled() && next->isDefault());
        if (next->isEnabled()) {
            Click(d, 2702);
        } else {
            EXPECT_TRUE(Control<QPushButton>(d, 1)->isDefault());
            Click(d, 2701);  // confirmed by 338, then OK closes
        }
        return true;
    };
    std::string copied;
    ASSERT_TRUE(run(CMD_VIEW,
                    {page, page, page, page, AnswerBox(QMessageBox::Ok, &copied),
                     [](QWidget* d) {
                         if (!Control<QPlainTextEdit>(d, 2703)) return false;
                         Click(d, 1);
                         return true;
                     }},
                    CommandSource::Toolbar));
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two", "three", "four"}));
    EXPECT_EQ(titles.front(), "View: 1.TXT");
    EXPECT_EQ(nextDefault, (std::vector<bool>{true, true, true, false}));
    EXPECT_NE(copied.find("copied to clipboard"), std::string::npos);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "four");
    EXPECT_TRUE(fs::is_empty(dir() / "tmp"));
}

TEST_F(OpsWindowTest, TheViewDialogChoosesTheTextViewer) {
    const std::string zip = makeZip({{"a.txt", "alpha"}});
    ASSERT_TRUE(open(zip));
    std::string text;
    ASSERT_TRUE(run(CMD_VIEW, {[&](QWidget* d) {
                                   if (!Control<QRadioButton>(d, 803)) return false;
                                   Click(d, 803);
                                   Click(d, 1);
                                   return true;
                               },
                               [&](QWidget* d) {
                                   auto* edit = Control<QPlainTextEdit>(d, 2703);
                                   if (!edit) return false;
                                   text = edit->toPlainText().toStdString();
                                   Click(d, 1);
                                   return true;
                               }}));
    EXPECT_EQ(text, "alpha");
    EXPECT_EQ(+Options().viewUsing, VIEW_TEXT);
}

TEST_F(OpsWindowTest, TheTextViewerShowsTheZeroByteNoticeAndKeepsItsPlace) {
    std::string data(100, 'z');
    data += '\0';
    data += "after";
    const std::string zip = makeZip({{"bin.txt", data}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_TEXT;
    std::string text, notice;
    QRect placed;
    ASSERT_TRUE(run(CMD_VIEW,
                    {AnswerBox(QMessageBox::Ok, &notice),
                     [&](QWidget* d) {
                         auto* edit = Control<QPlainTextEdit>(d, 2703);
                         if (!edit) return false;
                         text = edit->toPlainText().toStdString();
                         d->resize(500, 300);
                         d->move(40, 30);
                         placed = d->geometry();
                         Click(d, 1);
                         return true;
                     }},
                    CommandSource::Toolbar));
    EXPECT_EQ(text, std::string(100, 'z'));
    EXPECT_NE(notice.find("Text truncated at first binary zero"), std::string::npos) << notice;
    const WindowGeometry& g = CurrentSettings().viewerWindow;
    EXPECT_TRUE(g.known);
    EXPECT_EQ(g.width, 500);
    EXPECT_EQ(g.height, 300);
    // The next viewer opens where this one was left.
    QRect again;
    ASSERT_TRUE(run(CMD_VIEW,
                    {AnswerBox(QMessageBox::Ok),
                     [&](QWidget* d) {
                         if (!Control<QPlainTextEdit>(d, 2703)) return false;
                         again = d->geometry();
                         Click(d, 1);
                         return true;
                     }},
                    CommandSource::Toolbar));
    EXPECT_EQ(again.size(), QSize(500, 300));
}

TEST_F(OpsWindowTest, ATarArchiveOffersViewButNoDeleteOrTest) {
    const std::string zip = makeZip({{"a.txt", "a"}});
    ASSERT_TRUE(open(zip));
    window().updateMenuStates();
    for (int c : {CMD_DELETE, CMD_TEST, CMD_VIEW, CMD_CONFIGURATION})
        EXPECT_TRUE(window().action(c)->isEnabled()) << c;
    const std::string tar = copyFixture("tar/ustar-tree.tar");
    ASSERT_TRUE(open(tar));
    window().updateMenuStates();
    EXPECT_FALSE(window().action(CMD_DELETE)->isEnabled());
    EXPECT_FALSE(window().action(CMD_TEST)->isEnabled());
    EXPECT_TRUE(window().action(CMD_VIEW)->isEnabled());
}

TEST_F(OpsWindowTest, TypingAViewerChoosesItAndAnUnknownOneKeepsTheDialog) {
    const std::string zip = makeZip({{"a.txt", "alpha"}});
    ASSERT_TRUE(open(zip));
    bool namedChecked = false;
    std::string notFound, deleteQuestion;
    ASSERT_TRUE(run(CMD_VIEW, {[&](QWidget* d) {
                                   auto* combo = Control<QComboBox>(d, 805);
                                   if (!combo) return false;
                                   combo->setEditText("no-such-viewer-program");
                                   namedChecked = Control<QRadioButton>(d, 804)->isChecked();
                                   Click(d, 1);
                                   return true;
                               },
                               AnswerBox(QMessageBox::Ok, &notFound),
                               [&](QWidget* d) {
                                   auto* combo = Control<QComboBox>(d, 805);
                                   if (!combo) return false;
                                   combo->setEditText("cat");
                                   Click(d, 1);
                                   return true;
                               },
                               // cat returns at once: the copy may be in use, so it is asked for.
                               AnswerBox(QMessageBox::Yes, &deleteQuestion)}));
    EXPECT_TRUE(namedChecked);
    EXPECT_NE(notFound.find("not found"), std::string::npos) << notFound;
    EXPECT_NE(deleteQuestion.find("Delete "), std::string::npos) << deleteQuestion;
    EXPECT_EQ(CurrentSettings().lastViewer, "cat");
    EXPECT_EQ(+Options().viewUsing, VIEW_NAMED);
    EXPECT_TRUE(fs::is_empty(dir() / "tmp"));
}

TEST_F(OpsWindowTest, ConfigurationTakesTheControlsOnOk) {
    const bool packed = Options().showPackedSizes != 0;
    const bool smart = Options().smartDoc != 0;
    ASSERT_TRUE(run(CMD_CONFIGURATION, {[&](QWidget* d) {
                        Click(d, 2320);
                        Click(d, 2335);
                        auto* drive = Control<QLineEdit>(d, 2329);
                        drive->setText("q");
                        Click(d, 1);
                        return true;
                    }}));
    EXPECT_EQ(Options().showPackedSizes != 0, !packed);
    EXPECT_EQ(Options().smartDoc != 0, !smart);
    EXPECT_EQ(Options().logDrive, 'q');
    // Cancel changes nothing.
    ASSERT_TRUE(run(CMD_CONFIGURATION, {[&](QWidget* d) {
                        Click(d, 2320);
                        Click(d, 2);
                        return true;
                    }}));
    EXPECT_EQ(Options().showPackedSizes != 0, !packed);
}

}  // namespace
}  // namespace orvane::testing
