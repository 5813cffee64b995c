#include "operations/password.h"

#include <string.h>

#include "catalogue/list.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

constexpr int kTextArjBlank = 445;
constexpr int kTextHighCharacter = 458;

void Wipe(std::string& s) { ::explicit_bzero(s.data(), s.capacity()); }

}  // namespace

PasswordDialogState::~PasswordDialogState() { Wipe(password); }

int PasswordRefusal(std::string_view text, bool arj) {
    if (arj && text.find(' ') != std::string_view::npos) return kTextArjBlank;
    for (char c : text)
        if (static_cast<unsigned char>(c) > 127) return kTextHighCharacter;
    return 0;
}

bool AcceptPassword(PasswordDialogState& state, std::string_view text, Owner owner) {
    if (const int refusal = PasswordRefusal(text, state.arj)) {
        ShowError(kPasswordRefusedHelpTopic, owner, refusal);
        return false;
    }
    Wipe(state.password);
    state.password.assign(text);
    state.accepted = true;
    return true;
}

void PasswordCommand(const CommandContext&) {
    OpenArchive& a = Open();
    PasswordDialogState state;
    state.password = a.password;
    state.arj = a.kind == KIND_ARJ;
    if (RunDialog(kDialogPassword, state, nullptr) != 1 || !state.accepted) return;
    Wipe(a.password);
    a.password = state.password;
    if (!a.password.empty()) UseShortNameForExternalPrograms();
}

bool AskMemberPassword(std::string_view memberName, std::string& out) {
    PasswordDialogState state;
    state.memberName = std::string(memberName);
    state.arj = Open().kind == KIND_ARJ;
    if (RunDialog(kDialogPassword, state, nullptr) != 1 || !state.accepted || state.password.empty())
        return false;
    out = state.password;
    Wipe(Open().password);
    Open().password = state.password;
    return true;
}

}  // namespace orvane
