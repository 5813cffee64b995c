// The rules of Add and Extract without a display: the names rule of "Add
// &Files:", the add-options panel by kind, the checks of "&Add", the
// pattern selection, how the Extract command chooses, and the steps after
// choosing (target, stored choices, the engine).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/list.h"
#include "operations/add.h"
#include "operations/add_options.h"
#include "operations/commands.h"
#include "operations/extract.h"
#include "platform/dialog_numbers.h"
#include "settings/settings.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ProgramStopped;
using testing::ScriptedUi;
using testing::TempDir;
using Names = std::vector<std::string>;

// A list box whose selection the test sets.
class Selection final : public ListHost {
public:
    // Positions past the end of `on` count as unselected, so a box that was never sized can be
    // read at any index.
    bool isSelected(std::size_t i) const override { return i < on.size() && on[i]; }
    void select(std::size_t i, bool s) override {
        // The list grows on demand and the gap is filled with false: setting position 5 in an
        // empty box makes six flags, of which only the last can be true.
        if (i >= on.size()) on.resize(i + 1, false);
        on[i] = s;
    }
    std::vector<bool> on;
};

// The open archive, the options and the list host are program-wide state, so each test resets them
// on the way in and again on the way out. A test that needs an archive calls openZip first and
// then changes options or the selection, because openZip itself clears the selection.
class AddExtractRules : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetProgramState();
        // Registered after the reset, so that nothing the reset does can take the host away again.
        SetListHost(&selection_);
    }
    void TearDown() override {
        // The host is a member of this fixture and dies with it, so the program must let go of the
        // pointer first.
        SetListHost(nullptr);
        testing::ResetProgramState();
        std::error_code ec;
        // Opening an archive or extracting may leave the program in the temporary directory, which
        // is removed once the members are destroyed. The process goes back before that; the
        // error_code form keeps a failure here from throwing.
        fs::current_path(start_, ec);
    }

    // Opens an archive of stored names (a ZIP made by the peer zip).
    std::string openZip(const Names& members) {
        const fs::path src = dir_.path() / "src";
        // Each file holds its own stored name and a newline, so a test can tell from the content
        // whether an extracted file came from the archive.
        for (const std::string& m : members) testing::WriteFile(src / m, m + "\n");
        const std::string zip = (dir_.path() / "t.zip").string();
        std::vector<std::string> argv{"zip", "-q", zip};
        argv.insert(argv.end(), members.begin(), members.end());
        // zip runs inside `src`, which keeps the stored names relative: "sub/b.txt" is stored just
        // so, without the temporary path.
        EXPECT_EQ(testing::RunTool(argv, src).status, 0);
        // The candidate is set first; the archive open until now is then closed, and only then is
        // the new one read.
        Open().candidate = zip;
        EXPECT_TRUE(CloseAndCheck(nullptr));
        EXPECT_TRUE(OpenArchiveFile(false));
        // One cleared flag for each displayed entry, so a selection made in an earlier archive
        // cannot carry over.
        selection_.on.assign(Open().list.display.size(), false);
        return zip;
    }
    Names selected() const {
        Names out;
        for (std::size_t i = 0; i < Open().list.display.size(); ++i)
            if (selection_.isSelected(i)) out.push_back(Open().list.display[i]->path);
        // Sorting makes the result independent of the display order. The order is by bytes,
        // capitals before small letters, which is why the expected lists have "SUB/c.TXT" before
        // "a.TXT".
        std::sort(out.begin(), out.end());
        return out;
    }

    // Taken while the fixture is constructed, before SetUp or a test can change the directory.
    fs::path start_ = fs::current_path();
    TempDir dir_;
    Selection selection_;
    ScriptedUi ui_;
};

