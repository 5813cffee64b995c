// Make .EXE File. Each way ends the same: the program that made the file
// reports through its exit code, and "created" (609) is said only when the
// file is really there.
#include "operations/makeexe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "catalogue/fileid.h"
#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "engine/zip/zip_adjust.h"
#include "operations/archivers/archiver.h"
#include "operations/commands.h"
#include "operations/runner/runner.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/progkind.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Turns the open archive into a self-extracting program, in a way that depends on its kind.
// MakeExeCommand derives the target name, hands over to MakeZip, MakeLzh or MakeArj, and reports
// the new file when that returns true. Joining a ZIP to a stub and converting an ARJ copy both
// work on a temporary file beside the target, which PutInPlace then moves to its final name; the
// other ways leave the writing to the outside program. The user's answer from MayWriteTarget
// travels along as `replace`, so that the move knows whether it may overwrite.
constexpr int kTextNotInstalled = 318;
constexpr int kHelpNotInstalled = 71;
constexpr int kHelpNotFound = 72;
constexpr int kTextIoError = 446;
constexpr int kHelpIoError = 103;
constexpr int kTextBadDirectory = 502;
constexpr int kHelpBadDirectory = 60;
constexpr int kTextSpansDisks = 532;
constexpr int kHelpMakeExe = 35;
constexpr int kTextLongNames = 608;
constexpr int kHelpLongNames = 171;
constexpr int kTextCreated = 609;

// Owns one file descriptor and closes it at the end of the scope; -1 stands for none, so a failed
// open can be held too. It cannot be copied, because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Gives up ownership, so that the caller can close the descriptor itself and see the result;
    // the destructor then does nothing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string FileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirectoryOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // A bare name lies in the current directory: "a.zip" gives ".", "/a.zip" gives "/", "/x/a.zip"
    // gives "/x".
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// A DOS or Windows maker makes a DOS or Windows program, which cannot carry
// the long names; a native one can.
bool MakerWantsShortNames(std::string_view program) { return WantsDosTreatment(program); }

// True means refused, with the message already shown. Both conditions are needed: the open archive
// has long names and the program is one that cannot carry them.
bool RefuseLongNames(std::string_view program, Owner owner) {
    if (!Open().list.long_names || !MakerWantsShortNames(program)) return false;
    ShowError(kHelpLongNames, owner, kTextLongNames);
    return true;
}

void ShowIoError(std::string_view name, Owner owner) {
    ShowFormatted(kHelpIoError, owner, MsgIcon::Error, MsgButtons::Ok, kTextIoError, {name});
}

// An existing file of the self-extractor's name is replaced only when the
// user says so.
bool MayWriteTarget(const std::string& target, bool& replace, Owner owner) {
    // Stays false when no file was there, which later makes PutInPlace refuse one that has
    // appeared in the meantime.
    replace = false;
    if (!PathExists(target)) return true;
    const std::string text = FormatText("%s already exists.  Replace it?", {MessageName(target)});
    if (ShowMessage(kHelpMakeExe, owner, text, MsgIcon::Question, MsgButtons::YesNo, 2) != MsgResult::Yes)
        return false;
    replace = true;
    return true;
}

void ReportCreated(const std::string& target, Owner owner) {
    // An exit code of 0 does not prove that the file exists, so nothing is said without it.
    if (!IsRegularFile(target)) return;
    ShowFormatted(kHelpMakeExe, owner, MsgIcon::Information, MsgButtons::Ok, kTextCreated, {target});
}

bool HasSubdirectories() {
    // Either separator counts, so "docs/a.txt" and "docs\a.txt" both mean a subdirectory.
    for (const auto& e : Open().list.entries)
        if (e->path.find_first_of("/\\") != std::string::npos) return true;
    return false;
}

// A copy of the archive under a private name beside the target, for arj to
// turn into the program.
std::optional<std::string> CopyBeside(const std::string& archive, const std::string& target, Owner owner) {
    // In the target's own directory, so that the later rename stays within one file system.
    // mkostemp writes the final name over the X's in this string.
    std::string temp = DirectoryOf(target) + "/.qvsfxXXXXXX";
    Descriptor out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0) {
        ShowIoError(target, owner);
        return std::nullopt;
    }
    File in = File::Open(archive);
    std::vector<std::uint8_t> buf(1 << 16);
    // An archive that cannot be opened skips the loop and falls into the clean-up below.
    bool ok = static_cast<bool>(in);
    while (ok) {
        const std::ptrdiff_t n = in.read(buf);
        if (n <= 0) {
            // Zero is the end of the file and leaves ok true; a negative count is a read error.
            ok = n == 0;
            break;
        }
        // write may take less than it is given: if 40000 of 65536 bytes go out, the next turn
        // writes the remaining 25536. An interrupted call is simply repeated.
        for (std::size_t done = 0; ok && done < static_cast<std::size_t>(n);) {
            const ssize_t w = ::write(out.get(), buf.data() + done, static_cast<std::size_t>(n) - done);
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += static_cast<std::size_t>(w);
        }
    }
    // The result of close counts, because some file systems report a failed write only then. After
    // an earlier failure the descriptor is left to its destructor.
    if (!ok || ::close(out.release()) != 0) {
        ::unlink(temp.c_str());
        ShowIoError(target, owner);
        return std::nullopt;
    }
    // arj keeps a name's extension; one it knows keeps it from adding ".arj".
    const std::string named = temp + ".exe";
    if (::rename(temp.c_str(), named.c_str()) != 0) {
        ::unlink(temp.c_str());
        ShowIoError(target, owner);
        return std::nullopt;
    }
    return named;
}

