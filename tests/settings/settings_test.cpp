#include "settings/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/files.h"
#include "platform/misc.h"
#include "platform/profile.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::ResetProgramState;
using testing::ScriptedUi;
using testing::TempDir;
using testing::ReadTextFile;
using testing::ScopedEnv;

std::vector<std::uint8_t> BytesOf(const OptionsRecord& r) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&r);
    return {p, p + sizeof r};
}

class Settings_ : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        fs::create_directories(tmp / "home");
        context.screenWidth = 1920;
        context.screenHeight = 1080;
        context.defaultWidth = 800;
        context.defaultHeight = 600;
    }
    void TearDown() override { ResetProgramState(); }
    std::string Ini() const { return ProfilePath(kSettingsFile); }

    TempDir tmp;
    // The temporary directory is chosen from these: only TMPDIR is set.
    ScopedEnv home{"HOME", (tmp / "home").c_str()};
    ScopedEnv qvtmp{"QVTMP", nullptr}, tmpVar{"TMP", nullptr}, temp{"TEMP", nullptr}, pktmp{"PKTMP", nullptr};
    ScopedEnv tmpdir{"TMPDIR", tmp.path().c_str()};
    StartupContext context;
};

TEST(OptionsRecordLayout, EveryFieldAtItsOffset) {
    struct Field { const char* name; std::size_t offset; std::size_t width; };
#define FIELD(f, w) Field{#f, offsetof(OptionsRecord, f), sizeof(OptionsRecord::f)}
    const Field fields[] = {
        FIELD(showPackedSizes, 2), {"reserved2", offsetof(OptionsRecord, reserved2), 6},
        FIELD(sortCommand, 2), FIELD(zipCompression, 2), FIELD(altCompression, 2), FIELD(spanMode, 2),
        FIELD(addAction, 2), FIELD(recurse, 4), FIELD(saveDirInfo, 4), FIELD(extractOverwrite, 4),
        FIELD(extractUsePaths, 4), FIELD(lowercaseNames, 4), FIELD(logCommands, 4), FIELD(reserved42, 4),
        FIELD(beepAfterLong, 4), FIELD(autoOpenDialog, 4), FIELD(newArchiveAddDialog, 4),
        {"reserved58", offsetof(OptionsRecord, reserved58), 6}, FIELD(checkoutMaxIcons, 2),
        {"reserved66", offsetof(OptionsRecord, reserved66), 4}, FIELD(defaultFormat, 2), FIELD(newFilterIndex, 2),
        FIELD(openFilterIndex, 2), FIELD(logDrive, 1), FIELD(internalUnzip, 4), FIELD(internalZip, 4),
        FIELD(dialogs3D, 4), FIELD(checkoutScan, 4), {"reserved93", offsetof(OptionsRecord, reserved93), 4},
        FIELD(largeButtons, 2), FIELD(pkDpmi, 4), FIELD(pkEms, 4), FIELD(pkXms, 4), FIELD(pkSlowMemcopy, 4),
        FIELD(promptOnDrop, 4), FIELD(promptOnDrag, 4), FIELD(promptOnView, 4), FIELD(promptOnExtract, 4),
        FIELD(lightGray, 4), {"reserved135", offsetof(OptionsRecord, reserved135), 4}, FIELD(viewUsing, 2),
        {"reserved141", offsetof(OptionsRecord, reserved141), 52}, FIELD(dosNames, 4), FIELD(smartDoc, 4),
        FIELD(assocIcons, 4), FIELD(installMinimize, 4), {"reserved209", offsetof(OptionsRecord, reserved209), 4},
        FIELD(tarCrLf, 4), FIELD(rightPopup, 4),
    };
#undef FIELD
    const std::size_t expected[] = {0,  2,  8,  10, 12, 14, 16, 18, 22, 26, 30, 34,  38,  42,  46,  50,  54,
                                    58, 64, 66, 70, 72, 74, 76, 77, 81, 85, 89, 93,  97,  99,  103, 107, 111,
                                    115, 119, 123, 127, 131, 135, 139, 141, 193, 197, 201, 205, 209, 213, 217};
    ASSERT_EQ(std::size(fields), std::size(expected));
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        EXPECT_EQ(fields[i].offset, expected[i]) << fields[i].name;
        EXPECT_EQ(fields[i].offset, next) << fields[i].name << " leaves a gap or overlaps";
        next = fields[i].offset + fields[i].width;
    }
    EXPECT_EQ(next, 221u);
}

