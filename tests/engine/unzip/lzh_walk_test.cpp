// The LZH branch: every fixture extracts as MANIFEST.tsv lists it and as
// lhasa extracts it, tests clean, and hostile or damaged archives write
// nothing outside the target and lose nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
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

// The hostile archives of tests/data/bad: names that climb or start at
// the root stay inside the target; a link is never made, so the file of the
// same name that follows it is written as a file and nothing reaches the
// link's target.
struct HostileCase {
    const char* archive;
    std::vector<std::string> expected;   // everything the target holds afterwards
    int result;
};

TEST(LzhWalk, HostileArchivesStayInsideTheTarget) {
    const HostileCase cases[] = {
        {"bad/lzh-abspath.lzh", {"tmp", "tmp/absolute_path.txt"}, engine::kUnzipOk},
        {"bad/lzh-dotdot.lzh", {"evil1.txt", "foo", "foo/evil2.txt"}, engine::kUnzipOk},
        {"bad/lzh-symlink-then-file.lzh", {"foo.txt"}, engine::kUnzipFailed},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.archive);
        TempDir dir;
        const fs::path out = dir.path() / "a" / "out";
        TestUnzipHost host;
        EXPECT_EQ(RunLzh(DataPath(c.archive), &out, host), c.result) << host.transcript();
        std::vector<std::string> got = EntriesUnder(out);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
        // Nothing beside the target either.
        for (const std::string& e : EntriesUnder(dir.path() / "a")) EXPECT_EQ(e.rfind("out", 0), 0u) << e;
        for (auto& e : got) EXPECT_FALSE(fs::is_symlink(out / e)) << e;
    }
}

TEST(LzhWalk, SymbolicLinkNeverMadeNorFollowed) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    TestUnzipHost host;
    RunLzh(DataPath("bad/lzh-symlink-then-file.lzh"), &out, host);
    EXPECT_FALSE(fs::exists(out / "bar.txt"));
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(out / "foo.txt")));
    EXPECT_EQ(ReadFile(out / "foo.txt"), "hello world\n");
    const auto warnings = host.texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("symbolic link"), std::string::npos) << warnings[0];
}

TEST(LzhWalk, CutShortMemberIsReportedAndNotWritten) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    TestUnzipHost host;
    EXPECT_EQ(RunLzh(DataPath("bad/lzh-truncated.lzh"), &out, host), engine::kUnzipFailed);
    EXPECT_EQ(host.count(Kind::Error), 1u) << host.transcript();
    EXPECT_TRUE(FilesUnder(out).empty());
}

// The offset of the first member's data and its size fields, for a level-0
// or level-1 header, whose checksum covers bytes 2 to the header's end.
void FixChecksum(std::string& a, std::size_t at = 0) {
    const std::size_t total = static_cast<unsigned char>(a[at]) + 2u;
    unsigned sum = 0;
    for (std::size_t i = at + 2; i < at + total; ++i) sum += static_cast<unsigned char>(a[i]);
    a[at + 1] = static_cast<char>(sum & 0xFF);
}

// Damage to one member: its output is dropped, an existing file of its name
// survives, and the members after it are still extracted.
TEST(LzhWalk, DamagedMemberCostsOnlyItself) {
    const std::string original = ReadFile(DataPath("lzh/jlha-h0-lh5.lzh"));
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
        const char* message;
    };
    const std::size_t header = static_cast<unsigned char>(original[0]) + 2u;
    const Damage cases[] = {
        {"a flipped data byte", [&](std::string& a) { a[header + 300] ^= 0x5A; }, "damaged"},
        {"a wrong CRC", [&](std::string& a) {
             const std::size_t n = static_cast<unsigned char>(a[21]);
             a[22 + n] ^= 1;
             FixChecksum(a);
         }, "Bad CRC"},
        {"a smaller original size", [&](std::string& a) {
             a[11] = static_cast<char>(static_cast<unsigned char>(a[11]) - 100);
             FixChecksum(a);
         }, "damaged"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        TempDir dir;
        std::string bytes = original;
        d.apply(bytes);
        const fs::path archive = dir.path() / "damaged.lzh", out = dir.path() / "out";
        WriteFile(archive, bytes);
        WriteFile(out / "readme.txt", "keep me");
        TestUnzipHost host;
        EXPECT_EQ(RunLzh(archive, &out, host, true), engine::kUnzipFailed);
        const auto errors = host.texts(Kind::Error);
        ASSERT_EQ(errors.size(), 1u) << host.transcript();
        EXPECT_NE(errors[0].find(d.message), std::string::npos) << errors[0];
        EXPECT_EQ(ReadFile(out / "readme.txt"), "keep me");
        EXPECT_EQ(ReadFile(out / "docs/manual.txt").size(), 21000u);
        EXPECT_EQ(ReadFile(out / "thousand.txt").size(), 1000u);
        TestUnzipHost tester;
        EXPECT_EQ(RunLzh(archive, nullptr, tester), engine::kUnzipFailed);
    }
}

