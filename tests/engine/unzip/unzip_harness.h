// Running the unzip engine in tests: a host that records what the engine
// sends and answers its questions from a script, and helpers to look at
// what a run left on disk.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/unzip/unzip_run.h"

namespace orvane::testing {

struct UnzipEvent {
    enum class Kind { Status, Warning, Error, Overwrite } kind;
    int errorClass = 0;
    std::string text;
    engine::OverwriteInfo query;
};

// What a run sent to its host and how the host answers; the run itself
// goes through the real request record, run frame and a recording host.
struct TestUnzipHost {
    // Overwrite questions take these answers in turn, then `defaultAnswer`
    // (Cancel unless changed).
    std::deque<int> overwriteAnswers;
    int defaultAnswer = 4;
    // Input arrives at the n-th pump (from 1) and the user answers "&Abort".
    int abortAtPump = 0;
    // Called at every pump with its number (from 1), while the engine runs.
    std::function<void(int pump)> onPump;
    // Password questions take these answers in turn (none: Cancel), then Cancel.
    std::deque<std::optional<std::string>> passwordAnswers;
    // The member named by each password question the engine asked.
    std::vector<std::string> passwordQuestions;

    std::vector<UnzipEvent> events;
    std::uint64_t lastPosition = 0;   // the last progress position, in units of 10,240 bytes
    std::size_t progressMessages = 0;

    std::vector<std::string> texts(UnzipEvent::Kind kind) const;
    std::size_t count(UnzipEvent::Kind kind) const { return texts(kind).size(); }
    std::string transcript() const;
};

// Runs a request through UNZIP's record and frame; returns the result field.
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
