// View: archive members shown without extracting them for good. Each member
// is extracted into a private directory, shown by its associated program,
// the built-in text viewer or a named viewer, and the copy removed again;
// a copy an outside program changed can be put back into the archive.
// Also the double-click action on a member and "View Last Output".
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "operations/view_launch.h"
#include "platform/ui.h"

namespace orvane {

class ListHost;

// `viewUsing` values, which are also the View dialog's radio buttons.
enum ViewUsing : int { VIEW_ASSOCIATED = 802, VIEW_TEXT = 803, VIEW_NAMED = 804 };
inline constexpr int kViewHelpButton = 801;
inline constexpr int kViewViewerCombo = 805;
inline constexpr int kViewHelpTopic = 155;

// Dialog 800.
struct ViewDialogState : DialogState {
    std::string associatedProgram;    // in: the program's file name in capitals; empty: 802 disabled
    int viewUsing = VIEW_ASSOCIATED;  // in and out
    std::vector<std::string> recent;  // in: the [viewer] list, newest first
    std::string viewer;               // in: the last chosen viewer (lower case); out: the combo text
    // OK pressed: true ends the dialog (the settings have been taken over),
    // false keeps it open (the operation has said why; focus to the combo).
    std::function<bool(ViewDialogState&)> accept;
};
// What OK does: 804 needs a viewer that LocateProgram finds (its message
// otherwise); it becomes "vviewer", joins the [viewer] list, which is
// written. `viewUsing` takes the choice.
bool AcceptViewChoice(ViewDialogState& state, Owner owner);

// Controls of the text viewer (dialog 2700).
inline constexpr int kTextViewClipboard = 2701;
inline constexpr int kTextViewNext = 2702;
inline constexpr int kTextViewEdit = 2703;
inline constexpr int kTextViewHelp = 2704;
inline constexpr int kTextViewHelpTopic = 156;
inline constexpr int kTextZeroNotice = 337;
inline constexpr int kHelpZeroNotice = 65;
inline constexpr int kTextCopied = 338;
inline constexpr int kHelpCopied = 68;

struct TextViewerState : DialogState {
    bool members = true;  // showing members (false: the output log)
    std::string title;
    std::string text;              // what the edit control shows (cut at the first zero byte)
    bool truncatedAtZero = false;  // the copy held a zero byte: notice 337 once it shows
    bool hasNext = false;          // more selected members follow ("&View Next" enabled and default)
    // "&View Next": renews title, text and hasNext; false closes the dialog.
    std::function<bool(TextViewerState&)> next;
};

// The text viewer's content from a copy on disk: the bytes up to the first
// zero byte, shown as UTF-8 when they are, else as code page 437. Messages
// 339 (cannot open) and 341 (short read, what was read is shown) on errors.
void LoadViewText(const std::string& path, TextViewerState& state);

// The copy's size and modification time, taken before a program starts.
struct CopyStamp {
    bool present = false;
    std::uint64_t size = 0;
    std::timespec mtime{};
};
CopyStamp StampOf(const std::string& path);

// Program-wide view state, alive for one View command (or double click).
struct ViewSessionState {
    std::vector<std::size_t> selection;  // display positions
    std::size_t current = 0;             // index into selection
    std::string filePart;                // the member's name without its path
    std::string memberPath;              // its whole stored path
    std::string relativePath;            // where the copy lies below the directory
    std::string directory;               // the private directory of the copies (0700)
    std::string copy;                    // the current copy's full path
    CopyStamp stamp;
};
ViewSessionState& ViewSession();
void ResetViewSession();  // tests; removes nothing

// Extracts the member at display `position` into the private directory
// (made on first use) with its stored path. False when there is no copy.
bool ExtractForView(Owner owner, std::size_t position);
// Deletes the current copy (459 when it cannot be).
void DeleteViewCopy();
// After an outside program: true keeps the copy. A changed copy of an
// archive that can be updated brings question 322; Yes puts it back under
// the member's own stored path.
bool CheckViewedCopy(std::size_t position, const ViewerRun& run);

// The command that shows a document: the Default Association for a member
// that is a program (never the member itself), else the default
// application of the name's type. `label` receives the program's file name.
std::optional<ProgramArgv> FindAssociatedProgram(std::string_view filePart, const std::string& copy,
                                                 std::string* label = nullptr);

// The View command; `fromButton` when the toolbar sent it, `shift` when
// Shift was held.
void ViewCommand(const ListHost& list, bool fromButton, bool shift, Owner owner);

// The double-click action (also Enter) on the member at `position`. A
// member that is a program runs only after the user confirmed it.
void OpenListMember(std::size_t position, Owner owner);

// Shows the output log of the last archive operation in the text viewer.
int ViewLastOutput(Owner owner);
// Whether there is an output log to show.
bool LastOutputAvailable();

}  // namespace orvane
