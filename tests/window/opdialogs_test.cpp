// Add and Extract from the main window, with their Qt dialogs driven
// through the numbered controls; the results are checked on disk (by a
// reader independent of the engines, and by the peer unzip) and in the list.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include "fixture.h"
#include "operations/add.h"
#include "operations/archivers/archiver.h"
#include "operations/runner/runner.h"
#include "operations/extract.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"
#include "operations/adapters/standard_host.h"
#include "support/ziptools.h"
#include "window/startup.h"

namespace orvane::testing {
namespace {

// Add, Extract and Create Directory through the Qt Ui, messages recorded by
// the scripted one, so a refused "&Add" is seen without a box waiting for a
// click.
class QtDialogsScriptedMessages final : public Ui {
public:
    QtDialogsScriptedMessages(QtUi& qt, ScriptedUi& script) : qt_(qt), script_(script) {}
    MsgResult message(const MessageBox& box) override { return script_.message(box); }
    // The dialogs under test through Qt; any other (the overwrite question,
    // the exit-code report) answered by the script.
    int dialog(int number, DialogState& state, Owner owner) override {
        if (number == kDialogAdd || number == kDialogExtract || number == kDialogCreateDir)
            return qt_.dialog(number, state, owner);
        return script_.dialog(number, state, owner);
    }
    void beep(BeepKind kind) override { script_.beep(kind); }
    [[noreturn]] void stop(int code) override { script_.stop(code); }

private:
    QtUi& qt_;
    ScriptedUi& script_;
};

template <class T>
T* Control(QWidget* dialog, int number) {
    auto* w = qobject_cast<T*>(FindControl(dialog, number));
    EXPECT_NE(w, nullptr) << "control " << number;
    return w;
}

class OpDialogsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        RegisterPlatformDialogs(qt_);
        both_ = std::make_unique<QtDialogsScriptedMessages>(qt_, ui());
        SetUi(both_.get());
        src_ = dir() / "src";
        fs::create_directories(src_ / "sub" / "deeper");
        // Large enough for deflate to pay.
        WriteFile(src_ / "a.txt", "alpha\n" + TextOfSize(6000, 1));
        WriteFile(src_ / "b.doc", "bravo bravo\n");
        WriteFile(src_ / "with blank.txt", "charlie\n");
        WriteFile(src_ / "sub" / "c.txt", "delta\n");
        WriteFile(src_ / "sub" / "deeper" / "d.doc", "echo\n");
        CurrentSettings().addDir = {DIR_MODE_LAST, src_.string()};
        RegisterAddOperation();
        RegisterExtractOperation({}, {});
    }
    void TearDown() override {
        SetUi(&ui());
        both_.reset();
        WindowTest::TearDown();
    }

    // Runs `step` on the dialog once it is up (repeatedly for `times` dialogs).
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

    // An archive made by the peer zip from `names` (relative to src), opened.
    std::string openZipOf(const std::vector<std::string>& names, const std::string& archive = "a.zip") {
        const std::string path = (dir() / archive).string();
        std::vector<std::string> argv{"zip", "-q", path};
        argv.insert(argv.end(), names.begin(), names.end());
        EXPECT_EQ(RunTool(argv, src_).status, 0);
        EXPECT_TRUE(open(path));
        return path;
    }

