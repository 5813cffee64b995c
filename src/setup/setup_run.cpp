/*
 * Carries out one installation: it takes the run lock, checks the distribution folder, copies and
 * expands the files, then starts the installed program. RunSetup sets the order, and a Run object
 * carries the chosen directory and the size total from the Welcome check to the copy. Run::accept
 * must therefore succeed before copyAll is called. Each file's DOS stamp must equal that of
 * setup's own program, both when OK is pressed and again just before the file is copied. A step
 * that fails shows its message where it fails and returns false, which RunSetup turns into exit
 * code 1.
 */
#include "setup/setup_run.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "codecs/lzexpand.h"
#include "setup/distribution.h"
#include "setup/setup_texts.h"

namespace orvane::setup {
namespace {

// Bytes copied between two meter updates (the meter counts in these).
constexpr std::uint64_t kMeterStep = 10240;

// Owns one descriptor and closes it at the end of the scope. A negative value, from a failed open,
// is allowed and left alone. Copying is forbidden because two owners would close the same number
// twice.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The user's text as a full path: "~" is the home directory, anything
// relative is taken from the current directory; "." and ".." are resolved
// by the text alone, as the directory may not exist yet.
std::string FullPath(const std::string& text) {
    std::string path = text;
    // Only the user's own "~" is expanded; a text like "~name/x" is treated as a relative path.
    if (path == "~" || path.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        path = std::string(home ? home : "") + path.substr(1);
    }
    if (path.empty() || path.front() != '/') {
        char buf[4096];
        // An empty text ends up as the current directory itself. The doubled slash that can arise
        // here is harmless, as empty parts are dropped below.
        path = std::string(::getcwd(buf, sizeof buf) ? buf : "/") + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        const std::size_t slash = path.find('/', pos);
        const std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (part == "..") {
            // At the root there is nothing to remove, so "/../a" becomes "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    std::string full;
    for (const std::string& p : parts) full += "/" + p;
    // For example "/a/./b//../c/" leaves the parts "a" and "c" and gives "/a/c". The result has no
    // final slash unless it is the root itself.
    return full.empty() ? std::string("/") : full;
}

bool MakeDirectories(const std::string& directory) {
    std::string path;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // The search starts one past the last slash, which also skips the leading one. "/a/b"
        // makes "/a", then "/a/b" when no further slash is found and pos becomes npos, ending the
        // loop.
        pos = directory.find('/', pos + 1);
        path = directory.substr(0, pos);
        if (path.empty()) continue;
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    // EEXIST is also what mkdir reports for a plain file of that name, so the last word is whether
    // the full path is now a directory.
    return ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The existence and stamp checks of one file; false after its message.
bool CheckFile(SetupUi& ui, const SetupPlace& place, std::uint32_t stamp, const DistributionFile& file) {
    // Joined without a separator, so place.directory must end in "/".
    const std::string path = place.directory + std::string(file.diskName);
    const std::optional<std::uint32_t> own = DosStampOf(path);
    if (!own) {
        ui.message(kTextMissingFile, FormatSetupText(kTextMissingFile, {file.diskName}), SetupIcon::Error);
        return false;
    }
    // DOS times count in two-second steps and DosStampOf truncates, so files from 12:00:04 and
    // 12:00:05 on the same day match, while 12:00:06 does not.
    if (*own != stamp) {
        ui.message(kTextStampMismatch, FormatSetupText(kTextStampMismatch, {file.diskName}),
                   SetupIcon::Error);
        return false;
    }
    return true;
}

class Run {
public:
    // The ui and the place are kept by reference and must outlive this object.
    Run(SetupUi& ui, const SetupPlace& place, std::uint32_t stamp) : ui_(ui), place_(place), stamp_(stamp) {}

    // The Welcome dialog's OK: true when every check passed.
    bool accept(const std::string& text) {
        const std::string target = FullPath(text);
        // Both sides go through FullPath and get a final slash, so "/a/x/../setup/" is recognised
        // as "/a/setup".
        if (WithSlash(target) == WithSlash(FullPath(place_.directory))) {
            ui_.message(kTextSameDirectory, FormatSetupText(kTextSameDirectory), SetupIcon::Error);
            return false;
        }
        std::uint64_t total = 0;   // afresh at every OK
        for (const DistributionFile& file : DistributionTable()) {
            if (!CheckFile(ui_, place_, stamp_, file)) return false;
            // Counts expanded sizes, because that is what the files will occupy. A size that
            // cannot be read adds nothing.
            total += InstalledSize(place_.directory + std::string(file.diskName)).value_or(0);
        }
        const std::uint64_t totalKb = total / 1024;
        // Unknown free space counts as 0, which EnoughSpace refuses because it wants at least 20
        // KB beyond the total. A total of 1,000,000 bytes is 976 KB here and needs 996 KB free.
        const std::uint64_t freeKb = FreeBytes(target).value_or(0) / 1024;
        if (!EnoughSpace(freeKb, totalKb)) {
            ui_.message(kTextTooLittleSpace,
                        FormatSetupText(kTextTooLittleSpace, {target, static_cast<std::int64_t>(freeKb), static_cast<std::int64_t>(totalKb)}),
                        SetupIcon::Information);
            return false;
        }
        // Comes after the other checks, so a refusal by any of them leaves no new directory
        // behind.
        if (!MakeDirectories(target)) {
            ui_.message(kTextCannotCreateDirectory, FormatSetupText(kTextCannotCreateDirectory, {target}),
                        SetupIcon::Information);
            return false;
        }
        // Stored only once everything has passed; copyAll relies on the final slash and on this
        // total.
        install_ = WithSlash(target);
        totalKb_ = totalKb;
        return true;
    }

    bool copyAll() {
        // The range is in steps of 10 KB, the unit of kMeterStep: 976 KB gives 97, and 1,000,000
        // copied bytes divided by 10240 also give 97.
        ui_.meter(0, static_cast<unsigned>(totalKb_ / 10));
        for (const DistributionFile& file : DistributionTable()) {
            // Cancelling is looked for only between files, so a file already begun is finished
            // first. Files copied before a false return stay in the target.
            if (ui_.pump()) return false;   // the user confirmed Cancel
            // Checked again because the folder may have changed since OK was pressed.
            if (!CheckFile(ui_, place_, stamp_, file)) return false;
            const std::string name = InstalledName(file);
            ui_.status("Installing", name);
            if (!copy(place_.directory + std::string(file.diskName), install_ + name)) return false;
        }
        // Updates during the copy come only after a full step, so the last one may fall short of
        // the range; this fills the bar.
        ui_.meter(static_cast<unsigned>(totalKb_ / 10), static_cast<unsigned>(totalKb_ / 10));
        return true;
    }

    const std::string& installDirectory() const { return install_; }

private:
    bool copy(const std::string& from, const std::string& to) {
        const Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
            ui_.message(kTextCannotOpen, FormatSetupText(kTextCannotOpen, {from}), SetupIcon::Error);
            return false;
        }
        const std::size_t slash = to.rfind('/');
        // Table names may contain a folder, such as "help/", which has to exist below the target
        // before the file is created.
        if (slash != std::string::npos && slash > 0) MakeDirectories(to.substr(0, slash));
        // Replacing an old file of the name: a new file, never written
        // through a link left in the target.
        ::unlink(to.c_str());
        // The permission bits come from the source, less the umask, so programs stay executable.
        // O_EXCL makes the open fail if something has taken the name since the unlink.
        const Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0777));
        if (out.fd < 0) {
            ui_.message(kTextCannotOpenForWriting, FormatSetupText(kTextCannotOpenForWriting, {to}), SetupIcon::Error);
            return false;
        }
        bool shortWrite = false;
        const codecs::LzWriter write = [&](std::span<const std::uint8_t> bytes) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
                // write may take only part of the bytes, so the loop goes on from where it
                // stopped. An interrupted call is repeated, while 0 counts as failure so the loop
                // cannot spin forever.
                if (n <= 0) {
                    if (n < 0 && errno == EINTR) continue;
                    shortWrite = true;
                    return false;
                }
                done += static_cast<std::size_t>(n);
            }
            // Counts written bytes over all files, not per file, to match the total worked out in
            // accept.
            progress_ += bytes.size();
            if (progress_ - lastMeter_ >= kMeterStep) {
                ui_.meter(static_cast<unsigned>(progress_ / kMeterStep), static_cast<unsigned>(totalKb_ / 10));
                lastMeter_ = progress_;
            }
            return true;
        };
        codecs::LzExpandResult result;
        const codecs::LzStatus status = codecs::LzExpand(in.fd, write, UINT64_MAX, result);
        // NotRecognised is a success too, since the table also lists files that are not stored
        // compressed.
        const bool ok = status == codecs::LzStatus::Ok || status == codecs::LzStatus::NotRecognised;
        if (!ok) {
            // A failure seen by the writer itself outranks the status that LzExpand returned. Only
            // the read error names the source file; the others name the target.
            const int number = shortWrite || status == codecs::LzStatus::WriteError ? kTextWriteError
                               : status == codecs::LzStatus::NoMemory        ? kTextCannotOpenForWriting
                               : status == codecs::LzStatus::ReadError       ? kTextCannotOpen
                                                                             : kTextWriteError;
            ui_.message(number, FormatSetupText(number, {number == kTextCannotOpen ? from : to}), SetupIcon::Error);
            return false;
        }
        // A write can succeed into the cache and fail later on the disk; waiting here brings such
        // an error out while it can still be reported.
        if (::fsync(out.fd) != 0) {
            ui_.message(kTextWriteError, FormatSetupText(kTextWriteError, {to}), SetupIcon::Error);
            return false;
        }
        // The copy carries the stamp of the file on the disk.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.fd, times);
        return true;
    }

