// The window while an engine runs: an engine body inside the real run frame,
// with the window as its host. Every progress step pumps the window's
// events: it repaints, and a click on the list becomes the "Archive
// Operation Interrupted" question.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "engine/frame.h"
#include "operations/adapters/adapters.h"
#include <map>
#include "operations/adapters/engine_host.h"
#include "operations/adapters/standard_host.h"
#include "operations/password.h"
#include "fixture.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/helpwin.h"
#include "platform/qt/qtui.h"
#include "window/meter.h"
#include "window/stat.h"

namespace orvane::testing {
namespace {

// Installed as an event filter, it sees the events of the watched widget before the widget does
// and counts the Paint ones.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // False passes the event on, so the counted widget still paints itself.
        return false;
    }
};

// Fixture that feeds run() a simple counting body, so the tests can tell from `done` how far the
// engine got when input arrived in the middle of it.
class EngineRunTest : public WindowTest {
protected:
    // Posts a left-button press on a list line, to arrive during the run.
    void postClickOnList(int row) {
        // The y coordinate counts from the top of the viewport and falls in the middle of the row:
        // with a row height of 16, row 1 gives 1 * 16 + 8 = 24. The row is therefore a list line
        // only while the list is scrolled to its top.
        const int h = list().rowHeight();
        const QPointF at(40, row * h + h / 2);
        auto* press = new QMouseEvent(QEvent::MouseButtonPress, at, list().viewport()->mapToGlobal(at), Qt::LeftButton,
                                      Qt::LeftButton, Qt::NoModifier);
        // Posting only queues the press, so nothing happens until something processes events. Qt
        // takes ownership of a posted event and deletes it, which is why it is made with new.
        QCoreApplication::postEvent(list().viewport(), press);
    }

    // A body that reads `steps` blocks of 10,240 bytes, counting what it got through.
    int run(int steps, int clickAtStep, int& done, const std::function<void(int)>& during = {}) {
        HostBridge bridge(window());
        engine::EngineContext ctx(engine::EngineKind::Unzip, &bridge, nullptr, &HostBridge::Send);
        // Starts at a value that no test expects, so a 0 can only have been stored during the run.
        std::int32_t result = -1;
        done = 0;
        engine::RunEngine(ctx, &result, [&](engine::EngineContext& c) {
            for (int i = 0; i < steps; ++i) {
                // The press is queued just before the progress call of the same step, which makes
                // that call the first to meet it. A clickAtStep of -1 matches no step and posts
                // nothing.
                if (i == clickAtStep) postClickOnList(1);
                c.progress(ENGINE_PROGRESS_UNIT);
                if (during) during(i);
                // Reached only when progress has come back. With a click at step 5 answered by
                // abort, steps 0 to 4 have been counted and `done` stays 5; with Continue the loop
                // goes on to the full count.
                ++done;
            }
            return 0;
        });
        // Called once RunEngine has returned, so an exception thrown here leaves run() without
        // crossing the engine's frame, and no result is handed back.
        bridge.rethrowPending();
        return result;
    }
};

TEST_F(EngineRunTest, AClickAsksAndContinueResumes) {
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    // Row 3 is selected first so that a click on row 1 that got through to the list would show as
    // a changed selection.
    list().select(3, true);
    int asked = 0;
    ui().answerDialog([&](int n, DialogState& state) {
        EXPECT_EQ(n, kDialogInterrupted);
        ++asked;
        // The cast to a reference throws std::bad_cast if some other dialog's state arrives, so a
        // wrong dialog cannot pass unnoticed.
        dynamic_cast<InterruptedDialogState&>(state).abort = false;
        return 1;
    });
    int done = 0;
    EXPECT_EQ(run(20, 5, done), 0);
    EXPECT_EQ(done, 20);
    EXPECT_EQ(asked, 1);
    // The click itself was dropped: the selection is as it was.
    EXPECT_TRUE(list().isSelected(3));
    EXPECT_FALSE(list().isSelected(1));
}

TEST_F(EngineRunTest, AbortEndsTheRunWithResult99) {
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    ui().answerDialog([](int, DialogState& state) {
        dynamic_cast<InterruptedDialogState&>(state).abort = true;
        return 2;
    });
    int done = 0;
    EXPECT_EQ(run(20, 5, done), UNZIP_ABORTED);
    EXPECT_EQ(done, 5);   // the step that saw the click did not come back
}

