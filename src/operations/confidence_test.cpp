// The confidence test (see test.h).
//
// It goes through the same adapters as the program's Add and Extract, so
// that it tests what the user runs: the request the adapters build, the
// engines behind the exported entry points and the host between them. The
// extracted copy is compared under the name the archive stored (with DOS
// names a long name comes back in its 8.3 form).
#include "operations/confidence_test.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <cstdio>
#include <optional>
#include <vector>

#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "engine/namelist.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "platform/msgbox.h"

namespace orvane {

namespace {

constexpr std::string_view kCaption = "Confidence Test";
constexpr std::string_view kScratchName = "t$e$m$p.zip";
constexpr int kTextNoTempDirectory = 358;   // "Could not create temp directory"
constexpr int kHelpNoTempDirectory = 62;
constexpr std::size_t kCompareBlock = 16384;

ConfidenceHooks g_hooks;

enum class Walk { GoOn, Stop };

struct Run {
    std::string workDir;   // with a final "/"
    std::string scratch;
    // The temporary directory when the tested tree lies outside it (its
    // subdirectories hold other programs' scratch files), else empty.
    std::string tempSetting;
    ConfidenceResult result;
};

void Trace(std::string_view text) { TraceLine(text); }

void StatusText(std::string_view text) {
    const WindowHooks& hooks = Services().window;
    if (hooks.statusText) hooks.statusText(text);
    if (hooks.refreshStatusBar) hooks.refreshStatusBar();
}

bool ShiftHeld() { return g_hooks.shiftHeld && g_hooks.shiftHeld(); }

// "qv" and a hexadecimal number, tried up to 100 times.
std::optional<std::string> MakeWorkDirectory() {
    const std::string& temp = TempDirectory();
    auto ticks = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count() &
                                       0xFFFF);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "qv%x", attempt + ticks);
        std::string path = temp + name;
        if (::mkdir(path.c_str(), 0700) == 0) {
            AllowDeleteTree(path);
            return path + "/";
        }
    }
    return std::nullopt;
}

// The settings the test runs with, kept until the program ends; none of
// them is stored.
void ForceSettings() {
    OptionsRecord& o = Options();
    o.logCommands = 1;
    Services().traceOn = true;
    CurrentSettings().saveOnExit = false;
    o.recurse = 0;
    o.saveDirInfo = 0;
    o.beepAfterLong = 0;
    Services().beepAfterLong = false;
    o.internalZip = 1;
    o.internalUnzip = 1;
}

// The scratch archive as the open archive: a ZIP archive with no members.
void OpenScratch(const Run& run) {
    CloseArchive();
    OpenArchive& a = Open();
    a.path = run.scratch;
    a.display_path = run.scratch;
    ParseFileId(run.scratch, a.file_id);
    a.kind = KIND_ZIP;
    a.traits = &TraitsOf(KIND_ZIP);
    a.existence = CHECK_NEW;
    ClearEntries();
}

