#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "support/testdata.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteTextFile;
using testing::ReadTextFile;

constexpr std::string_view kFile = "orvanent.ini";

TEST(Profile, LivesInTheSettingsDirectory) {
    TempDir tmp;
    const fs::path dir = tmp / "config" / "orvane";
    EXPECT_EQ(SettingsDirectory(false), dir.string());
    EXPECT_FALSE(fs::exists(dir)) << "asking for the path alone creates nothing";
    EXPECT_EQ(ProfilePath("orvanent.ini"), (dir / "orvanent.ini").string());
    EXPECT_EQ(ProfilePath("WIN.INI"), (dir / "win.ini").string());
    EXPECT_EQ(ProfilePath("system.ini"), "");
    EXPECT_EQ(ProfilePath("WinFile.ini"), "");

    ASSERT_TRUE(WriteProfileString(kFile, "Orvane", "k", "v"));
    struct stat st;
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir / "orvanent.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Profile, DefaultSettingsDirectoryIsUnderHome) {
    TempDir tmp;
    const testing::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    const testing::ScopedEnv home("HOME", (tmp / "home").c_str());
    EXPECT_EQ(SettingsDirectory(true), (tmp / "home" / ".config" / "orvane").string());
    EXPECT_TRUE(fs::is_directory(tmp / "home" / ".config" / "orvane")) << "missing parents are made too";
}

TEST(Profile, MissingThingsReadAsTheDefault) {
    TempDir tmp;
    EXPECT_EQ(GetProfileString(kFile, "Orvane", "Opts", "dflt"), "dflt");
    EXPECT_EQ(GetProfileInt(kFile, "Orvane", "n", 42), 42);
    EXPECT_EQ(GetProfileString("system.ini", "boot", "shell", "none"), "none");
    EXPECT_EQ(GetProfileString("winfile.ini", "Settings", "x", "d"), "d");
    EXPECT_FALSE(WriteProfileString("system.ini", "boot", "shell", "x")) << "files that do not exist here stay so";
    ASSERT_TRUE(WriteProfileString(kFile, "Orvane", "a", "1"));
    EXPECT_EQ(GetProfileString(kFile, "Orvane", "b", "d"), "d");
    EXPECT_EQ(GetProfileString(kFile, "Other", "a", "d"), "d");
}

TEST(Profile, NamesCompareWithoutCase) {
    TempDir tmp;
    ASSERT_TRUE(WriteProfileString(kFile, "Orvane", "SaveSettings", "1"));
    struct Case { const char* section; const char* key; };
    for (Case c : {Case{"Orvane", "SaveSettings"}, Case{"ORVANE", "savesettings"}, Case{"orvane", "SAVESETTINGS"},
                   Case{" Orvane ", " SaveSettings "}})
        EXPECT_EQ(GetProfileString(kFile, c.section, c.key, "?"), "1") << c.section << "/" << c.key;
    // Writing under another spelling replaces the key instead of adding one.
    ASSERT_TRUE(WriteProfileString(kFile, "orvane", "SAVESETTINGS", "0"));
    EXPECT_EQ(GetProfileKeys(kFile, "Orvane").size(), 1u);
    EXPECT_EQ(GetProfileString(kFile, "Orvane", "SaveSettings", "?"), "0");
    EXPECT_EQ(GetProfileSections(kFile), std::vector<std::string>{"Orvane"});
}

TEST(Profile, ValuesComeBackByteForByte) {
    TempDir tmp;
    const std::string values[] = {
        "", "plain", " leading blank", "trailing blank ", "\ttabs\t", "\"quoted\"", "'single'", "\"", "\"\"",
        "a=b=c", "; not a comment", "[not a section]", "caf\xc3\xa9 \xe2\x82\xac", "\\back\\slash", "x\"y'z",
        std::string(600, 'F'),
    };
    int n = 0;
    for (const std::string& v : values) ASSERT_TRUE(WriteProfileString(kFile, "s", "k" + std::to_string(n++), v)) << v;
    for (int pass = 0; pass < 2; ++pass) {
        n = 0;
        for (const std::string& v : values)
            EXPECT_EQ(GetProfileString(kFile, "s", "k" + std::to_string(n++), "?"), v) << "pass " << pass;
        ForgetProfileCache();   // the second pass reads the file from disk
    }
}

