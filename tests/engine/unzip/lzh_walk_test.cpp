// The LZH branch: every fixture extracts as MANIFEST.tsv lists it and as
// lhasa extracts it, tests clean, and hostile or damaged archives write
// nothing outside the target and lose nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

int RunLzh(const fs::path& archive, const fs::path* target, TestUnzipHost& host, bool overwrite = false) {
    engine::UnzipJob job = target ? ExtractJob(archive, *target, true, overwrite) : TestJob(archive);
    job.kind = engine::kKindLzh;
    return RunJob(job, host);
}

std::map<std::string, std::vector<ManifestLine>> LzhArchives() {
    std::map<std::string, std::vector<ManifestLine>> out;
    for (ManifestLine& m : Manifest())
        if (m.kind == "lzh" && m.archive.rfind("lzh/", 0) == 0) out[m.archive].push_back(m);
    return out;
}

bool IsDirectoryMember(const ManifestLine& m) { return m.method == "-lhd-"; }
bool IsLinkMember(const ManifestLine& m) { return m.method == "symlink"; }

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The regular files under a directory, names lower-cased: lhasa lower-cases
// the names of DOS archives on its way out, the engine keeps them.
std::map<std::string, std::string> FilesByLowerName(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (auto& [name, data] : FilesUnder(dir)) out[Lower(name)] = data;
    return out;
}

bool HaveLhasa() { return std::system("command -v lhasa >/dev/null 2>&1") == 0; }

TEST(LzhWalk, EveryFixtureExtractsAsListed) {
    int files = 0, dirs = 0;
    for (const auto& [archive, members] : LzhArchives()) {
        SCOPED_TRACE(archive);
        TempDir dir;
        const fs::path out = dir.path() / "out";
        TestUnzipHost host;
        const bool hasLink = std::any_of(members.begin(), members.end(), IsLinkMember);
        const int result = RunLzh(DataPath(archive), &out, host);
        // A symbolic link is refused with a warning, and the run says so.
        EXPECT_EQ(result, hasLink ? engine::kUnzipFailed : engine::kUnzipOk) << host.transcript();
        EXPECT_EQ(host.count(Kind::Warning), hasLink ? 1u : 0u) << host.transcript();
        for (const ManifestLine& m : members) {
            SCOPED_TRACE(m.member);
            if (IsLinkMember(m)) {
                const std::string linkName = m.member.substr(0, m.member.find('|'));
                EXPECT_FALSE(fs::exists(fs::symlink_status(out / linkName)));
                continue;
            }
            if (IsDirectoryMember(m)) {
                EXPECT_TRUE(fs::is_directory(out / m.member));
                ++dirs;
                continue;
            }
            const fs::path file = out / m.member;
            ASSERT_TRUE(fs::is_regular_file(file));
            const std::string data = ReadFile(file);
            EXPECT_EQ(data.size(), m.size);
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08X", CrcOf(data));
            EXPECT_EQ(crc, m.crc);
            // DOS times are local (the tests run in UTC); Unix times reach a
            // DOS time's two-second steps.
            const int year = std::atoi(m.mtime.c_str());
            if (year >= 1980 && year <= 2107) {
                struct stat st;
                ASSERT_EQ(::stat(file.c_str(), &st), 0);
                EXPECT_NEAR(static_cast<double>(st.st_mtime), static_cast<double>(ManifestTime(m.mtime)), 2.0);
            }
            ++files;
        }
    }
    EXPECT_GE(files, 25);
    EXPECT_GE(dirs, 5);
}

TEST(LzhWalk, EveryFixtureTestsClean) {
    for (const auto& [archive, members] : LzhArchives()) {
        SCOPED_TRACE(archive);
        TestUnzipHost host;
        EXPECT_EQ(RunLzh(DataPath(archive), nullptr, host), engine::kUnzipOk) << host.transcript();
        EXPECT_EQ(host.count(Kind::Error), 0u);
        EXPECT_EQ(host.count(Kind::Warning), 0u);
    }
}

TEST(LzhWalk, SameBytesAsLhasa) {
    if (!HaveLhasa()) GTEST_SKIP() << "lhasa is not installed";
    int compared = 0;
    for (const auto& [archive, members] : LzhArchives()) {
        SCOPED_TRACE(archive);
        TempDir dir;
        const fs::path ours = dir.path() / "ours", theirs = dir.path() / "theirs";
        fs::create_directories(theirs);
        TestUnzipHost host;
        RunLzh(DataPath(archive), &ours, host);
        const std::string cmd = "cd '" + theirs.string() + "' && lhasa xq '" + fs::absolute(DataPath(archive)).string() +
                                "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // lhasa makes links; the engine never does: compare regular files.
        const auto a = FilesByLowerName(ours), b = FilesByLowerName(theirs);
        EXPECT_EQ(a.size(), b.size());
        for (const auto& [name, data] : b) {
            auto it = a.find(name);
            ASSERT_NE(it, a.end()) << name;
            EXPECT_TRUE(it->second == data) << name;
            ++compared;
        }
    }
    EXPECT_GE(compared, 20);
}

}  // namespace
}  // namespace orvane::testing
