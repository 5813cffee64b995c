// One run of setup, from the start checks to the start of the installed
// archive manager. The decisions live here without Qt; the windows (the
// Welcome dialog, the status dialog with its meter, the message boxes) are
// reached through SetupUi, so a test can run setup with scripted answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvane::setup {

enum class SetupIcon { Error, Information, Question };

class SetupUi {
public:
    virtual ~SetupUi() = default;
    // A message box captioned "Orvane Setup".
    virtual void message(int number, const std::string& text, SetupIcon icon) = 0;
    // Another copy of setup holds the run lock: told in a plain box.
    virtual void alreadyRunning() = 0;
    // A window of the archive manager is open.
    virtual bool archiveManagerRunning() = 0;
    // The Welcome dialog with `defaultDirectory` in "&Install to:". Each OK
    // calls `accept` with the text; true from it ends the dialog with true.
    // Cancel ends it with false.
    virtual bool welcome(const std::string& defaultDirectory, const std::function<bool(const std::string&)>& accept) = 0;
    // The modeless status dialog and its meter.
    virtual void showStatus() = 0;
    virtual void hideStatus() = 0;
    virtual void status(const std::string& action, const std::string& file) = 0;
    virtual void meter(unsigned position, unsigned range) = 0;
    // Lets waiting events through once; true when the user confirmed
    // cancelling in the status dialog.
    virtual bool pump() = 0;
    // Starts the installed archive manager, not waiting for it.
    virtual bool start(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& directory) = 0;
};

struct SetupPlace {
    std::string program;          // setup's own file: the reference stamp
    std::string directory;        // the distribution folder, with a final "/"
    std::string defaultInstall;   // proposed in the Welcome dialog
    std::string lockPath;         // held while setup runs
};

// Where the running setup is, and the defaults of this user.
SetupPlace ThisSetup();

// 0 when the files are installed and the archive manager was started,
// 1 when setup ended without installing (every reason was shown).
int RunSetup(SetupUi& ui, const SetupPlace& place);

// The free-space rule: the free kilobytes must reach the total plus 20.
inline bool EnoughSpace(std::uint64_t freeKb, std::uint64_t totalKb) { return freeKb >= totalKb + 20; }

}  // namespace orvane::setup
