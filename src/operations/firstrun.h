// The first-run introduction: the Welcome dialog (1800) with its choice of
// an express or a custom setup, the setup steps (program locations, the
// program's own menu group, the start-up directory, the desktop
// configuration), and the hint shown afterwards (the upgrade notice or the
// new-user hint). The dialog (platform/qt/dlgwelcome) only shows the state.
#pragma once

#include <string>

#include "platform/ui.h"

namespace orvane {

inline constexpr int kControlWelcomePicture = 713;
inline constexpr int kControlWelcomeFeatures = 1801;
inline constexpr int kControlWelcomeExpress = 1802;
inline constexpr int kControlWelcomeCustom = 1803;
inline constexpr int kControlWelcomeTitle = 1804;
inline constexpr int kControlWelcomeHelp = 1806;
inline constexpr int kHelpWelcome = 20;
inline constexpr int kHelpUpgradeNotice = 56;
inline constexpr int kHelpNewUserHint = 5;
inline constexpr int kTextCreateGroup = 333;
inline constexpr int kTextExpressSetupRunning = 624;

struct WelcomeState : DialogState {
    std::string caption;
    std::string title;      // 1804
    std::string features;   // 1801
    bool express = true;    // 1802 selected, else 1803
};
WelcomeState WelcomeFromTexts();

// The run's first-run state.
struct FirstRunState {
    bool welcomeShown = false;
    bool welcomeAccepted = false;   // OK in the Welcome dialog
    bool express = false;           // set from the Welcome dialog, cleared when the steps are done
};
FirstRunState& TheFirstRun();
void ResetFirstRun();

// Dialog 1800; true when the user pressed OK (the choice is in TheFirstRun()).
bool WelcomeDialog(Owner owner = nullptr);

// The name of the program's own menu group.
inline constexpr std::string_view kProgramGroup = "Orvane";
// The program's own group, built anew: the program, its uninstall, the
// manual and the notes that lie beside it. False when the group could not
// be made.
bool BuildProgramGroup(const std::string& programDirectory);
bool DeleteProgramGroup();

// The setup steps; false when the Program Locations dialog was cancelled.
// `installing` (the setup program started this run) applies the desktop
// configuration without its dialog, as the express setup does.
bool FirstRunSetup(Owner owner = nullptr, bool installing = false);

enum class IntroductionHint { None, UpgradeNotice, NewUserHint };
// After the main window is shown: the upgrade notice when the settings came
// from an older release, otherwise the new-user hint on a first run.
IntroductionHint ShowIntroductionHint(bool upgraded, bool firstRun, Owner owner = nullptr);

}  // namespace orvane
