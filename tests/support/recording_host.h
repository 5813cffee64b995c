// An engine host for tests: answers every engine message from a script and
// keeps everything it was sent.
//
//   RecordingHost host;
//   host.answerOverwrite(ENGINE_OVERWRITE_YES_TO_ALL);
//   host.abortAtPump(3);                 // input at the 3rd pump, then "&Abort"
//   UnzipRequest r{};  ... host.attach(r);
//   UNZIP(&r);
//   EXPECT_EQ(r.result, UNZIP_ABORTED);
//   EXPECT_EQ(host.count(MSG_ENGINE_PROGRESS), 3u);
//
// Installed as Adapters().host it also answers the adapters' calls.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "operations/adapters/engine_host.h"

namespace orvane::testing {

// One message as the host received it. Texts and the overwrite query are
// copied: the engine's buffers are gone after the call.
struct HostEvent {
    unsigned msg = 0;
    std::uint64_t wparam = 0;       // position, range, route, error class; for a pump its number
    std::string text;               // the text or path, when the message has one
    struct Query {
        std::string existingPath;
        std::uint32_t existingDateTime = 0;
        std::uint64_t existingSize = 0;
        std::string memberName;
        std::uint32_t memberDateTime = 0;
        std::uint64_t memberSize = 0;
        bool allowYesToAll = false;
    };
    std::optional<Query> query;     // MSG_ENGINE_OVERWRITE
};

class RecordingHost final : public EngineHost {
public:
    RecordingHost();
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // ---- Script ----
    // Overwrite questions take the queued answers in turn, then the default
    // (Cancel, as closing the dialog).
    void answerOverwrite(int answer) { overwriteAnswers_.push_back(answer); }
    void setDefaultOverwrite(int answer) { defaultOverwrite_ = answer; }
    // Interruption questions take the queued answers (true: "&Abort"), then
    // "&Continue".
    void answerCancelQuery(bool abort) { cancelAnswers_.push_back(abort); }
    // The n-th pump (counting from 1) reports input on the host's windows.
    void inputAtPump(int n) { inputPumps_.insert(n); }
    // Input at the n-th pump, and "&Abort" at the question it raises.
    void abortAtPump(int n) {
        inputAtPump(n);
        answerCancelQuery(true);
    }
    // File-in-use boxes take the queued answers (true: OK), then OK.
    void answerFileInUse(bool ok) { fileInUseAnswers_.push_back(ok); }
    // Password questions take the queued answers (none: Cancel), then Cancel.
    void answerPassword(std::optional<std::string> answer) { passwordAnswers_.push_back(std::move(answer)); }
    // Called after each message is recorded (also for the adapters' calls),
    // for example to start a second run from inside the first.
    void onMessage(std::function<void(const HostEvent&)> hook) { hook_ = std::move(hook); }

    // Points a request at this host (through the host's own bridge).
    void attach(UnzipRequest& request) { bridge_.attach(request); }
    void attach(ZipRequest& request) { bridge_.attach(request); }
    HostBridge& bridge() { return bridge_; }

    // ---- Record ----
    const std::vector<HostEvent>& events() const { return events_; }
    std::size_t count(unsigned msg) const;
    std::vector<std::string> texts(unsigned msg) const;
    std::vector<std::uint64_t> wparams(unsigned msg) const;
    const HostEvent* first(unsigned msg) const;
    const HostEvent* last(unsigned msg) const;
    int pumps() const { return pumps_; }
    // The adapters' calls.
    const std::vector<std::string>& statusLines() const { return statusLines_; }
    int meterHidden() const { return meterHidden_; }
    int viewLastOutputCalls() const { return viewLastOutput_; }
    // Every event, one per line (for failure output).
    std::string transcript() const;
    void clear();

    // ---- EngineHost ----
    int overwrite(const OverwriteQuery& query) override;
    void status(std::string_view text) override;
    bool cancelQuery() override;
    void progress(std::uint64_t position) override;
    void text(int route, std::string_view text) override;
    void warning(std::string_view text) override;
    void error(int errorClass, std::string_view text) override;
    bool pump() override;
    bool fileInUse(std::string_view path) override;
    bool password(std::string_view memberName, std::string& out) override;
    void meterRange(std::uint64_t units) override;
    void meterPosition(std::uint64_t units) override;
    void hideMeter() override;
    void statusLine(std::string_view text) override;
    void viewLastOutput() override;

private:
    void record(HostEvent event);

    HostBridge bridge_;
    std::deque<int> overwriteAnswers_;
    int defaultOverwrite_ = ENGINE_OVERWRITE_CANCEL;
    std::deque<bool> cancelAnswers_;
    std::set<int> inputPumps_;
    std::deque<bool> fileInUseAnswers_;
    std::deque<std::optional<std::string>> passwordAnswers_;
    std::function<void(const HostEvent&)> hook_;

    std::vector<HostEvent> events_;
    int pumps_ = 0;
    std::vector<std::string> statusLines_;
    int meterHidden_ = 0;
    int viewLastOutput_ = 0;
};

}  // namespace orvane::testing
