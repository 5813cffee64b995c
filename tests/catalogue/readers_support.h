// Helpers of the directory-reader tests: the fixture manifest, DOS times as
// text, temporary copies of fixtures (whole, cut or patched) and collecting
// what a walker lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/readutil.h"
#include "platform/files.h"
#include "support/testdata.h"

namespace orvane::testing {

// Every expectation on times is written in UTC, as the fixtures were made.
inline void UseTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

struct ManifestMember {
    std::string path;
    std::uint64_t size = 0;
    std::string packed;    // "-" when the manifest does not give it
    std::string mtime;     // "YYYY-MM-DD HH:MM:SS" or "-"
    bool encrypted = false;
};

// The manifest's members of one archive, without directory entries.
inline std::vector<ManifestMember> ManifestOf(const std::string& archive) {
    std::ifstream in(DataPath("MANIFEST.tsv"));
    std::vector<ManifestMember> out;
    std::string line;
    std::getline(in, line);   // column titles
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '\t');) f.push_back(cell);
        if (f.size() < 9 || f[0] != archive || f[1].rfind("tar(in", 0) == 0) continue;
        if (f[2].empty() || f[2].back() == '/') continue;
        ManifestMember m;
        m.path = f[2];
        m.size = std::strtoull(f[3].c_str(), nullptr, 10);
        m.packed = f[4];
        m.mtime = f[7];
        m.encrypted = f[8] == "yes";
        out.push_back(m);
    }
    return out;
}

inline std::string DosText(std::uint32_t dos) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", (dos >> 25) + 1980, (dos >> 21) & 15,
                  (dos >> 16) & 31, (dos >> 11) & 31, (dos >> 5) & 63, (dos & 31) * 2);
    return buf;
}

// A manifest time as the DOS form shows it: odd seconds round up.
inline std::string EvenSeconds(const std::string& text) {
    std::tm tm{};
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return text;
    std::time_t t = timegm(&tm);
    t += t & 1;
    std::tm out{};
    gmtime_r(&t, &out);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &out);
    return buf;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline File OpenBytes(const TempDir& dir, const std::string& bytes, const std::string& name = "archive") {
    std::filesystem::path p = dir / name;
    WriteBytes(p, bytes);
    return File::Open(p.string());
}

inline void PutLe16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Collects what a walker lists.
struct Listing {
    std::vector<ListedMember> members;
    MemberFn fn() {
        return [this](const ListedMember& m) { members.push_back(m); };
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& m : members)
            if (!m.path.empty() && m.path.back() != '/') out.push_back(m.path);
        return out;
    }
};

// The listed members, directory entries left out, as the manifest has them.
inline void ExpectMatchesManifest(const Listing& got, const std::string& archive, bool checkPacked = true) {
    std::vector<ManifestMember> want = ManifestOf(archive);
    ASSERT_FALSE(want.empty()) << archive;
    std::vector<const ListedMember*> files;
    for (const auto& m : got.members)
        if (!m.path.empty() && m.path.back() != '/') files.push_back(&m);
    ASSERT_EQ(files.size(), want.size()) << archive;
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(archive + ": " + want[i].path);
        EXPECT_EQ(files[i]->path, want[i].path);
        EXPECT_EQ(files[i]->size, want[i].size);
        if (checkPacked && want[i].packed != "-") { EXPECT_EQ(std::to_string(files[i]->packed), want[i].packed); }
        if (want[i].mtime != "-") { EXPECT_EQ(DosText(files[i]->dosDateTime), EvenSeconds(want[i].mtime)); }
        EXPECT_EQ(files[i]->encrypted, want[i].encrypted);
    }
}

// A small deterministic generator for corruption tests.
struct Lcg {
    std::uint64_t state;
    explicit Lcg(std::uint64_t seed) : state(seed) {}
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

}  // namespace orvane::testing
