// Message boxes by text and by number, with the program's normalisation:
// a final "." when the text has no closing punctuation, the help sentence
// unless the text already asks the user to do something, and the program's
// caption. Every box carries a help topic.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/textformat.h"   // FormatText, FormatArg
#include "platform/ui.h"

namespace orvane {

// The text as the message boxes show it: ended with "." unless it ends in
// "." or "?", the help sentence added unless it says "please". A text of
// 899 bytes or more is shortened in the middle first (ShortenForMessage):
// long text from outside never stops the program.
std::string NormaliseMessageText(std::string_view text);

MsgResult ShowError(int helpTopic, Owner owner, std::string_view text, int textNumber = 0);
MsgResult ShowError(int helpTopic, Owner owner, int textNumber);
MsgResult ShowMessage(int helpTopic, Owner owner, std::string_view text, MsgIcon icon,
                      MsgButtons buttons, int defaultButton = 1, int textNumber = 0);
MsgResult ShowMessage(int helpTopic, Owner owner, int textNumber, MsgIcon icon,
                      MsgButtons buttons, int defaultButton = 1);
// Without normalisation; the caption is given.
MsgResult ShowMessageRaw(int helpTopic, Owner owner, std::string_view text, std::string_view caption,
                         MsgIcon icon, MsgButtons buttons, int defaultButton = 1, int textNumber = 0);
// Text number `format` filled with `args`, then as ShowMessage. Every
// string argument is quoted as MessageName gives it: escaped, shortened.
MsgResult ShowFormatted(int helpTopic, Owner owner, MsgIcon icon, MsgButtons buttons, int format,
                        std::initializer_list<FormatArg> args, int defaultButton = 1);

// Runs a modal dialog through the Ui service. While it runs, its number is
// the dialog in force (Services().dialogNumber, which F1 inside a dialog
// reads); the one before comes back afterwards. A dialog the Ui cannot make
// (a negative result) is an internal error.
int RunDialog(int dialogNumber, DialogState& state, Owner owner);

// Stops the program with text 560 naming the module and line; exit code 1.
[[noreturn]] void InternalError(const char* module, int line);

}  // namespace orvane
