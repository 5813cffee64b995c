// Extract: members of the open archive into a directory, chosen in the
// Extract dialog (4100) or, without it, from the settings. The dialog is a
// view of ExtractDialogState; the rules of its buttons are here.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace orvane {

class ListHost;

// Control numbers of dialog 4100.
inline constexpr int kControlExtractPattern = 201;     // the "&Files:" pattern
inline constexpr int kControlExtractByPattern = 202;   // "&Files:"
inline constexpr int kControlExtractAll = 203;         // "&All Files"
inline constexpr int kControlExtractOverwrite = 208;   // "&Overwrite Existing Files"
inline constexpr int kControlExtractSelected = 209;    // "&Selected Files"
inline constexpr int kControlExtractUsePaths = 212;    // "&Use Directory Names"
inline constexpr int kControlExtractTo = 213;          // "&Extract To:" (editable, the recent list)
inline constexpr int kControlExtractDirList = 1121;    // the directory browser
inline constexpr int kControlExtractOk = 1;
inline constexpr int kControlExtractCancel = 2;
inline constexpr int kControlExtractHelp = 1038;
inline constexpr int kControlCreateDir = 4101;         // "&Create Dir..."
inline constexpr int kExtractHelpTopic = 31;

// Control numbers of dialog 1300 (Create Directory).
inline constexpr int kControlCreateDirLabel = 1301;
inline constexpr int kControlCreateDirName = 1302;
inline constexpr int kControlCreateDirNote = 1304;
inline constexpr int kCreateDirHelpTopic = 139;

enum class ExtractFiles : int { Selected = 209, All = 203, Pattern = 202 };

// The choices of one extraction.
struct ExtractChoice {
    std::string target;                  // the directory; empty: the current one
    ExtractFiles files = ExtractFiles::All;
    std::string pattern;                 // with ExtractFiles::Pattern
    bool overwrite = false;
    bool usePaths = false;
};

struct ExtractDialogState final : DialogState {
    // In.
    std::vector<std::string> recent;     // "&Extract To:" offers these, newest first
    bool anySelected = false;
    bool selectedOnly = false;           // only the selection may be extracted
    bool usePathsEnabled = true;         // ARC archives have no directories to use
    // In and out.
    ExtractChoice choice;
};

struct CreateDirState final : DialogState {
    std::string current;       // the directory the name is made in
    bool showNote = false;     // opened from the Extract dialog
    std::string name;          // "&Name:"
    std::string created;       // out: the full path of the new directory
};

// The initial state of the Extract dialog from the settings.
ExtractDialogState ExtractDialogFor(const std::string& target, bool selectedOnly);
// "Extract" pressed: trims the target, makes a relative one absolute, adds
// it to the [extract] recent list and saves that list. False keeps the
// dialog open (a target that exists and is not a directory).
bool AcceptExtractDialog(ExtractDialogState& state);
// "OK" of Create Directory: makes the directory below `current` (500 when
// it cannot, 501 when it cannot be entered; help topic 139). True closes.
bool AcceptCreateDir(CreateDirState& state);

// Selects the entries of `list` matching the pattern text (items cut at
// blanks and ";"): an item's directory, when it has one, must equal the
// entry's; base name and extension match as DOS patterns ("*" the rest,
// "?" one character or the end); an item without extension matches any.
// Case is kept, as everywhere on this platform. Returns the matches.
std::size_t SelectByPattern(ListHost& list, std::string_view patternText);
bool PatternPartMatches(std::string_view pattern, std::string_view text);

// How the command chooses.
enum class ExtractMode { Dialog, NoPrompt, ExtractAndClose };

// The steps after choosing: the choices into the settings, the target,
// the selection by pattern (456 when nothing matches: 2), then the unzip
// engine or the kind's external program. Returns 0 or the engine's result,
// 1 when the external command was not built, 2 when nothing matched.
int ExtractMembers(ExtractChoice choice, ListHost& list);

// The Extract command. selectedOnly: only the selection (drag out).
int ExtractCommand(ExtractMode mode, bool selectedOnly = false);

struct CommandContext;
// The menu and its key always show the dialog; the toolbar button follows
// the prompt setting, Shift inverting it.
ExtractMode ExtractModeFor(const CommandContext& context, bool extractAndClose);

// Makes Extract available to the window (CMD_EXTRACT). `extractAndClose`
// tells whether the program runs in the extract-and-close mode;
// `closeWindow` ends it afterwards.
void RegisterExtractOperation(std::function<bool()> extractAndClose, std::function<void()> closeWindow);

}  // namespace orvane
