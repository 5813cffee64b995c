// The desktop configuration (see shellconfig.h).
#include "operations/shellconfig.h"

#include "platform/associations.h"
#include "platform/companions.h"
#include "platform/dialog_numbers.h"
#include "platform/msgbox.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr std::string_view kShellSection = "fm";

}  // namespace

ShellSettings ReadShellSettings() {
    ShellSettings s;
    s.assoc = SettingInt(kShellSection, "assoc", 1) != 0;
    s.include = SettingInt(kShellSection, "include", 1) != 0;
    s.start = SettingInt(kShellSection, "start", 0) != 0;
    return s;
}

std::string& AssociatedProgram() {
    static std::string program = ProgramDirectoryOfThisProcess() + "/orvanent";
    return program;
}

bool ApplyShellSettings(const ShellSettings& settings) {
    bool ok = WriteSetting(kShellSection, "assoc", settings.assoc ? "1" : "0");
    ok = WriteSetting(kShellSection, "include", settings.include ? "1" : "0") && ok;
    ok = WriteSetting(kShellSection, "start", settings.start ? "1" : "0") && ok;
    // The old file manager's add-on entry and the Start menu shortcut have
    // no counterpart here: the desktop entry is the menu entry.
    return SetAssociations(settings.assoc, AssociatedProgram()) && ok;
}

bool FileManagerConfiguration(bool applyAtOnce, Owner owner) {
    ShellConfigurationState state;
    state.settings = ReadShellSettings();
    if (applyAtOnce) {
        // A failure to write is not a reason to stop the setup around it.
        ApplyShellSettings(state.settings);
        return true;
    }
    // The two old file-manager boxes start unchecked and cannot be turned on.
    state.settings.include = false;
    state.settings.start = false;
    state.note = LoadText(kTextShellNote);
    if (RunDialog(kDialogShellConfiguration, state, owner) != 1) return false;
    ApplyShellSettings(state.settings);
    return true;
}

}  // namespace orvane
