// Delete, Test, View and Configuration as the operations decide them, on
// real archives made by zip, through a scripted Ui. The associated program
// is a desktop entry of a desktop laid out for the run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <set>

#include "catalogue/fixture.h"
#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "operations/configuration.h"
#include "operations/delete.h"
#include "operations/external_programs.h"
#include "operations/runner/runner.h"
#include "operations/test_archive.h"
#include "operations/view.h"
#include "platform/dialog_numbers.h"
#include "platform/files.h"
#include "platform/misc.h"
#include "platform/outlog.h"
#include "settings/settings.h"
#include "support/recording_host.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// The desktop of the run: a viewer application, the default for plain text
// through mimeapps.list in the user's configuration directory, its desktop
// entry in the user's data directory, and the system's MIME database but
// none of the system's applications. GIO reads these directories once per
// process, so they stay put for the whole run; each test's TempDir points
// the variables elsewhere and the fixture points them back.
//
// The viewer writes every argument it was given to `opened` and then does
// what `action` says: "append" adds a line to the file, anything else
// leaves it as it was.
class ViewerDesktop : public ::testing::Environment {
public:
    // Static because gtest owns the environment object and the fixture has no pointer to it.
    // ViewOpsTest reads this path to set variables and to find the `opened` and `action` files.
    static fs::path root;
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/orvane-viewdesk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "system");
        // XDG_DATA_DIRS will name `system`, where this link is the sole entry. GIO can therefore
        // recognise file types there but finds no `applications` folder, which keeps the desktop
        // of the machine out of the results.
        fs::create_directory_symlink("/usr/share/mime", root / "system" / "mime");
        const fs::path viewer = root / "viewer.sh";
        // Each argument goes on a line of its own, so a path with a space stays one line while two
        // arguments would make two. `opened` is appended to, so several launches in one test add
        // up. The append goes to $1 after a short sleep, which places the change later in time
        // than the creation of the copy.
        WriteTextFile(viewer, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                                  (root / "opened").string() +
                                  "\"; done\n"
                                  "if [ \"$(cat \"" +
                                  (root / "action").string() +
                                  "\" 2>/dev/null)\" = append ]; then\n"
                                  "  sleep 0.01; printf 'changed by the viewer\\n' >> \"$1\"\nfi\n");
        // The script is started as a program, both through the desktop entry and by its path, so
        // it needs the execute permission that a plain written file lacks.
        fs::permissions(viewer, fs::perms::owner_all);
        // %f stands for a single file, so the viewer gets one path for each launch. WriteTextFile
        // has to make the missing `data/applications` folders, as nothing here creates them first.
        WriteTextFile(root / "data" / "applications" / "orvtest-textview.desktop",
                      "[Desktop Entry]\nType=Application\nName=Orvane Test Text Viewer\nExec=\"" +
                          viewer.string() + "\" %f\nMimeType=text/plain;\n");
        WriteTextFile(root / "config" / "mimeapps.list",
                      "[Default Applications]\ntext/plain=orvtest-textview.desktop\n");
        setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
    }
    // The root stays empty if mkdtemp failed, and then there is nothing to remove. The error_code
    // overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
};
fs::path ViewerDesktop::root;
// The initialiser registers the environment before main runs, which is early enough for
// RUN_ALL_TESTS. gtest takes ownership and deletes the object, so the pointer must not be deleted
// here.
const ::testing::Environment* const kDesktop = ::testing::AddGlobalTestEnvironment(new ViewerDesktop);

// Stands in for the list window: a test puts display positions into `selected`, and the commands
// ask about them through isSelected. Positions follow the displayed order, so PositionOf is the
// way to obtain them.
class SelectionHost final : public ListHost {
public:
    std::set<std::size_t> selected;
    bool isSelected(std::size_t position) const override { return selected.count(position) != 0; }
};