TEST_F(EngineRunTest, TheWindowRepaintsAndKeysOnOtherWindowsAreDropped) {
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    PaintCounter counter;
    list().viewport()->installEventFilter(&counter);
    int paintsSeen = 0;
    int done = 0;
    // With -1 no click is posted, and the steps are used only to give the window chances to
    // repaint.
    EXPECT_EQ(run(10, -1, done,
                  [&](int i) {
                      // update() merely schedules a paint. It is asked for after the progress call
                      // of step 2, so the pumping of step 3 is the first that can deliver it.
                      if (i == 2) list().viewport()->update();
                      // The count is read while the run is still going, after the progress call of
                      // step 6. Paints that come once the engine has finished therefore cannot
                      // satisfy the check.
                      if (i == 6) paintsSeen = counter.paints;
                  }),
              0);
    list().viewport()->removeEventFilter(&counter);
    EXPECT_GT(paintsSeen, 0);
    EXPECT_TRUE(ui().dialogs().empty());   // no input, no question
}

TEST_F(EngineRunTest, InputElsewhereAndModifierKeysAreDroppedWithoutAQuestion) {
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    ShowHelpContents();
    QWidget* help = HelpWindowIfOpen();
    ASSERT_NE(help, nullptr);
    auto* search = help->findChild<QLineEdit*>("helpSearch");
    ASSERT_NE(search, nullptr);
    int done = 0;
    EXPECT_EQ(run(10, -1, done,
                  [&](int i) {
                      // The keys are posted once, after step 2 has made its progress call, so step
                      // 3 is the first to find them in the queue.
                      if (i != 2) return;
                      // A character typed into the help window, Shift and Ctrl pressed on ours.
                      QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
                      QCoreApplication::postEvent(&list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));
                      QCoreApplication::postEvent(&list(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier));
                  }),
              0);
    // All ten steps were counted, so none of the three keys stopped the run.
    EXPECT_EQ(done, 10);
    EXPECT_TRUE(ui().dialogs().empty());
    EXPECT_TRUE(search->text().isEmpty());
    // After the run the same key goes where it is typed.
    QTest::keyClick(search, Qt::Key_X);
    // Exactly one \"x\" also shows that the key posted during the run was discarded and not merely
    // delayed until now.
    EXPECT_EQ(search->text().toStdString(), "x");
}

TEST_F(EngineRunTest, TheRealDialogAnswersContinue) {
    QtUi qt;
    RegisterPlatformDialogs(qt);
    qt.setMainWindow(&window());
    // The real Qt dialogs replace the scripted answers here, so the question has to be answered by
    // clicking its button.
    SetUi(&qt);
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    bool clicked = false;
    // The dialog blocks inside run(), so the click must come from a timer served by the dialog's
    // own event loop. The function schedules itself again every 20 ms until the active modal
    // widget is the one named \"interrupted\", then clicks once and stops.
    std::function<void()> poll = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* b = qobject_cast<QPushButton*>(FindControl(modal, 1)); b && modal->objectName() == "interrupted") {
            EXPECT_EQ(b->text().toStdString(), "&Continue");
            EXPECT_NE(FindControl(modal, 2), nullptr);
            clicked = true;
            b->click();
            return;
        }
        QTimer::singleShot(20, poll);
    };
    QTimer::singleShot(20, poll);
    int done = 0;
    const int result = run(12, 3, done);
    // The scripted Ui goes back in before the local `qt` is destroyed, as the installed pointer
    // would otherwise outlive its object.
    SetUi(&ui());
    EXPECT_TRUE(clicked);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(done, 12);
}

