// The settings store: the options record and every other setting, when they
// are read from and written to "orvanent.ini", and the recent lists.
#include "settings/settings.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/profile.h"

namespace orvane {

static_assert(std::endian::native == std::endian::little,
              "the options record is stored as the little-endian bytes of the struct");

namespace {

constexpr std::string_view kWinIni = "win.ini";
constexpr std::string_view kPrograms = "Programs";
constexpr std::string_view kDirectories = "directories";
constexpr int kHelpRestoreDefaults = 38;
constexpr std::size_t kMaxOptsText = 599;
constexpr std::size_t kOlderRecordText = 240;   // hex block of the 119-byte record of earlier releases
constexpr std::size_t kOlderRecordSize = 119;
constexpr int kMaxFontSize = 30;

OptionsRecord BuiltInDefaults() {
    OptionsRecord r;
    std::memset(&r, 0, sizeof r);
    r.showPackedSizes = 1;
    r.sortCommand = SORT_ORIGINAL;
    r.zipCompression = 1;
    r.altCompression = 1;
    r.extractUsePaths = 1;
    r.lowercaseNames = 1;
    r.reserved42 = 1;
    r.newArchiveAddDialog = 1;
    r.checkoutMaxIcons = 20;
    r.reserved66[0] = 1;
    r.defaultFormat = 1;
    r.newFilterIndex = 1;
    r.openFilterIndex = 1;
    r.logDrive = 'c';
    r.internalUnzip = 1;
    r.internalZip = 1;
    r.promptOnDrop = 1;
    r.promptOnDrag = 1;
    r.promptOnView = 1;
    r.promptOnExtract = 1;
    r.lightGray = 1;
    r.viewUsing = 802;
    // Upper-case 8.3 names and CR LF in shell scripts would damage files
    // here: both conversions start switched off.
    r.dosNames = 0;
    r.smartDoc = 1;
    r.assocIcons = 1;
    r.installMinimize = 1;
    r.tarCrLf = 0;
    r.rightPopup = 1;
    return r;
}

const OptionsRecord g_defaults = BuiltInDefaults();

OptionsRecord StartupOptions() {
    OptionsRecord r = g_defaults;
    r.largeButtons = 1;
    return r;
}

OptionsRecord g_options = StartupOptions();
Settings g_settings;
bool g_settingsReset = false;

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) : std::string("/");
}

Settings FreshSettings() {
    Settings s;
    s.startDir.path = HomeDirectory();
    return s;
}

