#include "unzip_harness.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/unzip_crc.h"
#include "support/testdata.h"

namespace orvane::testing {

namespace fs = std::filesystem;

bool TestUnzipHost::status(std::string_view text) {
    events.push_back({UnzipEvent::Kind::Status, 0, std::string(text), {}});
    return progress(0);
}

bool TestUnzipHost::progress(std::uint64_t n) {
    bytes += n;
    ++progressCalls;
    return abortAtProgress == 0 || progressCalls != abortAtProgress;
}

int TestUnzipHost::askOverwrite(const engine::OverwriteInfo& q) {
    events.push_back({UnzipEvent::Kind::Overwrite, 0, q.diskPath, q});
    if (overwriteAnswers.empty()) return defaultAnswer;
    int a = overwriteAnswers.front();
    overwriteAnswers.pop_front();
    return a;
}

void TestUnzipHost::warning(std::string_view text) {
    events.push_back({UnzipEvent::Kind::Warning, 0, std::string(text), {}});
}

void TestUnzipHost::error(int errorClass, std::string_view text) {
    events.push_back({UnzipEvent::Kind::Error, errorClass, std::string(text), {}});
}

std::vector<std::string> TestUnzipHost::texts(UnzipEvent::Kind kind) const {
    std::vector<std::string> out;
    for (const UnzipEvent& e : events)
        if (e.kind == kind) out.push_back(e.text);
    return out;
}

std::string TestUnzipHost::transcript() const {
    std::string out;
    static const char* kNames[] = {"status", "warning", "error", "overwrite"};
    for (const UnzipEvent& e : events) {
        out += kNames[static_cast<int>(e.kind)];
        if (e.errorClass) out += " " + std::to_string(e.errorClass);
        out += ": " + e.text + "\n";
    }
    return out;
}

int RunJob(const engine::UnzipJob& job, TestUnzipHost& host) { return engine::RunUnzip(job, host); }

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

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << data;
}

std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && !e.is_symlink()) out[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
    return out;
}

std::vector<std::string> EntriesUnder(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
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
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace orvane::testing
