#include "platform/ui.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace orvane {
namespace {

// Used by programs without a window (the command-line tool installs its own)
// and before the window exists: the text goes to standard error, every
// question takes its default answer.
class StderrUi final : public Ui {
public:
    MsgResult message(const MessageBox& box) override {
        std::fprintf(stderr, "orvane: %s\n", box.text.c_str());
        return DefaultAnswer(box);
    }
    int dialog(int, DialogState&, Owner) override { return 2; }
    void beep(BeepKind) override {}
    [[noreturn]] void stop(int exitCode) override { std::exit(exitCode); }

    static MsgResult DefaultAnswer(const MessageBox& box) {
        const int which = box.defaultButton;
        switch (box.buttons) {
        case MsgButtons::Ok: return MsgResult::Ok;
        case MsgButtons::OkCancel: return which == 2 ? MsgResult::Cancel : MsgResult::Ok;
        case MsgButtons::YesNo: return which == 2 ? MsgResult::No : MsgResult::Yes;
        case MsgButtons::YesNoCancel:
            return which == 3 ? MsgResult::Cancel : which == 2 ? MsgResult::No : MsgResult::Yes;
        case MsgButtons::RetryCancel: return which == 2 ? MsgResult::Cancel : MsgResult::Retry;
        case MsgButtons::AbortRetryIgnore:
            return which == 3 ? MsgResult::Ignore : which == 2 ? MsgResult::Retry : MsgResult::Abort;
        }
        return MsgResult::Ok;
    }
};

StderrUi g_fallback;
Ui* g_ui = &g_fallback;

}  // namespace

WaitOutcome Ui::waitForProcess(ChildProcess& process, const ProcessWait&) {
    process.waitUntilEnded();
    return WaitOutcome::Ended;
}

Ui& ui() { return *g_ui; }
void SetUi(Ui* service) { g_ui = service ? service : &g_fallback; }

}  // namespace orvane
