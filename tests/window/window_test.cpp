// The main window's commands, states, gates and closing.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <set>

#include "catalogue/manifest.h"
#include "catalogue/zipbuilder.h"
#include <ctime>
#include "fixture.h"
#include "platform/profile.h"
#include "catalogue/namedlg.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"
#include "window/font.h"
#include "window/header.h"
#include "window/stat.h"
#include "window/windlg.h"

namespace orvane::testing {
namespace {

constexpr const char* kZip = "zip/deflate-normal.zip";
constexpr const char* kTar = "tar/ustar-tree.tar";

// Commands that stay disabled until an operation is registered for them. New, Open, Close and
// Information are left out because they work without any registration, as the tests that dispatch
// them on a bare window show.
const int kOperationCommands[] = {CMD_ADD,           CMD_DELETE,       CMD_EXTRACT,         CMD_PASSWORD,
                                  CMD_VIEW_OUTPUT,   CMD_VIEW,         CMD_INSTALL,         CMD_CONFIGURATION,
                                  CMD_PROGRAM_LOCATIONS, CMD_CHECKOUT, CMD_MAKE_EXE,        CMD_VIRUS_SCAN,
                                  CMD_MOVE_ARCHIVE,  CMD_TEST,         CMD_COPY_ARCHIVE,    CMD_RENAME_ARCHIVE,
                                  CMD_DELETE_ARCHIVE, CMD_DIRECTORIES, CMD_FILE_MANAGER};

// Answers the next dialog of this number with a file name.
ScriptedUi::DialogAnswer ChooseFile(int number, std::string path) {
    // The number and path are captured by value because the answer runs later, when the dialog
    // opens, after this function has returned. Casting to a reference throws if the dialog carries
    // another kind of state, and returning 1 accepts the dialog.
    return [number, path](int n, DialogState& state) {
        EXPECT_EQ(n, number);
        dynamic_cast<FileDialogState&>(state).path = path;
        return 1;
    };
}

class MainWindowTest : public WindowTest {
protected:
    // Gathers the command numbers that are enabled right now. The states are refreshed first,
    // because an action otherwise keeps whatever state the last refresh gave it.
    std::set<int> enabledCommands() {
        window().updateMenuStates();
        std::set<int> on;
        for (QAction* a : window().findChildren<QAction*>()) {
            // An action without the property converts to 0, so separators and submenu titles drop
            // out here. Two enabled actions that share a command count once in the set.
            const int c = a->property("orvaneCommand").toInt();
            if (c && a->isEnabled()) on.insert(c);
        }
        return on;
    }
    // Reads the button as it stands, without a refresh, so tests that depend on fresh states call
    // enabledCommands first. The control number must belong to an existing button, since the
    // pointer is used directly.
    bool button(int control) { return window().toolButton(control)->isEnabled(); }

