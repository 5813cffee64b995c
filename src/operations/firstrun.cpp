// The first-run introduction (see firstrun.h).
#include "operations/firstrun.h"

#include <sys/stat.h>

#include <cstdlib>

#include "operations/locations.h"
#include "operations/shellconfig.h"
#include "platform/companions.h"
#include "platform/dialog_numbers.h"
#include "platform/menus.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Takes a new user from the Welcome dialog through the setup steps to a closing hint.
// WelcomeDialog leaves its outcome in one FirstRunState shared by the whole run, and FirstRunSetup
// reads the express choice from there, so the dialog has to come first for an express setup to
// happen. The setup goes through program locations, menu group, start-up directory, saving and
// desktop configuration in that order, and only a cancelled locations dialog stops it. The menu
// group is built and removed by sending bracketed command texts through a MenuConversation.
FirstRunState g_firstRun;

constexpr std::string_view kUpgradeNotice =
    "Upgrade Notice:\n\n"
    "Two changes in this version may affect the way you use Orvane:\n\n"
    "1) The new Install/Uninstall toolbar button REPLACES the CheckOut button if an archive contains a SETUP or "
    "INSTALL program.\n\n"
    "2) The \"Reuse Orvane Windows\" item in the Option menu controls whether an existing Orvane window is used "
    "when you try to start Orvane.\n\n"
    "For details on these changes and other useful enhancements press the F1 key.";

constexpr std::string_view kNewUserHint =
    "New Orvane Users:\n\n"
    "For a quick introduction to Orvane select \"Brief Tutorial\" from the \"Help\" pull-down menu at any time or "
    "press the F1 key now.";

// A path inside a group command: quoted when it holds a blank, so that the
// command text splits where the program name ends.
std::string CommandPath(const std::string& path) {
    return path.find_first_of(" \t") == std::string::npos ? path : "\"" + path + "\"";
}

// stat follows links, so a link to a regular file counts; a path that cannot be examined counts as
// no file.
bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

FirstRunState& TheFirstRun() { return g_firstRun; }
void ResetFirstRun() { g_firstRun = FirstRunState{}; }

WelcomeState WelcomeFromTexts() {
    WelcomeState s;
    s.caption = "Welcome To Orvane";
    s.title = "Welcome To Orvane\u00ae 1.0 featuring";
    s.features =
        "* Built-in ZIP and UNZIP\n"
        "* Full Drag and Drop support\n"
        "* Support for TAR, gzip, and compressed files\n"
        "* Optional support for ARJ, ARC, and LZH files\n"
        "* Optional support for many Virus Scanners\n"
        "\n"
        "Press F1 at any time while running Orvane for context sensitive help and complete documentation.";
    return s;
}

bool WelcomeDialog(Owner owner) {
    WelcomeState state = WelcomeFromTexts();
    // Set before the dialog runs, so a cancelled dialog still counts as shown.
    g_firstRun.welcomeShown = true;
    const bool ok = RunDialog(kDialogWelcome, state, owner) == 1;
    g_firstRun.welcomeAccepted = ok;
    // The state starts with express on, so without the test of ok a cancelled dialog would leave
    // an express setup behind.
    g_firstRun.express = ok && state.express;
    return ok;
}

bool BuildProgramGroup(const std::string& programDirectory) {
    const std::string dir = AddBackslash(programDirectory);
    const std::string program = CommandPath(dir + "orvanent");
    const std::string group(kProgramGroup);
    MenuConversation c;
    // The result is ignored: a group that does not exist yet must not keep the new one from being
    // made.
    c.execute("[DeleteGroup(" + group + ")]");
    // The one command whose failure ends the build, because the items below need a group to go
    // into.
    if (!c.execute("[CreateGroup(" + group + ")]")) return false;
    c.execute("[ShowGroup(" + group + ", 1)]");
    // Each command is its own: a missing companion costs its icon only.
    c.execute("[AddItem(" + program + ", Orvane 1.0)]");
    c.execute("[AddItem(" + program + " /uninstall,Uninstall Orvane," + dir + "orvanent,7)]");
    const std::string manual = AddBackslash(Companions().help) + "index.html";
    // The help directory is tested as well as the file, since an empty one would leave a path that
    // has nothing to do with the manual.
    if (!Companions().help.empty() && IsFile(manual)) c.execute("[AddItem(" + CommandPath(manual) + ",Online Manual)]");
    for (const auto& [file, title] : {std::pair{"README.TXT", "README.TXT"}, std::pair{"WHATSNEW.TXT", "What's New"}})
        if (IsFile(dir + file)) c.execute("[AddItem(" + CommandPath(dir + file) + ", " + title + ")]");
    return true;
}

bool DeleteProgramGroup() {
    MenuConversation c;
    return c.execute("[DeleteGroup(" + std::string(kProgramGroup) + ")]");
}

bool FirstRunSetup(Owner owner, bool installing) {
    // Taken once at the start; the guard below clears the shared flag on leaving, so a later setup
    // is express only if the Welcome dialog says so again.
    const bool express = g_firstRun.express;
    EnterBusy();
    struct LeaveAtEnd {
        // Runs on the cancelled path as well as the normal one, so the busy state and the express
        // flag are undone either way.
        ~LeaveAtEnd() {
            g_firstRun.express = false;
            LeaveBusy();
            if (Services().window.refreshStatusBar) Services().window.refreshStatusBar();
        }
    } leave;

    // A cancel returns here, before a group is made or a start-up directory is filled in.
    if (!ShowProgramLocations(true, express, owner)) return false;

    // Express skips the question. Otherwise only a No leaves the group out; another answer builds
    // it.
    if (express || ShowMessage(kHelpWelcome, owner, kTextCreateGroup, MsgIcon::Question, MsgButtons::YesNo) !=
                       MsgResult::No) {
        const std::string directory =
            Companions().programDirectory.empty() ? ProgramDirectoryOfThisProcess() : Companions().programDirectory;
        // The result is not used: the setup goes on without a group.
        BuildProgramGroup(directory);
    }

    // The start-up directory: the home folder when none is set.
    DirectoryChoice& start = CurrentSettings().startDir;
    if (start.path.empty()) {
        const char* home = std::getenv("HOME");
        // An unset and an empty HOME both give "/".
        start.path = AddBackslash(home && *home ? home : "/");
    }
    // Saved only now, so that the start-up directory filled in above is written too.
    SaveOptions();
    SaveDirectories();

    FileManagerConfiguration(express || installing, owner);
    return true;
}

IntroductionHint ShowIntroductionHint(bool upgraded, bool firstRun, Owner owner) {
    // Tested first: when both flags are set, the upgrade notice is shown and the new-user hint is
    // not.
    if (upgraded) {
        ShowMessageRaw(kHelpUpgradeNotice, owner, kUpgradeNotice, "Orvane", MsgIcon::Information, MsgButtons::Ok);
        return IntroductionHint::UpgradeNotice;
    }
    if (firstRun) {
        ShowMessageRaw(kHelpNewUserHint, owner, kNewUserHint, "Orvane", MsgIcon::Information, MsgButtons::Ok);
        return IntroductionHint::NewUserHint;
    }
    return IntroductionHint::None;
}

}  // namespace orvane