TEST_F(EngineRunTest, StatusTextsAndProgressReachTheStatusBar) {
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    // The bridge and context are built here and not through run(), because this body sends a
    // status text and needs the meter prepared first.
    HostBridge bridge(window());
    engine::EngineContext ctx(engine::EngineKind::Unzip, &bridge, nullptr, &HostBridge::Send);
    std::int32_t result = -1;
    // Paired with LeaveBusy below. The meter checks lie between the two, and the meter has to be
    // gone after them.
    EnterBusy();
    window().meterRange(40);
    // Moves the start two seconds back, so the meter counts as overdue without the test having to
    // wait for it.
    Services().operationStart = std::chrono::steady_clock::now() - std::chrono::seconds(2);
    std::string shown;
    engine::RunEngine(ctx, &result, [&](engine::EngineContext& c) {
        c.status("Inflating: readme.txt");
        // Copied inside the body, straight after the status call, to show that the text appears
        // during the run and not just at its end.
        shown = window().statusBar()->leftText().toStdString();
        for (int i = 0; i < 10; ++i) c.progress(ENGINE_PROGRESS_UNIT);
        return 0;
    });
    EXPECT_EQ(shown, "Inflating: readme.txt");
    EXPECT_TRUE(window().statusBar()->meterShown());   // the run has lasted over a second
    // Ten progress units move the meter to position 10, and with the range of 40 set above that is
    // 10 * 100 / 40 = 25 percent.
    EXPECT_EQ(window().statusBar()->meter()->position(), 10u);
    EXPECT_EQ(window().statusBar()->meter()->percentText().toStdString(), "25%");
    window().hideMeter();
    LeaveBusy();
    EXPECT_FALSE(window().statusBar()->meterShown());
    EXPECT_EQ(OutputLog().lines.back(), "Inflating: readme.txt");
}

// ---- The unzip engine itself ---------------------------------------------------------

class UnzipRunTest : public EngineRunTest {
protected:
    int extract(const fs::path& target) {
        int result = -1;
        // Two outcomes are kept apart: the function's own return value must be 1 even for an
        // aborted run, while the engine's result code comes back through the last argument and is
        // left to the caller to check.
        EXPECT_EQ(RunUnzipEngine(nullptr, std::nullopt, target.string(), true, false, result), 1);
        return result;
    }
    // Every regular file under the target, with its size.
    std::map<std::string, std::uintmax_t> written(const fs::path& target) {
        // Keyed by the path relative to the target, so whole trees can be compared whatever order
        // the directory iterator follows. Directories are left out, so an empty one goes
        // unnoticed.
        std::map<std::string, std::uintmax_t> files;
        for (const auto& e : fs::recursive_directory_iterator(target))
            if (e.is_regular_file()) files[fs::relative(e.path(), target).string()] = e.file_size();
        return files;
    }
};

TEST_F(UnzipRunTest, AClickDuringExtractionAsksAndContinueFinishesIt) {
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    const fs::path target = dir() / "out";
    fs::create_directories(target);
    int asked = 0;
    ui().answerDialog([&](int n, DialogState& state) {
        EXPECT_EQ(n, kDialogInterrupted);
        ++asked;
        dynamic_cast<InterruptedDialogState&>(state).abort = false;
        return 1;
    });
    // Posted before the extraction starts, the press waits in the queue until the running engine
    // lets the window process events.
    postClickOnList(2);
    EXPECT_EQ(extract(target), UNZIP_OK) << ui().transcript();
    EXPECT_EQ(asked, 1);
    const auto files = written(target);
    EXPECT_EQ(files.size(), 8u);
    EXPECT_EQ(files.at("big/corpus.txt"), 300000u);
    EXPECT_FALSE(list().isSelected(2));   // the click was the question, not a selection
    // The test never enters the busy state itself, so this and the meter check show that the run
    // cleaned up after itself.
    EXPECT_FALSE(Services().busy);
    EXPECT_FALSE(window().statusBar()->meterShown());
}

TEST_F(UnzipRunTest, AbortEndsWith99AndLeavesNoPartialFile) {
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    const fs::path target = dir() / "out";
    fs::create_directories(target);
    ui().answerDialog([](int, DialogState& state) {
        dynamic_cast<InterruptedDialogState&>(state).abort = true;
        return 2;
    });
    postClickOnList(2);
    EXPECT_EQ(extract(target), UNZIP_ABORTED);
    // The full size of each of the eight members, against which whatever the aborted run left
    // behind is measured.
    const std::map<std::string, std::uintmax_t> sizes = {
        {"readme.txt", 2345},        {"docs/notes/todo.txt", 517}, {"docs/manual.txt", 21000},
        {"data/zeros.bin", 8192},    {"data/random.bin", 16384},   {"empty.txt", 0},
        {"thousand.txt", 1000},      {"big/corpus.txt", 300000}};
    const auto files = written(target);
    // Fewer than eight files proves that the abort cut the extraction short; how many were
    // finished by then is left open, and none at all would pass too.
    EXPECT_LT(files.size(), 8u);
    for (const auto& [name, size] : files) {
        // A fatal check, because sizes.at() on the next line would throw for a name that is not in
        // the table.
        ASSERT_TRUE(sizes.count(name)) << "a stray file " << name;
        EXPECT_EQ(size, sizes.at(name)) << name;
    }
}