TEST(OptionsRecordLayout, BuiltInDefaults) {
    const OptionsRecord& d = DefaultOptions();
    struct Value { const char* name; long actual; long expected; };
    const Value values[] = {
        {"showPackedSizes", d.showPackedSizes, 1}, {"sortCommand", d.sortCommand, 15},
        {"zipCompression", d.zipCompression, 1}, {"altCompression", d.altCompression, 1},
        {"spanMode", d.spanMode, 0}, {"addAction", d.addAction, 0}, {"recurse", d.recurse, 0},
        {"saveDirInfo", d.saveDirInfo, 0}, {"extractOverwrite", d.extractOverwrite, 0},
        {"extractUsePaths", d.extractUsePaths, 1}, {"lowercaseNames", d.lowercaseNames, 1},
        {"logCommands", d.logCommands, 0}, {"reserved42", d.reserved42, 1}, {"beepAfterLong", d.beepAfterLong, 0},
        {"autoOpenDialog", d.autoOpenDialog, 0}, {"newArchiveAddDialog", d.newArchiveAddDialog, 1},
        {"checkoutMaxIcons", d.checkoutMaxIcons, 20}, {"reserved66[0]", d.reserved66[0], 1},
        {"defaultFormat", d.defaultFormat, 1}, {"newFilterIndex", d.newFilterIndex, 1},
        {"openFilterIndex", d.openFilterIndex, 1}, {"logDrive", d.logDrive, 'c'},
        {"internalUnzip", d.internalUnzip, 1}, {"internalZip", d.internalZip, 1}, {"dialogs3D", d.dialogs3D, 0},
        {"checkoutScan", d.checkoutScan, 0}, {"largeButtons", d.largeButtons, 0}, {"pkDpmi", d.pkDpmi, 0},
        {"pkEms", d.pkEms, 0}, {"pkXms", d.pkXms, 0}, {"pkSlowMemcopy", d.pkSlowMemcopy, 0},
        {"promptOnDrop", d.promptOnDrop, 1}, {"promptOnDrag", d.promptOnDrag, 1},
        {"promptOnView", d.promptOnView, 1}, {"promptOnExtract", d.promptOnExtract, 1},
        {"lightGray", d.lightGray, 1}, {"viewUsing", d.viewUsing, 802},
        {"dosNames", d.dosNames, 0},   // off here: upper-case 8.3 names would damage Linux names
        {"smartDoc", d.smartDoc, 1}, {"assocIcons", d.assocIcons, 1}, {"installMinimize", d.installMinimize, 1},
        {"tarCrLf", d.tarCrLf, 0},     // off here: CR LF would break shell scripts
        {"rightPopup", d.rightPopup, 1},
    };
    for (const Value& v : values) EXPECT_EQ(v.actual, v.expected) << v.name;
}

TEST(HexBlock, RoundTripAndCheckByte) {
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF, 0x10};
    const std::string text = EncodeHexBlock(bytes);
    EXPECT_EQ(text, "000FA5FF10C3");   // sum 0x1C3, check byte C3
    std::uint8_t back[5] = {};
    EXPECT_TRUE(DecodeHexBlock(text, back));
    EXPECT_EQ(std::memcmp(back, bytes, 5), 0);
    EXPECT_EQ(EncodeHexBlock({}), "00");
}

TEST(HexBlock, BadInput) {
    struct Case { const char* text; std::uint8_t b0, b1; bool valid; };
    const Case cases[] = {
        {"0aff09", 0x0A, 0xFF, true},    // lower case is read too
        {"zz0F0F", 0x00, 0x0F, true},    // a bad pair is 0, and the check byte agrees
        {"0A0F00", 0x0A, 0x0F, false},   // wrong check byte
        {"0A0F19X", 0x0A, 0x0F, false},  // text after the check byte
        {"0A0F", 0x0A, 0x0F, false},     // no check byte
        {"0A", 0x0A, 0x00, false},       // short: missing bytes are 0
        {"", 0x00, 0x00, false},
        {"G10F0F", 0x00, 0x0F, true},
    };
    for (const Case& c : cases) {
        std::uint8_t out[2] = {0x55, 0x55};
        EXPECT_EQ(DecodeHexBlock(c.text, out), c.valid) << c.text;
        EXPECT_EQ(out[0], c.b0) << c.text;
        EXPECT_EQ(out[1], c.b1) << c.text;
    }
}

