// Helpers for tests of archives we write: a reader of finished archives
// written independently of the engine's own record code, file-tree builders
// and a runner for the peer archivers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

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

// Files in a directory whose names start with "_Z" (temporary archives).
std::vector<std::string> TempLeftovers(const std::filesystem::path& dir);

}  // namespace orvane::testing
