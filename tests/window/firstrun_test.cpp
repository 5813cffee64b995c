// The first run through the real start-up sequence, with the Qt dialogs
// (Welcome 1800, Program Locations 2500, the desktop configuration 300)
// driven by their numbered controls and the message boxes answered from a
// script: what Cancel, a custom setup and an upgrade leave behind.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <deque>

#include "fixture.h"
#include "operations/firstrun.h"
#include "operations/shellconfig.h"
#include "platform/associations.h"
#include "platform/dialog_numbers.h"
#include "platform/menus.h"
#include "platform/profile.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"
#include "window/shellhooks.h"
#include "window/startup.h"

namespace orvane::testing {
namespace {

// Dialogs through the Qt views, message boxes through the script (which
// records them).
class QtDialogsScriptedMessages final : public Ui {
public:
    // Both arguments are kept as references and must outlive this object, which the fixture's
    // TearDown takes care of.
    QtDialogsScriptedMessages(QtUi& qt, ScriptedUi& script) : qt_(qt), script_(script) {}
    MsgResult message(const MessageBox& box) override { return script_.message(box); }
    int dialog(int number, DialogState& state, Owner owner) override {
        // Noted before the dialog runs, since that call may not return until the dialog is closed.
        // The list is thus in order of opening.
        dialogs.push_back(number);
        return qt_.dialog(number, state, owner);
    }
    void beep(BeepKind) override {}
    [[noreturn]] void stop(int code) override { script_.stop(code); }
    std::vector<int> dialogs;

private:
    QtUi& qt_;
    ScriptedUi& script_;
};

// Each step is run on the next modal dialog that comes up.
class ModalSteps {
public:
    using Step = std::function<void(QDialog*)>;
    // The timer fires inside the event loop that a modal dialog runs, which is how a step can act
    // while the code under test is still waiting for that dialog.
    explicit ModalSteps(std::deque<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A dialog stays up over several ticks, so the last one handled is remembered and
            // skipped. The pointer is only compared, never followed.
            if (!modal || modal == last_) return;
            last_ = modal;
            // A dialog with no step left for it is closed and counted, so the test fails on
            // unexpected() and does not hang waiting for an answer.
            if (steps_.empty()) {
                ++unexpected_;
                modal->reject();
                return;
            }
            // The step is moved out before its slot in the queue is removed, and it leaves the
            // queue before it runs. done() therefore means that the last step has been started,
            // not that it succeeded.
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step(modal);
        });
        timer_.start();
    }
    bool done() const { return steps_.empty(); }
    int unexpected() const { return unexpected_; }

private:
    std::deque<Step> steps_;
    QTimer timer_;
    QDialog* last_ = nullptr;
    int unexpected_ = 0;
};

void Click(QDialog* d, int control) {
    // Looked up as QAbstractButton so that one helper serves push buttons and radio buttons alike.
    auto* b = qobject_cast<QAbstractButton*>(FindControl(d, control));
    ASSERT_NE(b, nullptr) << control;
    b->click();
}

class FirstRunTest : public WindowEnvironment {
protected:
    // The base set-up comes first because dir() and ui() are used below. The Qt views are then
    // registered before the mixed Ui that refers to them is installed.
    void SetUp() override {
        WindowEnvironment::SetUp();
        qt_ = std::make_unique<QtUi>();
        RegisterPlatformDialogs(*qt_);
        mixed_ = std::make_unique<QtDialogsScriptedMessages>(*qt_, ui());
        SetUi(mixed_.get());
        // HOME points into the test's own directory, so anything looked up through it stays away
        // from the real home of whoever runs the tests.
        home_.emplace("HOME", (dir() / "home").c_str());
        fs::create_directories(dir() / "home");
        AssociatedProgram() = "/usr/bin/orvanent";
        InstallShellHooks();
    }
    // Undoes SetUp from the outside in: the scripted Ui is installed again before the mixed one is
    // destroyed, and the mixed one goes before the Qt Ui it refers to.
    void TearDown() override {
        SetUi(&ui());
        mixed_.reset();
        qt_.reset();
        home_.reset();
        WindowEnvironment::TearDown();
    }