std::span<std::uint8_t> Bytes(OptionsRecord& r) { return {reinterpret_cast<std::uint8_t*>(&r), sizeof r}; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte of the pair at `pos`, or nothing when it is not two hex digits.
std::optional<std::uint8_t> Pair(std::string_view text, std::size_t pos) {
    if (pos + 1 >= text.size()) return std::nullopt;
    int hi = HexDigit(text[pos]), lo = HexDigit(text[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    return static_cast<std::uint8_t>(hi * 16 + lo);
}

std::string Get(std::string_view section, std::string_view key, std::string_view def = "") {
    return GetProfileString(kSettingsFile, section, key, def);
}
int GetInt(std::string_view section, std::string_view key, int def) {
    return GetProfileInt(kSettingsFile, section, key, def);
}
bool Put(std::string_view section, std::string_view key, std::string_view value) {
    return WriteProfileString(kSettingsFile, section, key, value);
}
bool Remove(std::string_view section, std::string_view key) { return DeleteProfileKey(kSettingsFile, section, key); }
// An empty value is stored by deleting the key.
bool PutOrRemove(std::string_view section, std::string_view key, std::string_view value) {
    return value.empty() ? Remove(section, key) : Put(section, key, value);
}
bool Has(std::string_view section, std::string_view key) {
    static constexpr std::string_view kAbsent = "\x01";
    return Get(section, key, kAbsent) != kAbsent;
}
std::string Flag(bool on) { return on ? "1" : "0"; }

struct ProgramKey {
    const char* key;
    std::string ProgramLocations::*member;
};
constexpr ProgramKey kProgramKeys[] = {
    {"pkzip", &ProgramLocations::pkzip}, {"pkunzip", &ProgramLocations::pkunzip},
    {"zip2exe", &ProgramLocations::zip2exe}, {"lha", &ProgramLocations::lha},
    {"arj", &ProgramLocations::arj}, {"arc", &ProgramLocations::arc},
    {"scan", &ProgramLocations::scan}, {"viewer", &ProgramLocations::viewer},
};

void ReadProgramLocations(Settings& s) {
    for (const ProgramKey& p : kProgramKeys) s.programs.*p.member = Get(kPrograms, p.key);
    s.scanParams = Get(kPrograms, "scanp");
    s.scanMinimized = GetInt(kPrograms, "scanicon", 0) != 0;
}

void ReadWorkDirectory(Settings& s) {
    s.workDirRemovableOnly = GetInt(kDirectories, "ZipTempRemovableOnly", 1) != 0;
    s.workDir = Get(kDirectories, "ZipTemp");
}

void ReadDirectoryChoice(std::string_view modeKey, std::string_view pathKey, std::string_view def,
                         DirectoryChoice& choice) {
    choice.mode = GetInt(kDirectories, modeKey, DIR_MODE_LAST);
    choice.path = choice.mode == DIR_MODE_OTHER ? std::string(def) : Get(kDirectories, pathKey, def);
}

void ReadDirectories(Settings& s) {
    ReadDirectoryChoice("zDefDir", "DefDir", HomeDirectory(), s.startDir);
    ReadDirectoryChoice("gzExtractTo", "ExtractTo", "", s.extractDir);
    ReadDirectoryChoice("gzAddDir", "AddDir", "", s.addDir);
    ReadWorkDirectory(s);
    s.checkoutBase = Get(kDirectories, "CheckOutBase");
    s.tempDirSetting = Get(kDirectories, "TempDir");
}

// The services act on the options (trace log first, so that the choice of
// the temporary directory is logged) and the temporary directory is chosen.
void ApplyToServices(const Settings& s) {
    ApplyOptionsToServices();
    ChooseTempDirectory(s.tempDirSetting);
}

// Numbers separated by commas, each a 32-bit unsigned value (negative
// positions are stored in their unsigned form, as they always were).
bool ParseNumbers(std::string_view text, std::span<std::uint32_t> out) {
    std::size_t n = 0;
    while (n < out.size()) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        bool negative = !text.empty() && text.front() == '-';
        if (negative) text.remove_prefix(1);
        if (text.empty() || text.front() < '0' || text.front() > '9') return false;
        std::uint64_t v = 0;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            v = v * 10 + static_cast<std::uint64_t>(text.front() - '0');
            if (v > 0xFFFFFFFFull) return false;
            text.remove_prefix(1);
        }
        out[n++] = negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(v))
                            : static_cast<std::uint32_t>(v);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (n < out.size()) {
            if (text.empty() || text.front() != ',') return false;
            text.remove_prefix(1);
        }
    }
    return text.empty();
}

bool ParseGeometry(std::string_view text, WindowGeometry& g) {
    std::uint32_t v[5];
    if (!ParseNumbers(text, v)) return false;
    g.known = true;
    g.positionSet = true;
    g.maximised = v[0] != 0;
    g.left = static_cast<std::int32_t>(v[1]);
    g.top = static_cast<std::int32_t>(v[2]);
    g.width = static_cast<std::int32_t>(v[3]);
    g.height = static_cast<std::int32_t>(v[4]);
    return true;
}

std::string FormatGeometry(const WindowGeometry& g) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%u,%u,%u,%u,%u", g.maximised ? 1u : 0u, static_cast<std::uint32_t>(g.left),
                  static_cast<std::uint32_t>(g.top), static_cast<std::uint32_t>(g.width),
                  static_cast<std::uint32_t>(g.height));
    return buf;
}

// Fields that select one of a fixed set: a value outside the set (a damaged
// or hand-edited file) would reach code that only knows the set, so it takes
// its default instead. Flags need nothing: any non-zero value is on.
void KeepChoicesInRange(OptionsRecord& r) {
    const OptionsRecord& d = g_defaults;
    switch (r.sortCommand) {
    case SORT_DATE: case SORT_SIZE: case SORT_NAME: case SORT_ORIGINAL:
    case SORT_TYPE: case SORT_PACKED: case SORT_RATIO: case SORT_PATH: break;
    default: r.sortCommand = d.sortCommand;
    }
    if (r.zipCompression < 0 || r.zipCompression > 4) r.zipCompression = d.zipCompression;
    if (r.altCompression < 0 || r.altCompression > 1) r.altCompression = d.altCompression;
    if (r.spanMode < 0 || r.spanMode > 6) r.spanMode = d.spanMode;
    if (r.addAction < 0 || r.addAction > 3) r.addAction = d.addAction;
    if (r.defaultFormat < 0 || r.defaultFormat > 3) r.defaultFormat = d.defaultFormat;
    if (r.viewUsing < 802 || r.viewUsing > 804) r.viewUsing = d.viewUsing;
}

