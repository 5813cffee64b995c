// Helpers for the zip engine's tests: a host that records every message, a
// reader of finished archives written independently of the engine's own
// record code, file-tree builders and a runner for the peer archivers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ihost.h"
#include "engine/zip.h"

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
};

// One member as the central directory describes it, with the raw bytes of
// its local header, data and descriptor.
struct RawMember {
    std::uint16_t madeBy = 0, needed = 0, flags = 0, method = 0;
    std::uint32_t dosTime = 0, crc = 0, csize = 0, usize = 0;
    std::uint16_t internalAttr = 0;
    std::uint32_t externalAttr = 0, offset = 0;
    std::string name;
    std::string centralExtra, comment;
    std::string localBytes;   // local header to the end of the member's data
};

struct RawZip {
    bool ok = false;
    std::string error;
    std::uint64_t prefix = 0;        // offset of the first local header
    std::vector<RawMember> members;
    std::string comment;
    std::uint64_t fileSize = 0;
    const RawMember* find(std::string_view name) const;
};

// Reads an archive from its end record (no engine code involved).
RawZip ReadRawZip(const std::filesystem::path& path);

struct ToolResult {
    int status = -1;
    std::string output;   // standard output and error
};
// Runs a program with arguments, in `cwd` when given, with LC_ALL=C.UTF-8.
ToolResult RunTool(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {});

void WriteFile(const std::filesystem::path& path, std::string_view content);
std::string ReadFile(const std::filesystem::path& path);
// Sets a file's modification time (local wall clock, seconds since 1970).
void SetMtime(const std::filesystem::path& path, std::int64_t seconds);
std::string TextOfSize(std::size_t n, unsigned seed);
std::string RandomBytes(std::size_t n, unsigned seed);

// Seconds since 1970 of a local wall-clock time.
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);

// Changes the working directory for the life of the object.
class ChangeDir {
public:
    explicit ChangeDir(const std::filesystem::path& to);
    ~ChangeDir();
    ChangeDir(const ChangeDir&) = delete;
    ChangeDir& operator=(const ChangeDir&) = delete;

private:
    std::filesystem::path old_;
};

// A DOS date-time from its parts (local time).
std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second);

// Runs the engine with the given options; names are file specifications.
struct ZipOutcome {
    int result = -1;
    RecordingZipHost host;
};
ZipOutcome RunZip(const zip::ZipJob& job);
// The same with a host of the caller's.
int RunZipWith(const zip::ZipJob& job, RecordingZipHost& host);
zip::ZipJob Job(const std::filesystem::path& archive, int action, std::vector<std::string> names);

// Files in a directory whose names start with "_Z" (temporary archives).
std::vector<std::string> TempLeftovers(const std::filesystem::path& dir);

}  // namespace orvane::testing
