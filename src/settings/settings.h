// The settings store: the packed options record, the other in-memory
// settings, and the private profile file "orvanent.ini" they live in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace orvane {

// The options record is a file format: stored whole, as a hex block, in
// [Orvane] "Opts". Every field sits at a fixed offset; flags are 32-bit 0/1.
// The fields are unaligned: read and assign them by value, never bind a
// reference or pointer to one (GoogleTest's EXPECT_EQ takes references:
// write EXPECT_EQ(+Options().recurse, 1)).
#pragma pack(push, 1)
struct OptionsRecord {
    std::uint16_t showPackedSizes;      //   0 (two bytes: the reserved block starts at 2)
    std::uint8_t reserved2[6];          //   2
    std::int16_t sortCommand;           //   8
    std::int16_t zipCompression;        //  10 0 maximum .. 4 none
    std::int16_t altCompression;        //  12
    std::int16_t spanMode;              //  14
    std::int16_t addAction;             //  16 0 add, 1 freshen, 2 move, 3 update
    std::int32_t recurse;               //  18
    std::int32_t saveDirInfo;           //  22
    std::int32_t extractOverwrite;      //  26
    std::int32_t extractUsePaths;       //  30
    std::int32_t lowercaseNames;        //  34
    std::int32_t logCommands;           //  38
    std::int32_t reserved42;            //  42
    std::int32_t beepAfterLong;         //  46
    std::int32_t autoOpenDialog;        //  50
    std::int32_t newArchiveAddDialog;   //  54
    std::uint8_t reserved58[6];         //  58
    std::int16_t checkoutMaxIcons;      //  64
    std::uint8_t reserved66[4];         //  66
    std::int16_t defaultFormat;         //  70 0 none, 1 ZIP, 2 LZH, 3 ARJ
    std::int16_t newFilterIndex;        //  72
    std::int16_t openFilterIndex;       //  74
    char logDrive;                      //  76
    std::int32_t internalUnzip;         //  77
    std::int32_t internalZip;           //  81
    std::int32_t dialogs3D;             //  85
    std::int32_t checkoutScan;          //  89
    std::uint8_t reserved93[4];         //  93
    std::int16_t largeButtons;          //  97
    std::int32_t pkDpmi;                //  99
    std::int32_t pkEms;                 // 103
    std::int32_t pkXms;                 // 107
    std::int32_t pkSlowMemcopy;         // 111
    std::int32_t promptOnDrop;          // 115
    std::int32_t promptOnDrag;          // 119
    std::int32_t promptOnView;          // 123
    std::int32_t promptOnExtract;       // 127
    std::int32_t lightGray;             // 131
    std::uint8_t reserved135[4];        // 135
    std::int16_t viewUsing;             // 139
    std::uint8_t reserved141[52];       // 141
    std::int32_t dosNames;              // 193
    std::int32_t smartDoc;              // 197
    std::int32_t assocIcons;            // 201
    std::int32_t installMinimize;       // 205
    std::uint8_t reserved209[4];        // 209
    std::int32_t tarCrLf;               // 213
    std::int32_t rightPopup;            // 217
};
#pragma pack(pop)
static_assert(sizeof(OptionsRecord) == 221, "the options record is a stored format");

// Sort orders are the Sort menu's command numbers.
enum SortCommand : int {
    SORT_DATE = 12, SORT_SIZE = 13, SORT_NAME = 14, SORT_ORIGINAL = 15,
    SORT_TYPE = 41, SORT_PACKED = 103, SORT_RATIO = 104, SORT_PATH = 105,
};

// The live record, read by every layer by field name, and the built-in
// defaults it starts from. (The built-in record has largeButtons 0; every
// start and Set Installation Defaults turn it on.)
OptionsRecord& Options();
const OptionsRecord& DefaultOptions();