// Gives each test an empty temporary directory, the viewer desktop and a scripted selection. The
// tests queue their answers in `ui_`, run a command, and then judge the archive with outside
// tools, the list through listedPaths, and the viewer through `opened`.
class ViewOpsTest : public CatalogueTest {
protected:
    void SetUp() override {
        // The base has to run first: it points the XDG variables at its own directory, and the two
        // setenv calls below must have the last word.
        CatalogueTest::SetUp();
        setenv("XDG_DATA_HOME", (ViewerDesktop::root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (ViewerDesktop::root / "config").c_str(), 1);
        // The desktop outlives the single test, so traces of the previous one are cleared here.
        // Removing a file that does not exist is no error and returns false.
        fs::remove(ViewerDesktop::root / "opened");
        fs::remove(ViewerDesktop::root / "action");
        fs::create_directories(dir_ / "tmp");
        // Extracted copies go into a folder that nothing else writes to, so LeftInTemp can count
        // them without seeing other files.
        ChooseTempDirectory((dir_ / "tmp").string());
        Options().internalUnzip = 1;
        Options().internalZip = 1;
        Options().promptOnView = 0;  // the toolbar button views at once
        Adapters().host = &host;
        SetListHost(&list);
        UseExternalPrograms();
    }
    void TearDown() override {
        // `host` is a member of the fixture and dies with it, so the global adapters must let go
        // of its address before that.
        Adapters().host = nullptr;
        CatalogueTest::TearDown();
    }

    // A ZIP made by zip from files of these names and contents (paths kept).
    std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& files,
                        const std::string& name = "a.zip") {
        const fs::path src = dir_ / "src";
        // The archive is given by its absolute path because zip runs inside `src`. The member
        // names stay relative, so `docs/readme.txt` is stored just like that, without the
        // temporary directory in front.
        std::vector<std::string> argv = {"zip", "-q", "-X", (dir_ / name).string()};
        for (const auto& [path, data] : files) {
            WriteTextFile(src / path, data);
            argv.push_back(path);
        }
        const ToolResult made = RunTool(argv, src);
        // EXPECT and not ASSERT, since the fatal form returns without a value and does not compile
        // in a function that returns a string. The test goes on, with zip's own output in the
        // failure message.
        EXPECT_EQ(made.status, 0) << made.output;
        // With the sources gone, a second call starts from an empty folder, and no test can find
        // the contents anywhere but in the archive.
        fs::remove_all(src);
        return (dir_ / name).string();
    }
    // Names come from unzip in the order of the archive, one to a line, so the check does not
    // depend on the program's own reader. A last line without its newline would be dropped.
    std::vector<std::string> Listed(const std::string& archive) {
        const ToolResult r = RunTool({"unzip", "-Z1", archive});
        std::vector<std::string> out;
        std::string line;
        for (char c : r.output) {
            if (c == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return out;
    }
    // Searches the displayed order, which need not be the order in the archive. A missing path
    // records a failure but still returns 0, so the test continues with the first member. The
    // position goes stale when the list is sorted or loaded again.
    std::size_t PositionOf(const std::string& path) {
        const EntryList& l = Open().list;
        for (std::size_t i = 0; i < l.display.size(); ++i)
            if (l.display[i]->path == path) return i;
        ADD_FAILURE() << "no member " << path;
        return 0;
    }
    // The result of the read is ignored on purpose: without an `opened` file `out` stays empty,
    // and an empty string is how the tests see that the viewer never ran.
    std::string Opened() {
        std::string out;
        ReadWholeFile((ViewerDesktop::root / "opened").string(), out);
        return out;
    }
    // Files left below the temporary directory.
    std::vector<std::string> LeftInTemp() {
        // Only regular files count, and only by their last name: a copy at `docs/notes.txt` is
        // reported as `notes.txt`, while an empty `docs` folder left behind is not reported at
        // all.
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "tmp"))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        return out;
    }

    RecordingHost host;
    SelectionHost list;
};

// ---- Delete ------------------------------------------------------------------------------

// Answers dialog 600 with a choice, pressing "Delete" as the dialog does.
ScriptedUi::DialogAnswer DeleteAnswer(DeleteChoice choice, std::string spec = {}, bool* kept = nullptr) {
    // The lambda copies what it needs, since it runs long after this function has returned. `kept`
    // is copied as a pointer, so the flag it names must live until the command has finished.
    return [=](int number, DialogState& base) {
        EXPECT_EQ(number, kDialogDelete);
        // A cast to a reference throws std::bad_cast when the command shows a dialog with another
        // state, so a wrong dialog cannot pass unnoticed.
        auto& s = dynamic_cast<DeleteDialogState&>(base);
        s.choice = choice;
        s.specification = spec;
        // accept returns true when the dialog may close. A refusal would leave a real dialog on
        // the screen; here it is noted in `kept` and the dialog is then left with 2, as if
        // cancelled.
        const bool ends = s.accept(s);
        if (kept) *kept = !ends;
        return ends ? 1 : 2;
    };
}

TEST_F(ViewOpsTest, DeleteSelectedMembersByTheirLiteralNames) {
    const std::string zip =
        MakeZip({{"a*.txt", "star"}, {"abc.txt", "abc"}, {"docs/readme.txt", "r"}, {"x.txt", "x"}});
    ASSERT_TRUE(open(zip));
    // As a pattern `a*.txt` would match `abc.txt` too. The selection must be taken literally, so
    // `abc.txt` has to survive.
    list.selected = {PositionOf("a*.txt"), PositionOf("docs/readme.txt")};
    ui_.answerDialog([&](int, DialogState& base) {
        auto& s = dynamic_cast<DeleteDialogState&>(base);
        EXPECT_TRUE(s.haveSelection);
        s.choice = DeleteChoice::SelectedFiles;
        return s.accept(s) ? 1 : 2;
    });
    // The 1 is not a count, for two members go in this call. It tells the caller that members were
    // deleted.
    EXPECT_EQ(DeleteCommand(list, nullptr), 1) << ui_.transcript();
    EXPECT_EQ(Listed(zip), (std::vector<std::string>{"abc.txt", "x.txt"}));
    // The displayed list is checked apart from the file on disk, because the command has to load
    // the archive again after changing it.
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"abc.txt", "x.txt"}));
}