TEST_F(Settings_, FirstRunKeepsEveryDefault) {
    EXPECT_EQ(LoadSettings(context), 1);
    const Settings& s = CurrentSettings();
    EXPECT_TRUE(s.firstRun);
    OptionsRecord expected = DefaultOptions();
    expected.largeButtons = 1;
    EXPECT_EQ(BytesOf(Options()), BytesOf(expected));
    EXPECT_EQ(+Options().largeButtons, 1);
    EXPECT_TRUE(s.saveOnExit);
    EXPECT_TRUE(s.checkoutIconsOnly);
    EXPECT_FALSE(s.alwaysOnTop);
    EXPECT_EQ(s.dosAlloc, 1);
    EXPECT_EQ(s.startDir.mode, DIR_MODE_LAST);
    EXPECT_EQ(s.startDir.path, (tmp / "home").string());
    EXPECT_TRUE(s.workDirRemovableOnly);
    EXPECT_FALSE(s.mainWindow.positionSet);
    EXPECT_EQ(s.mainWindow.width, 800);
    EXPECT_EQ(Services().tempDir, tmp.path().string() + "/");
    EXPECT_FALSE(fs::exists(Ini())) << "reading writes nothing";
}

TEST_F(Settings_, OptionsSurviveSaveAndReload) {
    LoadSettings(context);
    Options().recurse = 1;
    Options().zipCompression = 3;
    Options().sortCommand = SORT_DATE;
    Options().rightPopup = 0;
    Options().logDrive = 'e';
    CurrentSettings().alwaysOnTop = true;
    CurrentSettings().checkoutIconsOnly = false;
    CurrentSettings().lastViewer = "/usr/bin/less";
    ASSERT_TRUE(SaveOptions());
    const std::vector<std::uint8_t> saved = BytesOf(Options());

    const std::string opts = GetProfileString(kSettingsFile, "Orvane", "Opts", "");
    EXPECT_EQ(opts.size(), 444u);
    EXPECT_EQ(opts.find_first_not_of("0123456789ABCDEF"), std::string::npos) << opts;
    EXPECT_EQ(GetProfileString("win.ini", "Orvane", "win32_version", ""), "1.0");

    ResetSettings();
    EXPECT_EQ(LoadSettings(context), 0);
    EXPECT_EQ(BytesOf(Options()), saved);
    EXPECT_TRUE(CurrentSettings().alwaysOnTop);
    EXPECT_FALSE(CurrentSettings().checkoutIconsOnly);
    EXPECT_EQ(CurrentSettings().lastViewer, "/usr/bin/less");
    EXPECT_FALSE(CurrentSettings().firstRun);
}

// "ZipEncryption": 0 AES-256 (the default), 1 the traditional method; any
// other stored value is read as the default, never as something weaker.
TEST_F(Settings_, ZipEncryptionKey) {
    LoadSettings(context);
    EXPECT_EQ(CurrentSettings().zipEncryption, 0);
    CurrentSettings().zipEncryption = 1;
    ASSERT_TRUE(SaveOptions());
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "ZipEncryption", ""), "1");
    ResetSettings();
    EXPECT_EQ(LoadSettings(context), 0);
    EXPECT_EQ(CurrentSettings().zipEncryption, 1);
    for (const char* stored : {"2", "-1", "x", "0"}) {
        ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "ZipEncryption", stored));
        ResetSettings();
        EXPECT_EQ(LoadSettings(context), 0);
        EXPECT_EQ(CurrentSettings().zipEncryption, 0) << stored;
    }
}

TEST_F(Settings_, AnOlderRecordChangesOnlyItsOwnBytes) {
    LoadSettings(context);
    ASSERT_TRUE(SaveOptions());
    OptionsRecord older = DefaultOptions();
    older.recurse = 1;
    older.sortCommand = SORT_SIZE;
    older.logDrive = 'd';
    older.pkDpmi = 1;               // offset 99, inside the older record
    older.promptOnDrag = 0;         // offset 119, beyond it
    older.rightPopup = 0;
    std::vector<std::uint8_t> first119 = BytesOf(older);
    first119.resize(119);
    const std::string text = EncodeHexBlock(first119);
    ASSERT_EQ(text.size(), 240u);
    ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "Opts", text));

    ResetSettings();
    ASSERT_EQ(LoadSettings(context), 0);
    const std::vector<std::uint8_t> now = BytesOf(Options());
    const std::vector<std::uint8_t> defaults = BytesOf(DefaultOptions());
    for (std::size_t i = 0; i < 119; ++i) EXPECT_EQ(now[i], first119[i]) << "byte " << i;
    for (std::size_t i = 119; i < 221; ++i) EXPECT_EQ(now[i], defaults[i]) << "byte " << i;
}

