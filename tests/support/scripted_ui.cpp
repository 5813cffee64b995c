#include "support/scripted_ui.h"

namespace orvane::testing {

ScriptedUi::ScriptedUi() { SetUi(this); }
ScriptedUi::~ScriptedUi() { SetUi(nullptr); }

bool ScriptedUi::shown(int textNumber) const { return find(textNumber) != nullptr; }

bool ScriptedUi::shown(int textNumber, int helpTopic) const {
    for (const MessageBox& m : messages_)
        if (m.textNumber == textNumber && m.helpTopic == helpTopic) return true;
    return false;
}

const MessageBox* ScriptedUi::find(int textNumber) const {
    for (const MessageBox& m : messages_)
        if (m.textNumber == textNumber) return &m;
    return nullptr;
}

std::string ScriptedUi::transcript() const {
    std::string out;
    for (const MessageBox& m : messages_)
        out += "[" + std::to_string(m.textNumber) + "/" + std::to_string(m.helpTopic) + "] " + m.text + "\n";
    return out;
}

void ScriptedUi::clear() {
    answers_.clear();
    dialogAnswers_.clear();
    messages_.clear();
    dialogs_.clear();
    beeps_ = 0;
}

MsgResult ScriptedUi::message(const MessageBox& box) {
    messages_.push_back(box);
    if (!answers_.empty()) {
        MsgResult r = answers_.front();
        answers_.pop_front();
        return r;
    }
    switch (box.buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return box.defaultButton == 2 ? MsgResult::Cancel : MsgResult::Ok;
    case MsgButtons::YesNo: return box.defaultButton == 2 ? MsgResult::No : MsgResult::Yes;
    case MsgButtons::YesNoCancel:
        return box.defaultButton == 3 ? MsgResult::Cancel : box.defaultButton == 2 ? MsgResult::No : MsgResult::Yes;
    case MsgButtons::RetryCancel: return box.defaultButton == 2 ? MsgResult::Cancel : MsgResult::Retry;
    case MsgButtons::AbortRetryIgnore:
        return box.defaultButton == 3 ? MsgResult::Ignore : box.defaultButton == 2 ? MsgResult::Retry : MsgResult::Abort;
    }
    return MsgResult::Ok;
}

int ScriptedUi::dialog(int dialogNumber, DialogState& state, Owner) {
    dialogs_.push_back({dialogNumber});
    if (dialogAnswers_.empty()) return 2;
    DialogAnswer a = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    return a(dialogNumber, state);
}

}  // namespace orvane::testing
