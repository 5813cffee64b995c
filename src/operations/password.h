// The Password dialog (4600): the password of the open archive, which the
// built-in engines use to decrypt and encrypt ZIP members and the external
// archivers receive. It belongs to the open archive and is cleared when the
// archive closes; it is never stored in the settings file.
//
// The same dialog answers the unzip engine when it meets an encrypted
// member and has no password: it then names the member.
#pragma once

#include <string>
#include <string_view>

#include "platform/dialog_numbers.h"
#include "platform/ui.h"

namespace orvane {

struct CommandContext;

inline constexpr int kPasswordHelpTopic = 41;
inline constexpr int kPasswordRefusedHelpTopic = 22;
inline constexpr int kPasswordMaxLength = 99;     // the edit box's limit
inline constexpr int kControlPasswordEdit = 4602;
inline constexpr int kControlPasswordHelp = 4601;
inline constexpr int kTextPasswordNote = 4603;    // a label, numbered for tests

// What the dialog shows and what it gives back. The view calls
// AcceptPassword on OK and stays up while that refuses the text.
struct PasswordDialogState : DialogState {
    std::string password;      // in: the current password; out: the accepted text
    std::string memberName;    // not empty: the engine asks for this encrypted member
    bool arj = false;          // the open archive is ARJ: blanks are refused
    bool accepted = false;
    ~PasswordDialogState() override;
};

// OK's check: 0 when `text` may become the password, else the number of
// the message that refuses it: 445 (a blank in an ARJ password), 458 (a
// character above 127).
int PasswordRefusal(std::string_view text, bool arj);

// OK in the dialog: on a refusal shows its message (help topic 22) and
// returns false (the dialog stays); otherwise stores the text in the state.
bool AcceptPassword(PasswordDialogState& state, std::string_view text, Owner owner);

// Menu command 22: runs the dialog over the main window; OK sets the open
// archive's password (an empty text clears it), Cancel leaves it.
void PasswordCommand(const CommandContext& context);

// Hands menu command 22 to PasswordCommand (operations/password_command.cpp).
void RegisterPasswordOperation();

// The engine's question for an encrypted member: the dialog naming it. True
// with the password in `out` (which also becomes the open archive's, as if
// set with the command) when the user gave one.
bool AskMemberPassword(std::string_view memberName, std::string& out);

}  // namespace orvane