TEST_F(Settings_, DamagedOptsLoadAsDecodedWithChoicesKeptInRange) {
    LoadSettings(context);
    OptionsRecord r = DefaultOptions();
    r.sortCommand = 9999;
    r.zipCompression = -3;
    r.viewUsing = 5;
    r.defaultFormat = 7;
    r.recurse = 1;
    std::string text = EncodeHexBlock(BytesOf(r));
    text[text.size() - 1] ^= 1;   // a wrong check byte does not reject the value
    ASSERT_TRUE(SaveOptions());
    ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "Opts", text));
    ResetSettings();
    ASSERT_EQ(LoadSettings(context), 0);
    EXPECT_EQ(+Options().recurse, 1);
    EXPECT_EQ(+Options().sortCommand, SORT_ORIGINAL);
    EXPECT_EQ(+Options().zipCompression, 1);
    EXPECT_EQ(+Options().viewUsing, 802);
    EXPECT_EQ(+Options().defaultFormat, 1);
}

TEST_F(Settings_, GeometryFollowsTheScreen) {
    LoadSettings(context);
    CurrentSettings().viewerWindow = {true, true, false, 10, 20, 640, 480};
    MainWindowState w;
    w.screenWidth = 1920;
    w.screenHeight = 1080;
    w.left = -1200;   // on a screen left of the primary one
    w.top = 40;
    w.width = 1000;
    w.height = 700;
    ASSERT_TRUE(SaveSettingsNow(w));
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "Display", ""), "1920,1080");

    ResetSettings();
    ASSERT_EQ(LoadSettings(context), 0);
    const WindowGeometry& main = CurrentSettings().mainWindow;
    EXPECT_TRUE(main.positionSet);
    EXPECT_EQ(main.left, -1200);
    EXPECT_EQ(main.top, 40);
    EXPECT_EQ(main.width, 1000);
    EXPECT_EQ(main.height, 700);
    EXPECT_TRUE(CurrentSettings().viewerWindow.known);
    EXPECT_EQ(CurrentSettings().viewerWindow.width, 640);

    ResetSettings();
    StartupContext otherScreen = context;
    otherScreen.screenWidth = 1280;
    otherScreen.screenHeight = 800;
    ASSERT_EQ(LoadSettings(otherScreen), 0);
    EXPECT_FALSE(CurrentSettings().mainWindow.positionSet) << "positions of another screen are ignored";
    EXPECT_EQ(CurrentSettings().mainWindow.width, 800);
    EXPECT_FALSE(CurrentSettings().viewerWindow.known);
}

TEST_F(Settings_, MaximisedWindowKeepsItsNormalPlace) {
    LoadSettings(context);
    MainWindowState w{1920, 1080, false, false, 100, 50, 900, 650};
    ASSERT_TRUE(SaveWindowGeometry(w));
    MainWindowState maxed{1920, 1080, true, false, 0, 0, 1920, 1080};
    ASSERT_TRUE(SaveWindowGeometry(maxed));
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "Main", ""), "1,100,50,900,650");
}

TEST_F(Settings_, RecentListRules) {
    RecentList list(10);
    for (int i = 1; i <= 10; ++i) list.add("/dir" + std::to_string(i));
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.entries().front(), "/dir10");
    list.add("/dir3");   // an older entry becomes the newest without growing the list
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(list.entries().front(), "/dir3");
    EXPECT_EQ(std::count(list.entries().begin(), list.entries().end(), "/dir3"), 1);
    list.add("/dir11");  // the eleventh distinct entry drops the oldest
    EXPECT_EQ(list.size(), 10u);
    EXPECT_EQ(std::count(list.entries().begin(), list.entries().end(), "/dir1"), 0);
    EXPECT_EQ(list.entries().back(), "/dir2");
    list.add("");
    list.add("/dir11");
    EXPECT_EQ(list.size(), 10u);
    list.add("/DIR11");   // case matters
    EXPECT_EQ(list.entries()[0], "/DIR11");
    EXPECT_EQ(list.entries()[1], "/dir11");

    ASSERT_TRUE(SaveRecentList(kRecentExtract, list));
    EXPECT_EQ(GetProfileString(kSettingsFile, "extract", "extract1", ""), list.entries().back());
    EXPECT_EQ(GetProfileString(kSettingsFile, "extract", "extract10", ""), "/DIR11");
    RecentList back(10);
    LoadRecentList(kRecentExtract, back);
    EXPECT_EQ(back.entries(), list.entries());

    // A shorter list leaves no stale keys behind.
    RecentList two(10);
    two.add("/a");
    two.add("/b");
    ASSERT_TRUE(SaveRecentList(kRecentExtract, two));
    EXPECT_EQ(GetProfileKeys(kSettingsFile, "extract").size(), 2u);
    RecentList menu(4);
    auto choices = RecentChoices(kRecentExtract, menu, "/current");
    EXPECT_EQ(choices, (std::vector<std::string>{"/current", "/b", "/a"}));
}