    // Every operation present, each counting its runs.
    void registerAllOperations() {
        // Each counter captures its own command number by value, so one lambda body serves the
        // whole table.
        for (int c : kOperationCommands) RegisterOperation(c, [this, c](const CommandContext&) { ++runs[c]; });
        // Virus Scan and View Last Output depend on these hooks as well as on their operations.
        // Answering true and false makes the first available with a ZIP open and keeps the second
        // grey.
        WindowHooksOfMain().virusScannerConfigured = [] { return true; };
        WindowHooksOfMain().capturedOutputAvailable = [] { return false; };
    }
    // Reading a command that never ran creates its entry with the value 0, so a test can compare
    // against 0 without preparing the map.
    std::map<int, int> runs;
};

TEST_F(MainWindowTest, TheMenusCarryEveryCommandWithItsTextAndShortcut) {
    // The text after the tab is the shortcut shown beside the item, and the ampersand marks the
    // mnemonic letter. The whole string is compared, so a change to either one fails the test.
    const std::pair<int, const char*> items[] = {
        {CMD_NEW, "&New Archive...\tCtrl+N"},      {CMD_OPEN, "&Open Archive...\tCtrl+O"},
        {CMD_CLOSE_ARCHIVE, "&Close Archive\tCtrl+L"}, {CMD_INFORMATION, "In&formation...\tCtrl+F"},
        {CMD_MOVE_ARCHIVE, "&Move Archive...\tF7"}, {CMD_COPY_ARCHIVE, "Cop&y Archive...\tF8"},
        {CMD_RENAME_ARCHIVE, "&Rename Archive...\tCtrl+R"}, {CMD_DELETE_ARCHIVE, "&Delete Archive..."},
        {CMD_EXIT, "E&xit\tAlt+F4"},                {CMD_ADD, "&Add...\tCtrl+A"},
        {CMD_DELETE, "&Delete...\tCtrl+D"},         {CMD_EXTRACT, "&Extract...\tCtrl+E"},
        {CMD_VIEW, "&View...\tCtrl+V"},             {CMD_TEST, "&Test\tCtrl+T"},
        {CMD_CHECKOUT, "&CheckOut...\tCtrl+C"},     {CMD_INSTALL, "&Install...\tCtrl+I"},
        {CMD_MAKE_EXE, "Ma&ke .EXE File\tCtrl+K"},  {CMD_VIRUS_SCAN, "Virus &Scan\tCtrl+S"},
        {CMD_SELECT_ALL, "Select All\tCtrl+/"},     {CMD_DESELECT_ALL, "Deselect All\tCtrl+\\"},
        {CMD_VIEW_OUTPUT, "&View Last Output..."},  {CMD_CONFIGURATION, "&Configuration..."},
        {CMD_PASSWORD, "&Password..."},             {CMD_PROGRAM_LOCATIONS, "Program &Locations..."},
        {CMD_DIRECTORIES, "&Directories..."},       {CMD_FONT, "&Font..."},
        {CMD_REUSE_WINDOWS, "&Reuse Orvane Windows"}, {CMD_FILE_MANAGER, "File &Manager Configuration..."},
        {CMD_SAVE_ON_EXIT, "Save Settings on &Exit"}, {CMD_SAVE_NOW, "Save Settings &Now"},
        {CMD_INSTALL_DEFAULTS, "Set &Installation Defaults..."}, {CMD_ALWAYS_ON_TOP, "&Always On Top\tCtrl+Y"},
        {CMD_HELP_CONTENTS, "&Contents\tF1"},       {CMD_HELP_SEARCH, "&Search for Help on..."},
        {CMD_HELP_ON_HELP, "&How to Use Help"},     {CMD_TUTORIAL, "&Brief Tutorial"},
        {CMD_HINTS, "Hints and &Tips"},             {CMD_ABOUT, "&About Orvane..."},
    };
    // The null check is an ASSERT because the next line dereferences the action. The streamed
    // command number tells which row failed.
    for (const auto& [command, text] : items) {
        QAction* a = window().action(command);
        ASSERT_NE(a, nullptr) << command;
        EXPECT_EQ(a->text().toStdString(), text);
    }
    // The sort commands are only required to exist; their texts are not checked here.
    for (int sort : {CMD_SORT_NAME, CMD_SORT_TYPE, CMD_SORT_PATH, CMD_SORT_DATE, CMD_SORT_SIZE, CMD_SORT_PACKED,
                     CMD_SORT_RATIO, CMD_SORT_ORIGINAL})
        EXPECT_NE(window().action(sort), nullptr) << sort;
    // Comparing the complete list fixes the order and the number of the top-level menus, not just
    // their presence.
    QStringList titles;
    for (QAction* a : window().menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Actions", "&Options", "&Help"}));
}

TEST_F(MainWindowTest, CommandsWithoutTheirOperationAreDisabled) {
    // A ZIP is opened so that the lack of an archive cannot be what greys these commands. With the
    // same archive and the operations registered, StatesWithAZip finds most of them enabled.
    ASSERT_TRUE(open(DataPath(kZip).string()));
    const std::set<int> on = enabledCommands();
    for (int c : kOperationCommands) EXPECT_FALSE(on.count(c)) << c;
    EXPECT_FALSE(button(kControlAddButton));
    EXPECT_FALSE(button(kControlExtractButton));
    EXPECT_FALSE(button(kControlViewButton));
    // The fourth toolbar button has no control constant of its own here: it is looked up by the
    // CheckOut command number.
    EXPECT_FALSE(button(CMD_CHECKOUT));
    // A posted operation command that nobody handles does nothing.
    window().dispatch(CMD_EXTRACT);
    EXPECT_TRUE(ui().messages().empty()) << ui().transcript();
}

TEST_F(MainWindowTest, StatesWithNoArchive) {
    // With every operation present, whatever is still grey below is grey because no archive is
    // open.
    registerAllOperations();
    const std::set<int> on = enabledCommands();
    for (int c : {CMD_NEW, CMD_OPEN, CMD_EXIT, CMD_CONFIGURATION, CMD_PROGRAM_LOCATIONS, CMD_DIRECTORIES, CMD_FONT,
                  CMD_SAVE_NOW, CMD_SAVE_ON_EXIT, CMD_HELP_CONTENTS, CMD_ABOUT, CMD_SORT_NAME})
        EXPECT_TRUE(on.count(c)) << c;
    for (int c : {CMD_CLOSE_ARCHIVE, CMD_INFORMATION, CMD_ADD, CMD_DELETE, CMD_EXTRACT, CMD_VIEW, CMD_TEST,
                  CMD_CHECKOUT, CMD_INSTALL, CMD_MAKE_EXE, CMD_VIRUS_SCAN, CMD_PASSWORD, CMD_SELECT_ALL,
                  CMD_MOVE_ARCHIVE, CMD_DELETE_ARCHIVE})
        EXPECT_FALSE(on.count(c)) << c;
    EXPECT_TRUE(button(kControlNewButton));
    EXPECT_TRUE(button(kControlOpenButton));
    // The cast gives the braced list a single element type, which the range loop needs to deduce
    // it.
    for (int b : {kControlAddButton, kControlExtractButton, kControlViewButton, int(CMD_CHECKOUT)})
        EXPECT_FALSE(button(b)) << b;
    EXPECT_EQ(window().titleText().toStdString(), "Orvane");
}

TEST_F(MainWindowTest, StatesWithAZip) {
    registerAllOperations();
    ASSERT_TRUE(open(DataPath(kZip).string()));
    // This call also refreshes the toolbar, so it has to come before the button checks further
    // down.
    const std::set<int> on = enabledCommands();
    for (int c : {CMD_CLOSE_ARCHIVE, CMD_INFORMATION, CMD_ADD, CMD_DELETE, CMD_EXTRACT, CMD_VIEW, CMD_TEST,
                  CMD_CHECKOUT, CMD_MAKE_EXE, CMD_VIRUS_SCAN, CMD_PASSWORD, CMD_SELECT_ALL, CMD_DESELECT_ALL,
                  CMD_MOVE_ARCHIVE, CMD_COPY_ARCHIVE, CMD_RENAME_ARCHIVE, CMD_DELETE_ARCHIVE})
        EXPECT_TRUE(on.count(c)) << c;
    EXPECT_FALSE(on.count(CMD_INSTALL));       // no setup program in it
    EXPECT_FALSE(on.count(CMD_VIEW_OUTPUT));   // nothing captured
    for (int b : {kControlNewButton, kControlOpenButton, kControlAddButton, kControlExtractButton, kControlViewButton,
                  int(CMD_CHECKOUT)})
        EXPECT_TRUE(button(b)) << b;
    // The title shows the file name in upper case, although the file itself is named in lower
    // case.
    EXPECT_EQ(window().titleText().toStdString(), "Orvane - DEFLATE-NORMAL.ZIP");
}

TEST_F(MainWindowTest, StatesWithATar) {
    registerAllOperations();
    ASSERT_TRUE(open(DataPath(kTar).string())) << ui().transcript();
    ASSERT_EQ(Open().kind, KIND_TAR);
    // A listing with entries rules out an empty archive as the reason for the grey commands below.
    ASSERT_GT(list().count(), 0u);
    const std::set<int> on = enabledCommands();
    // A TAR can be read but not changed here, so adding, deleting, passwords, testing and making
    // an EXE stay off even though their operations are registered.
    for (int c : {CMD_ADD, CMD_DELETE, CMD_PASSWORD, CMD_TEST, CMD_MAKE_EXE}) EXPECT_FALSE(on.count(c)) << c;
    for (int c : {CMD_EXTRACT, CMD_VIEW, CMD_CHECKOUT, CMD_INFORMATION, CMD_CLOSE_ARCHIVE}) EXPECT_TRUE(on.count(c)) << c;
    EXPECT_FALSE(button(kControlAddButton));
    EXPECT_TRUE(button(kControlExtractButton));
    EXPECT_TRUE(button(kControlViewButton));
    EXPECT_TRUE(button(CMD_CHECKOUT));
}

TEST_F(MainWindowTest, AnArchiveWithASetupProgramOffersInstall) {
    registerAllOperations();
    const std::string path = (dir() / "withsetup.zip").string();
    {
        ZipMember a, b;
        a.name = "readme.txt";
        a.data = "hello";
        b.name = "SETUP.EXE";
        b.data = "MZ";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the archive is opened. The inner block also ends the life of the member named b,
        // which frees the name for the button below.
        std::ofstream(path, std::ios::binary) << BuildZip({a, b});
    }
    ASSERT_TRUE(open(path));
    EXPECT_TRUE(enabledCommands().count(CMD_INSTALL));
    // The button is still found under the CheckOut number after it has turned into Install. Only
    // its command property and its text change, so code that looks it up must not take the control
    // number for the command it runs.
    QToolButton* b = window().toolButton(CMD_CHECKOUT);
    EXPECT_EQ(b->property("orvaneCommand").toInt(), CMD_INSTALL);
    EXPECT_EQ(b->text().toStdString(), "Install");
    b->click();
    EXPECT_EQ(runs[CMD_INSTALL], 1);
    // Together with the count above, this shows that the click ran the swapped command instead of
    // CheckOut, not in addition to it.
    EXPECT_EQ(runs[CMD_CHECKOUT], 0);
}

TEST_F(MainWindowTest, ToolbarButtonsRunTheirCommands) {
    registerAllOperations();
    ASSERT_TRUE(open(DataPath(kZip).string()));
    // A click on a disabled button does nothing, so the counts below also prove that the four
    // buttons were enabled once the archive was open.
    window().toolButton(kControlExtractButton)->click();
    window().toolButton(kControlViewButton)->click();
    window().toolButton(kControlAddButton)->click();
    window().toolButton(CMD_CHECKOUT)->click();
    EXPECT_EQ(runs[CMD_EXTRACT], 1);
    EXPECT_EQ(runs[CMD_VIEW], 1);
    EXPECT_EQ(runs[CMD_ADD], 1);
    EXPECT_EQ(runs[CMD_CHECKOUT], 1);
    // The toolbar's Extract tells the operation where it came from.
    CommandSource source = CommandSource::Menu;
    // This handler takes the place of the counter for Extract, so runs no longer changes for that
    // command. It writes to a local by reference, and the click that uses it happens inside this
    // test.
    RegisterOperation(CMD_EXTRACT, [&](const CommandContext& c) { source = c.source; });
    window().toolButton(kControlExtractButton)->click();
    EXPECT_EQ(source, CommandSource::Toolbar);
}

TEST_F(MainWindowTest, AcceleratorsRunOnlyEnabledCommands) {
    registerAllOperations();
    QTest::keyClick(&window(), Qt::Key_E, Qt::ControlModifier);   // no archive: Extract is grey
    EXPECT_EQ(runs[CMD_EXTRACT], 0);
    ASSERT_TRUE(open(DataPath(kZip).string()));
    // Ctrl+E and Alt+E both reach Extract. The earlier press without an archive added nothing, so
    // these two bring the count from 0 to exactly 2.
    QTest::keyClick(&window(), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&window(), Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(&window(), Qt::Key_F7);
    EXPECT_EQ(runs[CMD_EXTRACT], 2);
    EXPECT_EQ(runs[CMD_MOVE_ARCHIVE], 1);
    QTest::keyClick(&window(), Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F runs Information, which needs no registered operation. The ASSERT keeps back() from
    // being called on an empty list if the dialog never opened.
    ASSERT_FALSE(ui().dialogs().empty());
    EXPECT_EQ(ui().dialogs().back().number, kDialogInformation);
}

TEST_F(MainWindowTest, TheExistsGateClosesAnArchiveThatIsGone) {
    registerAllOperations();
    // The test deletes its archive, so it works on a copy and leaves the shared fixture alone.
    const std::string path = copyFixture(kZip, "gone.zip");
    ASSERT_TRUE(open(path));
    // Opening must have put the path at the front of the recent list; otherwise the empty list at
    // the end would prove nothing.
    ASSERT_EQ(CurrentSettings().fileMenuRecent.entries().front(), path);
    std::filesystem::remove(path);
    window().dispatch(CMD_EXTRACT);
    const MessageBox* box = ui().find(550);
    ASSERT_NE(box, nullptr) << ui().transcript();
    EXPECT_EQ(box->text, path + " no longer exists ... closing archive.  Please press F1 for help.");
    // The gate stands before the operation: the message appears, the archive is closed and the
    // registered Extract is never called.
    EXPECT_EQ(runs[CMD_EXTRACT], 0);
    EXPECT_TRUE(Open().path.empty());
    EXPECT_EQ(list().count(), 0u);
    // The list is loaded again before it is examined, so the check covers what was stored and not
    // just the copy in memory.
    LoadRecentList(kRecentFileMenu, CurrentSettings().fileMenuRecent);
    EXPECT_TRUE(CurrentSettings().fileMenuRecent.empty());
    EXPECT_EQ(window().titleText().toStdString(), "Orvane");
}

TEST_F(MainWindowTest, TheExistsGateGuardsArchiveInformationToo) {
    const std::string path = copyFixture(kZip, "gone2.zip");
    ASSERT_TRUE(open(path));
    std::filesystem::remove(path);
    // No operations are registered here, so the gate is shown to cover a built-in command as well.
    // The empty dialog list proves that the information dialog was not reached.
    window().dispatch(CMD_INFORMATION);
    EXPECT_TRUE(ui().shown(550)) << ui().transcript();
    EXPECT_TRUE(ui().dialogs().empty());
}

TEST_F(MainWindowTest, TheProgramGateNamesTheMissingArchiver) {
    registerAllOperations();
    struct Case {
        const char* archive;
        // A pointer to member lets each row name the one program setting that its archive kind
        // depends on, so a single loop can set the right field.
        std::string ProgramLocations::*location;
        const char* text;
    };
    const Case cases[] = {
        {"arj/normal.arj", &ProgramLocations::arj,
         "When working with ARJ files the \"Extract\" operation requires the ARJ external"},
        {"lzh/lha213-dos-lh5.lzh", &ProgramLocations::lha,
         "When working with LZH files the \"Extract\" operation requires the LHA external"},
        {"arc/stored.arc", &ProgramLocations::arc,
         "When working with ARC files the \"Extract\" operation requires the ARC (or compatible) external"},
    };
    for (const Case& c : cases) {
        // Clearing the record makes sure that the box 452 found below belongs to this archive and
        // not to the one before.
        ui().clear();
        ASSERT_TRUE(open(DataPath(c.archive).string())) << c.archive << ui().transcript();
        // The location is filled in but points at nothing, which is what closes the gate. An empty
        // location behaves differently: the next test shows that reading commands then pass.
        CurrentSettings().programs.*c.location = "/nonexistent/program";
        window().dispatch(CMD_EXTRACT);
        const MessageBox* box = ui().find(452);
        ASSERT_NE(box, nullptr) << c.archive << ui().transcript();
        EXPECT_EQ(box->helpTopic, 70);
        EXPECT_NE(box->text.find(c.text), std::string::npos) << box->text;
        EXPECT_EQ(runs[CMD_EXTRACT], 0) << c.archive;
    }
    // A ZIP never needs one.
    ASSERT_TRUE(open(DataPath(kZip).string()));
    window().dispatch(CMD_EXTRACT);
    // The count is exactly 1 because none of the three refused attempts above ran the operation.
    EXPECT_EQ(runs[CMD_EXTRACT], 1);
}

// Without a configured program our own decoders read LZH, ARJ and ARC:
// the reading commands pass the gate, the changing ones still need the
// program.
TEST_F(MainWindowTest, WithoutAProgramTheReadingCommandsOfTheOldKindsPassTheGate) {
    registerAllOperations();
    for (const char* archive : {"arj/normal.arj", "lzh/lha213-dos-lh5.lzh", "arc/stored.arc"}) {
        SCOPED_TRACE(archive);
        ASSERT_TRUE(open(DataPath(archive).string())) << ui().transcript();
        // All locations are emptied after the archive is open and before the commands run, so the
        // gate sees no configured program at all. This is a different case from a configured
        // program that is missing.
        CurrentSettings().programs = ProgramLocations{};
        for (int command : {CMD_EXTRACT, CMD_TEST, CMD_VIEW, CMD_INSTALL, CMD_CHECKOUT}) {
            ui().clear();
            // The counters keep growing across the three archives, so each run is compared with
            // the value just before it. Extract, for example, goes from 0 to 1, then to 2, then to
            // 3.
            const int before = runs[command];
            window().dispatch(command);
            EXPECT_EQ(ui().find(452), nullptr) << command << ui().transcript();
            EXPECT_EQ(runs[command], before + 1) << command;
        }
        // Commands that would change the archive or build from it must leave the counter alone and
        // show message 452.
        for (int command : {CMD_ADD, CMD_DELETE, CMD_MAKE_EXE}) {
            ui().clear();
            const int before = runs[command];
            window().dispatch(command);
            EXPECT_EQ(runs[command], before) << command;
            EXPECT_NE(ui().find(452), nullptr) << command << ui().transcript();
        }
    }
}

TEST_F(MainWindowTest, OpenThroughTheOpenCommand) {
    const std::string path = DataPath(kZip).string();
    // The file dialog runs inside dispatch, so its answer has to be waiting before the command is
    // sent.
    ui().answerDialog(ChooseFile(kDialogOpenArchive, path));
    window().dispatch(CMD_OPEN);
    ASSERT_EQ(Open().path, path) << ui().transcript();
    EXPECT_EQ(list().count(), 8u);
    // The members come to 349,438 bytes, which is about 341.2KB, and the bar shows 342, so a part
    // of a KB is not dropped.
    EXPECT_EQ(window().statusBar()->rightText().toStdString(), "Total 8 files, 342KB");
    // It joined the recent archives at the bottom of the File menu.
    QAction* recent = window().action(CMD_RECENT_FIRST);
    ASSERT_NE(recent, nullptr);
    // The entry begins with its number, and the ampersand makes that digit the key that picks it.
    EXPECT_TRUE(recent->text().startsWith("&1 "));
}

TEST_F(MainWindowTest, OpeningANameThatDoesNotExistAsks) {
    const std::string path = (dir() / "fresh.zip").string();
    ui().answerDialog(ChooseFile(kDialogOpenArchive, path));
    // File dialogs and message boxes take their answers from separate calls: the first supplies
    // the name, this one replies to the question that follows about creating it.
    ui().answer(MsgResult::No);
    window().dispatch(CMD_OPEN);
    EXPECT_TRUE(ui().shown(463, 151)) << ui().transcript();
    EXPECT_TRUE(Open().path.empty());

    // The first pass used up both answers, so the second needs its own pair.
    ui().answerDialog(ChooseFile(kDialogOpenArchive, path));
    ui().answer(MsgResult::Yes);
    window().dispatch(CMD_OPEN);
    EXPECT_EQ(Open().path, path);
    // Agreeing makes the name the current archive in the state CHECK_NEW, with an empty list. Code
    // that uses Open() must therefore not assume that a non-empty path exists on disk.
    EXPECT_EQ(Open().existence, CHECK_NEW);
    EXPECT_EQ(list().count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));   // made by the first Add
}

TEST_F(MainWindowTest, NewArchiveRefusesKindsThatCannotBeWritten) {
    // An existing tar: 354.
    const std::string tar = copyFixture(kTar);
    // The existing TAR and the new name below are refused by different messages, but both carry
    // help topic 77 and both leave no archive open.
    ui().answerDialog(ChooseFile(kDialogNewArchive, tar));
    window().dispatch(CMD_NEW);
    EXPECT_TRUE(ui().shown(354, 77)) << ui().transcript();
    EXPECT_TRUE(Open().path.empty());
    // A new one: "Could not open file" and 326.
    ui().clear();
    ui().answerDialog(ChooseFile(kDialogNewArchive, (dir() / "new.tar").string()));
    window().dispatch(CMD_NEW);
    // An ASSERT, because the two checks after it dereference the last message.
    ASSERT_NE(ui().last(), nullptr);
    EXPECT_EQ(ui().last()->helpTopic, 77);
    EXPECT_EQ(ui().last()->text,
              "Could not open file\nCannot create or add to ARC, TAR, gzip, or compressed files.  Please press F1 for help.");
    EXPECT_TRUE(Open().path.empty());
}

TEST_F(MainWindowTest, NewArchiveOverAnExistingFileOffersToOpenIt) {
    const std::string zip = copyFixture(kZip);
    ui().answerDialog(ChooseFile(kDialogNewArchive, zip));
    // Declining leaves the window without an archive. The same choice with Yes, further down,
    // opens the existing file with its 8 members and does not start an empty one.
    ui().answer(MsgResult::No);
    window().dispatch(CMD_NEW);
    EXPECT_TRUE(ui().shown(464, 150)) << ui().transcript();
    EXPECT_TRUE(Open().path.empty());
    ui().answerDialog(ChooseFile(kDialogNewArchive, zip));
    ui().answer(MsgResult::Yes);
    window().dispatch(CMD_NEW);
    EXPECT_EQ(Open().path, zip);
    EXPECT_EQ(list().count(), 8u);
}

TEST_F(MainWindowTest, NewArchiveStartsEmptyAndOffersAdd) {
    int adds = 0;
    // Only Add is registered, with a local counter, since it is the one operation that New is
    // expected to start.
    RegisterOperation(CMD_ADD, [&](const CommandContext&) { ++adds; });
    const std::string path = (dir() / "made.zip").string();
    ui().answerDialog([&](int n, DialogState& state) {
        EXPECT_EQ(n, kDialogNewArchive);
        auto& s = dynamic_cast<FileDialogState&>(state);
        EXPECT_TRUE(s.offerAddDialog);
        EXPECT_TRUE(s.addDialog);   // the stored choice
        s.path = path;
        return 1;
    });
    window().dispatch(CMD_NEW);
    EXPECT_EQ(Open().path, path);
    EXPECT_EQ(Open().existence, CHECK_NEW);
    // Add need not have run by the time dispatch returns, so events are processed until the count
    // is 1.
    EXPECT_TRUE(WaitFor([&] { return adds == 1; }));
}

TEST_F(MainWindowTest, RecentArchivesReopenNewestFirst) {
    // Two files under different names are needed, because the entries are told apart by searching
    // their status tips for the name.
    const std::string a = copyFixture(kZip, "a.zip"), b = copyFixture("zip/stored.zip", "b.zip");
    ASSERT_TRUE(open(a));
    ASSERT_TRUE(open(b));
    window().updateMenuStates();
    ASSERT_NE(window().action(CMD_RECENT_FIRST + 1), nullptr);
    EXPECT_NE(window().action(CMD_RECENT_FIRST)->statusTip().toStdString().find("b.zip"), std::string::npos);
    // After opening a and then b, the list reads b, a, so the second entry is a. Choosing it turns
    // the order into a, b, which makes b the second entry for the step below.
    window().dispatch(CMD_RECENT_FIRST + 1);
    EXPECT_EQ(Open().path, a);
    // a moved to the front.
    EXPECT_NE(window().action(CMD_RECENT_FIRST)->statusTip().toStdString().find("a.zip"), std::string::npos);
    // A recent archive that is gone, not to be made anew: taken out.
    std::filesystem::remove(b);
    // The missing file raises the same question, 463, as an unknown name given to Open. Answering
    // No is what removes the entry, leaving a as the only one and no second action at all.
    ui().answer(MsgResult::No);
    window().dispatch(CMD_RECENT_FIRST + 1);
    EXPECT_TRUE(ui().shown(463)) << ui().transcript();
    EXPECT_EQ(window().action(CMD_RECENT_FIRST + 1), nullptr);
}

TEST_F(MainWindowTest, ArchiveInformationShowsTheFileAndItsTotals) {
    // The folder name has a space and mixed case, so a path that is cut or changed in case would
    // show up in the checks below.
    std::filesystem::create_directories(dir() / "My Archives");
    const std::string path = copyFixture(kZip, "My Archives/Info.ZIP");
    ASSERT_TRUE(open(path));
    InformationState seen;
    ui().answerDialog([&](int n, DialogState& state) {
        EXPECT_EQ(n, kDialogInformation);
        // The state is copied out because it belongs to the dialog; the checks run after the
        // dialog has ended.
        seen = dynamic_cast<InformationState&>(state);
        return 1;
    });
    window().dispatch(CMD_INFORMATION);
    EXPECT_EQ(seen.caption, "ZIP Information");
    // The file system's names, in their own case: a lower-cased one would
    // name another file (the title keeps its upper-case display).
    EXPECT_EQ(seen.name, "Info.ZIP");
    EXPECT_EQ(seen.path, (dir() / "My Archives").string() + "/");
    EXPECT_EQ(window().titleText().toStdString(), "Orvane - INFO.ZIP");
    EXPECT_EQ(seen.files, "8");
    const std::uint64_t size = std::filesystem::file_size(path);
    EXPECT_EQ(seen.fileSize, FormatNumber(size));
    // 349,438 bytes packed into 111,394: 68 percent saved.
    EXPECT_EQ(seen.compression, "68%");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    std::tm tm{};
    // The expected text is built from the file's own modification time in local time, so the test
    // holds in any time zone.
    localtime_r(&st.st_mtime, &tm);
    char expected[32];
    // Months count from 0 and years from 1900, so a year stored as 124 gives 24 after the
    // remainder by 100. Two spaces separate the date from the time.
    std::snprintf(expected, sizeof expected, "%02d/%02d/%02d  %02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100,
                  tm.tm_hour, tm.tm_min);
    EXPECT_EQ(seen.dateTime, expected);
}

TEST_F(MainWindowTest, ArchiveInformationOfAGzipFileHasNoRatio) {
    ASSERT_TRUE(open(DataPath("gz/readme.txt.gz").string()));
    InformationState seen;
    ui().answerDialog([&](int, DialogState& state) {
        seen = dynamic_cast<InformationState&>(state);
        return 1;
    });
    window().dispatch(CMD_INFORMATION);
    EXPECT_EQ(seen.caption, "gzip Information");
    // The ratio is reported as a word for gzip, so code that reads this field must not expect a
    // number with a percent sign.
    EXPECT_EQ(seen.compression, "Unknown");
}

TEST_F(MainWindowTest, CloseArchiveEmptiesTheWindow) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    QTest::keyClick(&window(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(Open().path.empty());
    EXPECT_EQ(list().count(), 0u);
    EXPECT_EQ(window().titleText().toStdString(), "Orvane");
    // No refresh is requested here, so closing the archive must itself bring the menu states up to
    // date.
    EXPECT_FALSE(window().action(CMD_CLOSE_ARCHIVE)->isEnabled());
}

// Reads the sort command back from the profile, not from memory, so the tests see what was really
// saved. The options are stored as one hex block that is decoded straight over the record, which
// ties the stored form to the layout of OptionsRecord. A block that cannot be decoded gives "bad",
// which matches no expected number.
std::string StoredSortCommand() {
    const std::string hex = GetProfileString("orvanent.ini", "Orvane", "Opts", "");
    OptionsRecord r{};
    if (!DecodeHexBlock(hex, std::span(reinterpret_cast<std::uint8_t*>(&r), sizeof r))) return "bad";
    return std::to_string(r.sortCommand);
}

TEST_F(MainWindowTest, ShiftCloseSavesTheSettingsAndStaysOpen) {
    window().dispatch(CMD_SORT_SIZE);
    // The key goes to the window handle, not to the widget, so that it arrives like platform input
    // and Shift counts as held while close() runs. It has to be released again, or later actions
    // would still see it held.
    QTest::keyPress(window().windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(window().close());
    QTest::keyRelease(window().windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_TRUE(window().isVisible());
    // Sorting by size is stored as 13. The second half switches to date, stored as 12, so its save
    // cannot be mistaken for this one.
    EXPECT_EQ(StoredSortCommand(), "13");

    // Exit from the menu with Shift does the same.
    window().dispatch(CMD_SORT_DATE);
    QTest::keyPress(window().windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    window().dispatch(CMD_EXIT);
    QTest::keyRelease(window().windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(StoredSortCommand(), "12");
}

TEST_F(MainWindowTest, CloseSavesOnExitOnlyWhenAsked) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    CurrentSettings().saveOnExit = false;
    // Changing the sort gives the window something it could save, so a save made against the
    // setting would leave a trace in the profile.
    window().dispatch(CMD_SORT_SIZE);
    // Without Shift, and with saving turned off, the close is accepted; it hides the window and
    // closes the archive too.
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(Open().path.empty());
    EXPECT_EQ(GetProfileString("orvanent.ini", "Orvane", "Opts", ""), "");
}

TEST_F(MainWindowTest, ABusyWindowRefusesCommandsAndClosing) {
    registerAllOperations();
    ASSERT_TRUE(open(DataPath(kZip).string()));
    // Extract is registered and the archive supports it, so being busy is the only reason left to
    // refuse it. The busy state must be left again, because it blocks closing as well as commands.
    EnterBusy();
    window().dispatch(CMD_EXTRACT);
    EXPECT_FALSE(window().close());
    LeaveBusy();
    EXPECT_EQ(runs[CMD_EXTRACT], 0);
    EXPECT_TRUE(window().isVisible());
}

TEST_F(MainWindowTest, SettingsCommands) {
    EXPECT_TRUE(CurrentSettings().saveOnExit);
    // The command flips the setting and writes it to the profile at once, without waiting for a
    // save or for the window to close.
    window().dispatch(CMD_SAVE_ON_EXIT);
    window().updateMenuStates();
    EXPECT_FALSE(window().action(CMD_SAVE_ON_EXIT)->isChecked());
    EXPECT_EQ(GetProfileString("orvanent.ini", "Orvane", "SaveSettings", ""), "0");

    window().dispatch(CMD_REUSE_WINDOWS);
    // The stored value has the opposite sense of the menu item: 1 means that windows are not
    // reused, and the item is then unchecked.
    EXPECT_EQ(GetProfileString("orvanent.ini", "Orvane", "newinstance", ""), "1");
    EXPECT_FALSE(window().action(CMD_REUSE_WINDOWS)->isChecked());
    window().dispatch(CMD_REUSE_WINDOWS);
    EXPECT_TRUE(window().action(CMD_REUSE_WINDOWS)->isChecked());

    window().dispatch(CMD_SORT_PATH);
    // A sort choice reaches the stored options only through a save, and sorting by path is stored
    // as 105.
    window().dispatch(CMD_SAVE_NOW);
    EXPECT_EQ(StoredSortCommand(), "105");

    // Restoring the defaults asks first, and the answer must be queued. Afterwards both the option
    // and the check mark are back at the original order.
    ui().answer(MsgResult::Yes);
    window().dispatch(CMD_INSTALL_DEFAULTS);
    EXPECT_EQ(Options().sortCommand, SORT_ORIGINAL);
    EXPECT_TRUE(window().action(CMD_SORT_ORIGINAL)->isChecked());
}

TEST_F(MainWindowTest, AlwaysOnTopFlips) {
    window().dispatch(CMD_ALWAYS_ON_TOP);
    EXPECT_TRUE(CurrentSettings().alwaysOnTop);
    // Three things have to agree after each flip: the setting, the window flag and the check mark.
    EXPECT_TRUE(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window().action(CMD_ALWAYS_ON_TOP)->isChecked());
    QTest::keyClick(&window(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(CurrentSettings().alwaysOnTop);
    EXPECT_FALSE(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(MainWindowTest, ALargerFontMakesTallerRowsAndWiderDateColumns) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    const int rowBefore = list().rowHeight();
    // The columns are copied, so this still holds the old positions after the font changes.
    const ColumnLayout before = window().header()->columns();
    ui().answerDialog([](int n, DialogState& state) {
        EXPECT_EQ(n, kDialogFont);
        auto& s = dynamic_cast<FontDialogState&>(state);
        s.keys.size = -40;
        return 1;
    });
    window().dispatch(CMD_FONT);
    EXPECT_GT(list().rowHeight(), rowBefore);
    const ColumnLayout after = window().header()->columns();
    // The layout holds right edges, so a column's width is the difference between two neighbours.
    // Comparing widths keeps a mere shift of the name column from passing as a wider date column.
    EXPECT_GT(after.dateRight - after.nameRight, before.dateRight - before.nameRight);
    EXPECT_GT(after.timeRight - after.dateRight, before.timeRight - before.dateRight);
    EXPECT_EQ(CurrentSettings().font.size, -40);

    // Cancel keeps it.
    window().dispatch(CMD_FONT);   // no answer queued: cancelled
    // The row height is compared with the line height of the list font, so a cancelled dialog must
    // leave the rows matching the font in use.
    EXPECT_EQ(list().rowHeight(), window().listFont().lineHeight());
    EXPECT_EQ(CurrentSettings().font.size, -40);
}

TEST_F(MainWindowTest, HelpCommandsOpenTheirTopics) {
    window().dispatch(CMD_HELP_CONTENTS);
    EXPECT_EQ(HelpPageShown(), "index.html");
    window().dispatch(CMD_HINTS);
    EXPECT_EQ(HelpPageShown(), "topics/54.html");
    window().dispatch(CMD_TUTORIAL);
    EXPECT_EQ(HelpPageShown(), "topics/5.html");
    window().dispatch(CMD_HELP_ON_HELP);
    EXPECT_EQ(HelpPageShown(), "howto.html");
    ShowHelpTopic(1);   // the general context is the contents topic
    EXPECT_EQ(HelpPageShown(), "topics/131.html");
    ShowHelpTopic(9876);   // a topic the help lacks
    EXPECT_EQ(HelpPageShown(), "index.html");
    // Every topic the window and its dialogs name is there.
    for (int topic : {5, 38, 54, 58, 62, 70, 77, 86, 91, 103, 104, 109, 110, 111, 117, 131, 145, 150, 151, 153, 154})
        EXPECT_FALSE(HelpTopicPath(topic).empty()) << topic;
}

TEST_F(MainWindowTest, F1InAMenuExplainsTheHighlightedCommand) {
    QMenu* file = window().menu("fileMenu");
    // popup returns at once, unlike exec, so the test can go on to highlight an item and send the
    // key.
    file->popup(QPoint(10, 10));
    ASSERT_TRUE(WaitFor([&] { return file->isVisible(); }));
    file->setActiveAction(window().action(CMD_OPEN));
    QTest::keyClick(file, Qt::Key_F1);
    EXPECT_EQ(HelpPageShown(), "topics/117.html#cmd4");
    // F1 also dismisses the menu, so the help page is not left behind an open popup.
    EXPECT_FALSE(file->isVisible());
}

TEST_F(MainWindowTest, AnArchiveDroppedOnTheWindowOpens) {
    window().setAcceptDrops(true);   // as start-up leaves it
    const std::string path = DataPath(kZip).string();
    // The drag events only point at this data, so it must outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window(), &drop);
    // The archive is awaited because it need not be open yet when the drop event has been handled.
    EXPECT_TRUE(WaitFor([&] { return Open().path == path; }));

    // Something that is not a local file is not taken.
    QMimeData web;
    web.setUrls({QUrl("https://example.org/a.zip")});
    QDragEnterEvent foreign(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window(), &foreign);
    EXPECT_FALSE(foreign.isAccepted());
}

// Drops one local file on the window.
void DropOn(QWidget& window, const std::string& path) {
    // The data lives on this stack frame, which is enough because sendEvent delivers both events
    // before it returns.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at(100, 100);
    // The enter event comes before the drop, as in a real drag. Whether either was accepted is not
    // reported, so callers judge by the archive that opens.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

TEST_F(MainWindowTest, ATarInsideGzipOpensThroughTheEngineWithTheWindowAsHost) {
    window().setAcceptDrops(true);
    // The unpacked TAR goes into a temporary directory, which is placed in the test's own scratch
    // space and has to exist before the drop.
    ChooseTempDirectory((dir() / "tmp").string());
    fs::create_directories(dir() / "tmp");
    const std::string path = copyFixture("gz/docs.tgz");
    ui().answer(MsgResult::Yes);
    DropOn(window(), path);
    ASSERT_TRUE(WaitFor([&] { return Open().temporary_tar; })) << ui().transcript();
    EXPECT_TRUE(ui().shown(615, 173));
    EXPECT_EQ(Open().kind, KIND_TAR);
    // While an unpacked TAR is open, path names the temporary file and original_path the one the
    // user dropped. Code that reports or reuses the archive's name must choose between them.
    EXPECT_EQ(Open().original_path, path);
    EXPECT_EQ(Open().list.count(), 4u);   // the TAR's regular files
    EXPECT_FALSE(Services().busy);
    // The path is copied first, because closing resets the open archive. The temporary TAR must be
    // gone afterwards.
    const std::string tar = Open().path;
    CloseArchive();
    EXPECT_FALSE(fs::exists(tar));
}

// The program's own Ui: a gzip file that stores no name asks the name
// question in a real dialog (a missing runner would stop the program).
TEST_F(MainWindowTest, AGzipFileWithoutANameAsksTheNameQuestion) {
    window().setAcceptDrops(true);
    QtUi qt;
    // The dialogs must be registered with this Ui before it becomes the current one, since the
    // question is raised while the drop is being handled.
    RegisterProgramDialogs(qt);
    SetUi(&qt);
    std::string proposed;
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The real dialog runs its own event loop and blocks the code that opened it, so the answer
    // has to come from a timer that fires inside that loop.
    QObject::connect(timer, &QTimer::timeout, [&proposed, timer] {
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog is not up yet on the first ticks, so the timer simply tries again 10
        // milliseconds later.
        if (!modal) return;
        // Stopping before the keys are sent keeps another tick from typing into the field a second
        // time.
        timer->stop();
        timer->deleteLater();
        auto* edit = qobject_cast<QLineEdit*>(FindControl(modal, NameQuestionState::kEditControl));
        if (!edit) return;
        // The proposal is read before typing, because the keys extend it: "manual-noname."
        // followed by "txt" becomes the entry name checked at the end.
        proposed = edit->text().toStdString();
        QTest::keyClicks(edit, "txt");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer->start();
    const std::string path = DataPath("gz/manual-noname.gz").string();
    DropOn(window(), path);
    const bool opened = WaitFor([&] { return Open().path == path && Open().list.count() == 1; });
    // The scripted Ui is put back before the ASSERT. A failing ASSERT leaves the test at once, and
    // the global pointer would then refer to the local QtUi after it is destroyed.
    SetUi(&ui());
    ASSERT_TRUE(opened);
    EXPECT_EQ(proposed, "manual-noname.");
    EXPECT_EQ(Open().list.entries[0]->path, "manual-noname.txt");
}

TEST_F(MainWindowTest, DropsWaitForTheHandlerAndMeetARunningOne) {
    std::vector<std::vector<std::string>> received;
    WindowHooksOfMain().receiveDrop = [&](int mode, const std::vector<std::string>& names) {
        EXPECT_EQ(mode, 0x233);
        received.push_back(names);
        // A second drop while this one is handled: message 301.
        window().receiveDrop(0x233, {"/tmp/b"});
    };
    window().receiveDrop(0x233, {"/tmp/a", "/tmp/c d"});
    // One entry means that only the outer drop was delivered. Its second name contains a space and
    // must arrive as a single name.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], (std::vector<std::string>{"/tmp/a", "/tmp/c d"}));
    EXPECT_TRUE(ui().shown(301, 91)) << ui().transcript();
}

TEST_F(MainWindowTest, AnInternalErrorStopsWithTheModule) {
    // Stopping the program shows up as an exception here, so the test can carry on and inspect the
    // message that was shown first.
    EXPECT_THROW(window().dispatch(CMD_INTERNAL_ERROR), ProgramStopped);
    EXPECT_TRUE(ui().shown(560, 62));
    EXPECT_NE(ui().find(560)->text.find("file win line"), std::string::npos);
}

}  // namespace
}  // namespace orvane::testing