// "/DEBUG", "/install" and the start over after a very old release keep
// the user's old file beside the new one instead of deleting it.
void SetSettingsFileAside() {
    if (ProfileReadOnly()) return;
    const std::string path = ProfilePath(kSettingsFile);
    std::rename(path.c_str(), (path + ".bak").c_str());
}

// Reads the stored options and the keys that travel with them.
void ReadEverything(Settings& s, const StartupContext& context) {
    ReadProgramLocations(s);
    s.dosAlloc = GetInt(kMainSection, "DosAlloc", 1);
    s.zipEncryption = GetInt(kMainSection, "ZipEncryption", 0) == 1 ? 1 : 0;
    s.saveOnExit = GetInt(kMainSection, "SaveSettings", 1) != 0;

    std::string opts = Get(kMainSection, "Opts");
    if (opts.size() > kMaxOptsText) opts.resize(kMaxOptsText);
    if (opts.empty()) return;
    OptionsRecord scratch;
    std::memset(&scratch, 0, sizeof scratch);
    DecodeHexBlock(opts, Bytes(scratch));   // a wrong check byte does not reject the value
    const std::size_t take = opts.size() == kOlderRecordText ? kOlderRecordSize : sizeof(OptionsRecord);
    std::memcpy(&g_options, &scratch, take);
    KeepChoicesInRange(g_options);

    s.checkoutIconsOnly = GetInt(kMainSection, "CheckOutIconOnly", 1) != 0;
    s.alwaysOnTop = GetInt(kMainSection, "AlwaysOnTop", 0) != 0;
    s.lastViewer = Get(kPrograms, "vviewer");

    s.font.stored = Has(kMainSection, "Size");
    s.font.face = Get(kMainSection, "Face");
    s.font.weight = GetInt(kMainSection, "FaceWeight", 400);
    s.font.size = GetInt(kMainSection, "Size", 0);

    // Stored positions belong to the screen they were saved on.
    std::uint32_t display[2];
    if (!ParseNumbers(Get(kMainSection, "Display"), display)) return;
    if (static_cast<std::int32_t>(display[0]) != context.screenWidth ||
        static_cast<std::int32_t>(display[1]) != context.screenHeight)
        return;
    // The main window's place from another release is not used (the upgrade
    // deletes it; a read-only run only ignores it).
    WindowGeometry main;
    if (!s.upgradedRelease && ParseGeometry(Get(kMainSection, "Main"), main)) s.mainWindow = main;
    WindowGeometry view;
    if (ParseGeometry(Get(kMainSection, "View"), view)) s.viewerWindow = view;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

OptionsRecord& Options() { return g_options; }
const OptionsRecord& DefaultOptions() { return g_defaults; }

Settings& CurrentSettings() {
    if (!g_settingsReset) {
        g_settings = FreshSettings();
        g_settingsReset = true;
    }
    return g_settings;
}

const std::string& ProgramLocation(std::string_view key) {
    static const std::string kNone;
    for (const ProgramKey& p : kProgramKeys)
        if (key == p.key) return CurrentSettings().programs.*p.member;
    return kNone;
}

void ResetSettings() {
    g_options = StartupOptions();
    g_settings = FreshSettings();
    g_settingsReset = true;
}

std::string EncodeHexBlock(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2 + 2);
    unsigned sum = 0;
    auto put = [&](std::uint8_t b) {
        out += digits[b >> 4];
        out += digits[b & 15];
    };
    for (std::uint8_t b : bytes) {
        put(b);
        sum += b;
    }
    put(static_cast<std::uint8_t>(sum & 0xFF));
    return out;
}

bool DecodeHexBlock(std::string_view text, std::span<std::uint8_t> out) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = Pair(text, 2 * i).value_or(0);
        sum += out[i];
    }
    auto check = Pair(text, 2 * out.size());
    return check && *check == (sum & 0xFF) && text.size() == 2 * out.size() + 2;
}

void RecentList::add(std::string_view text) {
    if (text.empty()) return;
    if (!entries_.empty() && entries_.front() == text) return;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (*it == text) {
            entries_.erase(it);
            break;
        }
    }
    entries_.emplace_front(text);
    while (entries_.size() > capacity_) entries_.pop_back();
}

void LoadRecentList(std::string_view section, RecentList& list) {
    list.clear();
    for (int n = 1;; ++n) {
        std::string v = Get(section, std::string(section) + std::to_string(n));
        if (v.empty()) break;
        list.add(v);
    }
}