TEST_F(ViewOpsTest, DeleteBySpecificationMatchesAsDosPatterns) {
    const std::string zip = MakeZip({{"a.txt", "a"}, {"b.txt", "b"}, {"c.doc", "c"}});
    ASSERT_TRUE(open(zip));
    ui_.answerDialog([&](int, DialogState& base) {
        auto& s = dynamic_cast<DeleteDialogState&>(base);
        // Nothing is selected in this test, so the dialog must be told that the choice of selected
        // files has no basis.
        EXPECT_FALSE(s.haveSelection);
        s.choice = DeleteChoice::Files;
        s.specification = "*.txt";
        return s.accept(s) ? 1 : 2;
    });
    EXPECT_EQ(DeleteCommand(list, nullptr), 1) << ui_.transcript();
    EXPECT_EQ(Listed(zip), (std::vector<std::string>{"c.doc"}));
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"c.doc"}));
}

TEST_F(ViewOpsTest, AnEmptySpecificationKeepsTheDialogOpen) {
    const std::string zip = MakeZip({{"a.txt", "a"}});
    ASSERT_TRUE(open(zip));
    bool kept = false;
    // Two blanks count as empty. The refusal comes from accept, so DeleteCommand returns 0 and the
    // archive is never touched.
    ui_.answerDialog(DeleteAnswer(DeleteChoice::Files, "  ", &kept));
    EXPECT_EQ(DeleteCommand(list, nullptr), 0);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(ui_.shown(509, 63));
    EXPECT_EQ(Listed(zip), (std::vector<std::string>{"a.txt"}));
}

TEST_F(ViewOpsTest, EntireArchiveAfterItsQuestion) {
    const std::string zip = MakeZip({{"a.txt", "a"}});
    ASSERT_TRUE(open(zip));
    // No: the dialog stays and the archive is untouched.
    bool kept = false;
    // The answer to the question is queued before the command starts, because the question is
    // asked from inside accept while the dialog answer is running.
    ui_.answer(MsgResult::No);
    ui_.answerDialog(DeleteAnswer(DeleteChoice::EntireArchive, {}, &kept));
    EXPECT_EQ(DeleteCommand(list, nullptr), 0);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(ui_.shown(349, 75));
    EXPECT_TRUE(fs::exists(zip));
    EXPECT_EQ(Open().path, zip);
    // Yes: the file is gone and the archive closed.
    ui_.answer(MsgResult::Yes);
    ui_.answerDialog(DeleteAnswer(DeleteChoice::EntireArchive, {}, &kept));
    // Still 0 after a successful deletion: the archive is closed, so no changed list remains to
    // report. The empty Open().path below is what shows the difference from a cancelled dialog.
    EXPECT_EQ(DeleteCommand(list, nullptr), 0);
    EXPECT_FALSE(kept);
    EXPECT_FALSE(fs::exists(zip));
    EXPECT_TRUE(Open().path.empty());
}