TEST_F(Settings_, RestoreDefaultsAnsweredNoChangesNothing) {
    ScriptedUi ui;
    LoadSettings(context);
    Options().recurse = 1;
    CurrentSettings().alwaysOnTop = true;
    CurrentSettings().extractDir = {DIR_MODE_FIXED, "/srv/out"};
    ASSERT_TRUE(SaveOptions());
    ASSERT_TRUE(SaveDirectories());
    const std::string before = ReadTextFile(Ini());
    const std::vector<std::uint8_t> record = BytesOf(Options());

    ui.answer(MsgResult::No);
    EXPECT_FALSE(RestoreInstallationDefaults(nullptr));
    const MessageBox* box = ui.last();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->helpTopic, 38);
    EXPECT_EQ(box->buttons, MsgButtons::YesNo);
    EXPECT_EQ(box->defaultButton, 2) << "No is the default";
    EXPECT_EQ(ReadTextFile(Ini()), before);
    EXPECT_EQ(BytesOf(Options()), record);
    EXPECT_TRUE(CurrentSettings().alwaysOnTop);
    EXPECT_EQ(CurrentSettings().extractDir.path, "/srv/out");
}

TEST_F(Settings_, RestoreDefaultsAnsweredYes) {
    ScriptedUi ui;
    LoadSettings(context);
    Options().recurse = 1;
    CurrentSettings().alwaysOnTop = true;
    CurrentSettings().checkoutIconsOnly = false;
    CurrentSettings().extractDir = {DIR_MODE_FIXED, "/srv/out"};
    CurrentSettings().programs.arj = "/usr/bin/arj";
    CurrentSettings().font = {true, "DejaVu Sans", 700, -12};
    ASSERT_TRUE(SaveOptions());
    ASSERT_TRUE(SaveDirectories());
    ASSERT_TRUE(SaveProgramLocations());
    ASSERT_TRUE(SaveFontKeys());
    ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "NoInstallCaution", "1"));

    ui.answer(MsgResult::Yes);
    EXPECT_TRUE(RestoreInstallationDefaults(nullptr));
    OptionsRecord expected = DefaultOptions();
    expected.largeButtons = 1;
    EXPECT_EQ(BytesOf(Options()), BytesOf(expected));
    EXPECT_FALSE(CurrentSettings().alwaysOnTop);
    EXPECT_TRUE(CurrentSettings().checkoutIconsOnly);
    EXPECT_EQ(CurrentSettings().extractDir.mode, DIR_MODE_LAST);
    EXPECT_EQ(CurrentSettings().extractDir.path, "");
    EXPECT_TRUE(GetProfileKeys(kSettingsFile, "directories").empty());
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "NoInstallCaution", "gone"), "gone");
    EXPECT_EQ(GetProfileString(kSettingsFile, "Programs", "arj", ""), "/usr/bin/arj") << "locations stay";
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "Face", ""), "DejaVu Sans") << "the font stays";
    ResetSettings();
    LoadSettings(context);
    EXPECT_EQ(BytesOf(Options()), BytesOf(expected)) << "the defaults were saved";
}

