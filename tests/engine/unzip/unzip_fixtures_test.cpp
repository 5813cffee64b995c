// Every archive of tests/data that the built-in engine handles extracts to
// the files MANIFEST.tsv lists (size, CRC-32, modification time), and tests
// clean; the rest are refused with the engine's message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// Methods the engine decodes itself; anything else goes to the external
// program and is "unknown compression" here.
bool BuiltInMethod(const std::string& method) {
    // Each entry is matched as a prefix at position 0, so further text after the closing bracket
    // in the manifest does no harm. The bracketed number keeps close names apart: "deflate(8)"
    // does not match "deflate64(9)".
    for (const char* m : {"stored(0)", "shrink(1)", "reduce1(2)", "reduce2(3)", "reduce3(4)", "reduce4(5)",
                          "implode(6)", "deflate(8)", "deflate64(9)", "bzip2(12)", "lzma(14)", "zstd(93)",
                          "xz(95)"})
        if (method.rfind(m, 0) == 0) return true;
    return false;
}

// Groups the manifest lines of one kind by archive. Members keep their manifest order, which
// ExtractSingle relies on when it takes the first one for the output name; the archives themselves
// come out sorted by path. Lines under "bad/" are left out, since the callers expect a result of
// 0.
std::map<std::string, std::vector<ManifestLine>> ByArchive(const std::string& kind) {
    std::map<std::string, std::vector<ManifestLine>> out;
    for (ManifestLine& m : Manifest())
        if (m.kind == kind && m.archive.rfind("bad/", 0) != 0) out[m.archive].push_back(m);
    return out;
}

// One encrypted member or one method outside the list rules out the whole archive, because the
// callers run it as a single job and expect 0 for all of it.
bool Handled(const std::vector<ManifestLine>& members) {
    for (const ManifestLine& m : members)
        if (m.encrypted == "yes" || !BuiltInMethod(m.method)) return false;
    return true;
}

// Whole seconds, the resolution ManifestTime gives, so the two compare exactly. A failed stat
// gives -1.
std::int64_t MtimeOf(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : -1;
}

// Compares one extracted file with its manifest line. The ASSERT leaves only this helper, so a
// missing file is reported and the caller still goes on to the next member.
void ExpectMember(const fs::path& file, const ManifestLine& m) {
    SCOPED_TRACE(m.archive + ": " + m.member);
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    std::string data = ReadFile(file);
    EXPECT_EQ(data.size(), m.size);
    // Eight hexadecimal digits and the terminator. The zero padding and capitals matter because
    // the CRC is compared as text with the manifest cell.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", CrcOf(data));
    EXPECT_EQ(crc, m.crc);
    // A "-" in the time column means that the manifest has no time to compare for this member.
    if (m.mtime != "-") {
        EXPECT_EQ(MtimeOf(file), ManifestTime(m.mtime));
    }
}

TEST(UnzipFixtures, ZipArchivesExtractAsListed) {
    // Counts the archives that got through every step. Without the floor at the end, a manifest
    // that yielded no lines would let the test pass with nothing checked.
    int checked = 0;
    for (const auto& [archive, members] : ByArchive("zip")) {
        if (!Handled(members)) continue;
        SCOPED_TRACE(archive);
        TempDir dir;
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ExtractJob(DataPath(archive), dir / "out"), host), 0) << host.transcript();
        std::set<std::string> expected;
        for (const ManifestLine& m : members) {
            // A trailing slash marks a directory member. It is not expected as a file, and
            // FilesUnder does not list directories either.
            if (m.member.back() == '/') continue;   // directories come only as parents
            ExpectMember(dir / "out" / m.member, m);
            expected.insert(m.member);
        }
        // Nothing else was written: no temporary files are left behind.
        for (const auto& [path, data] : FilesUnder(dir / "out")) EXPECT_TRUE(expected.count(path)) << path;
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

TEST(UnzipFixtures, ZipArchivesTestClean) {
    for (const auto& [archive, members] : ByArchive("zip")) {
        if (!Handled(members)) continue;
        SCOPED_TRACE(archive);
        TestUnzipHost host;
        EXPECT_EQ(RunJob(TestJob(DataPath(archive)), host), 0) << host.transcript();
        std::size_t files = 0;
        // The comparison adds 1 for a file and 0 for a directory. Three members of which one is
        // "docs/" give 2, so two "Testing ..." status lines are expected.
        for (const ManifestLine& m : members) files += m.member.back() != '/';
        EXPECT_EQ(host.count(Kind::Status), files);
        for (const std::string& s : host.texts(Kind::Status)) EXPECT_EQ(s.rfind("Testing ", 0), 0u) << s;
    }
}

// Deflate64, bzip2, LZMA (with and without the end marker), xz and zstd as
// 7-Zip (and, for zstd, the zstd program) wrote them.
TEST(UnzipFixtures, MethodsOfOtherArchiversExtract) {
    // Held in a named map for the whole test, because the loop below walks vectors that live
    // inside it.
    const std::map<std::string, std::vector<ManifestLine>> all = ByArchive("zip");
    for (const char* archive : {"zip/7z-deflate64.zip", "zip/7z-bzip2.zip", "zip/7z-lzma.zip",
                                "zip/7z-lzma-noeos.zip", "zip/7z-xz.zip", "zip/py-zstd.zip"}) {
        SCOPED_TRACE(archive);
        // Stops the test if the manifest lacks the archive; at() would throw on the next line.
        ASSERT_TRUE(all.count(archive));
        // Ties this list to BuiltInMethod: if a method were dropped there,
        // ZipArchivesExtractAsListed would skip the archive silently, but this line would fail.
        EXPECT_TRUE(Handled(all.at(archive)));
        TempDir dir;
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ExtractJob(DataPath(archive), dir / "out"), host), 0) << host.transcript();
        for (const ManifestLine& m : all.at(archive))
            if (m.member.back() != '/') ExpectMember(dir / "out" / m.member, m);
    }
}

