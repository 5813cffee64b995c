// The first-run introduction and the desktop configuration, attached to
// the start-up sequence and the menus. The decisions are in
// operations/firstrun and operations/shellconfig; here only when each runs.
#include "window/shellhooks.h"

#include "operations/commands.h"
#include "operations/firstrun.h"
#include "operations/shellconfig.h"
#include "platform/companions.h"
#include "platform/menus.h"
#include "settings/settings.h"
#include "window/hooks.h"
#include "window/startup.h"

namespace orvane {

void InstallShellHooks() {
    RegisterOperation(CMD_FILE_MANAGER, [](const CommandContext&) { FileManagerConfiguration(false); });
    TheStartupHooks().fileManagerConfiguration = [] { FileManagerConfiguration(false); };
    // Menu icons of programs from archives start through this program's question.
    TheMenuPolicy().confirmPrefix = {ProgramDirectoryOfThisProcess() + "/orvanent", "/confirmrun"};

    MainWindowHooks& hooks = WindowHooksOfMain();
    // A first run, or the setup program's start, greets the user first; the
    // answer decides the steps that follow.
    hooks.expressSetupChosen = [] {
        FirstRunState& run = TheFirstRun();
        if (!run.welcomeShown && (CurrentSettings().firstRun || CurrentStartupFlags().setup)) WelcomeDialog();
        return run.welcomeAccepted && run.express;
    };
    hooks.runFirstTimeSetup = [] {
        const StartupFlags& flags = CurrentStartupFlags();
        if (TheFirstRun().welcomeAccepted) FirstRunSetup(nullptr, flags.install || flags.setup);
    };
    hooks.showUpgradeNotice = [] {
        if (TheFirstRun().welcomeShown && !TheFirstRun().welcomeAccepted) return;
        ShowIntroductionHint(true, CurrentSettings().firstRun);
        // A release too old to take over is a first run too: it ends as one.
        if (CurrentSettings().firstRun && TheFirstRun().welcomeAccepted) SaveOptions();
    };
    hooks.showIntroduction = [] {
        // Cancel in the Welcome dialog ends the first run with nothing
        // written, so that the next start greets the user again.
        if (TheFirstRun().welcomeShown && !TheFirstRun().welcomeAccepted) return;
        ShowIntroductionHint(false, true);
        SaveOptions();
    };
}

}  // namespace orvane
