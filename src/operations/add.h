// Add: files and directories into the open archive, chosen in the Add
// dialog (500). The dialog is a view of AddDialogState; what its buttons
// decide (the names rule, the checks of "&Add") is here, so that the
// command runs the same from the window, the command-line tool and tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "operations/add_options.h"
#include "platform/ui.h"

namespace orvane {

// Control numbers of dialog 500.
inline constexpr int kControlAddFiles = 1152;      // "Add &Files:"
inline constexpr int kControlAddDirectory = 1088;  // the dialog's directory
inline constexpr int kControlAddFileList = 1120;   // "Se&lect Files:" (multiple selection)
inline constexpr int kControlAddDirList = 1121;    // the directory browser
inline constexpr int kControlAddOk = 501;      // "&Add" (its text follows the action)
inline constexpr int kControlUpdateList = 1;       // "&Update List"
inline constexpr int kControlAddCancel = 2;
inline constexpr int kControlAddHelp = 1038;
inline constexpr int kAddHelpTopic = 29;

struct AddDialogState final : DialogState {
    // In.
    std::string caption;            // "Add" or "Add With Password"
    std::string archivePath;
    bool longNamesKept = true;      // false: 3006 is checked and disabled
    AddOptionsPanel panel;
    // In and out: the directory the dialog shows.
    std::string directory;
    // Out (AcceptAddDialog fills them).
    std::string namesText;          // "Add &Files:" as it stood
    std::vector<std::string> names; // one element per file or directory
    bool fromSelection = false;     // the names are exactly those picked in the list
};

// The typed text of "Add &Files:" as names: split at blanks and ";",
// double quotes grouping (a quoted name keeps its blanks and ";").
std::vector<std::string> SplitTypedNames(std::string_view text);
// One name as the edit box shows it: in double quotes when it holds a
// blank or ";".
std::string QuoteTypedName(std::string_view name);
// Names joined for the edit box.
std::string JoinTypedNames(const std::vector<std::string>& names);
// Whether the text is a pattern for the file list ("*" or "?").
bool IsPatternText(std::string_view text);
// How the edit box's text is shown after a change: patterns separated by
// ";", names by blanks.
std::string NormaliseAddText(std::string_view text);
// "&Save Extra Directory Info": every item without a "/" gets the
// directory (with a final "/") in front.
std::string QualifyNames(std::string_view text, std::string_view directory);

// "&Add" pressed: checks the text (439 when empty), stores the panel
// (SaveAddOptions, dosNames from 3006), refuses spanning with Freshen or
// Update (444) and fills `names`. True: the dialog closes with Add.
// `selection`: the names picked in the file list, used as they are when
// the edit box still shows exactly them.
bool AcceptAddDialog(AddDialogState& state, const std::vector<std::string>& selection);

// What the Add dialog decided, as the command-line tool gives it too.
struct AddChoice {
    int action = 0;                   // 0 Add, 1 Freshen, 2 Move, 3 Update
    std::string directory;            // the names are relative to it
    std::vector<std::string> names;
    bool literal = true;              // names are files, never patterns
    bool dosNames = false;
    // The Add dialog puts its directory in front of bare names for an
    // external archiver when directory information is kept; the
    // command-line tool's names are relative paths to keep as they are.
    bool qualifyBareNames = true;
};

// What AddFiles did.
struct AddOutcome {
    bool ran = false;      // the engine or the external program ran
    int result = 0;        // the engine's result code, or 1 when the external program failed
    bool reread = false;   // the closing directory read succeeded
};

// Steps after the dialog: the names into the open archive through the zip
// engine, or the kind's external program; then the directory is read
// again.
AddOutcome AddFiles(const AddChoice& choice);

// The Add command: the dialog, then AddFiles. Returns the closing
// directory read's result, or false.
bool AddCommand();

// Makes Add available to the window (CMD_ADD) and resets the action.
void RegisterAddOperation();

}  // namespace orvane