TEST_F(Settings_, DebugStartsAfreshButKeepsTheOldFileAside) {
    LoadSettings(context);
    Options().recurse = 1;
    CurrentSettings().workDir = "/var/tmp/build";
    CurrentSettings().workDirRemovableOnly = false;
    ASSERT_TRUE(SaveOptions());
    ASSERT_TRUE(SaveDirectories());
    const std::string before = ReadTextFile(Ini());

    ResetSettings();
    StartupContext debug = context;
    debug.debug = true;
    EXPECT_EQ(LoadSettings(debug), 1);
    EXPECT_EQ(ReadTextFile(Ini() + ".bak"), before) << "the old settings are renamed, not deleted";
    EXPECT_EQ(+Options().recurse, 0);
    EXPECT_EQ(+Options().logCommands, 1);
    EXPECT_TRUE(Services().traceOn);
    std::string log;
    ASSERT_TRUE(ReadWholeFile(TraceLogPath(), log));
    EXPECT_EQ(log, "Temp file prefix: " + tmp.path().string() + "/\n") << "the trace starts with the choice";
    EXPECT_EQ(GetProfileString(kSettingsFile, "directories", "ZipTemp", ""), "/var/tmp/build");
    EXPECT_EQ(GetProfileString(kSettingsFile, "directories", "ZipTempRemovableOnly", ""), "0");
    EXPECT_EQ(CurrentSettings().workDir, "/var/tmp/build");
}

TEST_F(Settings_, InstallWithoutAWorkDirectoryWritesTheDefaultPair) {
    StartupContext install = context;
    install.install = true;
    EXPECT_EQ(LoadSettings(install), 1);
    EXPECT_EQ(+Options().logCommands, 0);
    EXPECT_EQ(GetProfileString(kSettingsFile, "directories", "ZipTemp", "absent"), "");
    EXPECT_EQ(GetProfileString(kSettingsFile, "directories", "ZipTempRemovableOnly", ""), "1");
}

TEST_F(Settings_, AnotherReleaseOfTheSameSeries) {
    LoadSettings(context);
    Options().recurse = 1;
    ASSERT_TRUE(SaveOptions());
    ASSERT_TRUE(SaveWindowGeometry({1920, 1080, false, false, 5, 6, 700, 500}));
    ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "Size", "-40"));
    ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "Face", "Huge"));
    ASSERT_TRUE(WriteProfileString("win.ini", "Orvane", "win32_version", "1.2"));

    ResetSettings();
    EXPECT_EQ(LoadSettings(context), 0);
    EXPECT_EQ(+Options().recurse, 1) << "the options are taken over";
    EXPECT_TRUE(CurrentSettings().upgradedFromOtherRelease);
    EXPECT_TRUE(CurrentSettings().upgradedRelease);
    EXPECT_FALSE(CurrentSettings().mainWindow.positionSet) << "the old geometry is not used";
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "Main", "gone"), "gone");
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "Face", "?"), "") << "an oversized font is reset";
    EXPECT_EQ(GetProfileString("win.ini", "Orvane", "win32_version", ""), "1.0");
}

TEST_F(Settings_, APatchOfThisReleaseKeepsTheGeometry) {
    LoadSettings(context);
    ASSERT_TRUE(SaveOptions());
    ASSERT_TRUE(SaveWindowGeometry({1920, 1080, false, false, 5, 6, 700, 500}));
    ASSERT_TRUE(WriteProfileString("win.ini", "Orvane", "win32_version", "1.0.1"));
    ResetSettings();
    EXPECT_EQ(LoadSettings(context), 0);
    EXPECT_FALSE(CurrentSettings().upgradedFromOtherRelease);
    EXPECT_FALSE(CurrentSettings().upgradedRelease);
    EXPECT_TRUE(CurrentSettings().mainWindow.positionSet);
}

TEST_F(Settings_, AVeryOldReleaseKeepsOnlyProgramsAndWorkDirectory) {
    LoadSettings(context);
    Options().recurse = 1;
    CurrentSettings().programs.arj = "/opt/arj/arj";
    CurrentSettings().scanParams = "-r";
    CurrentSettings().workDir = "/var/tmp/build";
    CurrentSettings().extractDir = {DIR_MODE_FIXED, "/srv/out"};
    ASSERT_TRUE(SaveOptions());
    ASSERT_TRUE(SaveProgramLocations());
    ASSERT_TRUE(SaveDirectories());
    ASSERT_TRUE(WriteProfileString("win.ini", "Orvane", "win32_version", "0.5"));
    const std::string before = ReadTextFile(Ini());

    ResetSettings();
    EXPECT_EQ(LoadSettings(context), 1);
    EXPECT_TRUE(CurrentSettings().upgradedFromOtherRelease);
    EXPECT_EQ(+Options().recurse, 0);
    EXPECT_EQ(CurrentSettings().programs.arj, "/opt/arj/arj");
    EXPECT_EQ(CurrentSettings().scanParams, "");
    EXPECT_EQ(CurrentSettings().workDir, "/var/tmp/build");
    EXPECT_EQ(CurrentSettings().extractDir.path, "");
    EXPECT_EQ(ReadTextFile(Ini() + ".bak"), before);
    // What is kept is in the new file too, so it survives the next start.
    EXPECT_EQ(GetProfileString(kSettingsFile, "Programs", "arj", ""), "/opt/arj/arj");
    EXPECT_EQ(GetProfileString(kSettingsFile, "directories", "ZipTemp", ""), "/var/tmp/build");
    EXPECT_EQ(GetProfileString(kSettingsFile, "directories", "gzExtractTo", "gone"), "gone");
}