TEST(Profile, RefusesWhatCannotBeStoredAndLeavesTheFile) {
    TempDir tmp;
    ASSERT_TRUE(WriteProfileString(kFile, "s", "k", "v"));
    const std::string before = ReadTextFile(ProfilePath(kFile));
    EXPECT_FALSE(WriteProfileString(kFile, "s", "k", "two\nlines"));
    EXPECT_FALSE(WriteProfileString(kFile, "s", "k", "cr\r"));
    EXPECT_FALSE(WriteProfileString(kFile, "s", "a=b", "v"));
    EXPECT_FALSE(WriteProfileString(kFile, "s", "[k", "v"));
    EXPECT_FALSE(WriteProfileString(kFile, "s", "", "v"));
    EXPECT_FALSE(WriteProfileString(kFile, "s]", "k", "v"));
    EXPECT_FALSE(WriteProfileString(kFile, "", "k", "v"));
    EXPECT_EQ(ReadTextFile(ProfilePath(kFile)), before);
    EXPECT_EQ(GetProfileString(kFile, "s", "k", "?"), "v");
}

TEST(Profile, NoValueDeletesTheKeyNoKeyDeletesTheSection) {
    TempDir tmp;
    for (const char* s : {"one", "two"})
        for (const char* k : {"a", "b"}) ASSERT_TRUE(WriteProfileString(kFile, s, k, std::string(s) + k));
    ASSERT_TRUE(WriteProfileString(kFile, "ONE", "A", std::nullopt));
    EXPECT_EQ(GetProfileString(kFile, "one", "a", "gone"), "gone");
    EXPECT_EQ(GetProfileString(kFile, "one", "b", "?"), "oneb");
    EXPECT_EQ(GetProfileString(kFile, "two", "a", "?"), "twoa");
    ASSERT_TRUE(DeleteProfileSection(kFile, "Two"));
    EXPECT_EQ(GetProfileString(kFile, "two", "b", "gone"), "gone");
    EXPECT_EQ(GetProfileSections(kFile), std::vector<std::string>{"one"});
    // Deleting what is not there is not an error and creates nothing.
    EXPECT_TRUE(DeleteProfileKey("other.ini", "x", "y"));
    EXPECT_FALSE(fs::exists(tmp / "config" / "orvane" / "other.ini"));
}

TEST(Profile, RepeatedSectionsAndKeysReadTheFirstAndDeleteAll) {
    TempDir tmp;
    SettingsDirectory(true);
    WriteTextFile(ProfilePath(kFile), "[s]\nk=first\nk=second\n[t]\nx=1\n[S]\nk=third\n");
    EXPECT_EQ(GetProfileString(kFile, "s", "k", "?"), "first");
    ASSERT_TRUE(DeleteProfileKey(kFile, "s", "k"));
    EXPECT_EQ(GetProfileString(kFile, "s", "k", "gone"), "gone") << "no older copy shows through";
    EXPECT_EQ(GetProfileString(kFile, "t", "x", "?"), "1");
}

TEST(Profile, KeepsCommentsUnknownKeysAndOrder) {
    TempDir tmp;
    SettingsDirectory(true);
    const std::string original =
        "; written by hand\r\n[Orvane]\r\nOpts=AB\r\nFace=Sans\r\n\r\n; tools\r\n[Programs]\r\narj=/usr/bin/arj\r\n";
    WriteTextFile(ProfilePath(kFile), original);
    ASSERT_TRUE(WriteProfileString(kFile, "Orvane", "Opts", "CD"));
    ASSERT_TRUE(WriteProfileString(kFile, "Orvane", "New", "1"));
    EXPECT_EQ(ReadTextFile(ProfilePath(kFile)),
              "; written by hand\n[Orvane]\nOpts=CD\nFace=Sans\nNew=1\n\n; tools\n[Programs]\narj=/usr/bin/arj\n");
}