bool OpenForCompare(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

std::size_t ReadBlock(int fd, std::uint8_t* buf, bool& failed) {
    std::size_t got = 0;
    while (got < kCompareBlock) {
        ssize_t n = ::read(fd, buf + got, kCompareBlock - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

bool SameFiles(const std::string& a, const std::string& b) {
    int fa = -1, fb = -1;
    if (!OpenForCompare(a, fa) || !OpenForCompare(b, fb)) {
        if (fa >= 0) ::close(fa);
        Trace("*error opening files");
        return false;
    }
    std::vector<std::uint8_t> ba(kCompareBlock), bb(kCompareBlock);
    bool same = true;
    while (true) {
        bool failed = false;
        std::size_t na = ReadBlock(fa, ba.data(), failed);
        std::size_t nb = ReadBlock(fb, bb.data(), failed);
        if (failed || na != nb || !std::equal(ba.begin(), ba.begin() + static_cast<std::ptrdiff_t>(na), bb.begin())) {
            Trace(FormatText("*compare error %s %s", {std::string_view(a), std::string_view(b)}));
            same = false;
            break;
        }
        if (na < kCompareBlock) break;
    }
    ::close(fa);
    ::close(fb);
    return same;
}

Walk TestFile(Run& run, const std::string& path) {
    Trace(FormatText("*testing %s", {std::string_view(path)}));
    ++run.result.tested;
    if (path == run.scratch) {
        Trace("*skipping the open zip file");
        return Walk::GoOn;
    }
    // The trace log grows while it is zipped: its copy could never match.
    if (path == TraceLogPath()) {
        Trace("*skipping the trace log");
        return Walk::GoOn;
    }
    if (path.find(' ') != std::string::npos) {
        Trace(FormatText("*skipping file with blank in filename: %s", {std::string_view(path)}));
        return Walk::GoOn;
    }

    ::unlink(run.scratch.c_str());
    OpenScratch(run);
    // The name travels as a list: commas, tabs and quotes in it stay.
    OwnedNameList names;
    if (!names.add(path)) return Walk::Stop;
    int result = 0;
    int used = RunZipEngine(ZIPOP_ADD, std::nullopt, names.get(), result, true);
    if (!used || result != 0) {
        if (used && result == ZIP_ABORTED) {
            Trace("*aborted zip");
            --run.result.tested;   // begun, never finished
            run.result.aborted = true;
            return Walk::Stop;
        }
        Trace("*zip error");
        ++run.result.errors;
        return Walk::GoOn;
    }

    Open().existence = CHECK_EXISTING;
    if (!ReadDirectory() || Open().list.count() != 1) {
        Trace("*unzip error");
        ++run.result.errors;
        return Walk::GoOn;
    }
    std::string stored = Open().list.entries[0]->path;
    result = 0;
    used = RunUnzipEngine(nullptr, std::nullopt, std::string_view(run.workDir), false, true, result);
    if (!used || result != 0) {
        if (used && result == UNZIP_ABORTED) {
            Trace("*aborted unzip");
            --run.result.tested;
            run.result.aborted = true;
            return Walk::Stop;
        }
        Trace("*unzip error");
        ++run.result.errors;
        return Walk::GoOn;
    }

    StatusText("comparing...");
    std::string copy = run.workDir + std::string(stored.substr(stored.rfind('/') + 1));
    if (g_hooks.afterExtract) g_hooks.afterExtract(copy);
    if (SameFiles(path, copy)) {
        ::unlink(copy.c_str());
    } else {
        // The copy stays in the work directory until the end, for a look.
        Trace("*compare error");
        ++run.result.errors;
    }
    return Walk::GoOn;
}

struct Item {
    std::string name;
    bool directory = false;
    bool file = false;
    std::uint64_t size = 0;
};

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

std::vector<Item> List(const std::string& dir) {
    std::vector<Item> items;
    std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
    if (!d) return items;
    while (dirent* de = ::readdir(d.get())) {
        std::string_view n = de->d_name;
        if (n == "." || n == "..") continue;
        std::string full = dir + "/" + std::string(n);
        struct stat lst;
        if (::lstat(full.c_str(), &lst) != 0) continue;
        Item item;
        item.name = std::string(n);
        if (S_ISDIR(lst.st_mode)) {
            item.directory = true;   // a link to a directory is not walked
        } else {
            struct stat st;
            if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                item.file = true;
                item.size = static_cast<std::uint64_t>(st.st_size);
            }
        }
        items.push_back(std::move(item));
    }
    d.reset();
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    return items;
}

Walk WalkDirectory(Run& run, const std::string& dir) {
    Trace(FormatText("*dir  %s", {std::string_view(dir + "/*.*")}));
    for (const Item& item : List(dir)) {
        if (ShiftHeld()) break;
        std::string full = dir == "/" ? "/" + item.name : dir + "/" + item.name;
        if (item.file && item.size != 0) {
            if (TestFile(run, full) == Walk::Stop) return Walk::Stop;
        } else if (item.directory && item.name[0] != '.') {
            // The test's own work directory is never walked; nor is the
            // temporary directory (the setting ends in "/"), unless the
            // tree asked for lies inside it. Only that directory is passed
            // over: its siblings are tested as any other.
            const std::string below = full + "/";
            if (below == run.workDir) {
                Trace(FormatText("*skipping work directory %s", {std::string_view(run.workDir)}));
                continue;
            }
            if (!run.tempSetting.empty() && below.compare(0, run.tempSetting.size(), run.tempSetting) == 0) {
                Trace(FormatText("*skipping temp directory %s", {std::string_view(run.tempSetting)}));
                continue;
            }
            if (WalkDirectory(run, full) == Walk::Stop) return Walk::Stop;
        }
    }
    Trace(FormatText("*done %s", {std::string_view(dir)}));
    return Walk::GoOn;
}

std::string Absolute(std::string_view dir) {
    std::string d(dir);
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (!d.empty() && d[0] == '/') return d;
    std::vector<char> buf(4096);
    if (!::getcwd(buf.data(), buf.size())) return d;
    std::string cwd = buf.data();
    if (d.empty() || d == ".") return cwd;
    return (cwd == "/" ? "" : cwd) + "/" + d;
}

std::string_view SkipBlanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

ConfidenceResult Perform(std::string_view directory, Owner owner) {
    Run run;
    std::optional<std::string> work = MakeWorkDirectory();
    if (!work) {
        ShowError(kHelpNoTempDirectory, owner, kTextNoTempDirectory);
        run.result.noWorkDirectory = true;
        return run.result;
    }
    run.workDir = *work;
    run.scratch = run.workDir + std::string(kScratchName);
    const std::string root = Absolute(directory);
    const std::string& temp = TempDirectory();
    const std::string rootBelow = root == "/" ? root : root + "/";
    if (rootBelow.compare(0, temp.size(), temp) != 0) run.tempSetting = temp;
    ForceSettings();
    OpenScratch(run);
    run.result.ran = true;
    WalkDirectory(run, root);
    CloseArchive();
    DeleteTree(StripBackslash(run.workDir));
    return run.result;
}

}  // namespace

ConfidenceHooks& ConfidenceTestHooks() { return g_hooks; }
void ResetConfidenceHooks() { g_hooks = ConfidenceHooks{}; }

ConfidenceResult RunConfidenceTest(std::string_view directoryText, Owner owner) {
    std::string_view dir = SkipBlanks(directoryText);
    std::string question = FormatText(
        "Should Orvane test all files in %Fs and subdirectories?\n\rThis may take a while.", {MessageName(dir)});
    if (ShowMessageRaw(0, owner, question, kCaption, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes)
        return {};
    ShowMessageRaw(0, owner, "To abort the test Click on the Orvane window after the test starts.", kCaption,
                   MsgIcon::Information, MsgButtons::Ok);
    ConfidenceResult result = Perform(dir, owner);
    if (!result.ran) return result;
    // An aborted walk says so: its counts cover only the files finished
    // before the abort, not the tree.
    const std::int64_t tested = result.tested, errors = result.errors;
    const std::string log = TraceLogPath();
    if (result.aborted) {
        StatusText("aborted");
        std::string summary = FormatText("The Confidence Test was aborted.\n\r%d files tested before the abort\n\r"
                                         "%d errors\n\rsee %s for details",
                                         {tested, errors, MessageName(log)});
        ShowMessageRaw(0, owner, summary, kCaption, MsgIcon::Warning, MsgButtons::Ok);
        return result;
    }
    StatusText("done!");
    std::string summary =
        FormatText("%d files tested\n\r%d errors\n\rsee %s for details", {tested, errors, MessageName(log)});
    ShowMessageRaw(0, owner, summary, kCaption, MsgIcon::Information, MsgButtons::Ok);
    return result;
}

ConfidenceResult RunConfidenceWalk(std::string_view directory) { return Perform(SkipBlanks(directory), nullptr); }

}  // namespace orvane
