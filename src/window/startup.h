// Start-up: the command line and its switches, the companion files, handing
// the command line to a running window, creating the main window and
// opening what the command line names; and the clean-up after the loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class MainWindow;

struct StartupFlags {
    bool extract = false;      // "/extract": post Extract once the archive is open
    bool noReuse = false;      // "/extract", "/NI": never hand over to a running window
    bool noIntroduction = false;   // "/NI": no first-run dialogs
    bool fileManager = false;  // "/fm"
    bool install = false;      // "/install": start with fresh settings
    bool setup = false;        // "/installs", "/installr": the first-time setup steps
    bool test = false;         // "/TEST": the confidence test on the rest
    bool trace = false;        // "/DEBUG", "/DEBUGX": fresh settings, trace log on
    bool keepBatch = false;    // "/DEBUGX": the command runner keeps its batch file
    bool add = false;          // "/add": the files that follow are offered for adding
    bool confirmRun = false;   // "/confirmrun": ask, then run the command that follows
};

// The flags of this run (read by the rest of the program).
const StartupFlags& CurrentStartupFlags();

// What runs before the main window exists and belongs elsewhere.
struct StartupHooks {
    std::function<int()> uninstall;                  // "/uninstall": its exit code
    std::function<void()> fileManagerConfiguration;  // "/fmc"
};
StartupHooks& TheStartupHooks();

// The switches, each a whole argument compared without case, in their order:
// "/confirmrun" (a menu icon of an archive's program: the rest is the
// command, run only after the user agrees); "/extract"; "/fmc" (ends the
// program), "/fmx" or "/fm"; "/cd"; "/add" (the
// desktop's "Add to Archive…": every remaining name is a file to add, in a
// window of its own); then one of
// "/install", "/installs", "/installr", "/DEBUG", "/DEBUGX" (each only as the
// last argument, and then itself the remaining text), "/TEST" or "/NI"
// (followed by the rest). Returns the remaining arguments, or nullopt when
// the program is to end now.
std::optional<std::vector<std::string>> ParseCommandLine(const std::vector<std::string>& args, StartupFlags& flags);

// qv and the help folder beside the program or in the installed layout
// (platform/companions.h); message 313 when one is missing.
bool CheckCompanionFiles(const std::string& programDirectory);

// Hands the remaining text to an idle running window; true when this
// instance is to end.
bool ReuseRunningWindow(const std::vector<std::string>& remaining, const StartupFlags& flags);

// One run of the program, from the command line to the clean-up.
class Startup {
public:
    Startup(std::vector<std::string> args, std::string programDirectory);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Everything before the event loop; false when the program ends at once
    // (exitCode() says with what).
    bool begin();
    // The clean-up after the event loop.
    void end();

    int exitCode() const { return exitCode_; }
    MainWindow* window() const { return window_.get(); }
    const std::vector<std::string>& remaining() const { return remaining_; }

private:
    std::vector<std::string> args_;
    std::string programDirectory_;
    std::vector<std::string> remaining_;
    std::unique_ptr<MainWindow> window_;
    int exitCode_ = 0;
};

// "/TEST DIR" once the window is up: the confidence test with Shift read
// from the keyboard. True when the program is to end now: after the
// summary or a declined question, not when the test could not make its
// work directory (the window stays, with the message shown).
bool RunStartupConfidenceTest(const std::string& directory);

// The program: a QApplication, the Qt Ui, a Startup, the event loop.
int RunOrvane(int argc, char** argv);

}  // namespace orvane
