// orvane-cli extract, add, freshen, update and move through the Add and
// Extract operations: patterns as the Extract dialog's "Files:" takes them,
// and ARJ archives written and (when the settings name it) read by the real
// arj, seen through a wrapper that records every call.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/reset.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::RunTool;
using testing::TempDir;
using testing::ToolResult;

const std::string kCli = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";

ToolResult Cli(std::vector<std::string> args, const fs::path& cwd) {
    args.insert(args.begin(), kCli);
    return RunTool(args, cwd);
}

std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

class CliAddExtract : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetProgramState();
        src_ = dir_.path() / "src";
        fs::create_directories(src_ / "SUB");
        testing::WriteFile(src_ / "a.txt", "alpha\n");
        testing::WriteFile(src_ / "b.doc", "bravo\n");
        testing::WriteFile(src_ / "SUB" / "c.txt", "charlie\n");
        testing::WriteFile(src_ / "SUB" / "d.doc", "delta\n");
        testing::WriteFile(src_ / "e.doc", "echo\n");
    }
    void TearDown() override { testing::ResetProgramState(); }

    // A wrapper around the real arj that notes every call, and settings
    // that name it (as Program Locations would store them).
    fs::path configureArjWrapper(bool wrapped = true) {
        const fs::path wrapper = dir_.path() / "arj-wrapper";
        std::ofstream(wrapper) << "#!/bin/sh\necho \"$@\" >> " << (dir_.path() / "arj-calls").string()
                               << "\nexec arj \"$@\"\n";
        fs::permissions(wrapper, fs::perms::owner_all);
        LoadSettings(StartupContext{});
        CurrentSettings().programs.arj = wrapped ? wrapper.string() : std::string("/usr/bin/arj");
        EXPECT_TRUE(SaveOptions());
        EXPECT_TRUE(SaveProgramLocations());
        return wrapper;
    }
    std::string arjCalls() { return testing::ReadFile(dir_.path() / "arj-calls"); }
    // The arj commands called so far, from `from` bytes into the record.
    std::vector<std::string> arjCommands(std::size_t from = 0) {
        std::vector<std::string> out;
        std::istringstream in(arjCalls().substr(from));
        for (std::string line; std::getline(in, line);) out.push_back(line.substr(0, line.find(' ')));
        return out;
    }

    TempDir dir_;
    fs::path src_;
};