TEST_F(Settings_, DirectoriesAreStoredByMode) {
    LoadSettings(context);
    Settings& s = CurrentSettings();
    s.startDir = {DIR_MODE_FIXED, "/srv/archives"};
    s.extractDir = {DIR_MODE_OTHER, "/ignored"};
    s.addDir = {DIR_MODE_LAST, "/home/me/docs"};
    s.checkoutBase = "/home/me/checkout";
    ASSERT_TRUE(WriteProfileString(kSettingsFile, "directories", "ExtractTo", "/stale"));
    ASSERT_TRUE(SaveDirectories());
    EXPECT_EQ(GetProfileString(kSettingsFile, "directories", "ExtractTo", "gone"), "gone") << "mode 2 deletes the path";
    EXPECT_EQ(GetProfileString(kSettingsFile, "directories", "TempDir", "absent"), "absent");

    // An explicitly set, usable temporary directory is stored.
    fs::create_directories(tmp / "mytemp");
    s.tempDirSetting = (tmp / "mytemp").string();
    ChooseTempDirectory(s.tempDirSetting);
    ASSERT_TRUE(Services().tempDirFromSetting);
    ASSERT_TRUE(SaveDirectories());
    ASSERT_TRUE(SaveOptions());

    ResetSettings();
    ASSERT_EQ(LoadSettings(context), 0);
    EXPECT_EQ(CurrentSettings().startDir.mode, DIR_MODE_FIXED);
    EXPECT_EQ(CurrentSettings().startDir.path, "/srv/archives");
    EXPECT_EQ(CurrentSettings().extractDir.mode, DIR_MODE_OTHER);
    EXPECT_EQ(CurrentSettings().addDir.path, "/home/me/docs");
    EXPECT_EQ(CurrentSettings().checkoutBase, "/home/me/checkout");
    EXPECT_EQ(Services().tempDir, (tmp / "mytemp").string() + "/");
    EXPECT_TRUE(Services().tempDirFromSetting);
}

TEST_F(Settings_, SaveOnExitIsStoredAtOnce) {
    LoadSettings(context);
    EXPECT_FALSE(ToggleSaveOnExit());
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "SaveSettings", ""), "0");
    EXPECT_TRUE(ToggleSaveOnExit());
    EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", "SaveSettings", ""), "1");
}

// "Save Settings on Exit" turned off in a run that never stored the options:
// the next start is a first run again and still takes the switch.
TEST_F(Settings_, SaveOnExitTurnedOffOnAFirstRunIsKept) {
    EXPECT_EQ(LoadSettings(context), 1);
    EXPECT_FALSE(ToggleSaveOnExit());
    ResetSettings();
    EXPECT_EQ(LoadSettings(context), 1);   // still nothing else stored
    EXPECT_FALSE(CurrentSettings().saveOnExit);
    // Everything else keeps its default on a first run.
    ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "AlwaysOnTop", "1"));
    ResetSettings();
    EXPECT_EQ(LoadSettings(context), 1);
    EXPECT_FALSE(CurrentSettings().alwaysOnTop);
}

// Options stored once make the next start read everything.
TEST_F(Settings_, OptionsStoredOnAFirstRunEndTheFirstRuns) {
    EXPECT_EQ(LoadSettings(context), 1);
    ASSERT_TRUE(SaveOptions());
    ToggleSaveOnExit();
    ResetSettings();
    EXPECT_EQ(LoadSettings(context), 0);
    EXPECT_FALSE(CurrentSettings().firstRun);
    EXPECT_FALSE(CurrentSettings().saveOnExit);
}

