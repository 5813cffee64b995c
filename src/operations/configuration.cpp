/*
 * Carries the configuration between the stored options and the dialog. The command copies the
 * settings into a state, lets the dialog edit that copy, and applies it only when the dialog
 * returns 1. Applying stores the fields in a fixed order and calls an effect once the field it
 * belongs to is set. The default format travels as text and is matched against one list in both
 * directions.
 */
#include "operations/configuration.h"

#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kTextNoFormat = 435;

// An unset callback is skipped, so a caller may supply only some of the effects.
void Call(const std::function<void()>& f) {
    if (f) f();
}

// The record's fields are unaligned: assigned by value, never bound to a
// reference.
constexpr std::int32_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

// The position in this list is the number stored in defaultFormat (ZIP is 1, ARJ is 3), so
// reordering it would change the meaning of saved settings. The list is built on the first call,
// and the loaded text is kept from then on.
const std::string* ConfigurationFormats() {
    static const std::string formats[kConfigurationFormatCount] = {LoadText(kTextNoFormat),
                                                                   "ZIP (PKZIP.EXE/PKUNZIP.EXE)",
                                                                   "LZH (LHA.EXE)", "ARJ (ARJ.EXE)"};
    return formats;
}

ConfigurationState ConfigurationFromSettings() {
    const OptionsRecord& o = Options();
    ConfigurationState s;
    s.promptOnDrop = o.promptOnDrop != 0;
    s.promptOnDrag = o.promptOnDrag != 0;
    s.promptOnView = o.promptOnView != 0;
    s.promptOnExtract = o.promptOnExtract != 0;
    s.autoOpenDialog = o.autoOpenDialog != 0;
    s.internalUnzip = o.internalUnzip != 0;
    s.internalZip = o.internalZip != 0;
    s.beepAfterLong = o.beepAfterLong != 0;
    s.lightGray = o.lightGray != 0;
    s.smartDoc = o.smartDoc != 0;
    s.rightPopup = o.rightPopup != 0;
    s.pkDpmi = o.pkDpmi != 0;
    s.pkEms = o.pkEms != 0;
    s.pkXms = o.pkXms != 0;
    s.pkSlowMemcopy = o.pkSlowMemcopy != 0;
    s.logCommands = o.logCommands != 0;
    s.lowercaseNames = o.lowercaseNames != 0;
    s.alwaysOnTop = CurrentSettings().alwaysOnTop;
    s.tarCrLf = o.tarCrLf != 0;
    s.largeButtons = o.largeButtons != 0;
    s.showPackedSizes = o.showPackedSizes != 0;
    s.assocIcons = o.assocIcons != 0;
    s.dialogs3D = o.dialogs3D != 0;
    const int format = o.defaultFormat;
    // A stored number outside the list, such as -1, shows entry 0; confirming the dialog then
    // stores 0.
    s.formatText = ConfigurationFormats()[format >= 0 && format < kConfigurationFormatCount ? format : 0];
    if (o.logDrive > ' ') s.logDrive = std::string(1, o.logDrive);
    return s;
}

void ApplyConfiguration(const ConfigurationState& s, const ConfigurationEffects& effects) {
    OptionsRecord& o = Options();
    // 1. The plain switches.
    o.tarCrLf = Flag(s.tarCrLf);
    o.rightPopup = Flag(s.rightPopup);
    o.promptOnDrop = Flag(s.promptOnDrop);
    o.promptOnDrag = Flag(s.promptOnDrag);
    o.promptOnView = Flag(s.promptOnView);
    o.promptOnExtract = Flag(s.promptOnExtract);
    o.beepAfterLong = Flag(s.beepAfterLong);
    // 2. Compressed sizes: the columns change only when the choice did.
    if ((o.showPackedSizes != 0) != s.showPackedSizes) {
        // Both sides were compared as yes or no, so a stored 2 counts as on and causes no
        // relayout. Once they differ, flipping gives the requested value.
        o.showPackedSizes = o.showPackedSizes ? 0 : 1;
        Call(effects.relayoutColumns);
    }
    // 3. The background, 4. always on top: applied at once.
    o.lightGray = Flag(s.lightGray);
    Call(effects.applyBackground);
    // This switch lives in the current settings, not in the options record. The callback takes no
    // argument, so the value is stored before the call.
    CurrentSettings().alwaysOnTop = s.alwaysOnTop;
    Call(effects.applyAlwaysOnTop);
    // 5.
    o.smartDoc = Flag(s.smartDoc);
    // 6. Association icons change the sort by type.
    if ((o.assocIcons != 0) != s.assocIcons) {
        o.assocIcons = o.assocIcons ? 0 : 1;
        Call(effects.resortList);
    }
    // 7.
    o.pkDpmi = Flag(s.pkDpmi);
    o.pkEms = Flag(s.pkEms);
    o.pkXms = Flag(s.pkXms);
    o.pkSlowMemcopy = Flag(s.pkSlowMemcopy);
    o.autoOpenDialog = Flag(s.autoOpenDialog);
    // 8. Lower-case names sort and show differently.
    if ((o.lowercaseNames != 0) != s.lowercaseNames) {
        o.lowercaseNames = Flag(s.lowercaseNames);
        // When the icon choice changed too, the list is sorted a second time, now with both new
        // values stored.
        Call(effects.resortList);
    }
    // 9. The trace log marks where logging was turned on.
    o.logCommands = Flag(s.logCommands);
    // The services get the new logging choice before the marker line is traced; the later fields
    // are covered by the second call at the end.
    ApplyOptionsToServices();
    if (s.logCommands) TraceLine("*");
    // 10.
    if ((o.largeButtons != 0) != s.largeButtons) {
        o.largeButtons = static_cast<std::int16_t>(Flag(s.largeButtons));
        Call(effects.relayoutToolbar);
    }
    // 11.
    int format = -1;
    // Turns the text back into its number: "LZH (LHA.EXE)" gives 2. A text that matches no entry
    // leaves -1, which is reported as an internal error.
    for (int i = 0; i < kConfigurationFormatCount; ++i)
        if (ConfigurationFormats()[i] == s.formatText) format = i;
    if (format < 0) InternalError("dlgcfg", __LINE__);
    o.defaultFormat = static_cast<std::int16_t>(format);
    // 12.
    o.internalUnzip = Flag(s.internalUnzip);
    o.internalZip = Flag(s.internalZip);
    o.dialogs3D = Flag(s.dialogs3D);
    // 13. An empty field keeps the letter (the trace log here lives in the
    // settings directory whatever the letter).
    if (!s.logDrive.empty()) o.logDrive = s.logDrive.front();
    // Repeated because fields such as internalZip and logDrive were stored after the first call.
    ApplyOptionsToServices();
}

void ConfigurationCommand(Owner owner, const ConfigurationEffects& effects) {
    ConfigurationState state = ConfigurationFromSettings();
    if (RunDialog(kDialogConfiguration, state, owner) != 1) return;
    ApplyConfiguration(state, effects);
}

}  // namespace orvane
