#include "zipsupport.h"

#include "engine/frame.h"
#include "engine/namelist.h"

namespace orvane::testing {


std::vector<std::string> RecordingZipHost::of(HostMessage::Kind kind) const {
    std::vector<std::string> out;
    for (const auto& m : log)
        if (m.kind == kind) out.push_back(m.text);
    return out;
}

bool RecordingZipHost::hasWarning(std::string_view contains) const {
    for (const auto& m : log)
        if (m.kind == HostMessage::Warning && m.text.find(contains) != std::string::npos) return true;
    return false;
}

std::string RecordingZipHost::transcript() const {
    std::string out;
    for (const auto& m : log) {
        switch (m.kind) {
        case HostMessage::Text: out += "text(" + std::to_string(m.param) + "): " + m.text + "\n"; break;
        case HostMessage::Warning: out += "warning: " + m.text + "\n"; break;
        case HostMessage::Error: out += "error(" + std::to_string(m.param) + "): " + m.text + "\n"; break;
        default: break;
        }
    }
    return out;
}

int RunZipWith(const zip::ZipJob& job, RecordingZipHost& host) {
    // The request as an adapter fills it, run inside the frame in this
    // process (so that the engine's test seams are the ones the test set).
    NameList* names = nullptr;
    for (auto it = job.names.rbegin(); it != job.names.rend(); ++it) NameListAdd(&names, it->c_str());
    ZipRequest r{};
    r.recurse = job.recurse;
    r.move = job.move;
    r.storePaths = job.storePaths;
    r.method = job.method;
    r.level = job.level;
    r.action = job.action;
    r.tempDir = job.tempDir.empty() ? nullptr : job.tempDir.c_str();
    r.archive = job.archive.c_str();
    r.names = names;
    r.dosNames = job.dosNames;
    r.exactNames = job.exactNames;
    if (job.encrypt) r.password = job.password.text.c_str();
    r.encryption = job.encryption;
    HostBridge bridge(host);
    bridge.attach(r);
    engine::EngineContext ctx(engine::EngineKind::Zip, r.host, r.meter, r.send);
    engine::RunEngine(ctx, &r.result, [&r](engine::EngineContext& c) { return engine::ZipRun(c, r); });
    NameListFree(names);
    bridge.rethrowPending();
    return r.result;
}

ZipOutcome RunZip(const zip::ZipJob& job) {
    ZipOutcome o;
    o.result = RunZipWith(job, o.host);
    return o;
}

zip::ZipJob Job(const std::filesystem::path& archive, int action, std::vector<std::string> names) {
    zip::ZipJob j;
    j.archive = archive.string();
    j.action = action;
    j.names = std::move(names);
    j.level = 6;
    j.method = -1;
    return j;
}

}  // namespace orvane::testing