// The settings file, its main section, and the version text this program
// writes to win.ini [Orvane] "win32_version". Release "1.0" is the current
// one, "0.9" (the pre-release series) the previous one.
inline constexpr std::string_view kSettingsFile = "orvanent.ini";
inline constexpr std::string_view kMainSection = "Orvane";
inline constexpr std::string_view kVersionText = "1.0";
inline constexpr std::string_view kCurrentRelease = "1.0";
inline constexpr std::string_view kPreviousRelease = "0.9";
inline constexpr char kMajorDigit = '1';

// Text <-> bytes: two upper-case hex digits per byte and a check byte (the
// sum of the bytes modulo 256). Decoding takes either case; a pair that is
// not two hex digits gives 0; the result says whether the check byte is
// right and the text ends right after it.
std::string EncodeHexBlock(std::span<const std::uint8_t> bytes);
bool DecodeHexBlock(std::string_view text, std::span<std::uint8_t> out);

// A most-recently-used list of texts, newest first.
class RecentList {
public:
    explicit RecentList(std::size_t capacity) : capacity_(capacity) {}
    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::deque<std::string>& entries() const { return entries_; }
    void clear() { entries_.clear(); }
    // The text becomes the newest entry: empty texts are ignored, an older
    // identical entry (byte for byte) moves up, a full list drops its oldest.
    void add(std::string_view text);

private:
    std::size_t capacity_;
    std::deque<std::string> entries_;
};

// The lists' sections and capacities.
inline constexpr std::string_view kRecentExtract = "extract";
inline constexpr std::string_view kRecentSelect = "select";
inline constexpr std::string_view kRecentViewer = "viewer";
inline constexpr std::string_view kRecentFileMenu = "filemenu";

// Keys "<section>1", "<section>2", ... hold the entries oldest first.
void LoadRecentList(std::string_view section, RecentList& list);
bool SaveRecentList(std::string_view section, const RecentList& list);
inline void RecentListAdd(RecentList& list, std::string_view text) { list.add(text); }
// What a dialog's combo box offers: the stored list, then the dialog's
// current value as newest; entries newest first.
std::vector<std::string> RecentChoices(std::string_view section, RecentList& list, std::string_view current);

// Window geometry as stored in "Main" and "View". Positions may be negative
// (screens left of or above the primary one).
struct WindowGeometry {
    bool known = false;        // stored or set by the window this run
    bool positionSet = false;  // false: the window picks its own place
    bool maximised = false;
    int left = 0, top = 0;
    int width = 0, height = 0;
};

// Default-directory modes: the Part that owns each says what 0 and 2 mean.
enum DirectoryMode : int { DIR_MODE_LAST = 0, DIR_MODE_FIXED = 1, DIR_MODE_OTHER = 2 };
struct DirectoryChoice {
    int mode = DIR_MODE_LAST;
    std::string path;   // the last or fixed directory; unused in mode 2
};

// External program locations, [Programs]. Empty: not configured.
struct ProgramLocations {
    std::string pkzip, pkunzip, zip2exe, lha, arj, arc, scan, viewer;
};

// The list font keys "Face", "FaceWeight", "Size" (a LOGFONT-style height:
// negative is the character height in pixels; 0 the application font).
struct ListFontKeys {
    bool stored = false;   // the keys were in the file at start-up
    std::string face;      // empty: the application font
    int weight = 400;
    int size = 0;
};

// Every setting beside the options record.
struct Settings {
    bool firstRun = false;               // LoadSettings found no stored settings
    bool upgradedFromOtherRelease = false;   // stored text of neither this nor the previous release
    bool upgradedRelease = false;        // stored text of another release: the introduction says so

    bool saveOnExit = true;              // [Orvane] "SaveSettings"
    bool alwaysOnTop = false;            // "AlwaysOnTop"
    bool checkoutIconsOnly = true;       // "CheckOutIconOnly"
    int dosAlloc = 1;                    // "DosAlloc", handed to both engines
    // "ZipEncryption": how the zip engine encrypts with a password: 0
    // AES-256 (the default), 1 PKWARE's traditional method, which is weak
    // (known-plaintext attacks break it in minutes) and is there only for
    // readers that know nothing newer. Any other stored value reads as 0.
    int zipEncryption = 0;