bool SaveRecentList(std::string_view section, const RecentList& list) {
    std::vector<ProfileEntry> entries;
    int n = 1;
    for (auto it = list.entries().rbegin(); it != list.entries().rend(); ++it)
        entries.push_back({std::string(section) + std::to_string(n++), *it});
    return WriteProfileSection(kSettingsFile, section, entries);
}

std::vector<std::string> RecentChoices(std::string_view section, RecentList& list, std::string_view current) {
    LoadRecentList(section, list);
    list.add(current);
    return {list.entries().begin(), list.entries().end()};
}

int LoadSettings(const StartupContext& context) {
    Settings& s = CurrentSettings();
    g_options = StartupOptions();
    s = FreshSettings();
    s.screenWidth = context.screenWidth;
    s.screenHeight = context.screenHeight;
    s.mainWindow.width = context.defaultWidth;
    s.mainWindow.height = context.defaultHeight;
    s.mainWindow.positionSet = false;

    auto finish = [&](int result) {
        s.firstRun = result == 1;
        ApplyToServices(s);
        return result;
    };

    if (context.debug || context.install) {
        // Start afresh, but keep the work directory: it names where the
        // user's disk has room for building archives.
        ReadWorkDirectory(s);
        SetSettingsFileAside();
        SaveWorkDirectory();
        if (context.debug) g_options.logCommands = 1;
    }

    const std::string opts = Get(kMainSection, "Opts");
    const std::string version = GetProfileString(kWinIni, kMainSection, "win32_version", "");
    if (opts.empty() || version.empty()) {
        // Nothing else is taken from a first run's file, but "Save Settings
        // on Exit" is stored the moment it is turned off: a file that holds
        // only that still means it.
        s.saveOnExit = GetInt(kMainSection, "SaveSettings", 1) != 0;
        return finish(1);
    }

    bool resetFace = false;

    if (version != kVersionText) {
        s.upgradedFromOtherRelease = !StartsWith(version, kCurrentRelease) && !StartsWith(version, kPreviousRelease);
        if (version[0] != kMajorDigit && (version.size() < 2 || version[1] != kMajorDigit)) {
            // Too old to take over: only the program locations and the work
            // directory survive.
            ReadProgramLocations(s);
            s.scanParams.clear();
            ReadWorkDirectory(s);
            SetSettingsFileAside();
            SaveWorkDirectory();
            SaveProgramLocations();
            return finish(1);
        }
        if (!StartsWith(version, kCurrentRelease)) {
            Remove(kMainSection, "Main");
            s.upgradedRelease = true;
        }
        resetFace = std::abs(GetInt(kMainSection, "Size", 0)) > kMaxFontSize;
        if (resetFace) Put(kMainSection, "Face", "");
        WriteProfileString(kWinIni, kMainSection, "win32_version", kVersionText);
    }

    ReadEverything(s, context);
    if (resetFace) s.font.face.clear();
    ReadDirectories(s);
    return finish(0);
}

bool SaveOptions() {
    const Settings& s = CurrentSettings();
    bool ok = WriteProfileString(kWinIni, kMainSection, "win32_version", kVersionText);
    ok = Put(kMainSection, "Opts", EncodeHexBlock(Bytes(g_options))) && ok;
    ok = Put(kMainSection, "AlwaysOnTop", Flag(s.alwaysOnTop)) && ok;
    ok = PutOrRemove(kPrograms, "vviewer", s.lastViewer) && ok;
    ok = Put(kMainSection, "CheckOutIconOnly", Flag(s.checkoutIconsOnly)) && ok;
    ok = Put(kMainSection, "ZipEncryption", s.zipEncryption == 1 ? "1" : "0") && ok;
    return ok;
}

bool SaveWindowGeometry(const MainWindowState& window) {
    Settings& s = CurrentSettings();
    char display[40];
    std::snprintf(display, sizeof display, "%d,%d", window.screenWidth, window.screenHeight);
    bool ok = Put(kMainSection, "Display", display);
    // A maximised or minimised window keeps its last normal place and size.
    s.mainWindow.maximised = window.maximised;
    if (!window.maximised && !window.minimised) {
        s.mainWindow.left = window.left;
        s.mainWindow.top = window.top;
        s.mainWindow.width = window.width;
        s.mainWindow.height = window.height;
        s.mainWindow.positionSet = true;
    }
    s.mainWindow.known = true;
    ok = Put(kMainSection, "Main", FormatGeometry(s.mainWindow)) && ok;
    if (s.viewerWindow.known) ok = Put(kMainSection, "View", FormatGeometry(s.viewerWindow)) && ok;
    return ok;
}