TEST_F(AddExtractRules, TypedNamesSplitAtBlanksAndSemicolonsQuotesGrouping) {
    struct Case {
        std::string text;
        Names names;
    } cases[] = {
        {"a.txt b.txt", {"a.txt", "b.txt"}},
        {"a.txt;b.txt", {"a.txt", "b.txt"}},
        {"  \"with blank.txt\"  c;d ", {"with blank.txt", "c", "d"}},
        {"\"semi;colon\" x", {"semi;colon", "x"}},
        {"\"\"", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitTypedNames(c.text), c.names) << c.text;
    // Quotes go only around the names that hold a blank or a semicolon. Without them "b c" would
    // come back from SplitTypedNames as two names, and the round trip below would fail.
    EXPECT_EQ(JoinTypedNames({"a", "b c", "d;e"}), "a \"b c\" \"d;e\"");
    EXPECT_EQ(SplitTypedNames(JoinTypedNames({"a", "b c", "d;e"})), (Names{"a", "b c", "d;e"}));
    // Patterns are shown separated by ";", names by blanks.
    EXPECT_EQ(NormaliseAddText("*.txt *.doc"), "*.txt;*.doc");
    EXPECT_EQ(NormaliseAddText("a.txt;b.doc"), "a.txt b.doc");
    EXPECT_TRUE(IsPatternText("a?.txt"));
    EXPECT_FALSE(IsPatternText("a.txt"));
    // Only names without a directory part get the directory in front, so "sub/b.txt" stays as
    // typed. For a quoted name the directory goes inside the quotes, which keeps it one name.
    EXPECT_EQ(QualifyNames("a.txt sub/b.txt \"c d\"", "/home/u"), "/home/u/a.txt sub/b.txt \"/home/u/c d\"");
}

TEST_F(AddExtractRules, ThePanelByKind) {
    struct Case {
        const char* name;
        std::size_t compressionEntries;
        bool compressionEnabled;
        std::size_t spanningEntries;
        bool saveDirInfoEnabled;
        bool actionEnabled;
    } cases[] = {
        {"/x/a.zip", 5, true, 1, true, true},    // spanning "(not available)": no program asks for disks
        {"/x/a.arj", 2, true, 2, true, true},    // Size/Speed; "(removable media only)", "Auto"
        {"/x/a.lzh", 1, false, 1, false, true},
        {"/x/a.tar", 0, false, 0, true, true},
        {"/x/a.unknown", 0, false, 0, true, false},
    };
    // Switched on so that the loop can tell a box cleared by the kind from one cleared by the
    // setting.
    Options().saveDirInfo = 1;
    Options().defaultFormat = 0;   // an unknown extension gets no kind
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddOptionsPanel p;
        FillAddOptions(p, c.name);
        EXPECT_EQ(p.compression.entries.size(), c.compressionEntries);
        EXPECT_EQ(p.compression.enabled, c.compressionEnabled);
        EXPECT_EQ(p.spanning.entries.size(), c.spanningEntries);
        // The spanning list is disabled in every row, even for ARJ, where it has two entries.
        EXPECT_FALSE(p.spanning.enabled);
        EXPECT_EQ(p.saveDirInfoEnabled, c.saveDirInfoEnabled);
        // The setting is 1 throughout, yet "/x/a.lzh" must show the box cleared: a kind that
        // cannot store directory information overrides the setting.
        EXPECT_EQ(p.saveDirInfo, c.saveDirInfoEnabled);
        EXPECT_EQ(p.action.enabled, c.actionEnabled);
        // The four actions are listed even for the unknown kind; there only the control is
        // disabled.
        EXPECT_EQ(p.action.entries, (Names{"Add", "Freshen", "Move", "Update"}));
    }
    // The ARJ size/speed choice and the ZIP level land in their own settings.
    AddOptionsPanel arj;
    FillAddOptions(arj, "/x/a.arj");
    arj.compression.index = 1;
    // Index 3 is "Update", and the position in the list is also the number stored in addAction.
    arj.action.index = 3;
    SaveAddOptions(arj, KIND_ARJ);
    // The unary plus promotes the option to a plain number, so a failure prints digits whatever
    // narrow type the field has.
    EXPECT_EQ(+Options().altCompression, 1);
    EXPECT_EQ(+Options().addAction, 3);
    AddOptionsPanel zip;
    FillAddOptions(zip, "/x/a.zip");
    EXPECT_EQ(zip.action.index, 3) << "the action list starts from the setting";
    zip.compression.index = 4;
    SaveAddOptions(zip, KIND_ZIP);
    EXPECT_EQ(+Options().zipCompression, 4);
    EXPECT_FALSE(CheckSpanningAction(zip, "/x/a.zip"));
    // An action text that is none of the four is a fault of the program.
    zip.action.entries = {"Bogus"};
    // Index 0 is a valid position, so it is the text of the entry that SaveAddOptions rejects.
    zip.action.index = 0;
    EXPECT_THROW(SaveAddOptions(zip, KIND_ZIP), ProgramStopped);
}

