#include "platform/msgbox.h"

#include <cstdlib>
#include <vector>

#include "platform/ascii.h"
#include "platform/misc.h"
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr int kTextPlease = 309;
constexpr int kTextPressF1 = 310;
constexpr int kTextCaption = 311;
constexpr int kTextInternalError = 560;
constexpr int kHelpInternalError = 62;
constexpr std::size_t kMaxMessageText = 899;

}  // namespace

std::string NormaliseMessageText(std::string_view text) {
    // A text this long quotes something from outside (a name, a path, a
    // system's answer) that was not shortened: it is cut in the middle, so
    // that its start and its end still say what happened.
    std::string out = ShortenForMessage(text, kMaxMessageText - 1);
    if (out.empty() || (out.back() != '.' && out.back() != '?')) out += '.';
    if (!ContainsNoCase(out, LoadText(kTextPlease))) out += LoadText(kTextPressF1);
    return out;
}

MsgResult ShowMessageRaw(int helpTopic, Owner owner, std::string_view text, std::string_view caption,
                         MsgIcon icon, MsgButtons buttons, int defaultButton, int textNumber) {
    ServiceState& s = Services();
    const int savedContext = s.helpContext;
    s.helpContext = helpTopic;
    LeaveBusy();
    s.messageBoxShown = true;
    MessageBox box;
    box.helpTopic = helpTopic;
    box.textNumber = textNumber;
    box.text = std::string(text);
    box.caption = std::string(caption);
    box.icon = icon;
    box.buttons = buttons;
    box.defaultButton = defaultButton;
    box.owner = owner;
    MsgResult r = ui().message(box);
    s.helpContext = savedContext;
    return r;
}

MsgResult ShowMessage(int helpTopic, Owner owner, std::string_view text, MsgIcon icon, MsgButtons buttons,
                      int defaultButton, int textNumber) {
    return ShowMessageRaw(helpTopic, owner, NormaliseMessageText(text), LoadText(kTextCaption), icon, buttons,
                          defaultButton, textNumber);
}

MsgResult ShowMessage(int helpTopic, Owner owner, int textNumber, MsgIcon icon, MsgButtons buttons,
                      int defaultButton) {
    return ShowMessage(helpTopic, owner, LoadText(textNumber), icon, buttons, defaultButton, textNumber);
}

MsgResult ShowError(int helpTopic, Owner owner, std::string_view text, int textNumber) {
    return ShowMessage(helpTopic, owner, text, MsgIcon::Error, MsgButtons::Ok, 1, textNumber);
}

MsgResult ShowError(int helpTopic, Owner owner, int textNumber) {
    return ShowError(helpTopic, owner, LoadText(textNumber), textNumber);
}

MsgResult ShowFormatted(int helpTopic, Owner owner, MsgIcon icon, MsgButtons buttons, int format,
                        std::initializer_list<FormatArg> args, int defaultButton) {
    // The texts put into a message are names and paths: each is quoted
    // escaped and of bounded length.
    std::vector<std::string> quoted;
    quoted.reserve(args.size());
    std::vector<FormatArg> shown;
    shown.reserve(args.size());
    for (const FormatArg& a : args) {
        if (const auto* s = std::get_if<std::string_view>(&a)) {
            quoted.push_back(MessageName(*s));
            shown.emplace_back(std::string_view(quoted.back()));
        } else {
            shown.push_back(a);
        }
    }
    return ShowMessage(helpTopic, owner, FormatText(LoadText(format), std::span<const FormatArg>(shown)), icon,
                       buttons, defaultButton, format);
}

int RunDialog(int dialogNumber, DialogState& state, Owner owner) {
    ServiceState& s = Services();
    const int saved = s.dialogNumber;
    s.dialogNumber = dialogNumber;
    int result = 0;
    try {
        result = ui().dialog(dialogNumber, state, owner);
    } catch (...) {
        s.dialogNumber = saved;
        throw;
    }
    s.dialogNumber = saved;
    if (result < 0) InternalError("msgbox", __LINE__);
    return result;
}

void InternalError(const char* module, int line) {
    // The text is built by hand: LoadText itself may be what failed.
    std::string text = FormatText(LoadTextOr(kTextInternalError, "Orvane internal error in file %s line %d"),
                                  {std::string_view(module), std::int64_t{line}});
    MessageBox box;
    box.helpTopic = kHelpInternalError;
    box.textNumber = kTextInternalError;
    box.text = text;
    box.caption = "Orvane";
    box.icon = MsgIcon::Error;
    ui().message(box);
    ui().stop(1);
    std::abort();   // stop() never returns; this keeps the promise visible
}

}  // namespace orvane