TEST_F(CliAddExtract, PatternsSelectAsTheFilesFieldDoes) {
    const std::string zip = (dir_.path() / "t.zip").string();
    ASSERT_EQ(RunTool({"zip", "-qr", zip, "a.txt", "b.doc", "SUB", "e.doc"}, src_).status, 0);
    struct Case {
        std::string pattern;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        // Every TXT in any directory, DOC only in SUB: the two-pattern case.
        {"*.txt SUB/*.doc", {"SUB/c.txt", "SUB/d.doc", "a.txt"}},
        {"*.doc;a.*", {"SUB/d.doc", "a.txt", "b.doc", "e.doc"}},
        {"zz?", {}},
        {"b", {"b.doc"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const fs::path out = dir_.path() / ("out" + std::to_string(n++));
        const ToolResult r = Cli({"extract", "-q", "--paths", "--pattern", c.pattern, zip, out.string()}, dir_.path());
        if (c.files.empty()) {
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.output.find("No files in archive match the specified files"), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(r.status, 0) << r.output;
        }
        EXPECT_EQ(FilesUnder(out), c.files);
    }
    EXPECT_EQ(testing::ReadFile(dir_.path() / "out0" / "SUB" / "d.doc"), "delta\n");
    EXPECT_EQ(Cli({"extract", "--pattern", "*.txt", zip, "x", "a.txt"}, dir_.path()).status, 2);
}

TEST_F(CliAddExtract, ArjArchivesAreWrittenAndReadByArj) {
    configureArjWrapper();
    const std::string arj = (dir_.path() / "t.arj").string();
    ToolResult r = Cli({"add", "-q", arj, "a.txt", "b.doc"}, src_);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(arjCommands(), (std::vector<std::string>{"a"})) << arjCalls();
    ToolResult listed = RunTool({"arj", "l", arj});
    EXPECT_NE(listed.output.find("a.txt"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("b.doc"), std::string::npos) << listed.output;

    // Freshen adds nothing new; update does; move deletes what it added.
    testing::WriteFile(src_ / "a.txt", "alpha, newer\n");
    testing::SetMtime(src_ / "a.txt", static_cast<std::int64_t>(::time(nullptr)) + 3600);
    ASSERT_EQ(Cli({"freshen", "-q", arj, "a.txt", "e.doc"}, src_).status, 0);
    EXPECT_EQ(RunTool({"arj", "p", "-i", arj, "a.txt"}).output.find("alpha, newer") != std::string::npos, true);
    EXPECT_EQ(RunTool({"arj", "l", arj}).output.find("e.doc"), std::string::npos);
    ASSERT_EQ(Cli({"update", "-q", arj, "e.doc"}, src_).status, 0);
    EXPECT_NE(RunTool({"arj", "l", arj}).output.find("e.doc"), std::string::npos);
    testing::WriteFile(src_ / "moved.txt", "gone\n");
    ASSERT_EQ(Cli({"move", "-q", arj, "moved.txt"}, src_).status, 0);
    EXPECT_FALSE(fs::exists(src_ / "moved.txt"));

    // Extraction goes to the arj the settings name.
    const std::size_t callsBefore = arjCalls().size();
    r = Cli({"extract", "-q", arj, (dir_.path() / "out").string()}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(arjCommands(callsBefore), (std::vector<std::string>{"e"})) << arjCalls();
    EXPECT_EQ(FilesUnder(dir_.path() / "out"), (std::vector<std::string>{"a.txt", "b.doc", "e.doc", "moved.txt"}));
    EXPECT_EQ(testing::ReadFile(dir_.path() / "out" / "a.txt"), "alpha, newer\n");
    EXPECT_EQ(testing::ReadFile(dir_.path() / "out" / "moved.txt"), "gone\n");
    // By pattern: a list file of the selected members. (The command names
    // the list file in the run's own directory: the plain arj keeps it
    // within the runner's command length.)
    configureArjWrapper(false);
    r = Cli({"extract", "-q", "--pattern", "*.doc", arj, (dir_.path() / "docs").string()}, dir_.path());
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(FilesUnder(dir_.path() / "docs"), (std::vector<std::string>{"b.doc", "e.doc"}));
}

TEST_F(CliAddExtract, PathsAreTheNamesOwnForArjAsForZip) {
    const std::string arj = (dir_.path() / "p.arj").string();
    const std::string zip = (dir_.path() / "p.zip").string();
    ASSERT_EQ(Cli({"add", "-q", "-rp", arj, "SUB"}, src_).status, 0);
    ASSERT_EQ(Cli({"add", "-q", "-rp", zip, "SUB"}, src_).status, 0);
    const std::string listed = RunTool({"arj", "v", arj}).output;
    EXPECT_NE(listed.find("SUB/c.txt"), std::string::npos) << listed;
    EXPECT_EQ(listed.find(src_.relative_path().string()), std::string::npos) << listed;
    const ToolResult z = RunTool({"unzip", "-Z1", zip});
    EXPECT_NE(z.output.find("SUB/c.txt"), std::string::npos) << z.output;
}

TEST_F(CliAddExtract, ArjFailureLeavesTheArchive) {
    configureArjWrapper();
    const std::string arj = (dir_.path() / "t.arj").string();
    ASSERT_EQ(Cli({"add", "-q", arj, "a.txt"}, src_).status, 0);
    const std::string before = testing::ReadFile(arj);
    const ToolResult r = Cli({"add", "-q", arj, "no-such-file.txt"}, src_);
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_EQ(testing::ReadFile(arj), before);
}

// A first add to a new archive that fails makes no archive, and says only
// what failed (not that the archive it never made cannot be read).
TEST_F(CliAddExtract, AFailedFirstAddLeavesNoArchive) {
    const std::string arj = (dir_.path() / "new.arj").string();
    const ToolResult r = Cli({"add", "-q", arj, "no-such-file.txt"}, src_);
    EXPECT_NE(r.status, 0);
    EXPECT_FALSE(fs::exists(arj));
    EXPECT_EQ(r.output.find("does not appear to be a valid archive"), std::string::npos) << r.output;
}

TEST_F(CliAddExtract, KindsThatAreNeverWrittenSaySo) {
    const std::string tar = (dir_.path() / "t.tar").string();
    ASSERT_EQ(RunTool({"tar", "cf", tar, "a.txt"}, src_).status, 0);
    const ToolResult r = Cli({"add", tar, "b.doc"}, src_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("never written"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace orvane
