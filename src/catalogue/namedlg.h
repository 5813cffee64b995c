// The name question (dialog 1700 "Filename"), asked when a gzip, compress
// or SZDD file does not store its member's name and the name made from the
// file's own name is only a guess (formats/member_name.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/dialog_numbers.h"
#include "platform/ui.h"

namespace orvane {

// The text above the edit field.
inline constexpr std::string_view kNameQuestionText =
    "Archive does not contain full &filename information.  Please modify filename if necessary:";

// The dialog shows `name` in its edit field (control 1702, at most NAME_MAX
// bytes) with the caret at the end, accepts OK only with a non-empty name
// and writes the name back. Result 1 is OK, 2 Cancel; help topic 172.
struct NameQuestionState : DialogState {
    static constexpr int kEditControl = 1702;
    static constexpr int kHelpTopic = 172;
    std::string name;
};

// Asks the name question with `proposal`; the name given, or empty on Cancel.
std::string AskMemberName(std::string_view proposal, Owner owner);

}  // namespace orvane