// Moves the finished file into place: over an existing one only when the
// user agreed, never over one that appeared meanwhile otherwise.
bool PutInPlace(const std::string& temp, const std::string& target, bool replace, Owner owner) {
    bool placed = false;
    if (replace) {
        // rename swaps the old file for the new one in a single step, so the target name is never
        // without a file.
        placed = ::rename(temp.c_str(), target.c_str()) == 0;
    } else {
        // With this flag the call fails when the target exists. That failure is not EINVAL, so it
        // does not reach the fallback and ends in the error message.
        placed = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
        // File systems without the flag: a hard link is just as exclusive.
        if (!placed && errno == EINVAL)
            placed = ::link(temp.c_str(), target.c_str()) == 0 && ::unlink(temp.c_str()) == 0;
    }
    if (!placed) {
        ::unlink(temp.c_str());
        ShowIoError(target, owner);
    }
    return placed;
}

bool MakeZip(const std::string& archive, const std::string& target, Owner owner) {
    const std::string& maker = CurrentSettings().programs.zip2exe;
    if (maker.empty()) {
        ShowFormatted(kHelpNotInstalled, owner, MsgIcon::Error, MsgButtons::Ok, kTextNotInstalled,
                      {std::string_view("ZIP2EXE")});
        return false;
    }
    // Tested before the maker is looked for, since it rules out every way of making the file.
    if (Open().zip.needs_external_unzip) {
        ShowError(kHelpMakeExe, owner, kTextSpansDisks);
        return false;
    }
    const Located located = LocateProgram(maker);
    if (!located.ok()) {
        ShowError(kHelpNotFound, owner, located.error);
        return false;
    }
    if (RefuseLongNames(located.path, owner)) return false;
    // The configured name decides: a stub is not run but joined to the archive here, while another
    // maker is started as a program.
    if (IsSelfExtractorStub(maker)) {
        bool replace = false;
        if (!MayWriteTarget(target, replace, owner)) return false;
        return WriteZipSelfExtractor(located.path, archive, target, replace, owner);
    }
    if (IsWindowsProgram(located.path)) {
        // A Windows maker shows its own result.
        const std::vector<std::string> argv = {located.path, archive};
        StartWindowsProgram(true, owner, argv, archive, ShowMode::Normal);
        // False although the program was started, so that MakeExeCommand does not go on to report
        // a created file.
        return false;
    }
    DosCommand command;
    // The maker is told only the archive. The later report therefore depends on its choosing the
    // same name as SelfExtractorName.
    command.text = QuoteArgument(located.path) + " " + NameForExternal(located.path, archive);
    command.label = "ZIP2EXE";
    const bool ok = RunDosCommandAndReport(command) == 0;
    BeepIfLong();
    return ok;
}

bool MakeLzh(const std::string& archive, Owner owner) {
    const std::optional<std::string> lha = LocateArchiver("lha", owner);
    if (!lha) return false;
    if (RefuseLongNames(*lha, owner)) return false;
    DosCommand command;
    // The archive name goes in the form this program expects; the builder quotes only the program.
    command.text = LhaSelfExtractCommand(*lha, NameForExternal(*lha, archive), HasSubdirectories());
    command.label = "LHA";
    const bool ok = RunDosCommandAndReport(command) == 0;
    BeepIfLong();
    return ok;
}

bool MakeArj(const std::string& archive, const std::string& target, Owner owner) {
    const std::optional<std::string> arj = LocateArchiver("arj", owner);
    if (!arj) return false;
    if (RefuseLongNames(*arj, owner)) return false;
    // Comes before the question about replacing and before the copy, so an arj that is refused
    // leaves no file behind.
    if (!CheckArjVersion(*arj, owner)) return false;
    bool replace = false;
    if (!MayWriteTarget(target, replace, owner)) return false;
    // arj converts the file it is given, so it gets a copy and the open archive stays unchanged.
    const std::optional<std::string> copy = CopyBeside(archive, target, owner);
    if (!copy) return false;
    DosCommand command;
    command.text = ArjSelfExtractCommand(*arj, NameForExternal(*arj, *copy));
    command.label = "ARJ";
    const bool ok = RunDosCommandAndReport(command) == 0;
    BeepIfLong();
    if (!ok) {
        ::unlink(copy->c_str());
        return false;
    }
    // From here PutInPlace is responsible for the copy: it either moves it to the target or
    // removes it.
    return PutInPlace(*copy, target, replace, owner);
}

}  // namespace

