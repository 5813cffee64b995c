// What other parts of the program contribute to the main window: the shell
// integration, the viewer, the DOS command runner, the first-run steps.
// An empty hook gives the behaviour of a program without that part.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

struct MainWindowHooks {
    // Leaving a CheckOut archive (New, Open, recent archives): false cancels.
    std::function<bool()> leaveCheckOutArchive;
    // Before closing the archive and the window: false cancels.
    std::function<bool()> confirmCheckOutCleanup;
    // The shutdown check of the session manager: false refuses.
    std::function<bool()> shutdownCheck;
    // Names dropped on the window, handed over by another instance or named
    // on the command line (mode: 0x233, 0x564, 0x565, or 0 for the command
    // line). Without it a single existing archive is opened.
    std::function<void(int mode, const std::vector<std::string>& names)> receiveDrop;
    // The double-click action on a list item (also Enter).
    std::function<void(std::size_t position)> openMember;
    // A press that turned into a drag, from the list (selected members) or
    // the status bar (the archive itself); true when a drag took place.
    std::function<bool()> dragMembers;
    std::function<bool()> dragArchive;
    // The confidence test on the rest of the command line ("/TEST").
    std::function<void(const std::string& directory)> confidenceTest;
    // Menu states owned elsewhere.
    std::function<bool()> capturedOutputAvailable;   // "&View Last Output..."
    std::function<bool()> virusScannerConfigured;    // "Virus &Scan"
    // First-run steps: Express Setup, the upgrade notice, the introduction.
    std::function<bool()> expressSetupChosen;
    std::function<void()> runFirstTimeSetup;
    std::function<void()> showUpgradeNotice;
    std::function<void()> showIntroduction;
    // "&View Last Output..." after an engine run that issued warnings.
    std::function<void()> viewLastOutput;
    // End of the run: the captured output of the last DOS command.
    std::function<void()> deleteCapturedOutput;
};

MainWindowHooks& WindowHooksOfMain();
void ResetMainWindowHooks();

}  // namespace orvane