// A file that is not an LZH archive at all, or only a prefix of nothing.
TEST(LzhWalk, NotAnArchiveIsRefused) {
    for (const std::string& bytes : {std::string(), std::string("hello, not an archive"), std::string(30000, '-')}) {
        TempDir dir;
        const fs::path archive = dir.path() / "x.lzh", out = dir.path() / "out";
        WriteFile(archive, bytes);
        TestUnzipHost host;
        EXPECT_EQ(RunLzh(archive, &out, host), engine::kUnzipFailed);
        EXPECT_EQ(host.count(Kind::Error), 1u) << host.transcript();
        EXPECT_TRUE(FilesUnder(out).empty());
    }
}

// A self-extracting prefix in front of the archive is passed over.
TEST(LzhWalk, PrefixedArchiveExtracts) {
    TempDir dir;
    const fs::path archive = dir.path() / "sfx.exe", out = dir.path() / "out";
    WriteFile(archive, "MZ" + std::string(5000, 'x') + ReadFile(DataPath("lzh/unix114i-h1-lh6.lzh")));
    TestUnzipHost host;
    EXPECT_EQ(RunLzh(archive, &out, host), engine::kUnzipOk) << host.transcript();
    EXPECT_EQ(CrcOf(ReadFile(out / "gpl-2")), 0x4E46F4A1u);
}

// Only the selected members are written; directories only with paths.
TEST(LzhWalk, SelectionAndPaths) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    engine::UnzipJob job = ExtractJob(DataPath("lzh/jlha-h1-lh6.lzh"), out, false);
    job.kind = engine::kKindLzh;
    job.names = {"docs/notes/todo.txt", "data/zeros.bin"};
    TestUnzipHost host;
    EXPECT_EQ(RunJob(job, host), engine::kUnzipOk) << host.transcript();
    std::vector<std::string> got = EntriesUnder(out);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"todo.txt", "zeros.bin"}));
}

// A level-0 member with stored data; `unixMode` adds the Unix extension
// (system "U", time, mode, owner) after the CRC-16.
std::string Level0Member(const std::string& method, const std::string& name, const std::string& data,
                         int unixMode = -1) {
    auto le = [](std::string& s, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    unsigned crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    std::string body = method;
    le(body, data.size(), 4);
    le(body, data.size(), 4);
    le(body, 0x5A2E6B20, 4);   // 2025-01-14 13:25:00
    body += '\x20';
    body += '\0';
    body += static_cast<char>(name.size());
    body += name;
    le(body, crc, 2);
    if (unixMode >= 0) {
        body += 'U';
        body += '\0';
        le(body, 1736861100, 4);
        le(body, static_cast<std::uint64_t>(unixMode), 2);
        le(body, 1000, 2);
        le(body, 1000, 2);
    }
    std::string h(2, '\0');
    h[0] = static_cast<char>(body.size());
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    h[1] = static_cast<char>(sum & 0xFF);
    return h + body + data;
}

// Names of DOS hosts are code page 437; names of Unix hosts UTF-8 when
// valid. A Unix member whose mode says link is refused whatever its method;
// a method the engine does not know costs only its member.
TEST(LzhWalk, NamesLinksAndUnknownMethods) {
    TempDir dir;
    const fs::path archive = dir.path() / "made.lzh", out = dir.path() / "out";
    WriteFile(archive, Level0Member("-lh0-", "M\x81LLER.TXT", "dos name") +
                           Level0Member("-lh0-", "caf\xC3\xA9.txt", "unix name", 0100644) +
                           Level0Member("-lh0-", "link", "target", 0120777) +
                           Level0Member("-lh2-", "old.bin", "xxxx") + Level0Member("-lz4-", "last.txt", "last") +
                           std::string(1, '\0'));
    TestUnzipHost host;
    EXPECT_EQ(RunLzh(archive, &out, host), engine::kUnzipFailed);
    std::vector<std::string> got = EntriesUnder(out);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"M\xC3\xBCLLER.TXT", "caf\xC3\xA9.txt", "last.txt"}));
    EXPECT_EQ(ReadFile(out / "caf\xC3\xA9.txt"), "unix name");
    const auto warnings = host.texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 2u) << host.transcript();
    EXPECT_NE(warnings[0].find("symbolic link"), std::string::npos);
    EXPECT_NE(warnings[1].find("-lh2-"), std::string::npos);
}

}  // namespace
}  // namespace orvane::testing