TEST_F(ViewOpsTest, APendingCheckOutKeepsTheEntireArchive) {
    const std::string zip = MakeZip({{"a.txt", "a"}});
    ASSERT_TRUE(open(zip));
    bool kept = false;
    int asked = 0;
    ui_.answerDialog(DeleteAnswer(DeleteChoice::EntireArchive, {}, &kept));
    // The callback is asked once, and before the question: its false refuses the choice, so
    // message 349 never appears and no scripted answer is needed for it.
    DeleteCommand(list, nullptr, [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(ui_.shown(349));
    EXPECT_TRUE(fs::exists(zip));
}

TEST_F(ViewOpsTest, EntireArchiveThatCannotBeDeletedStays) {
    const std::string zip = MakeZip({{"a.txt", "a"}});
    ASSERT_TRUE(open(zip));
    // What stands under the archive's name now cannot be unlinked, not even
    // by root: a directory holding a file.
    fs::remove(zip);
    // Writing `inside` creates a directory under the archive's former name. Unlinking a directory
    // that is not empty fails for every user, whereas taking away permissions would not stop root.
    WriteTextFile(fs::path(zip) / "inside", "x");
    ui_.answer(MsgResult::Yes);
    bool kept = false;
    ui_.answerDialog(DeleteAnswer(DeleteChoice::EntireArchive, {}, &kept));
    DeleteCommand(list, nullptr);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(ui_.shown(459, 103)) << ui_.transcript();
    EXPECT_TRUE(fs::exists(fs::path(zip) / "inside"));
    // After the failure the archive must remain the open one, since closing it would leave the
    // user with a dialog about an archive no longer there.
    EXPECT_EQ(Open().path, zip);
}

// ---- Test --------------------------------------------------------------------------------

TEST_F(ViewOpsTest, TestShowsTheOutputForAGoodAndADamagedArchive) {
    const std::string zip = MakeZip({{"a.txt", "some text"}, {"b.txt", "more text"}});
    ASSERT_TRUE(open(zip));
    EXPECT_EQ(TestCommand(), 0) << ui_.transcript();
    EXPECT_EQ(host.viewLastOutputCalls(), 1);
    EXPECT_FALSE(OutputLog().lines.empty());

    // The damaged archive is opened as a copy, so the shared test data stays as it is whatever the
    // command does.
    fs::copy_file(DataPath("bad/zip-crc-mismatch.zip"), dir_ / "bad.zip");
    ASSERT_TRUE(open((dir_ / "bad.zip").string()));
    EXPECT_NE(TestCommand(), 0);
    // The output is shown for the failed test as well as for the good one, so the count goes from
    // 1 to 2.
    EXPECT_EQ(host.viewLastOutputCalls(), 2);
}

// ---- ARJ through the real arj ------------------------------------------------------------

class ArjOpsTest : public ViewOpsTest {
protected:
    void SetUp() override {
        ViewOpsTest::SetUp();
        // A skip in SetUp keeps the test body from running, but TearDown still runs. That is why
        // the base is set up before the check.
        if (::access("/usr/bin/arj", X_OK) != 0) GTEST_SKIP() << "arj is not installed";
        CurrentSettings().programs.arj = "arj";
        // The launcher comes from the build tree, so it has to be built before these tests can
        // start arj through the runner.
        Runner().launcher = std::string(ORVANE_BUILD_DIR) + "/src/window/qv";
    }
    std::string makeArj(const std::vector<std::pair<std::string, std::string>>& files) {
        const fs::path src = dir_ / "src";
        // The archive has one fixed name, so a second call in the same test would meet the first
        // archive and not a fresh one. -y answers arj's questions, as nobody is there to do it.
        std::vector<std::string> argv = {"arj", "a", "-y", (dir_ / "a.arj").string()};
        for (const auto& [path, data] : files) {
            WriteTextFile(src / path, data);
            argv.push_back(path);
        }
        const ToolResult made = RunTool(argv, src);
        EXPECT_EQ(made.status, 0) << made.output;
        fs::remove_all(src);
        return (dir_ / "a.arj").string();
    }
    std::string arjListing(const std::string& archive) {
        // The listing is returned as arj prints it, so callers search it for a name and do not
        // compare it whole.
        const ToolResult r = RunTool({"arj", "l", archive});
        return r.output;
    }
};

TEST_F(ArjOpsTest, DeleteSelectedAndBySpecificationThroughArj) {
    const std::string arj = makeArj({{"keep.txt", "k"}, {"gone.txt", "g"}, {"also.doc", "a"}});
    ASSERT_TRUE(open(arj));
    ASSERT_EQ(Open().kind, KIND_ARJ);
    list.selected = {PositionOf("gone.txt")};
    // Calls the step behind the dialog directly with the stored names of the selection, so no
    // dialog answer is needed. The second call below passes a pattern in the same argument, and
    // the choice decides how it is read.
    EXPECT_EQ(DeleteMembers(DeleteChoice::SelectedFiles, SelectedStoredNames(list)), 1) << ui_.transcript();
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"keep.txt", "also.doc"}));
    EXPECT_EQ(arjListing(arj).find("gone.txt"), std::string::npos);
    EXPECT_EQ(DeleteMembers(DeleteChoice::Files, {"*.doc"}), 1) << ui_.transcript();
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"keep.txt"}));
}

TEST_F(ArjOpsTest, TestThroughArjShowsItsOutput) {
    const std::string arj = makeArj({{"a.txt", "some text for arj"}});
    ASSERT_TRUE(open(arj));
    EXPECT_EQ(TestCommand(), 0) << ui_.transcript();
    EXPECT_EQ(host.viewLastOutputCalls(), 1);
    std::string log;
    // The log is joined into one string so that a name can be found on whichever line arj prints
    // it. The search for `ARJ` is case-sensitive, so the `a.arj` of a command line would not
    // satisfy it.
    for (const std::string& l : OutputLog().lines) log += l + "\n";
    EXPECT_NE(log.find("a.txt"), std::string::npos) << log;
    EXPECT_NE(log.find("ARJ"), std::string::npos) << "the program's own output: " << log;
}

TEST_F(ArjOpsTest, ADamagedArchiveFailsTheTestThroughArj) {
    // Bytes that do not compress, so the member's data fills the archive's end.
    std::string data;
    // A fixed seed gives the same bytes, and so the same damage, on every run. The multiplication
    // wraps modulo 2^32, which is defined for an unsigned type.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Gives printable characters from '!' to 'z'. The first round makes the seed 3554416254;
        // shifted by 16 that is 54236, its remainder by 90 is 56, and 33 + 56 = 89 is 'Y'.
        data += static_cast<char>('!' + (seed >> 16) % 90);
    }
    const std::string arj = makeArj({{"a.txt", data}});
    std::string bytes = ReadTextFile(arj);
    // XOR with a value other than zero is certain to change the byte. At 100 bytes from the end it
    // lies in the member's data, beyond the headers, so the archive still opens and only the test
    // fails.
    bytes[bytes.size() - 100] ^= 0x55;
    WriteTextFile(arj, bytes);
    ASSERT_TRUE(open(arj));
    ui_.answerDialog([](int, DialogState&) { return 1; });  // the "Error" dialog
    EXPECT_NE(TestCommand(), 0);
    ASSERT_FALSE(ui_.dialogs().empty());
    EXPECT_EQ(ui_.dialogs().front().number, kDialogNonZeroLevel);
    // For a nonzero exit level the dialog comes first, and as it is answered here with 1 the
    // output is not shown.
    EXPECT_EQ(host.viewLastOutputCalls(), 0);
}

