// A stub in front of an archive with the offsets moved: the result is the
// same file that Info-ZIP's "zip -A" makes, unzipsfx runs it, and unzip and
// 7zz read it without complaint. Damaged input writes nothing.
#include "engine/zip/zip_adjust.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "formats/littleendian.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace orvane::zip {
namespace {

namespace fs = std::filesystem;
using orvane::testing::ReadFile;
using orvane::testing::RunTool;
using orvane::testing::TempDir;
using orvane::testing::WriteFile;

constexpr const char* kStub = "/usr/bin/unzipsfx";

class Fd {
public:
    Fd(const fs::path& p, int flags) : fd_(::open(p.c_str(), flags | O_CLOEXEC, 0644)) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

AdjustOutcome Make(const fs::path& stub, const fs::path& archive, const fs::path& out) {
    Fd s(stub, O_RDONLY), a(archive, O_RDONLY), o(out, O_WRONLY | O_CREAT | O_TRUNC);
    return WriteSelfExtractor(s.get(), a.get(), o.get());
}

class SelfExtractor : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kStub)) GTEST_SKIP() << "unzipsfx is not installed";
        WriteFile(tmp / "in/a.txt", "hello\n");
        WriteFile(tmp / "in/sub/b.bin", orvane::testing::RandomBytes(70000, 7));
        WriteFile(tmp / "in/sub/empty", "");
        archive = tmp / "t.zip";
        ASSERT_EQ(RunTool({"zip", "-q", "-r", archive.string(), "."}, tmp / "in").status, 0);
        ASSERT_EQ(RunTool({"zip", "-q", "-z", archive.string()}, {}).status, 0);   // empty comment is fine
    }
    TempDir tmp;
    fs::path archive;
};

TEST_F(SelfExtractor, IsWhatZipAMakesAndRunsAndTests) {
    const fs::path ours = tmp / "ours.exe";
    const AdjustOutcome o = Make(kStub, archive, ours);
    ASSERT_EQ(o.status, AdjustStatus::Ok);
    EXPECT_EQ(o.shift, fs::file_size(kStub));
    EXPECT_EQ(o.written, fs::file_size(ours));
    EXPECT_EQ(ReadFile(archive), ReadFile(tmp / "t.zip")) << "the archive itself is untouched";

    // The peer's own adjustment of the same bytes.
    const fs::path theirs = tmp / "theirs.exe";
    WriteFile(theirs, ReadFile(kStub) + ReadFile(archive));
    ASSERT_EQ(RunTool({"zip", "-q", "-A", theirs.string()}).status, 0);
    EXPECT_TRUE(ReadFile(ours) == ReadFile(theirs)) << "differs from zip -A";

    const auto test = RunTool({"unzip", "-t", ours.string()});
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_EQ(test.output.find("extra bytes"), std::string::npos) << test.output;
    const auto seven = RunTool({"7zz", "t", ours.string()});
    EXPECT_EQ(seven.status, 0) << seven.output;
    // 7zz tries a file named .exe as a Windows program first and warns that
    // it is none; the archive itself must test clean.
    EXPECT_NE(seven.output.find("Everything is Ok"), std::string::npos) << seven.output;

    fs::permissions(ours, fs::perms::owner_all);
    const auto run = RunTool({ours.string(), "-d", (tmp / "out").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("off by"), std::string::npos) << "the stub had to correct offsets: " << run.output;
    for (const char* name : {"a.txt", "sub/b.bin", "sub/empty"})
        EXPECT_TRUE(ReadFile(tmp / "out" / name) == ReadFile(tmp / "in" / name)) << name;
}

// An archive with bytes in front already (a self-extractor made before)
// keeps working: its own prefix counts too.
TEST_F(SelfExtractor, AnArchiveWithAPrefixIsMovedByBoth) {
    const fs::path prefixed = tmp / "prefixed.zip";
    WriteFile(prefixed, std::string(1000, 'x') + ReadFile(archive));
    const fs::path out = tmp / "twice.exe";
    const AdjustOutcome o = Make(kStub, prefixed, out);
    ASSERT_EQ(o.status, AdjustStatus::Ok);
    EXPECT_EQ(o.shift, fs::file_size(kStub) + 1000);
    const auto test = RunTool({"unzip", "-t", out.string()});
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_EQ(test.output.find("extra bytes"), std::string::npos) << test.output;
}

struct DamageCase {
    const char* what;
    std::function<void(std::string&)> damage;
    AdjustStatus status;
};

TEST_F(SelfExtractor, DamagedArchivesWriteNothing) {
    const std::string good = ReadFile(archive);
    const std::size_t end = good.rfind(std::string("PK\5\6", 4));
    ASSERT_NE(end, std::string::npos);
    auto at = [end](std::string& s, std::size_t field) { return reinterpret_cast<std::uint8_t*>(s.data() + end + field); };
    const DamageCase cases[] = {
        {"no end record", [](std::string& s) { s = "just some text, not an archive"; }, AdjustStatus::NotZip},
        {"a later disk of a spanned set", [&](std::string& s) { StoreLe16(at(s, 4), 1); }, AdjustStatus::Spanned},
        {"entries on other disks", [&](std::string& s) { StoreLe16(at(s, 8), Le16(at(s, 8)) - 1); },
         AdjustStatus::Spanned},
        {"ZIP64 marker in the end record", [&](std::string& s) { StoreLe32(at(s, 16), 0xFFFFFFFF); },
         AdjustStatus::Zip64},
        {"directory larger than the file", [&](std::string& s) { StoreLe32(at(s, 12), 0x7FFFFFFF); },
         AdjustStatus::Damaged},
        {"directory offset past where it lies", [&](std::string& s) { StoreLe32(at(s, 16), Le32(at(s, 16)) + 5); },
         AdjustStatus::Damaged},
        {"a member's local header gone",
         [](std::string& s) { s[0] = 'Q'; }, AdjustStatus::Damaged},
        {"one entry too many", [&](std::string& s) {
             StoreLe16(at(s, 8), Le16(at(s, 8)) + 1);
             StoreLe16(at(s, 10), Le16(at(s, 10)) + 1);
         }, AdjustStatus::Damaged},
    };
    for (const DamageCase& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        const fs::path in = tmp / "damaged.zip", out = tmp / "damaged.exe";
        WriteFile(in, bytes);
        EXPECT_EQ(Make(kStub, in, out).status, c.status) << c.what;
        EXPECT_EQ(fs::file_size(out), 0u) << c.what;
    }
}

TEST(SelfExtractorInput, AnEmptyStubOrADirectoryIsAReadFailure) {
    TempDir tmp;
    WriteFile(tmp / "empty", "");
    WriteFile(tmp / "a.zip", "x");
    EXPECT_EQ(Make(tmp / "empty", tmp / "a.zip", tmp / "o").status, AdjustStatus::ReadFailed);
    Fd dir(tmp.path(), O_RDONLY | O_DIRECTORY), a(tmp / "a.zip", O_RDONLY), o(tmp / "o", O_WRONLY);
    EXPECT_EQ(WriteSelfExtractor(dir.get(), a.get(), o.get()).status, AdjustStatus::ReadFailed);
}

}  // namespace
}  // namespace orvane::zip