    fs::path ini() const { return dir() / "config" / "orvane" / "orvanent.ini"; }
    bool groupExists() const { return MenuGroupExists(kProgramGroup); }
    // Finds the first recorded message box with this help topic and text number 0, or gives
    // nullptr, which the tests use to show that a hint did not appear.
    const MessageBox* hint(int helpTopic) const {
        for (const MessageBox& m : ui().messages())
            if (m.helpTopic == helpTopic && m.textNumber == 0) return &m;
        return nullptr;
    }
    // Lets the const helpers above reach the base class's accessor. Casting const away is sound
    // because the fixture object itself is not const.
    ScriptedUi& ui() const { return const_cast<FirstRunTest*>(this)->WindowEnvironment::ui(); }

    std::unique_ptr<QtUi> qt_;
    std::unique_ptr<QtDialogsScriptedMessages> mixed_;
    // Optional, so that the variable can be set in SetUp and restored at a chosen point of
    // TearDown.
    std::optional<ScopedEnv> home_;
};

TEST_F(FirstRunTest, CancelInTheWelcomeDialogLeavesNoSettingsWritten) {
    bool pictured = false, expressFirst = false;
    std::string title;
    // What the dialog shows is copied into the outer variables while it is open, because it can no
    // longer be asked once begin() has returned.
    ModalSteps steps({[&](QDialog* d) {
        auto* picture = qobject_cast<QLabel*>(FindControl(d, kControlWelcomePicture));
        pictured = picture && !picture->pixmap().isNull();
        auto* t = qobject_cast<QLabel*>(FindControl(d, kControlWelcomeTitle));
        title = t ? t->text().toStdString() : "";
        auto* express = qobject_cast<QRadioButton*>(FindControl(d, kControlWelcomeExpress));
        expressFirst = express && express->isChecked();
        // Control 2 is Cancel in these dialogs, and control 1 is OK.
        Click(d, 2);
    }});
    Startup s({}, ProgramDirectory());
    // Cancelling the Welcome dialog does not make the start fail: begin() still succeeds, and only
    // the traces of a completed setup are absent.
    ASSERT_TRUE(s.begin());
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(steps.unexpected(), 0);
    EXPECT_TRUE(pictured);
    EXPECT_EQ(title, "Welcome To Orvane\u00ae 1.0 featuring");
    EXPECT_TRUE(expressFirst);
    EXPECT_EQ(mixed_->dialogs, std::vector<int>({kDialogWelcome}));
    // Nothing that would make the next start anything but a first run again.
    EXPECT_EQ(SettingString("Orvane", "Opts", ""), "");
    EXPECT_EQ(GetProfileString("win.ini", "Orvane", "win32_version", ""), "");
    EXPECT_TRUE(GetProfileKeys(kSettingsFile, "fm").empty());
    EXPECT_TRUE(GetProfileKeys(kSettingsFile, "Programs").empty());
    EXPECT_FALSE(groupExists());
    EXPECT_FALSE(fs::exists(dir() / "data" / "applications" / "orvane.desktop"));
    EXPECT_FALSE(fs::exists(dir() / "config" / "mimeapps.list"));
    EXPECT_EQ(hint(kHelpNewUserHint), nullptr);
    s.end();
}

TEST_F(FirstRunTest, CustomSetupWithNoToTheGroupQuestionStillSavesTheSettings) {
    bool includeDisabled = false;
    ModalSteps steps({
        [](QDialog* d) {
            Click(d, kControlWelcomeCustom);
            Click(d, 1);
        },
        [](QDialog* d) { Click(d, 1); },   // Program Locations as suggested
        [&](QDialog* d) {                  // the desktop configuration: associations off
            // Records the state of the check box on arrival, before the associations are touched
            // below.
            auto* include = qobject_cast<QCheckBox*>(FindControl(d, kControlShellInclude));
            includeDisabled = include && !include->isEnabled() && !include->isChecked();
            auto* assoc = qobject_cast<QCheckBox*>(FindControl(d, kControlShellAssoc));
            ASSERT_TRUE(assoc && assoc->isChecked());
            // click() toggles, so the check before it is needed: starting from unchecked, this
            // would switch the associations on.
            assoc->click();
            Click(d, 1);
        },
    });
    // Queued before begin(), which asks the question and takes the answer while it runs.
    ui().answer(MsgResult::No);   // 333
    Startup s({}, ProgramDirectory());
    ASSERT_TRUE(s.begin());
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(steps.unexpected(), 0);
    EXPECT_EQ(mixed_->dialogs,
              std::vector<int>({kDialogWelcome, kDialogProgramLocations, kDialogShellConfiguration}));
    // Proves that the question was really put, so the missing group below results from the No and
    // not from a skipped step.
    ASSERT_NE(ui().find(kTextCreateGroup), nullptr) << ui().transcript();
    EXPECT_EQ(ui().find(kTextCreateGroup)->helpTopic, kHelpWelcome);
    EXPECT_FALSE(groupExists());
    EXPECT_FALSE(fs::exists(dir() / "data" / "applications" / "orvane"));
    // The settings are there, the start-up directory among them.
    EXPECT_NE(SettingString("Orvane", "Opts", ""), "");
    EXPECT_NE(GetProfileString("win.ini", "Orvane", "win32_version", ""), "");
    EXPECT_FALSE(CurrentSettings().startDir.path.empty());
    // The refused association is itself stored as \"0\", unlike after a cancelled Welcome, where
    // the section has no keys at all.
    EXPECT_EQ(SettingString("fm", "assoc", ""), "0");
    EXPECT_TRUE(includeDisabled);
    EXPECT_FALSE(fs::exists(dir() / "data" / "applications" / "orvane.desktop"));
    EXPECT_NE(hint(kHelpNewUserHint), nullptr);
    EXPECT_EQ(hint(kHelpUpgradeNotice), nullptr);
    EXPECT_FALSE(TheFirstRun().express);
    s.end();
}

