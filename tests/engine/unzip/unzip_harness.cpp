/*
 * Turns a job into the engine's request record, runs it inside the engine frame against a
 * RecordingHost, and translates the recorded messages into the events that tests compare. Scripted
 * answers go in before the run, and the event list is built only after it, so during the run a
 * test can act only through onPump. The remaining functions read back what is on disk and load the
 * manifest, giving sizes, CRCs and times in forms that compare directly with an extracted file.
 */
#include "unzip_harness.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <stdexcept>
#include <sstream>

#include "engine/unzip/unzip_crc.h"
#include "engine/frame.h"
#include "engine/namelist.h"
#include "support/recording_host.h"
#include "support/testdata.h"

namespace orvane::testing {

namespace fs = std::filesystem;

// Keeps the order in which the engine sent the messages; count() is the size of this list.
std::vector<std::string> TestUnzipHost::texts(UnzipEvent::Kind kind) const {
    std::vector<std::string> out;
    for (const UnzipEvent& e : events)
        if (e.kind == kind) out.push_back(e.text);
    return out;
}

std::string TestUnzipHost::transcript() const {
    std::string out;
    // Indexed by the value of UnzipEvent::Kind, so the order here must follow the enumerators.
    static const char* kNames[] = {"status", "warning", "error", "overwrite"};
    for (const UnzipEvent& e : events) {
        out += kNames[static_cast<int>(e.kind)];
        // Class 0 is left out, so an error of class 7004 reads "error 7004: ..." while a warning
        // reads "warning: ...".
        if (e.errorClass) out += " " + std::to_string(e.errorClass);
        out += ": " + e.text + "\n";
    }
    return out;
}

// Fills the record, runs the engine and replaces the host's events. Throws when a name cannot be
// added or when the frame did not run the engine, so any returned value comes from a run that took
// place.
int RunJob(const engine::UnzipJob& job, TestUnzipHost& host) {
    RecordingHost rec;
    // The answers are copied over, so the script in the host is not used up by the run.
    for (int a : host.overwriteAnswers) rec.answerOverwrite(a);
    rec.setDefaultOverwrite(host.defaultAnswer);
    // Pumps count from 1, so 0 stands for no abort.
    if (host.abortAtPump) rec.abortAtPump(host.abortAtPump);
    for (const auto& a : host.passwordAnswers) rec.answerPassword(a);
    host.passwordQuestions.clear();
    // The callback holds the host by reference and is called while the engine runs; the message's
    // wparam carries the pump number.
    if (host.onPump)
        rec.onMessage([&host](const HostEvent& e) {
            if (e.msg == MSG_ENGINE_PUMP) host.onPump(static_cast<int>(e.wparam));
        });

    OwnedNameList names;
    for (auto it = job.names.rbegin(); it != job.names.rend(); ++it)
        if (!names.add(*it)) throw std::bad_alloc();
    UnzipRequest r{};
    r.kind = static_cast<std::uint16_t>(job.kind);
    // The record borrows its strings from the job, and its name list from the local above; both
    // outlive the engine call.
    r.archive = job.archive.c_str();
    // A null target is how a job from TestJob reaches the engine.
    r.target = job.target ? job.target->c_str() : nullptr;
    r.names = names.get();
    r.usePaths = job.usePaths;
    r.overwrite = job.overwrite;
    r.startOffset = job.startOffset;
    r.kindValue = job.kindValue;
    r.password = job.password ? job.password->c_str() : nullptr;
    r.skipEmpty = job.skipEmpty;
    // Preset to a value other than 0, so a run that stored no result could not pass for success.
    r.result = -1;
    // Has to come before the context is built, which reads the host, meter and send fields that
    // nothing above has set.
    rec.attach(r);
    engine::EngineContext ctx(engine::EngineKind::Unzip, r.host, r.meter, r.send);
    int ran = engine::RunEngine(ctx, &r.result, [&r](engine::EngineContext& c) { return engine::UnzipRun(c, r); });
    // Comes before the busy check, so that a pending exception is the one the test sees.
    rec.bridge().rethrowPending();
    if (ran != ENGINE_RAN) throw std::runtime_error("the engine was busy");

    host.events.clear();
    for (const HostEvent& e : rec.events()) {
        switch (e.msg) {
        case MSG_ENGINE_STATUS:
            host.events.push_back({UnzipEvent::Kind::Status, 0, e.text, {}});
            break;
        case MSG_ENGINE_WARNING:
            host.events.push_back({UnzipEvent::Kind::Warning, 0, e.text, {}});
            break;
        case MSG_ENGINE_ERROR:
            host.events.push_back({UnzipEvent::Kind::Error, static_cast<int>(e.wparam), e.text, {}});
            break;
        case MSG_ENGINE_OVERWRITE: {
            // The question is copied field by field into the event, so tests can look at it after
            // the recording host is gone.
            engine::OverwriteInfo q;
            q.diskPath = e.query->existingPath;
            q.diskDateTime = e.query->existingDateTime;
            q.diskSize = e.query->existingSize;
            q.memberName = e.query->memberName;
            q.memberDateTime = e.query->memberDateTime;
            q.memberSize = e.query->memberSize;
            q.offerAll = e.query->allowYesToAll;
            host.events.push_back({UnzipEvent::Kind::Overwrite, 0, q.diskPath, q});
            break;
        }
        case MSG_ENGINE_PASSWORD:
            host.passwordQuestions.push_back(e.text);
            break;
        case MSG_ENGINE_PROGRESS:
            // Each progress message replaces the position, so the last one remains.
            host.lastPosition = e.wparam;
            ++host.progressMessages;
            break;
        default:
            break;
        }
    }
    return r.result;
}

// Sets neither kind nor names: tar, gzip and Microsoft compress callers fill those in afterwards.
engine::UnzipJob ExtractJob(const fs::path& archive, const fs::path& target, bool usePaths, bool overwrite) {
    engine::UnzipJob j;
    j.archive = archive.string();
    j.target = target.string();
    j.usePaths = usePaths;
    j.overwrite = overwrite;
    return j;
}

engine::UnzipJob TestJob(const fs::path& archive) {
    engine::UnzipJob j;
    j.archive = archive.string();
    return j;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes missing parent folders and replaces any earlier contents.
void WriteFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << data;
}

std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // is_regular_file() follows links, so the second test is what keeps a link to a file out of
    // the map.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && !e.is_symlink()) out[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
    return out;
}