// An encrypted archive opened in the window goes to the built-in engine,
// which asks through the window for the password once; the answer becomes
// the archive's password until it closes.
TEST_F(UnzipRunTest, EncryptedMembersAskThroughTheWindowOnce) {
    ASSERT_TRUE(open(DataPath("made/crypt-infozip-e.zip").string()));
    EXPECT_TRUE(Open().list.any_encrypted);
    EXPECT_TRUE(BuiltInHandlesArchive());
    const fs::path target = dir() / "out";
    fs::create_directories(target);
    int asked = 0;
    ui().answerDialog([&](int n, DialogState& state) {
        EXPECT_EQ(n, kDialogPassword);
        ++asked;
        auto& p = dynamic_cast<PasswordDialogState&>(state);
        EXPECT_FALSE(p.memberName.empty());
        // The dialog result follows the password check: 1 if \"secret\" is accepted, 2 if not, so
        // a refused password would not pass for an OK.
        return AcceptPassword(p, "secret", nullptr) ? 1 : 2;
    });
    EXPECT_EQ(extract(target), UNZIP_OK) << ui().transcript();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(written(target), (std::map<std::string, std::uintmax_t>{
                                   {"notes.txt", 3430}, {"data.bin", 5000}, {"empty.txt", 0}}));
    EXPECT_EQ(Open().password, "secret");
    // A second run takes the archive's password without asking.
    const fs::path again = dir() / "again";
    fs::create_directories(again);
    EXPECT_EQ(extract(again), UNZIP_OK) << ui().transcript();
    EXPECT_EQ(asked, 1);
    CloseArchive();
    EXPECT_EQ(Open().password, "");
}

// ---- The meter itself ------------------------------------------------------------

QColor At(Meter& m, int x) { return m.grab().toImage().pixelColor(x, m.height() / 2 - 4); }

TEST(MeterTest, RangeZeroFullAndOverFull) {
    Meter m;
    m.resize(200, 16);
    EXPECT_EQ(m.range(), 100u);   // as created
    EXPECT_EQ(m.position(), 50u);
    const QColor highlight = m.palette().color(QPalette::Highlight);
    const QColor other = m.palette().color(QPalette::HighlightedText);

    // A range of zero must not be divided by: whatever the position, the meter reads 0% and
    // nothing is filled.
    m.setRange(0);
    m.setPosition(7);
    EXPECT_EQ(m.percentText().toStdString(), "0%");
    EXPECT_EQ(m.filledWidth(200), 0);
    EXPECT_EQ(At(m, 2), other);

    m.setRange(40);
    m.setPosition(40);
    EXPECT_EQ(m.percentText().toStdString(), "100%");
    EXPECT_EQ(m.filledWidth(200), 200);
    EXPECT_EQ(At(m, 197), highlight);

    // The percentage is 100 * 100 / 40 = 250, but the filled width stops at the full 200 pixels.
    m.setPosition(100);   // over-full: not clipped
    EXPECT_EQ(m.percentText().toStdString(), "250%");
    EXPECT_EQ(m.filledWidth(200), 200);

    // A quarter of 200 is 50 pixels, so x = 2 lies in the filled part and x = 197 outside it.
    m.setPosition(10);
    EXPECT_EQ(m.percentText().toStdString(), "25%");
    EXPECT_EQ(m.filledWidth(200), 50);
    EXPECT_EQ(At(m, 2), highlight);
    EXPECT_EQ(At(m, 197), other);
}

TEST(MeterTest, LargeValuesNeverWrap) {
    Meter m;
    m.resize(100, 16);
    // Neither value fits in 32 bits, so a narrowing anywhere in the percent or width calculation
    // would spoil the 50%.
    m.setRange(std::uint64_t{1} << 40);
    m.setPosition(std::uint64_t{1} << 39);
    EXPECT_EQ(m.percentText().toStdString(), "50%");
    EXPECT_EQ(m.filledWidth(100), 50);
    m.setRange(0xFFFFFFFFFFull);
    // The position is just under 2 to the 42nd, and even multiplied by 100 it stays below 2 to the
    // 49th, so 64-bit arithmetic has room for an exact 300%.
    m.setPosition(0xFFFFFFFFFFull * 3);
    EXPECT_EQ(m.percentText().toStdString(), "300%");
}

}  // namespace
}  // namespace orvane::testing