bool SaveFontKeys() {
    const Settings& s = CurrentSettings();
    bool ok = Put(kMainSection, "Face", s.font.face);
    ok = Put(kMainSection, "FaceWeight", std::to_string(s.font.weight)) && ok;
    ok = Put(kMainSection, "Size", std::to_string(s.font.size)) && ok;
    return ok;
}

bool SaveMissingFontKeys() {
    const Settings& s = CurrentSettings();
    bool ok = true;
    if (!Has(kMainSection, "Face")) ok = Put(kMainSection, "Face", s.font.face) && ok;
    if (!Has(kMainSection, "FaceWeight")) ok = Put(kMainSection, "FaceWeight", std::to_string(s.font.weight)) && ok;
    if (!Has(kMainSection, "Size")) ok = Put(kMainSection, "Size", std::to_string(s.font.size)) && ok;
    return ok;
}

bool SaveSettingsNow(const MainWindowState& window) {
    bool ok = SaveOptions();
    ok = SaveWindowGeometry(window) && ok;
    ok = SaveFontKeys() && ok;
    return ok;
}

bool SaveWorkDirectory() {
    const Settings& s = CurrentSettings();
    bool ok = Put(kDirectories, "ZipTempRemovableOnly", Flag(s.workDirRemovableOnly));
    ok = Put(kDirectories, "ZipTemp", s.workDir) && ok;
    return ok;
}

bool SaveDirectories() {
    const Settings& s = CurrentSettings();
    bool ok = true;
    auto choice = [&](std::string_view modeKey, std::string_view pathKey, const DirectoryChoice& c) {
        ok = Put(kDirectories, modeKey, std::to_string(c.mode)) && ok;
        ok = (c.mode == DIR_MODE_OTHER ? Remove(kDirectories, pathKey) : Put(kDirectories, pathKey, c.path)) && ok;
    };
    choice("zDefDir", "DefDir", s.startDir);
    choice("gzExtractTo", "ExtractTo", s.extractDir);
    choice("gzAddDir", "AddDir", s.addDir);
    ok = SaveWorkDirectory() && ok;
    ok = Put(kDirectories, "CheckOutBase", s.checkoutBase) && ok;
    // The temporary directory is stored only when it came from the setting
    // and works; a cleared setting is removed.
    if (Services().tempDirFromSetting) ok = Put(kDirectories, "TempDir", s.tempDirSetting) && ok;
    else if (s.tempDirSetting.empty()) ok = Remove(kDirectories, "TempDir") && ok;
    return ok;
}

bool SaveProgramLocations() {
    const Settings& s = CurrentSettings();
    bool ok = true;
    for (const ProgramKey& p : kProgramKeys) ok = PutOrRemove(kPrograms, p.key, s.programs.*p.member) && ok;
    ok = PutOrRemove(kPrograms, "scanp", s.scanParams) && ok;
    ok = Put(kPrograms, "scanicon", Flag(s.scanMinimized)) && ok;
    return ok;
}

bool ToggleSaveOnExit() {
    Settings& s = CurrentSettings();
    s.saveOnExit = !s.saveOnExit;
    Put(kMainSection, "SaveSettings", s.saveOnExit ? "1" : "0");
    return s.saveOnExit;
}

bool RestoreInstallationDefaults(Owner owner) {
    const MsgResult answer = ShowMessage(
        kHelpRestoreDefaults, owner,
        "Replace current option and directory settings with the original distribution default settings?",
        MsgIcon::Question, MsgButtons::YesNo, 2);
    if (answer != MsgResult::Yes) return false;
    Settings& s = CurrentSettings();
    DeleteProfileSection(kSettingsFile, kDirectories);
    Remove(kMainSection, "NoInstallCaution");
    Services().tempDirFromSetting = false;
    ReadDirectories(s);
    g_options = StartupOptions();
    s.checkoutIconsOnly = true;
    s.alwaysOnTop = false;
    ApplyToServices(s);
    SaveOptions();
    return true;
}

void ApplyOptionsToServices() {
    ServiceState& svc = Services();
    svc.traceOn = g_options.logCommands != 0;
    svc.beepAfterLong = g_options.beepAfterLong != 0;
}

std::string SettingString(std::string_view section, std::string_view key, std::string_view defaultValue) {
    return Get(section, key, defaultValue);
}
int SettingInt(std::string_view section, std::string_view key, int defaultValue) {
    return GetInt(section, key, defaultValue);
}
bool WriteSetting(std::string_view section, std::string_view key, std::string_view value) {
    return Put(section, key, value);
}
bool DeleteSetting(std::string_view section, std::string_view key) { return Remove(section, key); }

}  // namespace orvane