    SetupUi& ui_;
    const SetupPlace& place_;
    std::uint32_t stamp_;
    std::string install_;
    std::uint64_t totalKb_ = 0;
    std::uint64_t progress_ = 0;
    std::uint64_t lastMeter_ = 0;
};

std::string ProgramPath() {
    char buf[4096];
    // readlink does not end the text with a null, so the string is built from the returned length.
    // On failure it is empty, and RunSetup then stops because the program's stamp cannot be read.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

SetupPlace ThisSetup() {
    SetupPlace place;
    place.program = ProgramPath();
    const std::size_t slash = place.program.rfind('/');
    place.directory = slash == std::string::npos ? std::string("./") : place.program.substr(0, slash + 1);
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME is ignored in favour of the home directory, as the XDG rules ask;
    // XDG_RUNTIME_DIR is treated likewise below.
    const std::string base = data && data[0] == '/' ? std::string(data) : std::string(home ? home : "") + "/.local/share";
    place.defaultInstall = WithoutSlash(base) + "/orvane";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The user number in the fallback name keeps different users' locks apart in the shared
    // folder.
    place.lockPath = runtime && runtime[0] == '/' ? std::string(runtime) + "/orvane-setup.lock"
                                                  : "/tmp/orvane-setup-" + std::to_string(::getuid()) + ".lock";
    return place;
}

int RunSetup(SetupUi& ui, const SetupPlace& place) {
    // One setup at a time per user: a lock held as long as this run lives
    // (the system drops it when the process ends, however it ends).
    const Fd lock(::open(place.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    // LOCK_NB makes a second setup fail at once instead of waiting. The lock belongs to the open
    // file, so O_CLOEXEC matters: without it the program started at the end would inherit the lock
    // and keep it after setup ends.
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) {
        ui.alreadyRunning();
        return 1;
    }
    if (ui.archiveManagerRunning()) {
        ui.message(kTextManagerRunning, FormatSetupText(kTextManagerRunning), SetupIcon::Error);
        return 1;
    }
    const std::optional<std::uint32_t> stamp = DosStampOf(place.program);
    if (!stamp) {
        ui.message(kTextCannotOpen, FormatSetupText(kTextCannotOpen, {place.program}), SetupIcon::Error);
        return 1;
    }
    Run run(ui, place, *stamp);
    // The dialog may call accept many times; only the last, successful call leaves a directory in
    // run.
    if (!ui.welcome(place.defaultInstall, [&run](const std::string& text) { return run.accept(text); })) {
        ui.message(kTextNotInstalled, FormatSetupText(kTextNotInstalled), SetupIcon::Information);
        return 1;
    }
    ui.showStatus();
    const bool copied = run.copyAll();
    // The status dialog goes before the result is shown, whether or not the copy succeeded.
    ui.hideStatus();
    const std::string& dir = run.installDirectory();
    // "orvanent" is the installed name of the table row "orvanen$" with 't', so the two must
    // change together. After a failed or cancelled copy, start is not called.
    if (!copied || !ui.start(dir + "orvanent", {"/installs"}, dir)) {
        ui.message(kTextNotInstalled, FormatSetupText(kTextNotInstalled), SetupIcon::Information);
        return 1;
    }
    return 0;
}

}  // namespace orvane::setup