// The font keys the file lacks are written from the font in use; those it
// holds stay as they are.
TEST_F(Settings_, MissingFontKeysAreWrittenAndStoredOnesKept) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> stored;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"none stored", {}, {{"Face", ""}, {"FaceWeight", "400"}, {"Size", "0"}}},
        {"all stored", {{"Face", "Mono"}, {"FaceWeight", "700"}, {"Size", "-14"}},
         {{"Face", "Mono"}, {"FaceWeight", "700"}, {"Size", "-14"}}},
        {"size missing", {{"Face", "Mono"}, {"FaceWeight", "700"}},
         {{"Face", "Mono"}, {"FaceWeight", "700"}, {"Size", "0"}}},
    };
    for (const Case& c : cases) {
        fs::remove_all(fs::path(Ini()).parent_path());
        ForgetProfileCache();
        ResetSettings();
        for (const auto& [key, value] : c.stored) ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", key, value));
        LoadSettings(context);
        ASSERT_TRUE(SaveMissingFontKeys()) << c.what;
        for (const auto& [key, value] : c.after)
            EXPECT_EQ(GetProfileString(kSettingsFile, "Orvane", key, "absent"), value) << c.what << " " << key;
    }
}

TEST_F(Settings_, ProgramLocationsStoreEmptyOnesByDeleting) {
    LoadSettings(context);
    CurrentSettings().programs.arj = "/usr/bin/arj";
    ASSERT_TRUE(SaveProgramLocations());
    CurrentSettings().programs.arj.clear();
    ASSERT_TRUE(SaveProgramLocations());
    EXPECT_EQ(GetProfileString(kSettingsFile, "Programs", "arj", "gone"), "gone");
    EXPECT_EQ(GetProfileString(kSettingsFile, "Programs", "scanicon", ""), "0");
}

// The command-line tool reads the user's settings with writing turned off:
// whatever release wrote them and whatever the start-up asks for, every file
// in the settings directory stays as it was, and what an upgrade would have
// changed is changed in memory only.
TEST_F(Settings_, ReadOnlyLoadingChangesNoFile) {
    struct Case {
        const char* version;
        bool debug;
        int result;
        bool optionsTaken;   // the stored record is in use afterwards
    };
    const Case cases[] = {
        {"1.0", false, 0, true},    // this release
        {"1.2", false, 0, true},    // another release of the series: Main, Face and the version change
        {"0.5", false, 1, false},   // too old: the file would be set aside
        {"1.0", true, 0, true},     // "/DEBUG" would start afresh
    };
    const fs::path config = fs::path(Ini()).parent_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.debug ? " /DEBUG" : ""));
        fs::remove_all(config);
        ForgetProfileCache();
        ResetSettings();
        LoadSettings(context);
        Options().recurse = 1;
        Options().defaultFormat = 3;
        ASSERT_TRUE(SaveOptions());
        ASSERT_TRUE(SaveWindowGeometry({1920, 1080, false, false, 5, 6, 700, 500}));
        ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "Size", "-40"));
        ASSERT_TRUE(WriteProfileString(kSettingsFile, "Orvane", "Face", "Huge"));
        ASSERT_TRUE(WriteProfileString("win.ini", "Orvane", "win32_version", c.version));
        std::map<std::string, std::string> before;
        for (const auto& f : fs::directory_iterator(config)) before[f.path().filename()] = ReadTextFile(f.path());

        ResetSettings();
        SetProfileReadOnly(true);
        StartupContext start = context;
        start.debug = c.debug;
        EXPECT_EQ(LoadSettings(start), c.result);
        EXPECT_FALSE(SaveOptions()) << "writes are refused";
        EXPECT_FALSE(SaveRecentList(kRecentExtract, CurrentSettings().extractRecent));
        SetProfileReadOnly(false);

        std::map<std::string, std::string> after;
        for (const auto& f : fs::directory_iterator(config)) after[f.path().filename()] = ReadTextFile(f.path());
        EXPECT_EQ(after, before);
        EXPECT_EQ(+Options().recurse, c.optionsTaken ? 1 : 0);
        EXPECT_EQ(+Options().defaultFormat, c.optionsTaken ? 3 : 1);
        if (std::string(c.version) == "1.2") {
            EXPECT_FALSE(CurrentSettings().mainWindow.positionSet) << "another release's geometry is not used";
            EXPECT_EQ(CurrentSettings().font.face, "") << "an oversized font is reset";
        }
    }
}

}  // namespace
}  // namespace orvane