TEST_F(AddExtractRules, TheOkButtonFollowsTheAction) {
    // An index of -1, no choice made, reads the same as Add. The ampersand marks the access key
    // and sits on a different letter for each action: A, e, M and p.
    const Names texts = {ShowActionOnOk(-1), ShowActionOnOk(0), ShowActionOnOk(1), ShowActionOnOk(2),
                         ShowActionOnOk(3)};
    EXPECT_EQ(texts, (Names{"&Add", "&Add", "Fr&eshen", "&Move", "U&pdate"}));
}

TEST_F(AddExtractRules, AddPressedChecksTheNamesAndStoresThePanel) {
    openZip({"a.txt"});
    AddDialogState state;
    FillAddOptions(state.panel, Open().path);
    state.namesText = "   ";
    // Blanks alone split into no names, so the dialog is refused with message 439 and stays open
    // for another try with the same state.
    EXPECT_FALSE(AcceptAddDialog(state, {}));
    EXPECT_TRUE(ui_.shown(439, 1));
    state.panel.action.index = 2;
    state.panel.recurse = true;
    state.panel.dosNames = true;
    state.namesText = "x.txt \"y z.txt\"";
    EXPECT_TRUE(AcceptAddDialog(state, {}));
    EXPECT_EQ(state.names, (Names{"x.txt", "y z.txt"}));
    // No picked names were passed in, so the list comes from splitting the typed text.
    EXPECT_FALSE(state.fromSelection);
    EXPECT_EQ(+Options().addAction, 2);
    EXPECT_EQ(+Options().recurse, 1);
    EXPECT_EQ(+Options().dosNames, 1);
    // The picked names, when the box still shows them, go as they are.
    state.namesText = JoinTypedNames({"q\"uote.txt"});
    // The name contains a quote, which the splitting rule reads as grouping. Because the box still
    // equals the joined picks, the picked list is taken over without being split.
    EXPECT_TRUE(AcceptAddDialog(state, {"q\"uote.txt"}));
    EXPECT_TRUE(state.fromSelection);
    EXPECT_EQ(state.names, (Names{"q\"uote.txt"}));
}

TEST_F(AddExtractRules, EveryArchiveOpenedStartsWithTheAddAction) {
    RegisterAddOperation();
    EXPECT_TRUE(HasOperation(CMD_ADD));
    Options().addAction = 2;
    openZip({"a.txt"});
    // Opening puts the stored action from 2, Move, back to 0, Add, so a Move chosen for one
    // archive does not wait in the dialog of the next.
    EXPECT_EQ(+Options().addAction, 0);
}