// ---- The text viewer ---------------------------------------------------------------------

TEST_F(ViewOpsTest, TextViewerStepsThroughFourMembersAndRemovesEachCopy) {
    const std::string zip = MakeZip(
        {{"one.txt", "first"}, {"two.txt", "second"}, {"sub/three.txt", "third"}, {"four.txt", "fourth"}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_TEXT;
    // Selecting each position makes the viewer offer a next member until the last one.
    for (std::size_t i = 0; i < Open().list.display.size(); ++i) list.selected.insert(i);
    std::vector<std::string> titles, texts;
    std::vector<bool> nexts;
    ui_.answerDialog([&](int number, DialogState& base) {
        EXPECT_EQ(number, kDialogTextViewer);
        auto& s = dynamic_cast<TextViewerState&>(base);
        // next loads the following member into the same state object and returns false when there
        // is none. The fields must therefore be saved before the call, and the last member is
        // recorded before the loop ends.
        do {
            titles.push_back(s.title);
            texts.push_back(s.text);
            nexts.push_back(s.hasNext);
            // Exactly one copy exists at each step: the previous one must be gone by the time the
            // next is shown, not just when the viewer closes.
            EXPECT_EQ(LeftInTemp().size(), 1u);
        } while (s.next(s));
        return 1;
    });
    ViewCommand(list, true, false, nullptr);  // the button without a prompt
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(nexts, (std::vector<bool>{true, true, true, false}));
    // A multiset ignores the order, so the test does not depend on how the list is sorted, yet it
    // would notice a member shown twice.
    std::multiset<std::string> seen(texts.begin(), texts.end());
    EXPECT_EQ(seen, (std::multiset<std::string>{"first", "second", "third", "fourth"}));
    for (const std::string& t : titles) EXPECT_EQ(t.rfind("View: ", 0), 0u) << t;
    // The title has the file name in capitals without its folder: `sub/three.txt` becomes
    // `THREE.TXT`.
    EXPECT_TRUE(std::find(titles.begin(), titles.end(), "View: THREE.TXT") != titles.end());
    EXPECT_TRUE(LeftInTemp().empty());
}

TEST_F(ViewOpsTest, TextStopsAtTheFirstZeroByte) {
    std::string data(100, 'a');
    // Appended as a single character, because a string literal with a zero in it would end there.
    // std::string carries the zero on into the file that zip packs.
    data += '\0';
    data += "hidden";
    const std::string zip = MakeZip({{"z.txt", data}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_TEXT;
    TextViewerState seen;
    ui_.answerDialog([&](int, DialogState& base) {
        auto& s = dynamic_cast<TextViewerState&>(base);
        seen.text = s.text;
        seen.truncatedAtZero = s.truncatedAtZero;
        return 1;
    });
    // Nothing is selected here, and the only member is viewed all the same.
    ViewCommand(list, true, false, nullptr);
    EXPECT_EQ(seen.text, std::string(100, 'a'));
    EXPECT_TRUE(seen.truncatedAtZero);
}

TEST_F(ViewOpsTest, MenuViewAlwaysAsksTheButtonOnlyWhenSetAndShiftReverses) {
    const std::string zip = MakeZip({{"a.txt", "a"}});
    ASSERT_TRUE(open(zip));
    struct Case {
        bool fromButton, promptOnView, shift, asks;
    };
    // The rule behind the table: the menu asks in each case, and the button asks when promptOnView
    // differs from shift. With both true, as in the last row, they cancel out and the member is
    // viewed at once.
    const Case cases[] = {{false, false, false, true}, {false, true, true, true}, {true, true, false, true},
                          {true, false, false, false}, {true, false, true, true}, {true, true, true, false}};
    for (const Case& c : cases) {
        // Each round starts with an empty script and record, or front() below would find a dialog
        // of the round before.
        ui_.clear();
        Options().promptOnView = c.promptOnView;
        Options().viewUsing = VIEW_TEXT;
        int views = 0;
        ui_.answerDialog([&](int number, DialogState&) {  // 800 cancelled, or the viewer closed
            if (number == kDialogTextViewer) ++views;
            return number == kDialogView ? 0 : 1;
        });
        ViewCommand(list, c.fromButton, c.shift, nullptr);
        const bool asked = !ui_.dialogs().empty() && ui_.dialogs().front().number == kDialogView;
        EXPECT_EQ(asked, c.asks) << c.fromButton << c.promptOnView << c.shift;
        EXPECT_EQ(views, c.asks ? 0 : 1);
    }
}

TEST_F(ViewOpsTest, ViewDialogOffersTheAssociatedProgramAndChecksTheNamedViewer) {
    const std::string zip = MakeZip({{"a.txt", "a"}, {"setup.exe", "MZ"}});
    ASSERT_TRUE(open(zip));
    list.selected = {PositionOf("a.txt")};
    ViewDialogState offered;
    ui_.answerDialog([&](int, DialogState& base) {
        auto& s = dynamic_cast<ViewDialogState&>(base);
        offered.associatedProgram = s.associatedProgram;
        s.viewUsing = VIEW_NAMED;
        s.viewer = "no-such-viewer-program";
        // The name is looked up while the dialog is still open, so a wrong viewer can be corrected
        // there. The message must come from accept itself, hence the checks before the second
        // attempt.
        EXPECT_FALSE(s.accept(s));
        EXPECT_NE(ui_.last(), nullptr);
        // EXPECT_NE does not stop the test, so the pointer is checked again before it is used.
        if (ui_.last()) {
            EXPECT_EQ(ui_.last()->helpTopic, 72);
        }
        EXPECT_NE(ui_.transcript().find("not found"), std::string::npos) << ui_.transcript();
        s.viewer = "cat";
        EXPECT_TRUE(s.accept(s));
        return 0;  // then cancelled: the choice is kept, nothing viewed
    });
    ViewCommand(list, false, false, nullptr);
    // The dialog offers the file name of the program in capitals, not the `Name` from its desktop
    // entry.
    EXPECT_EQ(offered.associatedProgram, "VIEWER.SH");
    // accept has already stored the viewer, the recent list and the choice, so the 0 that leaves
    // the dialog takes none of them back.
    EXPECT_EQ(CurrentSettings().lastViewer, "cat");
    EXPECT_EQ(CurrentSettings().viewerRecent.entries().front(), "cat");
    EXPECT_EQ(+Options().viewUsing, VIEW_NAMED);
    // A program member has no associated program without a Default Association.
    list.selected = {PositionOf("setup.exe")};
    ui_.answerDialog([&](int, DialogState& base) {
        offered.associatedProgram = dynamic_cast<ViewDialogState&>(base).associatedProgram;
        return 0;
    });
    ViewCommand(list, false, false, nullptr);
    EXPECT_EQ(offered.associatedProgram, "");
}

// ---- The associated program --------------------------------------------------------------

TEST_F(ViewOpsTest, TheMemberOpensInItsProgramAndAnUnchangedCopyIsRemoved) {
    const std::string zip = MakeZip({{"docs/notes.txt", "hello\n"}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_ASSOCIATED;
    // A viewer that ends sooner than handOnTime may have handed the file to another process. With
    // zero no run is too short, so the copy is removed without a question.
    ViewerLaunch().handOnTime = std::chrono::milliseconds(0);
    ViewCommand(list, true, false, nullptr);
    const std::string opened = Opened();
    // The copy keeps the member's folder below the temporary directory, and the newline in the
    // search makes sure the path ends there.
    EXPECT_NE(opened.find("/docs/notes.txt\n"), std::string::npos) << opened;
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
    EXPECT_TRUE(LeftInTemp().empty());
    EXPECT_EQ(Listed(zip), (std::vector<std::string>{"docs/notes.txt"}));
}

TEST_F(ViewOpsTest, AViewerThatReturnsAtOnceBringsTheDeleteQuestion) {
    const std::string zip = MakeZip({{"notes.txt", "hello\n"}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_ASSOCIATED;
    // No viewer run lasts an hour, so this one counts as having returned at once. The copy may
    // still be in use, and the user decides whether it goes.
    ViewerLaunch().handOnTime = std::chrono::hours(1);
    ui_.answer(MsgResult::No);
    ViewCommand(list, true, false, nullptr);
    EXPECT_TRUE(ui_.shown(323, 89));
    EXPECT_EQ(LeftInTemp(), (std::vector<std::string>{"notes.txt"}));  // kept at the user's word
}

TEST_F(ViewOpsTest, AChangedCopyGoesBackUnderTheMembersOwnPath) {
    const std::string zip = MakeZip({{"docs/notes.txt", "hello\n"}, {"other.txt", "o"}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_ASSOCIATED;
    // Directory information is off at the start, although the copy has to return as
    // `docs/notes.txt`. The command must override the option for the update and then set it back.
    Options().saveDirInfo = 0;
    WriteTextFile(ViewerDesktop::root / "action", "append");
    ui_.answer(MsgResult::Yes);
    list.selected = {PositionOf("docs/notes.txt")};
    ViewCommand(list, true, false, nullptr);
    EXPECT_TRUE(ui_.shown(322, 87)) << ui_.transcript();
    // Still two members: the changed copy replaces the old one under its full path and is not
    // added beside it as `notes.txt`.
    EXPECT_EQ(Listed(zip), (std::vector<std::string>{"docs/notes.txt", "other.txt"}));
    const ToolResult content = RunTool({"unzip", "-p", zip, "docs/notes.txt"});
    EXPECT_EQ(content.output, "hello\nchanged by the viewer\n");
    EXPECT_TRUE(LeftInTemp().empty());
    EXPECT_EQ(+Options().saveDirInfo, 0);  // the options are back
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"docs/notes.txt", "other.txt"}));
}

TEST_F(ViewOpsTest, AChangedCopyAnsweredNoLeavesTheArchive) {
    const std::string zip = MakeZip({{"notes.txt", "hello\n"}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_ASSOCIATED;
    WriteTextFile(ViewerDesktop::root / "action", "append");
    // Answers are used in the order they are queued, and the question about updating the archive
    // comes before the one about the copy.
    ui_.answer(MsgResult::No);   // 322
    ui_.answer(MsgResult::Yes);  // 323: delete the copy
    ViewCommand(list, true, false, nullptr);
    EXPECT_TRUE(ui_.shown(322));
    EXPECT_TRUE(ui_.shown(323));
    EXPECT_EQ(RunTool({"unzip", "-p", zip, "notes.txt"}).output, "hello\n");
    EXPECT_TRUE(LeftInTemp().empty());
}

TEST_F(ViewOpsTest, TheNamedViewerGetsTheCopyAsOneArgument) {
    const std::string zip = MakeZip({{"my notes.txt", "hello\n"}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_NAMED;
    CurrentSettings().lastViewer = (ViewerDesktop::root / "viewer.sh").string();
    ViewerLaunch().handOnTime = std::chrono::milliseconds(0);
    ViewCommand(list, true, false, nullptr);
    // Had the path been split at the blank, the script would have written `my` and `notes.txt` on
    // separate lines and this search would fail.
    EXPECT_NE(Opened().find("/my notes.txt\n"), std::string::npos) << Opened();
    EXPECT_TRUE(LeftInTemp().empty());
    // A viewer that cannot be found: its message, nothing extracted.
    fs::remove(ViewerDesktop::root / "opened");
    CurrentSettings().lastViewer = "no-such-viewer-program";
    ViewCommand(list, true, false, nullptr);
    EXPECT_NE(ui_.transcript().find("not found"), std::string::npos) << ui_.transcript();
    EXPECT_EQ(Opened(), "");
}

TEST_F(ViewOpsTest, ViewNeverRunsAProgramMember) {
    // Running either script would create this file, so its absence shows that the member was not
    // executed.
    const std::string marker = (dir_ / "ran").string();
    const std::string script = "#!/bin/sh\ntouch " + marker + "\n";
    // Three ways to be a program: by the ending `.exe`, by the ending `.sh`, and without an
    // ending, where only the contents tell.
    const std::string zip = MakeZip({{"setup.exe", "MZ fake"}, {"run.sh", script}, {"tool", script}});
    ASSERT_TRUE(open(zip));
    Options().viewUsing = VIEW_ASSOCIATED;
    for (const char* member : {"setup.exe", "run.sh", "tool"}) {
        list.selected = {PositionOf(member)};
        ViewCommand(list, true, false, nullptr);
        EXPECT_FALSE(fs::exists(marker)) << member;
        EXPECT_EQ(Opened(), "") << member;
        EXPECT_TRUE(LeftInTemp().empty()) << member;
    }
    // With a Default Association, that program is given the copy.
    CurrentSettings().programs.viewer = (ViewerDesktop::root / "viewer.sh").string();
    ViewerLaunch().handOnTime = std::chrono::milliseconds(0);
    list.selected = {PositionOf("run.sh")};
    ViewCommand(list, true, false, nullptr);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_NE(Opened().find("/run.sh\n"), std::string::npos);
}

TEST_F(ViewOpsTest, ADoubleClickRunsAProgramOnlyAfterConfirmation) {
    const std::string marker = (dir_ / "ran").string();
    const std::string zip = MakeZip({{"run.sh", "#!/bin/sh\ntouch " + marker + "\n"}});
    ASSERT_TRUE(open(zip));
    ViewerLaunch().handOnTime = std::chrono::milliseconds(0);
    // One answer is queued for each double click, so the first must leave no copy behind and only
    // the second may run the script.
    ui_.answer(MsgResult::No);
    OpenListMember(0, nullptr);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(LeftInTemp().empty());
    ui_.answer(MsgResult::Yes);
    OpenListMember(0, nullptr);
    EXPECT_TRUE(fs::exists(marker)) << ui_.transcript();
    // Two messages for two double clicks: each asks its question again, and the Yes brings no
    // further one.
    EXPECT_EQ(ui_.messages().size(), 2u) << ui_.transcript();
}

TEST_F(ViewOpsTest, ADoubleClickOpensADocumentAndSmartDocUsesTheDefaultAssociation) {
    const std::string zip = MakeZip({{"notes.txt", "text\n"}, {"README.DOC", "plain text\n"}});
    ASSERT_TRUE(open(zip));
    ViewerLaunch().handOnTime = std::chrono::milliseconds(0);
    OpenListMember(PositionOf("notes.txt"), nullptr);
    EXPECT_NE(Opened().find("/notes.txt\n"), std::string::npos);
    // `README.DOC` holds plain text despite its ending. With smartDoc on it goes to the Default
    // Association set on the next line.
    Options().smartDoc = 1;
    CurrentSettings().programs.viewer = (ViewerDesktop::root / "viewer.sh").string();
    OpenListMember(PositionOf("README.DOC"), nullptr);
    EXPECT_NE(Opened().find("/README.DOC\n"), std::string::npos);
    EXPECT_TRUE(LeftInTemp().empty());
}

TEST_F(ViewOpsTest, ViewLastOutputShowsTheLogLines) {
    AppendOutputLine("first line");
    AppendOutputLine("second line");
    EXPECT_TRUE(LastOutputAvailable());
    TextViewerState seen;
    ui_.answerDialog([&](int number, DialogState& base) {
        EXPECT_EQ(number, kDialogTextViewer);
        auto& s = dynamic_cast<TextViewerState&>(base);
        seen.title = s.title;
        seen.text = s.text;
        seen.members = s.members;
        return 1;
    });
    ViewLastOutput(nullptr);
    EXPECT_EQ(seen.title, "View Last Output");
    // Each log line gets a carriage return and a line feed, the last one included.
    EXPECT_EQ(seen.text, "first line\r\nsecond line\r\n");
    EXPECT_FALSE(seen.members);
}

// ---- Configuration -----------------------------------------------------------------------

TEST_F(ViewOpsTest, ConfigurationTakesEveryControlAndCallsOnlyTheEffectsThatChanged) {
    // Records the effects in the order they are called, so the comparisons below check order and
    // repetition as well as presence.
    std::vector<std::string> calls;
    ConfigurationEffects effects;
    effects.relayoutColumns = [&] { calls.push_back("columns"); };
    effects.applyBackground = [&] { calls.push_back("background"); };
    effects.applyAlwaysOnTop = [&] { calls.push_back("ontop"); };
    effects.resortList = [&] { calls.push_back("sort"); };
    effects.relayoutToolbar = [&] { calls.push_back("toolbar"); };

    // Unchanged: only the two that always apply.
    ApplyConfiguration(ConfigurationFromSettings(), effects);
    EXPECT_EQ(calls, (std::vector<std::string>{"background", "ontop"}));

    calls.clear();
    // Starting from the current settings means that only the controls changed below differ, so
    // each further call can be put down to one of them.
    ConfigurationState s = ConfigurationFromSettings();
    s.showPackedSizes = !s.showPackedSizes;
    s.assocIcons = !s.assocIcons;
    s.lowercaseNames = !s.lowercaseNames;
    s.largeButtons = !s.largeButtons;
    s.alwaysOnTop = true;
    s.smartDoc = true;
    s.formatText = ConfigurationFormats()[3];
    s.logDrive = "d";
    s.internalZip = false;
    ApplyConfiguration(s, effects);
    // The list is sorted twice because calls are not merged when more than one changed setting
    // asks for it. An effect must therefore bear being called again.
    EXPECT_EQ(calls, (std::vector<std::string>{"columns", "background", "ontop", "sort", "sort", "toolbar"}));
    // The format is chosen by its text and stored as its place in ConfigurationFormats: entry 3
    // gives 3. Reordering that list would change the meaning of stored options.
    EXPECT_EQ(+Options().defaultFormat, 3);
    EXPECT_EQ(Options().logDrive, 'd');
    EXPECT_EQ(+Options().internalZip, 0);
    EXPECT_EQ(+Options().smartDoc, 1);
    EXPECT_TRUE(CurrentSettings().alwaysOnTop);
    // Reading the settings back gives the changed value, so both directions of the translation
    // agree on this control.
    EXPECT_EQ(ConfigurationFromSettings().showPackedSizes, s.showPackedSizes);

    // An empty drive keeps the letter; the entries are in their order.
    s.logDrive.clear();
    ApplyConfiguration(s, effects);
    EXPECT_EQ(Options().logDrive, 'd');
    EXPECT_EQ(ConfigurationFormats()[0], "None (Prompt When Necessary)");
    EXPECT_EQ(ConfigurationFormats()[1], "ZIP (PKZIP.EXE/PKUNZIP.EXE)");
}

TEST_F(ViewOpsTest, ConfigurationCancelChangesNothing) {
    const OptionsRecord before = Options();
    ui_.answerDialog([](int number, DialogState& base) {
        EXPECT_EQ(number, kDialogConfiguration);
        // The change is made in the dialog's own state before it is left with 2, so it must not
        // reach the options.
        dynamic_cast<ConfigurationState&>(base).smartDoc = true;
        return 2;
    });
    ConfigurationCommand(nullptr, {});
    // Comparing the whole record byte by byte also catches a change to an option that this test
    // does not name.
    EXPECT_EQ(std::memcmp(&before, &Options(), sizeof before), 0);
}

}  // namespace
}  // namespace orvane::testing