std::vector<std::string> EntriesUnder(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no set order; sorting lets tests compare with a literal list.
    std::sort(out.begin(), out.end());
    return out;
}

std::uint32_t CrcOf(const std::string& data) {
    return engine::Crc32(0, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

std::vector<ManifestLine> Manifest() {
    std::vector<ManifestLine> out;
    std::ifstream in(DataPath("MANIFEST.tsv"));
    std::string line;
    std::getline(in, line);   // the heading
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string cell;
        while (std::getline(s, cell, '\t')) f.push_back(cell);
        // Column 10 is read below, so eleven cells are needed. The digit check keeps std::stoull
        // from throwing and drops lines whose size is not a plain number, such as "-".
        if (f.size() < 11 || f[3].empty() || f[3].find_first_not_of("0123456789") != std::string::npos) continue;
        ManifestLine m;
        m.archive = f[0];
        m.kind = f[1];
        m.member = f[2];
        m.size = std::stoull(f[3]);
        m.method = f[5];
        m.crc = f[6];
        m.mtime = f[7];
        m.encrypted = f[8];
        m.notes = f[10];
        out.push_back(m);
    }
    return out;
}

std::int64_t ManifestTime(const std::string& text) {
    std::tm tm{};
    if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6)
        return -1;
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC, so the result does not depend on the time zone of the
    // machine.
    return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace orvane::testing