TEST_F(FirstRunTest, ExpressSetupBuildsTheGroupAndAssociatesWithoutAsking) {
    ModalSteps steps({[](QDialog* d) { Click(d, 1); }});   // Express is the default choice
    Startup s({}, ProgramDirectory());
    ASSERT_TRUE(s.begin());
    EXPECT_TRUE(steps.done());
    // Program Locations is in the list of dialogs below although only one step was given, so the
    // poll never met it as a window waiting for an answer.
    EXPECT_EQ(steps.unexpected(), 0);
    // The locations are accepted at once and the configuration applied without dialog 300.
    EXPECT_EQ(mixed_->dialogs, std::vector<int>({kDialogWelcome, kDialogProgramLocations}));
    EXPECT_EQ(ui().find(kTextCreateGroup), nullptr);
    ASSERT_TRUE(groupExists());
    const std::string group = MenuConversation().request(kProgramGroup);
    // Each entry in the group's description is a quoted title, a comma and a quoted command, here
    // the program with its /uninstall switch.
    EXPECT_NE(group.find("\"Uninstall Orvane\",\"" + ProgramDirectory() + "/orvanent /uninstall\""), std::string::npos)
        << group;
    EXPECT_NE(group.find("\"Online Manual\""), std::string::npos) << group;
    EXPECT_EQ(DefaultApplicationInList(dir() / "config" / "mimeapps.list", "application/zip"), "orvane.desktop");
    EXPECT_EQ(SettingString("fm", "assoc", ""), "1");
    EXPECT_NE(SettingString("Orvane", "Opts", ""), "");
    EXPECT_NE(hint(kHelpNewUserHint), nullptr);
    s.end();
}

TEST_F(FirstRunTest, AnOlderVersionMarkShowsTheUpgradeNoticeNotTheNewUserHint) {
    // Marks of releases before the previous one; too old to take over, they
    // start as a first run (Welcome and the setup steps) that ends with the
    // notice.
    struct Case {
        const char* mark;
        bool welcome;
    } cases[] = {{"0.5", true}, {"0.1b", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mark);
        ResetFirstRun();
        ASSERT_TRUE(SaveOptions());   // a run of the earlier release left its settings
        // Written after SaveOptions, so the old mark is what the start finds, whatever saving the
        // options may have stored.
        ASSERT_TRUE(WriteProfileString("win.ini", "Orvane", "win32_version", c.mark));
        // Drops the settings held in memory, so that the start has to work from what was just
        // written.
        ResetSettings();
        // Messages and dialog numbers of the previous mark must go, or its notice would satisfy
        // the checks of this one.
        ui().clear();
        mixed_->dialogs.clear();
        std::deque<ModalSteps::Step> welcome;
        if (c.welcome) welcome.push_back([](QDialog* d) { Click(d, 1); });
        ModalSteps steps(welcome);
        Startup s({}, ProgramDirectory());
        ASSERT_TRUE(s.begin());
        EXPECT_EQ(CurrentSettings().firstRun, c.welcome);
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(steps.unexpected(), 0);
        EXPECT_EQ(!mixed_->dialogs.empty() && mixed_->dialogs.front() == kDialogWelcome, c.welcome);
        const MessageBox* notice = hint(kHelpUpgradeNotice);
        ASSERT_NE(notice, nullptr) << ui().transcript();
        EXPECT_EQ(notice->caption, "Orvane");
        EXPECT_EQ(notice->icon, MsgIcon::Information);
        EXPECT_EQ(notice->text.substr(0, 15), "Upgrade Notice:");
        EXPECT_EQ(hint(kHelpNewUserHint), nullptr);
        // The next start is an ordinary one.
        EXPECT_NE(GetProfileString("win.ini", "Orvane", "win32_version", ""), c.mark);
        s.end();
    }
}

