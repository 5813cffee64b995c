// orvane-cli delete and test of an ARJ archive go through the configured
// arj (through qv), as the program's Delete and Test do; with no archiver
// configured, test uses our own decoders and delete says what is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCli = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";

ToolResult Cli(std::vector<std::string> args, const fs::path& cwd) {
    args.insert(args.begin(), kCli);
    return RunTool(args, cwd);
}

class ArjCli : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/bin/arj", X_OK) != 0) GTEST_SKIP() << "arj is not installed";
        std::vector<std::string> argv = {"arj",      "a",        "-y",      (tmp / "a.arj").string(),
                                         "keep.txt", "gone.txt", "also.doc"};
        for (const char* n : {"keep.txt", "gone.txt", "also.doc"}) WriteTextFile(tmp / "src" / n, n);
        const ToolResult made = RunTool(argv, tmp / "src");
        ASSERT_EQ(made.status, 0) << made.output;
    }
    void configureArj() {
        // XDG_CONFIG_HOME points into the TempDir.
        // A settings file of this release, so that it is read as stored.
        WriteTextFile(tmp / "config" / "orvane" / "win.ini", "[Orvane]\nwin32_version=1.0\n");
        const OptionsRecord& o = DefaultOptions();
        const std::string opts =
            EncodeHexBlock(std::span(reinterpret_cast<const std::uint8_t*>(&o), sizeof o));
        WriteTextFile(tmp / "config" / "orvane" / "orvanent.ini",
                      "[Orvane]\nOpts=" + opts + "\n[Programs]\narj=arj\n");
    }
    std::string listing() { return RunTool({"arj", "l", (tmp / "a.arj").string()}).output; }

    TempDir tmp;
};

TEST_F(ArjCli, DeleteAndTestThroughTheConfiguredArj) {
    configureArj();
    ToolResult r = Cli({"delete", "--exact", (tmp / "a.arj").string(), "gone.txt"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(listing().find("gone.txt"), std::string::npos) << listing();
    EXPECT_NE(listing().find("keep.txt"), std::string::npos);
    r = Cli({"delete", (tmp / "a.arj").string(), "*.doc"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(listing().find("also.doc"), std::string::npos) << listing();
    r = Cli({"test", (tmp / "a.arj").string()}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("keep.txt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("ARJ"), std::string::npos) << "arj's own report: " << r.output;
}

TEST_F(ArjCli, WithoutArjTestUsesOurDecodersAndDeleteSaysWhatIsMissing) {
    ToolResult r = Cli({"test", (tmp / "a.arj").string()}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("No errors detected"), std::string::npos) << r.output;
    r = Cli({"delete", (tmp / "a.arj").string(), "gone.txt"}, tmp.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("not installed"), std::string::npos) << r.output;
    EXPECT_NE(listing().find("gone.txt"), std::string::npos);
}

}  // namespace
}  // namespace orvane::testing
