#include "catalogue/namedlg.h"

#include "platform/msgbox.h"

namespace orvane {

std::string AskMemberName(std::string_view proposal, Owner owner) {
    NameQuestionState state;
    state.name = std::string(proposal);
    if (RunDialog(kDialogNameQuestion, state, owner) != 1) return {};
    return state.name;
}

}  // namespace orvane