TEST(Profile, WritesAreAtomicAndLeaveNoTemporaryFiles) {
    TempDir tmp;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(WriteProfileString(kFile, "s", "k" + std::to_string(i % 7), std::to_string(i)));
    ASSERT_TRUE(DeleteProfileSection(kFile, "s"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp / "config" / "orvane")) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"orvanent.ini"});
}

TEST(Profile, AChangeOnDiskIsSeen) {
    TempDir tmp;
    ASSERT_TRUE(WriteProfileString(kFile, "s", "k", "old"));
    EXPECT_EQ(GetProfileString(kFile, "s", "k", "?"), "old");   // now cached
    // Another program replaces the file (same size, new inode) and another
    // edits it in place (new size).
    const std::string path = ProfilePath(kFile);
    WriteTextFile(path + ".new", "[s]\nk=new\n");
    fs::rename(path + ".new", path);
    EXPECT_EQ(GetProfileString(kFile, "s", "k", "?"), "new");
    WriteTextFile(path, "[s]\nk=longer\n");
    EXPECT_EQ(GetProfileString(kFile, "s", "k", "?"), "longer");
    fs::remove(path);
    EXPECT_EQ(GetProfileString(kFile, "s", "k", "gone"), "gone");
}

TEST(Profile, NeverReplacesAFileItCannotRead) {
    TempDir tmp;
    SettingsDirectory(true);
    fs::create_directory(ProfilePath(kFile));   // not a file at all
    EXPECT_FALSE(WriteProfileString(kFile, "s", "k", "v"));
    EXPECT_TRUE(fs::is_directory(ProfilePath(kFile)));
}

TEST(Profile, ALinkedSettingsFileStaysLinked) {
    TempDir tmp;
    SettingsDirectory(true);
    const fs::path target = tmp / "dotfiles.ini";
    WriteTextFile(target, "[s]\nk=1\n");
    fs::create_symlink(target, ProfilePath(kFile));
    ASSERT_TRUE(WriteProfileString(kFile, "s", "k", "2"));
    EXPECT_TRUE(fs::is_symlink(ProfilePath(kFile)));
    EXPECT_EQ(ReadTextFile(target), "[s]\nk=2\n");
}

TEST(Profile, Integers) {
    TempDir tmp;
    struct Case { const char* stored; int expected; };
    const Case cases[] = {
        {"12", 12}, {"-5", -5}, {"+3", 3}, {"  7  ", 7}, {"12abc", 12}, {"abc", 0}, {"", 99},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteProfileString(kFile, "n", "v", c.stored));
        EXPECT_EQ(GetProfileInt(kFile, "n", "v", 99), c.expected) << '"' << c.stored << '"';
    }
}

TEST(Profile, WholeSectionIsReplacedInOneWrite) {
    TempDir tmp;
    ASSERT_TRUE(WriteProfileString(kFile, "extract", "extract1", "old1"));
    ASSERT_TRUE(WriteProfileString(kFile, "extract", "extract2", "old2"));
    ASSERT_TRUE(WriteProfileString(kFile, "other", "k", "v"));
    ASSERT_TRUE(WriteProfileSection(kFile, "extract", {{"extract1", "new"}}));
    EXPECT_EQ(GetProfileKeys(kFile, "extract"), std::vector<std::string>{"extract1"});
    EXPECT_EQ(GetProfileString(kFile, "extract", "extract1", "?"), "new");
    EXPECT_EQ(GetProfileString(kFile, "other", "k", "?"), "v");
    ASSERT_TRUE(WriteProfileSection(kFile, "extract", {}));
    EXPECT_TRUE(GetProfileKeys(kFile, "extract").empty());
}

}  // namespace
}  // namespace orvane
