// The desktop configuration (dialog 300, menu command 107 and "/fmc"): the
// three settings of section "fm" and what they change. Here only "assoc"
// does anything (the associations of platform/associations); "include" and
// "start" belonged to the old file manager and are shown but cannot be
// turned on. The dialog (platform/qt/dlgshell) only shows the state.
#pragma once

#include <functional>
#include <string>

#include "platform/ui.h"

namespace orvane {

struct ShellSettings {
    bool assoc = true;     // "&Associate Orvane With Archives" (306)
    bool include = true;   // the old file manager's menus (303)
    bool start = false;    // start and stop with the old file manager (301)
};

inline constexpr int kControlShellStart = 301;
inline constexpr int kControlShellInclude = 303;
inline constexpr int kControlShellAssoc = 306;
inline constexpr int kControlShellNote = 307;
inline constexpr int kHelpShellConfiguration = 134;
inline constexpr int kTextShellNote = 553;

struct ShellConfigurationState : DialogState {
    ShellSettings settings;
    std::string note;   // the text of 307
};

// Section "fm" of the settings file, re-read every time (other instances
// share it).
ShellSettings ReadShellSettings();
// Writes the three settings and brings the associations in line with
// "assoc"; false when a file could not be written.
bool ApplyShellSettings(const ShellSettings& settings);

// The program the associations start; the running program's own path
// unless a test sets another.
std::string& AssociatedProgram();

// Reads the settings; with `applyAtOnce` (the program's installation, the
// express setup) applies them without asking, otherwise runs dialog 300 and
// applies what OK stored. True unless the dialog was cancelled.
bool FileManagerConfiguration(bool applyAtOnce, Owner owner = nullptr);

}  // namespace orvane