TEST_F(FirstRunTest, TheDesktopConfigurationFromTheMenuAndFromFmc) {
    // Cancel changes nothing.
    {
        // Each part has its own block so that its poller is gone before the next one is made; two
        // at once would compete for the same dialog.
        ModalSteps steps({[](QDialog* d) { Click(d, 2); }});
        EXPECT_FALSE(FileManagerConfiguration(false));
        EXPECT_TRUE(steps.done());
        EXPECT_TRUE(GetProfileKeys(kSettingsFile, "fm").empty());
        EXPECT_FALSE(fs::exists(dir() / "data" / "applications" / "orvane.desktop"));
    }
    // "/fmc": the dialog, then the program ends; OK associates.
    {
        ModalSteps steps({[](QDialog* d) { Click(d, 1); }});
        StartupFlags flags;
        EXPECT_FALSE(ParseCommandLine({"/fmc"}, flags).has_value());
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(SettingString("fm", "assoc", ""), "1");
        EXPECT_EQ(DefaultApplicationInList(dir() / "config" / "mimeapps.list", "application/zip"), "orvane.desktop");
    }
    // The menu command turns it off again, and the associations go.
    {
        ModalSteps steps({[](QDialog* d) {
            // The previous part left the associations on, so the box opens checked and one click
            // clears it.
            qobject_cast<QCheckBox*>(FindControl(d, kControlShellAssoc))->click();
            Click(d, 1);
        }});
        ASSERT_NE(FindOperation(CMD_FILE_MANAGER), nullptr);
        (*FindOperation(CMD_FILE_MANAGER))(CommandContext{CMD_FILE_MANAGER});
        EXPECT_TRUE(steps.done());
        EXPECT_EQ(SettingString("fm", "assoc", ""), "0");
        EXPECT_FALSE(fs::exists(dir() / "data" / "applications" / "orvane.desktop"));
        // An empty answer means that the list names no default for zip archives any more, so the
        // entry made by the second part has been removed.
        EXPECT_EQ(DefaultApplicationInList(dir() / "config" / "mimeapps.list", "application/zip"), "");
    }
}

TEST_F(FirstRunTest, TheSetupProgramsStartAppliesTheDesktopConfigurationWithoutItsDialog) {
    ModalSteps steps({
        [](QDialog* d) {
            Click(d, kControlWelcomeCustom);
            Click(d, 1);
        },
        [](QDialog* d) { Click(d, 1); },
    });
    ui().answer(MsgResult::Yes);   // 333
    // With this switch the custom path ends after two dialogs. The associations are made all the
    // same, where a plain custom start would have opened the configuration dialog first.
    Startup s({"/installs"}, ProgramDirectory());
    ASSERT_TRUE(s.begin());
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(steps.unexpected(), 0);
    EXPECT_EQ(mixed_->dialogs, std::vector<int>({kDialogWelcome, kDialogProgramLocations}));
    EXPECT_TRUE(groupExists());
    EXPECT_EQ(DefaultApplicationInList(dir() / "config" / "mimeapps.list", "application/zip"), "orvane.desktop");
    s.end();
}

TEST_F(FirstRunTest, NiOpensWithoutTheFirstRunDialogs) {
    // Without any steps the poller is purely a guard: a dialog that did come up would be rejected
    // and counted.
    ModalSteps steps({});
    Startup s({"/NI"}, ProgramDirectory());
    ASSERT_TRUE(s.begin());
    // The start is still recognised as a first run; the switch suppresses its dialogs, its hint
    // and the program group.
    EXPECT_TRUE(CurrentSettings().firstRun);
    EXPECT_EQ(steps.unexpected(), 0);
    EXPECT_TRUE(mixed_->dialogs.empty());
    EXPECT_EQ(hint(kHelpNewUserHint), nullptr);
    EXPECT_FALSE(groupExists());
    s.end();
}

}  // namespace
}  // namespace orvane::testing