std::string SelfExtractorName(std::string_view archivePath) {
    const std::size_t slash = archivePath.rfind('/');
    const std::size_t dot = archivePath.rfind('.');
    // The dot must belong to the file name and not begin it: "/d.x/file" becomes "/d.x/file.exe",
    // and "/d/.zip" becomes "/d/.zip.exe".
    const bool hasExtension = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash + 1);
    if (!hasExtension) return std::string(archivePath) + ".exe";
    const std::string_view extension = archivePath.substr(dot + 1);
    // The new extension follows the case of the old one: "A.ZIP" gives "A.EXE", "a.Zip" gives
    // "a.exe". The second comparison demands at least one letter, so "a.123" gives "a.exe".
    const bool capitals = !extension.empty() && UpperAscii(extension) == extension && LowerAscii(extension) != extension;
    return std::string(archivePath.substr(0, dot + 1)) + (capitals ? "EXE" : "exe");
}

// Compares the name without directory, extension or case, so "/usr/bin/unzipsfx" and
// "UNZIPSFX.EXE" both count.
bool IsSelfExtractorStub(std::string_view location) {
    std::string name = FileNameOf(location);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return EqualsNoCase(name, "unzipsfx");
}

std::string LhaSelfExtractCommand(std::string_view lha, std::string_view archive, bool subdirectories) {
    // The archive is appended as it stands, so the caller has to pass it ready for a command line.
    std::string text = QuoteArgument(lha) + " s /M1 ";
    if (subdirectories) text += "/x1 ";
    return text + std::string(archive);
}

std::string ArjSelfExtractCommand(std::string_view arj, std::string_view archiveCopy) {
    // "-je", the full self-extractor: Debian's arj makes a junior one
    // (-je1) that cannot read its own archive. "-y": arj would ask whether
    // to update the archive, and the launcher gives it no input.
    return QuoteArgument(arj) + " y -je -y " + std::string(archiveCopy);
}

bool WriteZipSelfExtractor(std::string_view stub, std::string_view archive, std::string_view target, bool replace,
                           Owner owner) {
    const std::string targetPath(target);
    // Both inputs are opened before the temporary file is created, so a missing one leaves nothing
    // to clean up.
    Descriptor in(::open(std::string(stub).c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        ShowIoError(stub, owner);
        return false;
    }
    Descriptor zip(::open(std::string(archive).c_str(), O_RDONLY | O_CLOEXEC));
    if (zip.get() < 0) {
        ShowIoError(archive, owner);
        return false;
    }
    std::string temp = DirectoryOf(targetPath) + "/.qvsfxXXXXXX";
    Descriptor out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.get() < 0) {
        ShowIoError(targetPath, owner);
        return false;
    }
    const zip::AdjustOutcome o = zip::WriteSelfExtractor(in.get(), zip.get(), out.get());
    // A program: executable as far as the umask allows.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Each step runs only if the one before it succeeded. mkostemp creates the file for its owner
    // alone, hence the fchmod: a umask of 022 gives 0755. The data is flushed and the file closed
    // before PutInPlace gives it its final name.
    const bool written = o.status == zip::AdjustStatus::Ok && ::fchmod(out.get(), 0777 & ~mask) == 0 &&
                         ::fsync(out.get()) == 0 && ::close(out.release()) == 0;
    if (!written) {
        ::unlink(temp.c_str());
        // The status can still be Ok here, when fchmod, fsync or close failed; the default case
        // then reports an error on the target.
        switch (o.status) {
        case zip::AdjustStatus::Spanned: ShowError(kHelpMakeExe, owner, kTextSpansDisks); break;
        case zip::AdjustStatus::NotZip: case zip::AdjustStatus::Damaged: case zip::AdjustStatus::Zip64:
            ShowError(kHelpBadDirectory, owner, kTextBadDirectory);
            break;
        case zip::AdjustStatus::TooLarge:
            ShowError(kHelpMakeExe, owner, "The self-extracting file would be larger than 4 GiB.");
            break;
        case zip::AdjustStatus::ReadFailed: ShowIoError(archive, owner); break;
        default: ShowIoError(targetPath, owner); break;
        }
        return false;
    }
    return PutInPlace(temp, targetPath, replace, owner);
}

void MakeExeCommand(Owner owner) {
    const OpenArchive& a = Open();
    if (a.path.empty()) return;
    // A kind that cannot be made into a program is not expected to get this far, so it counts as
    // an internal error and not as a message for the user.
    if (!DescriptorOf(a.kind).traits.supports_make_exe) InternalError("makeexe", __LINE__);
    const std::string archive = a.path;
    const std::string target = SelfExtractorName(archive);
    if (target == archive) return;   // an archive named .exe is one already
    MarkOperationStart();
    bool made = false;
    switch (a.kind) {
    case KIND_ZIP: made = MakeZip(archive, target, owner); break;
    case KIND_LZH: made = MakeLzh(archive, owner); break;
    case KIND_ARJ: made = MakeArj(archive, target, owner); break;
    default: InternalError("makeexe", __LINE__);
    }
    if (made) ReportCreated(target, owner);
}

void RegisterMakeExeOperation() {
    RegisterOperation(CMD_MAKE_EXE, [](const CommandContext&) { MakeExeCommand(); });
}

}  // namespace orvane
