// Delete: members of the open archive removed, chosen in the Delete dialog
// (600) as the selected ones, those matching a typed specification, or, as
// a shortcut, the whole archive file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace orvane {

class ListHost;

enum class DeleteChoice : int { None = 0, EntireArchive = 606, SelectedFiles = 605, Files = 603 };

// Controls of dialog 600.
inline constexpr int kDeleteFilesEdit = 602;
inline constexpr int kDeleteFilesRadio = 603;
inline constexpr int kDeleteHelpButton = 604;
inline constexpr int kDeleteSelectedRadio = 605;
inline constexpr int kDeleteEntireRadio = 606;
inline constexpr int kDeleteHelpTopic = 30;

struct DeleteDialogState : DialogState {
    bool haveSelection = false;                // in: entries are selected
    DeleteChoice choice = DeleteChoice::None;  // out
    std::string specification;                 // out, with Files
    // "Delete" pressed with the dialog's choice filled in: true ends the
    // dialog with OK, false keeps it open (the operation has said why).
    std::function<bool(DeleteDialogState&)> accept;
    // Before the whole archive goes: a CheckOut of it may be pending (false
    // keeps the archive and the dialog). Empty: nothing to check.
    std::function<bool()> leaveCheckOut;
};

// What "Delete" does with the dialog's choice: the entire archive is
// deleted here after its question (and the archive closed); an empty
// specification is refused with 509.
bool AcceptDeleteChoice(DeleteDialogState& state, Owner owner);

// The archive file itself removed after question 349 and closed. False when
// the user said No or the file could not be removed (459 shown).
bool DeleteEntireArchive(Owner owner);

// Deletes members of the open archive: `names` are the stored names of
// members (SelectedFiles, taken literally) or the typed specifications
// (Files, DOS patterns). The engine first, the kind's external archiver
// otherwise. Returns the closing directory read's result (1 read, 0 not
// read), or 0 when nothing was done. `outcome` (optional) receives the
// engine's result or the program's exit code, -1 when nothing ran.
int DeleteMembers(DeleteChoice choice, const std::vector<std::string>& names, int* outcome = nullptr);

// The Delete command: the dialog, then DeleteMembers with the selected
// entries of `list` or the typed patterns. `leaveCheckOut` as in the state.
int DeleteCommand(const ListHost& list, Owner owner, std::function<bool()> leaveCheckOut = {});

// The stored names of the entries selected in `list`, in display order.
std::vector<std::string> SelectedStoredNames(const ListHost& list);

}  // namespace orvane