TEST_F(AddExtractRules, PatternPartsMatchAsDosDid) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    } cases[] = {
        {"*", "anything", true},     {"a*", "abc", true},      {"a*z", "abc", true},   // "*" takes the rest
        {"?", "a", true},            {"??", "a", true},        {"?", "ab", false},     // "?" is one or the end
        {"abc", "abc", true},        {"abc", "ab", false},     {"ab", "abc", false},
        {"ABC", "abc", false},       {"", "", true},           {"", "a", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PatternPartMatches(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST_F(AddExtractRules, SelectingByPatternReplacesTheSelection) {
    openZip({"a.TXT", "b.DOC", "SUB/c.TXT", "SUB/d.DOC", "OTHER/e.DOC", "noext"});
    selection_.select(5, true);
    EXPECT_EQ(SelectByPattern(selection_, "*.TXT SUB/*.DOC"), 3u);
    EXPECT_EQ(selected(), (Names{"SUB/c.TXT", "SUB/d.DOC", "a.TXT"}));
    // A pattern without an extension leaves the extension open: "b" selects b.DOC.
    EXPECT_EQ(SelectByPattern(selection_, "noext;b"), 2u);
    EXPECT_EQ(selected(), (Names{"b.DOC", "noext"}));
    // No match still clears the previous selection.
    EXPECT_EQ(SelectByPattern(selection_, "*.xyz"), 0u);
    EXPECT_TRUE(selected().empty());
}

TEST_F(AddExtractRules, HowTheCommandChooses) {
    struct Case {
        CommandSource source;
        bool shift;
        bool prompt;
        bool closing;
        ExtractMode mode;
    } cases[] = {
        {CommandSource::Menu, false, false, false, ExtractMode::Dialog},
        {CommandSource::Accelerator, true, false, false, ExtractMode::Dialog},
        {CommandSource::Toolbar, false, true, false, ExtractMode::Dialog},
        {CommandSource::Toolbar, false, false, false, ExtractMode::NoPrompt},
        {CommandSource::Toolbar, true, false, false, ExtractMode::Dialog},
        {CommandSource::Toolbar, true, true, false, ExtractMode::NoPrompt},
        {CommandSource::Menu, false, true, true, ExtractMode::ExtractAndClose},
    };
    for (const Case& c : cases) {
        Options().promptOnExtract = c.prompt ? 1 : 0;
        CommandContext context;
        context.source = c.source;
        context.shift = c.shift;
        // Only the toolbar looks at the prompt option, and Shift turns that option round: prompt
        // off with Shift asks, prompt on with Shift does not. Menu and accelerator ask in any
        // case, while closing wins even over a menu command with the prompt on.
        EXPECT_EQ(ExtractModeFor(context, c.closing), c.mode) << static_cast<int>(c.source) << c.shift << c.prompt;
    }
}

TEST_F(AddExtractRules, WithoutTheDialogTheSettingsDecide) {
    openZip({"a.txt", "sub/b.txt"});
    const fs::path target = dir_.path() / "fixed";
    CurrentSettings().extractDir = {DIR_MODE_FIXED, target.string()};
    Options().extractUsePaths = 1;
    Options().extractOverwrite = 0;
    // Selected entries only, when any is selected.
    for (std::size_t i = 0; i < Open().list.display.size(); ++i)
        selection_.select(i, Open().list.display[i]->path == "sub/b.txt");
    EXPECT_EQ(ExtractCommand(ExtractMode::NoPrompt), 0) << ui_.transcript();
    EXPECT_TRUE(fs::exists(target / "sub" / "b.txt"));
    EXPECT_FALSE(fs::exists(target / "a.txt"));
    EXPECT_EQ(CurrentSettings().extractDir.path, target.string()) << "a fixed directory stays";
    // Extract-and-close: everything, overwriting.
    testing::WriteFile(target / "sub" / "b.txt", "mine");
    // The option still says not to overwrite and sub/b.txt is still the only entry selected; this
    // mode goes by neither, so a.txt arrives and "mine" is replaced.
    EXPECT_EQ(ExtractCommand(ExtractMode::ExtractAndClose), 0) << ui_.transcript();
    EXPECT_TRUE(fs::exists(target / "a.txt"));
    EXPECT_EQ(testing::ReadFile(target / "sub" / "b.txt"), "sub/b.txt\n");
    // Mode 2: the archive's own directory.
    CurrentSettings().extractDir = {DIR_MODE_OTHER, ""};
    EXPECT_EQ(ExtractCommand(ExtractMode::ExtractAndClose), 0) << ui_.transcript();
    EXPECT_TRUE(fs::exists(dir_.path() / "a.txt"));
    EXPECT_TRUE(CurrentSettings().extractDir.path.empty());
}

TEST_F(AddExtractRules, TheDialogAsksWithTheStoredChoicesAndACancelExtractsNothing) {
    openZip({"a.txt", "b.txt"});
    const fs::path last = dir_.path() / "last";
    CurrentSettings().extractDir = {DIR_MODE_LAST, last.string()};
    Options().extractOverwrite = 1;
    // A selected entry makes the dialog start on the selected files instead of all of them.
    selection_.select(1, true);
    bool asked = false;
    // The handler stands in for the user: it gets the dialog's state, may change it, and its
    // return value is the button, 1 for OK and 2 for Cancel.
    ui_.answerDialog([&](int number, DialogState& base) {
        EXPECT_EQ(number, kDialogExtract);
        // The cast to a reference throws when the state is of another type, so a wrong dialog
        // fails the test at once.
        auto& s = dynamic_cast<ExtractDialogState&>(base);
        EXPECT_EQ(s.choice.target, last.string());
        EXPECT_EQ(s.choice.files, ExtractFiles::Selected);
        EXPECT_TRUE(s.choice.overwrite);
        asked = true;
        return 2;
    });
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 2);
    // The expectations inside the handler count for nothing if the dialog never appears; the flag
    // proves that it did.
    EXPECT_TRUE(asked);
    EXPECT_FALSE(fs::exists(last));
    // "DefaultExtractAll" starts the dialog on All Files.
    WriteSetting(kMainSection, "DefaultExtractAll", "1");
    // Entry 1 is still selected here, so All can only come from the setting.
    ui_.answerDialog([&](int, DialogState& base) {
        auto& s = dynamic_cast<ExtractDialogState&>(base);
        EXPECT_EQ(s.choice.files, ExtractFiles::All);
        s.choice.target = "relative";   // made absolute against the current directory
        EXPECT_TRUE(AcceptExtractDialog(s));
        EXPECT_EQ(s.choice.target, (dir_.path() / "relative").string());
        return 1;
    });
    EXPECT_EQ(ExtractCommand(ExtractMode::Dialog), 0) << ui_.transcript();
    // a.txt is not the selected entry in both rounds' sense of "Selected"; its presence shows that
    // the choice of all files reached the extraction.
    EXPECT_TRUE(fs::exists(dir_.path() / "relative" / "a.txt"));
    // Mode 0 remembers the last target.
    EXPECT_EQ(CurrentSettings().extractDir.path, (dir_.path() / "relative").string());
}

TEST_F(AddExtractRules, ATargetThatIsAFileIsRefusedInTheDialog) {
    openZip({"a.txt"});
    testing::WriteFile(dir_.path() / "afile", "x");
    ExtractDialogState s = ExtractDialogFor(dir_.path().string(), false);
    s.choice.target = (dir_.path() / "afile").string();
    // The target exists but is no directory, so the dialog does not accept it.
    EXPECT_FALSE(AcceptExtractDialog(s));
    EXPECT_TRUE(ui_.shown(405));
}

TEST_F(AddExtractRules, CreateDirMakesTheDirectoryOrSaysWhy) {
    CreateDirState s;
    s.current = dir_.path().string();
    s.name = "  new one ";
    // Blanks around the name are cut off and the one inside is kept: "  new one " becomes "new
    // one" below the current directory.
    EXPECT_TRUE(AcceptCreateDir(s));
    EXPECT_EQ(s.created, (dir_.path() / "new one").string());
    EXPECT_TRUE(fs::is_directory(dir_.path() / "new one"));
    testing::WriteFile(dir_.path() / "plain", "x");
    s.name = "plain/below";
    // "plain" is a file, so no directory can be made below it, whatever rights the test runs with.
    EXPECT_FALSE(AcceptCreateDir(s));
    EXPECT_TRUE(ui_.shown(500, 139));
}

}  // namespace
}  // namespace orvane