TEST(UnzipFixtures, MethodsTheEngineLacksAreRefused) {
    for (const char* archive : {"zip/7z-ppmd.zip"}) {
        SCOPED_TRACE(archive);
        TempDir dir;
        TestUnzipHost host;
        EXPECT_EQ(RunJob(ExtractJob(DataPath(archive), dir / "out"), host), 2);
        // An ASSERT, because back() below needs at least one event. Using back() also requires the
        // refusal to be the last thing the host was told.
        ASSERT_EQ(host.count(Kind::Error), 1u) << host.transcript();
        EXPECT_EQ(host.events.back().text, "unknown compression");
        EXPECT_EQ(host.events.back().errorClass, 7000);
    }
}

TEST(UnzipFixtures, EncryptedMembersAreNotDecoded) {
    TempDir dir;
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(DataPath("zip/encrypted-zipcrypto.zip"), dir / "out"), host), 2);
    EXPECT_EQ(host.count(Kind::Warning), 3u) << host.transcript();
    // FilesUnder throws for a directory that does not exist, so this needs the target folder to be
    // there as well as to hold no files.
    EXPECT_TRUE(FilesUnder(dir / "out").empty());
}

TEST(UnzipFixtures, TarArchivesExtractAsListed) {
    for (const auto& [archive, members] : ByArchive("tar")) {
        SCOPED_TRACE(archive);
        TempDir dir;
        TestUnzipHost host;
        engine::UnzipJob job = ExtractJob(DataPath(archive), dir / "out");
        // ExtractJob leaves the kind at its default, so a tar job has to set it before the run.
        job.kind = engine::kKindTar;
        ASSERT_EQ(RunJob(job, host), 0) << host.transcript();
        std::set<std::string> expected;
        for (const ManifestLine& m : members) {
            // Regular files, empty ones too; links and directories are not
            // made (directories appear as parents of files).
            if (m.member == "-") continue;   // an archive without members
            if (m.member.back() == '/' || m.method == "symlink") {
                if (m.member.back() != '/') {
                    // symlink_status looks at the link itself. A plain exists() follows it and
                    // would miss a link whose destination is absent.
                    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out" / m.member))) << m.member;
                }
                continue;
            }
            ExpectMember(dir / "out" / m.member, m);
            expected.insert(m.member);
        }
        // Every expected file was already found by ExpectMember, so equal counts mean that nothing
        // extra was written. The set counts a member name listed twice only once, as it does on
        // disk.
        EXPECT_EQ(FilesUnder(dir / "out").size(), expected.size());
    }
}

TEST(UnzipFixtures, EmptyTarExtractsNothing) {
    TempDir dir;
    TestUnzipHost host;
    engine::UnzipJob job = ExtractJob(DataPath("tar/empty-archive.tar"), dir / "out");
    job.kind = engine::kKindTar;
    EXPECT_EQ(RunJob(job, host), 0) << host.transcript();
    EXPECT_TRUE(FilesUnder(dir / "out").empty());
}

// gzip, compress and Microsoft compress hold one member: the request names
// its output.
void ExtractSingle(const std::string& kind, int requestKind) {
    // Runs each archive of the kind as a job of its own, in a new folder.
    for (const auto& [archive, members] : ByArchive(kind)) {
        SCOPED_TRACE(archive);
        // All parts of a multi-member gzip go to one output, named after the first manifest line.
        const ManifestLine& m = members.front();
        TempDir dir;
        TestUnzipHost host;
        engine::UnzipJob job = ExtractJob(DataPath(archive), dir / "out");
        job.kind = requestKind;
        job.names = {m.member};
        ASSERT_EQ(RunJob(job, host), 0) << host.transcript();
        EXPECT_EQ(host.count(Kind::Error), 0u) << host.transcript();
        if (members.size() == 1) {
            ExpectMember(dir / "out" / m.member, m);
        } else {
            // Several gzip members come out one after another in one file.
            std::uint64_t total = 0;
            // The manifest gives size and CRC for each part, so only the sum of the sizes can be
            // checked against the joined file: parts of 5 and 7 bytes must give 12.
            for (const ManifestLine& part : members) total += part.size;
            EXPECT_EQ(fs::file_size(dir / "out" / m.member), total);
        }
        EXPECT_EQ(FilesUnder(dir / "out").size(), 1u);
    }
}

TEST(UnzipFixtures, GzipFilesExtractAsListed) { ExtractSingle("gz", engine::kKindGzip); }
// Compress files go through the same request kind as gzip, so the request does not tell the engine
// which of the two formats it gets.
TEST(UnzipFixtures, CompressFilesExtractAsListed) { ExtractSingle("Z", engine::kKindGzip); }
// SZDD and KWAJ share one request kind in the same way.
TEST(UnzipFixtures, SzddFilesExtractAsListed) { ExtractSingle("szdd", engine::kKindMsCompress); }
TEST(UnzipFixtures, KwajFilesExtractAsListed) { ExtractSingle("kwaj", engine::kKindMsCompress); }

}  // namespace
}  // namespace orvane::testing
