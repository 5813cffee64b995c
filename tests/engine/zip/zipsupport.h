// Helpers for the zip engine's tests: a host that records every message and
// a run of the engine inside the frame in this process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "operations/adapters/engine_host.h"
#include "support/ziptools.h"
#include "engine/zip/zip.h"

namespace orvane::testing {

struct HostMessage {
    enum Kind { Text, Warning, Error, Progress, Range } kind;
    int param = 0;      // wParam of a text, class of an error, position
    std::string text;
};

// The zip engine's messages in order; texts, warnings and errors with their
// parameter. The pump reports input after `abortAfter` pumps, and the
// question that follows is answered "&Abort".
class RecordingZipHost final : public EngineHost {
public:
    void text(int route, std::string_view t) override { log.push_back({HostMessage::Text, route, std::string(t)}); }
    void warning(std::string_view t) override { log.push_back({HostMessage::Warning, 0, std::string(t)}); }
    void error(int cls, std::string_view t) override { log.push_back({HostMessage::Error, cls, std::string(t)}); }
    void progress(std::uint64_t p) override { log.push_back({HostMessage::Progress, static_cast<int>(p), {}}); }
    void meterRange(std::uint64_t r) override { log.push_back({HostMessage::Range, static_cast<int>(r), {}}); }
    void meterPosition(std::uint64_t) override {}
    bool pump() override {
        ++pumps;
        if (onPump) onPump();
        return abortAfter >= 0 && pumps > abortAfter;
    }
    bool cancelQuery() override { return true; }
    int overwrite(const OverwriteQuery&) override { return ENGINE_OVERWRITE_CANCEL; }
    void status(std::string_view t) override { log.push_back({HostMessage::Text, -1, std::string(t)}); }
    bool fileInUse(std::string_view) override { return false; }
    void hideMeter() override {}
    void statusLine(std::string_view) override {}
    void viewLastOutput() override {}

    std::vector<std::string> of(HostMessage::Kind kind) const;
    bool hasWarning(std::string_view contains) const;
    std::string transcript() const;

    std::vector<HostMessage> log;
    int pumps = 0;
    int abortAfter = -1;   // answer "abort" at the pump after this many calls
    std::function<void()> onPump;   // runs at every pump (another program's turn)
};

// Runs the engine with the given options; names are file names or patterns.
struct ZipOutcome {
    int result = -1;
    RecordingZipHost host;
};
ZipOutcome RunZip(const zip::ZipJob& job);
// The same with a host of the caller's.
int RunZipWith(const zip::ZipJob& job, RecordingZipHost& host);
zip::ZipJob Job(const std::filesystem::path& archive, int action, std::vector<std::string> names);


}  // namespace orvane::testing
