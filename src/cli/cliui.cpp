#include "cli/cliui.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/fileid.h"
#include "catalogue/formatdlg.h"
#include "catalogue/namedlg.h"
#include "operations/runner/exit_report.h"
#include "platform/dialog_numbers.h"
#include "platform/outlog.h"
#include "platform/texts.h"

namespace orvane::cli {

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        AppendEscapedControls(out, text.substr(start, i - start));
        if (i == text.size()) break;
        out += '\n';
        // A pair of either order is one break.
        if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != text[i]) ++i;
        start = i + 1;
    }
    return out;
}

MsgResult CliUi::message(const MessageBox& box) {
    // The help sentence points at a help window a terminal does not have.
    std::string text = box.text;
    const std::string help = LoadText(310);
    if (!help.empty() && text.size() >= help.size() && text.compare(text.size() - help.size(), help.size(), help) == 0)
        text.resize(text.size() - help.size());
    std::fflush(stdout);
    std::fprintf(stderr, "orvane: %s\n", TerminalText(text).c_str());
    ++shown_;
    ++reported_;
    if (box.icon == MsgIcon::Error || box.icon == MsgIcon::Warning) failed_ = true;
    switch (box.buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::OkCancel: return box.defaultButton == 2 ? MsgResult::Cancel : MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return box.defaultButton == 2 ? MsgResult::No : MsgResult::Yes;
    case MsgButtons::RetryCancel: return MsgResult::Cancel;
    case MsgButtons::AbortRetryIgnore: return MsgResult::Abort;
    }
    return MsgResult::Ok;
}

namespace {

// The name question: the proposal as it stands. The "." a gzip proposal
// ends in invites the user to type an extension; nobody types here, and a
// member name ending in "." is no one's wish.
int AnswerNameQuestion(DialogState& base) {
    auto& state = dynamic_cast<NameQuestionState&>(base);
    std::string name = state.name;
    if (name.size() > 1 && name.back() == '.') name.pop_back();
    std::fflush(stdout);
    if (name.empty()) {
        std::fprintf(stderr, "orvane: the archive does not hold its member's name, and none can be made\n");
        return 2;
    }
    state.name = name;
    std::fprintf(stderr, "orvane: the archive does not hold its member's full name; using \"%s\"\n",
                 EscapeControls(name).c_str());
    return 1;
}

// What an archiver's exit code means, with what the program printed: a
// terminal shows both at once (the window offers the output on a button).
int AnswerDosCommandError(DialogState& base) {
    auto& state = dynamic_cast<DosCommandErrorState&>(base);
    std::fflush(stdout);
    std::fprintf(stderr, "orvane: %s\n", TerminalText(state.text).c_str());
    for (const std::string& line : OutputLog().lines) std::fprintf(stderr, "  %s\n", TerminalText(line).c_str());
    return 2;
}

// A new archive's type is never guessed for the user: the command says
// what is missing (the name's extension).
int RefuseArchiveFormat(DialogState&) { return 2; }

struct Answer {
    int dialog;
    int (*answer)(DialogState& state);
    bool reports;   // the answer writes a line of its own
};
constexpr Answer kAnswers[] = {
    {kDialogNameQuestion, AnswerNameQuestion, true},
    {kDialogArchiveFormat, RefuseArchiveFormat, false},
    {kDialogDosCommandError, AnswerDosCommandError, true},
};

const Answer* AnswerFor(int dialogNumber) {
    for (const Answer& a : kAnswers)
        if (a.dialog == dialogNumber) return &a;
    return nullptr;
}

}  // namespace

bool CliUi::Answers(int dialogNumber) { return AnswerFor(dialogNumber) != nullptr; }

int CliUi::dialog(int dialogNumber, DialogState& state, Owner) {
    const Answer* a = AnswerFor(dialogNumber);
    if (!a) {
        failed_ = true;
        std::fflush(stdout);
        std::fprintf(stderr, "orvane: dialog %d cannot be shown on a terminal\n", dialogNumber);
        ++reported_;
        return 2;
    }
    if (a->reports) ++reported_;
    const int result = a->answer(state);
    if (result != 1) failed_ = true;
    return result;
}

void CliUi::stop(int exitCode) {
    std::fflush(stdout);
    std::exit(exitCode);
}

}  // namespace orvane::cli