    std::vector<std::string> members(const std::string& archive) {
        std::vector<std::string> out;
        for (const RawMember& m : ReadRawZip(archive).members) out.push_back(m.name);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        for (const ArchiveEntry* e : Open().list.display) out.push_back(e->path);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string memberText(const std::string& archive, const std::string& name) {
        return RunTool({"unzip", "-p", archive, name}).output;
    }

    // Fills the Add dialog: the names typed, the action and compression
    // chosen, the boxes set, then "&Add".
    void addThrough(const std::string& names, int action, int compression, bool recurse, bool saveDirs) {
        whenModal([=](QWidget* d) {
            Control<QComboBox>(d, kControlAction)->setCurrentIndex(action);
            Control<QComboBox>(d, kControlCompression)->setCurrentIndex(compression);
            Control<QCheckBox>(d, kControlRecurse)->setChecked(recurse);
            Control<QCheckBox>(d, kControlSaveDirInfo)->setChecked(saveDirs);
            auto* edit = Control<QLineEdit>(d, kControlAddFiles);
            edit->setFocus();
            QTest::keyClicks(edit, QString::fromStdString(names));
            Control<QPushButton>(d, kControlAddOk)->click();
        });
    }

    QtUi qt_;
    std::unique_ptr<QtDialogsScriptedMessages> both_;
    fs::path src_;
};

TEST_F(OpDialogsTest, AddTypedNamesWithEachCompression) {
    struct Case {
        int compression;     // index in the Compression list
        std::uint16_t method;
    };
    for (const Case c : {Case{0, 8}, Case{1, 8}, Case{4, 0}}) {
        SCOPED_TRACE(c.compression);
        const std::string zip = openZipOf({"b.doc"}, "c" + std::to_string(c.compression) + ".zip");
        addThrough("a.txt \"with blank.txt\"", 0, c.compression, false, false);
        EXPECT_TRUE(AddCommand()) << ui().transcript();
        EXPECT_EQ(members(zip), (std::vector<std::string>{"a.txt", "b.doc", "with blank.txt"}));
        EXPECT_EQ(listed(), members(zip));
        const RawZip raw = ReadRawZip(zip);
        ASSERT_NE(raw.find("a.txt"), nullptr);
        EXPECT_EQ(raw.find("a.txt")->method, c.method);
        EXPECT_EQ(memberText(zip, "with blank.txt"), "charlie\n");
        EXPECT_EQ(+Options().zipCompression, c.compression);
    }
}

TEST_F(OpDialogsTest, ANewArchiveGetsItsFirstMembersAndItsButtons) {
    const std::string zip = (dir() / "new.zip").string();
    Open().candidate = zip;
    ASSERT_TRUE(CloseAndCheck(nullptr));
    ASSERT_TRUE(OpenArchiveFile(false));
    window().updateToolbarStates();
    QToolButton* extract = window().toolButton(kControlExtractButton);
    ASSERT_NE(extract, nullptr);
    EXPECT_FALSE(extract->isEnabled());
    addThrough("a.txt", 0, 1, false, false);
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    EXPECT_EQ(members(zip), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(listed(), members(zip));
    EXPECT_TRUE(extract->isEnabled());
}

TEST_F(OpDialogsTest, AddPickedFilesFromTheList) {
    const std::string zip = openZipOf({"b.doc"});
    whenModal([](QWidget* d) {
        auto* files = Control<QListWidget>(d, kControlAddFileList);
        for (int i = 0; i < files->count(); ++i)
            files->item(i)->setSelected(files->item(i)->text().endsWith(".txt"));
        EXPECT_EQ(Control<QLineEdit>(d, kControlAddFiles)->text(), "a.txt \"with blank.txt\"");
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    EXPECT_EQ(members(zip), (std::vector<std::string>{"a.txt", "b.doc", "with blank.txt"}));
}

TEST_F(OpDialogsTest, AddADirectoryTreeWithItsPaths) {
    const std::string zip = openZipOf({"b.doc"});
    addThrough("sub", 0, 1, true, false);
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    const std::vector<std::string> got = members(zip);
    EXPECT_NE(std::find(got.begin(), got.end(), "sub/c.txt"), got.end()) << ::testing::PrintToString(got);
    EXPECT_NE(std::find(got.begin(), got.end(), "sub/deeper/d.doc"), got.end()) << ::testing::PrintToString(got);
    EXPECT_EQ(memberText(zip, "sub/deeper/d.doc"), "echo\n");
}

TEST_F(OpDialogsTest, FreshenReplacesOnlyMembersAndUpdateAddsToo) {
    const std::string zip = openZipOf({"a.txt"});
    WriteFile(src_ / "a.txt", "alpha, newer\n");
    SetMtime(src_ / "a.txt", static_cast<std::int64_t>(::time(nullptr)) + 3600);
    // Freshen: a.txt is replaced, b.doc (no member) is not added.
    addThrough("a.txt b.doc", 1, 1, false, false);
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    EXPECT_EQ(members(zip), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(memberText(zip, "a.txt"), "alpha, newer\n");
    // Update: b.doc is added.
    addThrough("a.txt b.doc", 3, 1, false, false);
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    EXPECT_EQ(members(zip), (std::vector<std::string>{"a.txt", "b.doc"}));
    EXPECT_EQ(listed(), members(zip));
}

TEST_F(OpDialogsTest, MoveDeletesTheFilesItAdded) {
    const std::string zip = openZipOf({"b.doc"});
    addThrough("a.txt", 2, 1, false, false);
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    EXPECT_EQ(members(zip), (std::vector<std::string>{"a.txt", "b.doc"}));
    EXPECT_FALSE(fs::exists(src_ / "a.txt"));
    EXPECT_TRUE(fs::exists(src_ / "b.doc"));
    // The next Add dialog starts with Move still chosen in this run; a new
    // archive opened starts again at Add.
    EXPECT_EQ(+Options().addAction, 2);
    openZipOf({"b.doc"}, "other.zip");
    EXPECT_EQ(+Options().addAction, 0);
}

// Browsing by keys: a directory's name and Enter goes there, Enter in the
// directory list enters the current one, Backspace goes up; a file picked
// there is added from that directory.
TEST_F(OpDialogsTest, TheBrowserFollowsTheKeyboard) {
    const std::string zip = openZipOf({"b.doc"});
    whenModal([this](QWidget* d) {
        auto* edit = Control<QLineEdit>(d, kControlAddFiles);
        auto* files = Control<QListWidget>(d, kControlAddFileList);
        auto* dirs = Control<QListWidget>(d, kControlAddDirList);
        auto* where = Control<QLabel>(d, kControlAddDirectory);
        Control<QCheckBox>(d, kControlRecurse)->setChecked(false);
        QTest::keyClicks(edit, "sub");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(where->toolTip().toStdString(), (src_ / "sub").string());
        EXPECT_EQ(files->count(), 1);
        dirs->setFocus();
        QTest::keyClick(dirs, Qt::Key_Backspace);
        EXPECT_EQ(where->toolTip().toStdString(), src_.string());
        for (int i = 0; i < dirs->count(); ++i)
            if (dirs->item(i)->text() == "sub") dirs->setCurrentRow(i);
        QTest::keyClick(dirs, Qt::Key_Return);
        EXPECT_EQ(where->toolTip().toStdString(), (src_ / "sub").string());
        files->item(0)->setSelected(true);
        EXPECT_EQ(edit->text(), "c.txt");
        Control<QPushButton>(d, kControlAddOk)->click();
    });
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    EXPECT_EQ(members(zip), (std::vector<std::string>{"b.doc", "c.txt"}));
    EXPECT_EQ(memberText(zip, "c.txt"), "delta\n");
    // The directory the files came from is the next Add's.
    EXPECT_EQ(CurrentSettings().addDir.path, (src_ / "sub").string());
}

TEST_F(OpDialogsTest, EmptyNamesAreRefusedAndTheArchiveStays) {
    const std::string zip = openZipOf({"b.doc"});
    const std::string before = ReadFile(zip);
    whenModal([this](QWidget* d) {
        Control<QPushButton>(d, kControlAddOk)->click();
        // Still up, with 439 shown.
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(ui().shown(439, 1));
        Control<QPushButton>(d, kControlAddCancel)->click();
    });
    EXPECT_FALSE(AddCommand());
    EXPECT_EQ(ReadFile(zip), before);
}

TEST_F(OpDialogsTest, ANameThatIsNoFileLeavesTheArchiveAsItWas) {
    const std::string zip = openZipOf({"b.doc"});
    const std::string before = ReadFile(zip);
    addThrough("missing.txt", 0, 1, false, false);
    AddCommand();
    EXPECT_EQ(ReadFile(zip), before);
    EXPECT_FALSE(ui().messages().empty());
    EXPECT_EQ(listed(), (std::vector<std::string>{"b.doc"}));
}

TEST_F(OpDialogsTest, TheDefaultButtonFollowsTheText) {
    openZipOf({"b.doc"});
    whenModal([](QWidget* d) {
        auto* edit = Control<QLineEdit>(d, kControlAddFiles);
        auto* add = Control<QPushButton>(d, kControlAddOk);
        auto* update = Control<QPushButton>(d, kControlUpdateList);
        QTest::keyClicks(edit, "*.txt *.doc");
        EXPECT_TRUE(update->isDefault());
        // Enter with patterns updates the list: only those files, shown with ";".
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), "*.txt;*.doc");
        auto* files = Control<QListWidget>(d, kControlAddFileList);
        EXPECT_EQ(files->count(), 3);
        edit->clear();
        QTest::keyClicks(edit, "a.txt;b.doc");
        EXPECT_TRUE(add->isDefault());
        EXPECT_EQ(Control<QPushButton>(d, kControlAddOk)->text(), "&Add");
        Control<QComboBox>(d, kControlAction)->setCurrentIndex(1);
        EXPECT_EQ(add->text(), "Fr&eshen");
        Control<QPushButton>(d, kControlAddCancel)->click();
    });
    EXPECT_FALSE(AddCommand());
    // Cancelled: the choice was not stored.
    EXPECT_EQ(+Options().addAction, 0);
}

// A Move stored in the settings never carries over into the next run.
TEST_F(OpDialogsTest, EveryStartBeginsWithTheAddAction) {
    window_.reset();
    LoadSettings(StartupContext{});
    Options().addAction = 2;
    ASSERT_TRUE(SaveOptions());
    Startup s({}, ProgramDirectory());
    ASSERT_TRUE(s.begin()) << ui().transcript();
    EXPECT_EQ(+Options().addAction, 0);
    s.end();
}

// ---- Extract ----------------------------------------------------------------------------

class ExtractDialogTest : public OpDialogsTest {
protected:
    std::string openTree() {
        return openZipOf({"a.txt", "b.doc", "sub/c.txt", "sub/deeper/d.doc"}, "tree.zip");
    }
    void extractThrough(const fs::path& target, int files, const std::string& pattern, bool paths, bool overwrite) {
        whenModal([=](QWidget* d) {
            auto* to = Control<QComboBox>(d, kControlExtractTo);
            to->setEditText(QString::fromStdString(target.string()));
            Control<QRadioButton>(d, files)->click();
            if (!pattern.empty()) {
                QTest::keyClicks(Control<QLineEdit>(d, kControlExtractPattern), QString::fromStdString(pattern));
                EXPECT_TRUE(Control<QRadioButton>(d, kControlExtractByPattern)->isChecked());
            }
            Control<QCheckBox>(d, kControlExtractUsePaths)->setChecked(paths);
            Control<QCheckBox>(d, kControlExtractOverwrite)->setChecked(overwrite);
            Control<QPushButton>(d, kControlExtractOk)->click();
        });
    }
    std::vector<std::string> filesUnder(const fs::path& root) {
        std::vector<std::string> out;
        if (!fs::exists(root)) return out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ExtractDialogTest, AllWithAndWithoutPaths) {
    openTree();
    extractThrough(dir() / "flat", kControlExtractAll, "", false, false);
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
    EXPECT_EQ(filesUnder(dir() / "flat"), (std::vector<std::string>{"a.txt", "b.doc", "c.txt", "d.doc"}));
    extractThrough(dir() / "tree", kControlExtractAll, "", true, false);
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
    EXPECT_EQ(filesUnder(dir() / "tree"),
              (std::vector<std::string>{"a.txt", "b.doc", "sub/c.txt", "sub/deeper/d.doc"}));
    EXPECT_EQ(ReadFile(dir() / "tree" / "sub" / "deeper" / "d.doc"), "echo\n");
    EXPECT_EQ(ReadFile(dir() / "tree" / "a.txt"), ReadFile(src_ / "a.txt"));
    // The choices are stored, the target is the newest of the recent list.
    EXPECT_EQ(+Options().extractUsePaths, 1);
    ASSERT_FALSE(CurrentSettings().extractRecent.empty());
    EXPECT_EQ(CurrentSettings().extractRecent.entries().front(), (dir() / "tree").string());
}

TEST_F(ExtractDialogTest, SelectedOnly) {
    openTree();
    for (std::size_t i = 0; i < Open().list.display.size(); ++i)
        list().select(i, Open().list.display[i]->path == "sub/c.txt");
    whenModal([](QWidget* d) {
        EXPECT_TRUE(Control<QRadioButton>(d, kControlExtractSelected)->isChecked());
    });
    extractThrough(dir() / "sel", kControlExtractSelected, "", true, false);
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
    EXPECT_EQ(filesUnder(dir() / "sel"), (std::vector<std::string>{"sub/c.txt"}));
}

TEST_F(ExtractDialogTest, PatternsIncludingOneWithADirectory) {
    openTree();
    struct Case {
        std::string pattern;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"*.txt", {"a.txt", "sub/c.txt"}},
        // Every TXT anywhere, DOC only in sub/deeper.
        {"*.txt sub/deeper/*.doc", {"a.txt", "sub/c.txt", "sub/deeper/d.doc"}},
        {"sub/*.*", {"sub/c.txt"}},
        {"a", {"a.txt"}},   // no extension: any extension
        {"?.doc;x*", {"b.doc", "sub/deeper/d.doc"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const fs::path target = dir() / ("p" + std::to_string(n++));
        extractThrough(target, kControlExtractByPattern, c.pattern, true, false);
        EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
        EXPECT_EQ(filesUnder(target), c.expected);
    }
}

TEST_F(ExtractDialogTest, APatternMatchingNothingSays456) {
    openTree();
    extractThrough(dir() / "none", kControlExtractByPattern, "*.xyz", true, false);
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 2);
    EXPECT_TRUE(ui().shown(456, 114));
    EXPECT_FALSE(fs::exists(dir() / "none" / "a.txt"));
}

TEST_F(ExtractDialogTest, OverwriteOnlyWhenAsked) {
    openTree();
    const fs::path target = dir() / "over";
    WriteFile(target / "a.txt", "mine\n");
    // Not overwriting: the engine asks, the scripted answer is No.
    ui().answerDialog([](int, DialogState& s) {
        if (auto* q = dynamic_cast<OverwriteDialogState*>(&s)) q->answer = ENGINE_OVERWRITE_NO;
        return 1;
    });
    SetUi(&ui());
    ExtractDialogState state;
    ExtractChoice c;
    c.target = target.string();
    c.files = ExtractFiles::Pattern;
    c.pattern = "a.txt";
    ExtractMembers(c, Host());
    EXPECT_EQ(ReadFile(target / "a.txt"), "mine\n");
    SetUi(both_.get());
    extractThrough(target, kControlExtractByPattern, "a.txt", false, true);
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
    EXPECT_EQ(ReadFile(target / "a.txt"), ReadFile(src_ / "a.txt"));
}

TEST_F(ExtractDialogTest, CreateDirPutsTheNewDirectoryIntoExtractTo) {
    openTree();
    whenModal([this](QWidget* d) {
        Control<QComboBox>(d, kControlExtractTo)->setEditText(QString::fromStdString(dir().string()));
        QTimer::singleShot(0, [] {});
        whenModal([](QWidget* create) {
            EXPECT_NE(FindControl(create, kControlCreateDirNote), nullptr);
            QTest::keyClicks(Control<QLineEdit>(create, kControlCreateDirName), "made");
            QTest::keyClick(create, Qt::Key_Return);
        });
        Control<QPushButton>(d, kControlCreateDir)->click();
        EXPECT_EQ(Control<QComboBox>(d, kControlExtractTo)->currentText().toStdString(), (dir() / "made").string());
        Control<QPushButton>(d, kControlExtractOk)->click();
    });
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
    EXPECT_TRUE(fs::exists(dir() / "made" / "a.txt"));
}

// The directory list writes where it is into "Extract To"; Enter there
// enters a directory, Enter elsewhere extracts.
TEST_F(ExtractDialogTest, BrowsingWritesTheTarget) {
    openTree();
    fs::create_directories(dir() / "dest" / "inner");
    whenModal([this](QWidget* d) {
        auto* to = Control<QComboBox>(d, kControlExtractTo);
        auto* dirs = Control<QListWidget>(d, kControlExtractDirList);
        to->setEditText(QString::fromStdString((dir() / "dest").string()));
        dirs->setFocus();
        for (int i = 0; i < dirs->count(); ++i)
            if (dirs->item(i)->text() == "inner") dirs->setCurrentRow(i);
        QTest::keyClick(dirs, Qt::Key_Return);
        EXPECT_EQ(to->currentText().toStdString(), (dir() / "dest" / "inner").string());
        Control<QRadioButton>(d, kControlExtractAll)->setFocus();
        QTest::keyClick(Control<QRadioButton>(d, kControlExtractAll), Qt::Key_Return);
    });
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
    EXPECT_TRUE(fs::exists(dir() / "dest" / "inner" / "a.txt"));
}

TEST_F(ExtractDialogTest, CancelExtractsNothing) {
    openTree();
    whenModal([](QWidget* d) { Control<QPushButton>(d, kControlExtractCancel)->click(); });
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 2);
}

// ---- The external path: ARJ through the real arj -------------------------------------

class ArjDialogsTest : public ExtractDialogTest {
protected:
    void SetUp() override {
        ExtractDialogTest::SetUp();
        const std::optional<std::string> arj = FindOnPath("arj");
        if (!arj) GTEST_SKIP() << "arj is not installed";
        RegisterStandardArchivers();
        Runner().launcher = ProgramDirectory() + "/qv";
        CurrentSettings().programs.arj = *arj;
    }
};

TEST_F(ArjDialogsTest, AddAndExtractThroughArj) {
    const std::string arj = (dir() / "t.arj").string();
    ASSERT_EQ(RunTool({"arj", "a", "-e", arj, "a.txt"}, src_).status, 0);
    ASSERT_TRUE(open(arj));
    // A tree by its directory (arj expands a directory named alone), then
    // two files through a list file.
    addThrough("sub", 0, 0, true, false);
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    WriteFile(src_ / "b2.doc", "bravo two\n");
    addThrough("b.doc b2.doc", 0, 0, false, false);
    EXPECT_TRUE(AddCommand()) << ui().transcript();
    fs::remove(src_ / "b2.doc");
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.txt", "b.doc", "b2.doc", "sub/c.txt", "sub/deeper/d.doc"}))
        << ui().transcript();
    const std::string before = ReadFile(arj);
    // A failing command is reported and leaves the archive as it was.
    addThrough("nothing-here.txt", 0, 0, false, false);
    AddCommand();
    EXPECT_EQ(ReadFile(arj), before);
    const auto& shown = ui().dialogs();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const ShownDialog& d) { return d.number == kDialogDosCommandError; }))
        << "the exit code is reported";
    ui().clear();

    extractThrough(dir() / "out", kControlExtractByPattern, "*.doc", true, false);
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
    EXPECT_EQ(filesUnder(dir() / "out"), (std::vector<std::string>{"b.doc", "b2.doc", "sub/deeper/d.doc"}));
    EXPECT_EQ(ReadFile(dir() / "out" / "b2.doc"), "bravo two\n");
    EXPECT_EQ(ReadFile(dir() / "out" / "sub" / "deeper" / "d.doc"), "echo\n");
    extractThrough(dir() / "all", kControlExtractAll, "", false, false);
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui().transcript();
    EXPECT_EQ(filesUnder(dir() / "all"), (std::vector<std::string>{"a.txt", "b.doc", "b2.doc", "c.txt", "d.doc"}));
}

}  // namespace
}  // namespace orvane::testing
