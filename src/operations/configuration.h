// The Configuration dialog (2300): the general options of the options
// record and the always-on-top flag. OK takes them over at once, in a fixed
// order, each with its effect on the window; nothing is written to the
// settings file here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui.h"

namespace orvane {

// The dialog's controls, by number.
enum ConfigurationControl : int {
    CFG_PROMPT_DROP = 2201,
    CFG_PROMPT_DRAG = 2202,
    CFG_PROMPT_VIEW = 2203,
    CFG_PROMPT_EXTRACT = 2204,
    CFG_AUTO_OPEN = 2301,
    CFG_HELP = 2305,
    CFG_LOG_COMMANDS = 2306,
    CFG_LOWERCASE = 2307,
    CFG_ASSOC_ICONS = 2310,
    CFG_BEEP = 2313,
    CFG_LARGE_BUTTONS = 2314,
    CFG_PK_DPMI = 2315,
    CFG_PK_XMS = 2316,
    CFG_PK_EMS = 2317,
    CFG_PK_SLOW_MEMCOPY = 2318,
    CFG_ALWAYS_ON_TOP = 2319,
    CFG_PACKED_SIZES = 2320,
    CFG_DEFAULT_FORMAT = 2321,
    CFG_LIGHT_GRAY = 2323,
    CFG_3D_BORDERS = 2324,
    CFG_LOG_DRIVE = 2329,
    CFG_INTERNAL_UNZIP = 2330,
    CFG_INTERNAL_ZIP = 2334,
    CFG_SMART_DOC = 2335,
    CFG_RIGHT_POPUP = 2336,
    CFG_TAR_CRLF = 2337,
};
inline constexpr int kConfigurationHelpTopic = 39;

// What the dialog shows and gives back: every check box by its number's
// setting, the format combo's entries and choice, the log drive.
struct ConfigurationState : DialogState {
    bool promptOnDrop = false, promptOnDrag = false, promptOnView = false, promptOnExtract = false;
    bool autoOpenDialog = false, internalUnzip = false, internalZip = false, beepAfterLong = false;
    bool lightGray = false, smartDoc = false, rightPopup = false;
    bool pkDpmi = false, pkEms = false, pkXms = false, pkSlowMemcopy = false;
    bool logCommands = false, lowercaseNames = false, alwaysOnTop = false, tarCrLf = false;
    bool largeButtons = false, showPackedSizes = false, assocIcons = false, dialogs3D = false;
    std::string formatText;  // the combo box's text (one of ConfigurationFormats())
    std::string logDrive;    // at most one character
};

// The combo box's four entries, in order: the position is `defaultFormat`.
const std::string* ConfigurationFormats();  // 4 entries
inline constexpr int kConfigurationFormatCount = 4;

ConfigurationState ConfigurationFromSettings();

// What the window does when an option with an effect on it changes.
struct ConfigurationEffects {
    std::function<void()> relayoutColumns;  // compressed sizes shown or not: columns and list
    std::function<void()> applyBackground;  // light gray: the main window's background
    std::function<void()> applyAlwaysOnTop;
    std::function<void()> resortList;       // association icons, lower-case names: sort and refresh
    std::function<void()> relayoutToolbar;  // large buttons: toolbar and column header
};

// OK: the state taken over in the dialog's order with the effects of each
// change. A format text that is none of the four entries is an internal
// error. An empty log drive keeps the letter there was.
void ApplyConfiguration(const ConfigurationState& state, const ConfigurationEffects& effects);

// The command: the dialog over `owner`, then ApplyConfiguration on OK.
void ConfigurationCommand(Owner owner, const ConfigurationEffects& effects);

}  // namespace orvane
