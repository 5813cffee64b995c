/*
 * Stands in for the host in tests: callbacks append events to one list, and the query methods and
 * transcript() read that list back. Questions such as overwrite() and password() are answered from
 * queues filled beforehand, one answer per call, with a fixed fallback once the queue is empty.
 * Each question is recorded before its queue is read, so an answer that the hook adds during
 * record() already counts for that question. clear() ends one scenario and readies the object for
 * the next.
 */
#include "support/recording_host.h"

#include <cstdio>

namespace orvane::testing {

RecordingHost::RecordingHost() : bridge_(*this) {}

std::size_t RecordingHost::count(unsigned msg) const {
    std::size_t n = 0;
    for (const HostEvent& e : events_)
        if (e.msg == msg) ++n;
    return n;
}

std::vector<std::string> RecordingHost::texts(unsigned msg) const {
    std::vector<std::string> out;
    for (const HostEvent& e : events_)
        if (e.msg == msg) out.push_back(e.text);
    return out;
}

std::vector<std::uint64_t> RecordingHost::wparams(unsigned msg) const {
    std::vector<std::uint64_t> out;
    for (const HostEvent& e : events_)
        if (e.msg == msg) out.push_back(e.wparam);
    return out;
}

// The pointer refers to an element of events_ itself, so it must not be used after clear(), and
// later recording may invalidate it too. Null means no event has this number.
const HostEvent* RecordingHost::first(unsigned msg) const {
    for (const HostEvent& e : events_)
        if (e.msg == msg) return &e;
    return nullptr;
}

const HostEvent* RecordingHost::last(unsigned msg) const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
        if (it->msg == msg) return &*it;
    return nullptr;
}

std::string RecordingHost::transcript() const {
    std::string out;
    char head[48];
    for (const HostEvent& e : events_) {
        // The longest head is 2 + 8 hex digits, a space, 20 decimal digits and the terminator, 32
        // bytes, so 48 never truncates. An event 0x401 with wparam 7 and text "a" gives "0x401 7
        // a"; with empty text there is no trailing space.
        std::snprintf(head, sizeof head, "0x%03X %llu", e.msg, static_cast<unsigned long long>(e.wparam));
        out += head;
        if (!e.text.empty()) out += " " + e.text;
        out += "\n";
    }
    return out;
}

// defaultOverwrite_ is not reset here, so a fallback chosen earlier still applies afterwards. Pump
// numbering starts again at 1.
void RecordingHost::clear() {
    overwriteAnswers_.clear();
    cancelAnswers_.clear();
    inputPumps_.clear();
    fileInUseAnswers_.clear();
    passwordAnswers_.clear();
    hook_ = nullptr;
    events_.clear();
    pumps_ = 0;
    statusLines_.clear();
    meterHidden_ = 0;
    viewLastOutput_ = 0;
}

void RecordingHost::record(HostEvent event) {
    events_.push_back(std::move(event));
    if (hook_) {
        // Copy: the hook may add events of its own.
        const HostEvent copy = events_.back();
        hook_(copy);
    }
}

int RecordingHost::overwrite(const OverwriteQuery& query) {
    HostEvent e;
    e.msg = MSG_ENGINE_OVERWRITE;
    HostEvent::Query q;
    // A null path or name is recorded as an empty string.
    q.existingPath = query.existingPath ? query.existingPath : "";
    q.existingDateTime = query.existingDateTime;
    q.existingSize = query.existingSize;
    q.memberName = query.memberName ? query.memberName : "";
    q.memberDateTime = query.memberDateTime;
    q.memberSize = query.memberSize;
    q.allowYesToAll = query.allowYesToAll != 0;
    // Must come before q is moved into the event. The path doubles as the text so that texts() and
    // transcript() show it.
    e.text = q.existingPath;
    e.query = std::move(q);
    record(std::move(e));
    if (overwriteAnswers_.empty()) return defaultOverwrite_;
    const int answer = overwriteAnswers_.front();
    overwriteAnswers_.pop_front();
    return answer;
}

void RecordingHost::status(std::string_view text) { record({MSG_ENGINE_STATUS, 0, std::string(text), {}}); }

bool RecordingHost::cancelQuery() {
    record({MSG_ENGINE_CANCEL_QUERY, 0, {}, {}});
    if (cancelAnswers_.empty()) return false;
    const bool abort = cancelAnswers_.front();
    cancelAnswers_.pop_front();
    return abort;
}

void RecordingHost::progress(std::uint64_t position) { record({MSG_ENGINE_PROGRESS, position, {}, {}}); }

void RecordingHost::text(int route, std::string_view text) {
    record({MSG_ENGINE_TEXT, static_cast<std::uint64_t>(route), std::string(text), {}});
}

void RecordingHost::warning(std::string_view text) { record({MSG_ENGINE_WARNING, 0, std::string(text), {}}); }

void RecordingHost::error(int errorClass, std::string_view text) {
    // A negative class wraps in the cast: -1 is recorded as 18446744073709551615.
    record({MSG_ENGINE_ERROR, static_cast<std::uint64_t>(errorClass), std::string(text), {}});
}

bool RecordingHost::pump() {
    // Counted before recording, so numbers start at 1: with 3 in inputPumps_, the third call
    // returns true and its event carries wparam 3.
    ++pumps_;
    record({MSG_ENGINE_PUMP, static_cast<std::uint64_t>(pumps_), {}, {}});
    return inputPumps_.count(pumps_) != 0;
}

bool RecordingHost::fileInUse(std::string_view path) {
    record({MSG_ENGINE_FILE_IN_USE, 0, std::string(path), {}});
    // Without a scripted answer this returns true, unlike cancelQuery() and password(), which fall
    // back to false.
    if (fileInUseAnswers_.empty()) return true;
    const bool ok = fileInUseAnswers_.front();
    fileInUseAnswers_.pop_front();
    return ok;
}

bool RecordingHost::password(std::string_view memberName, std::string& out) {
    // The member's name is recorded, never the answer.
    record({MSG_ENGINE_PASSWORD, 0, std::string(memberName), {}});
    if (passwordAnswers_.empty()) return false;
    std::optional<std::string> answer = std::move(passwordAnswers_.front());
    passwordAnswers_.pop_front();
    // An entry without a value is used up and refuses, leaving out untouched; an empty string
    // still counts as an answer.
    if (!answer) return false;
    out = *answer;
    return true;
}

void RecordingHost::meterRange(std::uint64_t units) { record({MSG_METER_RANGE, units, {}, {}}); }
void RecordingHost::meterPosition(std::uint64_t units) { record({MSG_METER_POSITION, units, {}, {}}); }

// Like statusLine() and viewLastOutput(), this bypasses record(): no event, no hook call and no
// transcript line.
void RecordingHost::hideMeter() { ++meterHidden_; }

void RecordingHost::statusLine(std::string_view text) { statusLines_.emplace_back(text); }

void RecordingHost::viewLastOutput() { ++viewLastOutput_; }

}  // namespace orvane::testing
