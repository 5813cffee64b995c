// The host's side of every engine message, as the program answers it,
// without any window: the output log, the trace log, the Ui service's
// message boxes and dialogs, and the status line through the window hooks.
// The main window derives from it and adds the meter and the event pump;
// the command-line tool derives from it and prints the status line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "operations/adapters/engine_host.h"
#include "platform/dialog_numbers.h"
#include "platform/ui.h"

namespace orvane {

// Dialog "Confirm File Overwrite" and its state. The dialog writes its
// answer into `answer`; closing it leaves Cancel.
inline constexpr int kOverwriteHelpTopic = 86;
struct OverwriteDialogState : DialogState {
    std::string replacePath;
    std::uint64_t replaceSize = 0;
    std::uint32_t replaceDateTime = 0;
    std::string withName;
    std::uint64_t withSize = 0;          // ENGINE_UNKNOWN_SIZE64 when unknown
    std::uint32_t withDateTime = 0;
    bool allowYesToAll = true;
    int answer = ENGINE_OVERWRITE_CANCEL;
};

// Dialog "Archive Operation Interrupted": "&Continue" (default, also
// closing) or "&Abort".
struct InterruptedDialogState : DialogState {
    bool abort = false;
};

inline constexpr int kFileInUseHelpTopic = 145;

class StandardEngineHost : public EngineHost {
public:
    int overwrite(const OverwriteQuery& query) override;
    void status(std::string_view text) override;
    bool cancelQuery() override;
    void progress(std::uint64_t position) override;
    void text(int route, std::string_view text) override;
    void warning(std::string_view text) override;
    void error(int errorClass, std::string_view text) override;
    bool pump() override { return false; }
    bool fileInUse(std::string_view path) override;
    // The Password dialog, naming the member.
    bool password(std::string_view memberName, std::string& out) override;

    void meterRange(std::uint64_t) override {}
    void meterPosition(std::uint64_t) override {}
    void hideMeter() override {}

    // The window hooks' status text, then a refresh of the status bar.
    void statusLine(std::string_view text) override;
    void viewLastOutput() override {}

protected:
    // Makes the meter visible; called once the operation has lasted a second.
    virtual void showMeter() {}

private:
    void showMeterIfLong();
};

}  // namespace orvane