    DirectoryChoice startDir;            // [directories] "zDefDir", "DefDir" (default $HOME)
    DirectoryChoice extractDir;          // "gzExtractTo", "ExtractTo"
    DirectoryChoice addDir;              // "gzAddDir", "AddDir"
    std::string workDir;                 // "ZipTemp": where new archives are built
    bool workDirRemovableOnly = true;    // "ZipTempRemovableOnly"
    std::string checkoutBase;            // "CheckOutBase"
    std::string tempDirSetting;          // "TempDir"

    ProgramLocations programs;           // [Programs]
    std::string scanParams;              // "scanp"
    bool scanMinimized = false;          // "scanicon"
    std::string lastViewer;              // "vviewer"

    WindowGeometry mainWindow;           // "Main"
    WindowGeometry viewerWindow;         // "View"
    int screenWidth = 0, screenHeight = 0;   // the screen at start-up
    ListFontKeys font;

    RecentList extractRecent{10};
    RecentList selectRecent{10};
    RecentList viewerRecent{10};
    RecentList fileMenuRecent{4};
};

Settings& CurrentSettings();
// The location stored under a [Programs] key ("pkzip", "lha", ...) in the
// current settings; empty when it is not configured or the key is unknown.
const std::string& ProgramLocation(std::string_view key);
// The live record back to the defaults (largeButtons on) and every other
// setting to its default, as before LoadSettings.
void ResetSettings();

// What start-up knows when it reads the settings.
struct StartupContext {
    bool debug = false;     // "/DEBUG": start afresh, trace on
    bool install = false;   // "/install": start afresh
    int screenWidth = 0, screenHeight = 0;
    int defaultWidth = 0, defaultHeight = 0;   // the main window's default size
};

// Reads every setting. Returns 1 on a first run (nothing stored, or the
// stored settings belong to a release too old to take over), else 0.
// With the profile files read-only (SetProfileReadOnly) nothing is written,
// renamed or set aside; what an upgrade would change is changed in memory.
int LoadSettings(const StartupContext& context);

// What the main window reports of itself when its geometry is saved.
struct MainWindowState {
    int screenWidth = 0, screenHeight = 0;
    bool maximised = false, minimised = false;
    int left = 0, top = 0, width = 0, height = 0;
};

// The save functions return false when the file could not be written (the
// settings in memory stay as they are).
bool SaveOptions();                               // version text, "Opts", "AlwaysOnTop", "vviewer", "CheckOutIconOnly"
bool SaveWindowGeometry(const MainWindowState& window);   // "Display", "Main", "View"
bool SaveFontKeys();                              // "Face", "FaceWeight", "Size"
// At start-up, once the list font is made: those of the font keys the file
// lacks, from the font in use (a first run, or a file older than the keys).
bool SaveMissingFontKeys();
bool SaveSettingsNow(const MainWindowState& window);      // all three
bool SaveDirectories();                           // every [directories] key
bool SaveWorkDirectory();                         // "ZipTempRemovableOnly", "ZipTemp"
bool SaveProgramLocations();                      // [Programs] (empty locations deleted)
// Flips save-on-exit and stores it at once; returns the new state.
bool ToggleSaveOnExit();
// Asks first (No is the default). On Yes the options, the directories,
// CheckOut icons-only and always-on-top are back at their defaults and
// saved; returns true, and the window then re-applies always-on-top, the
// background, toolbar, column header and sort order.
bool RestoreInstallationDefaults(Owner owner);

// Copies the options the common services act on (trace log, beep) into
// them; called after loading and after the options change.
void ApplyOptionsToServices();

// Keys of the settings file owned by other modules ("NoInstallCaution",
// "DriveInTitle", "lines", ...): read and written through these.
std::string SettingString(std::string_view section, std::string_view key, std::string_view defaultValue);
int SettingInt(std::string_view section, std::string_view key, int defaultValue);
bool WriteSetting(std::string_view section, std::string_view key, std::string_view value);
bool DeleteSetting(std::string_view section, std::string_view key);

}  // namespace orvane
