// Running the unzip engine in tests: a host that records what the engine
// sends and answers its questions from a script, and helpers to look at
// what a run left on disk.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/unzip_run.h"

namespace orvane::testing {

struct UnzipEvent {
    enum class Kind { Status, Warning, Error, Overwrite } kind;
    int errorClass = 0;
    std::string text;
    engine::OverwriteInfo query;
};

class TestUnzipHost final : public engine::UnzipHost {
public:
    // Overwrite questions take these answers in turn, then `defaultAnswer`
    // (Cancel unless changed).
    std::deque<int> overwriteAnswers;
    int defaultAnswer = 4;
    // The n-th progress report (from 1) comes back as "abort".
    int abortAtProgress = 0;

    std::vector<UnzipEvent> events;
    std::uint64_t bytes = 0;
    int progressCalls = 0;

    bool status(std::string_view text) override;
    bool progress(std::uint64_t n) override;
    int askOverwrite(const engine::OverwriteInfo& q) override;
    void warning(std::string_view text) override;
    void error(int errorClass, std::string_view text) override;

    std::vector<std::string> texts(UnzipEvent::Kind kind) const;
    std::size_t count(UnzipEvent::Kind kind) const { return texts(kind).size(); }
    std::string transcript() const;
};

// Runs a request; the host records.
int RunJob(const engine::UnzipJob& job, TestUnzipHost& host);

// Shortcuts for the common requests.
engine::UnzipJob ExtractJob(const std::filesystem::path& archive, const std::filesystem::path& target,
                            bool usePaths = true, bool overwrite = false);
engine::UnzipJob TestJob(const std::filesystem::path& archive);

// The regular files under a directory, by path relative to it.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& dir);
// Everything under a directory (files, directories, links), relative paths.
std::vector<std::string> EntriesUnder(const std::filesystem::path& dir);

std::uint32_t CrcOf(const std::string& data);
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& data);

// One line of tests/data/MANIFEST.tsv.
struct ManifestLine {
    std::string archive, kind, member, method, crc, mtime, encrypted, notes;
    std::uint64_t size = 0;
};
std::vector<ManifestLine> Manifest();
// "YYYY-MM-DD HH:MM:SS" as seconds since 1970, read as UTC.
std::int64_t ManifestTime(const std::string& text);

}  // namespace orvane::testing
