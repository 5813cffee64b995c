// The temporary archive and the safe replacement of the old one.
#include "engine/zip/zipreplace.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "engine/tempfiles.h"
#include "engine/zip/ziplock.h"

namespace orvane::zip {

namespace {

ReplaceHooks g_hooks;

// The temporary archive's names: "_Z", the process id, "-", six characters.
constexpr engine::TempNaming kArchiveTemp{"_Z", ""};

void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string BaseOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the finished archive to a new file beside the old one and renames
// it into place; 0 on success, else the result code.
int CopyBeside(ZipRun& run, const std::string& from, const std::string& target) {
    TempFile beside;
    if (!beside.create(DirectoryOf(target))) return ZIP_ERR_CREATE;
    ::fchmod(beside.fd(), ArchiveMode(run));
    // A text to the host may unwind the run (its pump): the descriptor is
    // closed by its owner either way.
    struct Fd {
        int fd;
        ~Fd() {
            if (fd >= 0) ::close(fd);
        }
    } input{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    const int in = input.fd;
    if (in < 0) {
        run.ctx.zipWarning("replace: can't open ", from);
        return ZIP_ERR_TEMP;
    }
    std::vector<std::uint8_t> buf(1 << 18);
    long long copied = 0;
    int result = ZIP_OK;
    while (result == ZIP_OK) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = ZIP_ERR_WRITE;
            break;
        }
        if (n == 0) break;
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            std::size_t want = static_cast<std::size_t>(n) - done;
            if (g_hooks.failCopyAfter >= 0 && copied + static_cast<long long>(want) > g_hooks.failCopyAfter)
                want = static_cast<std::size_t>(std::max(0LL, g_hooks.failCopyAfter - copied));
            ssize_t k = want ? ::write(beside.fd(), buf.data() + done, want) : 0;
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                run.ctx.text(" fcopy: write error");
                result = ZIP_ERR_TEMP;
                break;
            }
            done += static_cast<std::size_t>(k);
            copied += k;
        }
    }
    if (result == ZIP_OK && ::fsync(beside.fd()) != 0) result = ZIP_ERR_WRITE;
    if (result == ZIP_OK && !beside.name()) result = ZIP_ERR_CREATE;
    if (result == ZIP_OK && !beside.close()) result = ZIP_ERR_WRITE;
    if (result != ZIP_OK) return result;   // the partial copy goes with `beside`
    if (::rename(beside.path().c_str(), target.c_str()) != 0) return ZIP_ERR_CREATE;
    beside.release();
    SyncDirectory(DirectoryOf(target));
    return ZIP_OK;
}

}  // namespace

ReplaceHooks& ReplaceTestHooks() { return g_hooks; }

TempFile::~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlinkat(dirfd_, name_.c_str(), 0);
    if (dirfd_ >= 0) ::close(dirfd_);
}

bool TempFile::create(const std::string& dir) {
    dir_ = dir.empty() ? std::string(".") : dir;
    if (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    dirfd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd_ < 0) return false;
    engine::SweepStaleTemps(dirfd_, kArchiveTemp);
    fd_ = engine::OpenUnnamed(dirfd_, O_RDWR, 0600);
    if (fd_ >= 0) return true;
    if (!engine::NoUnnamedFiles(errno)) return false;
    fd_ = engine::CreateNamedTemp(dirfd_, kArchiveTemp, O_RDWR, 0600, name_);
    return fd_ >= 0;
}

bool TempFile::name() {
    if (!name_.empty()) return true;
    return fd_ >= 0 && engine::LinkUnnamedTemp(fd_, dirfd_, kArchiveTemp, name_);
}

bool TempFile::close() {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0;
}

std::string TempFile::path() const {
    if (name_.empty()) return dir_;
    return dir_ == "/" ? "/" + name_ : dir_ + "/" + name_;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t ArchiveMode(const ZipRun& run) {
    if (run.archiveExists) return run.archiveStat.st_mode & 0777;
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void ReplaceArchive(ZipRun& run, TempFile& temp) {
    // The complete archive gets a name only now: until here a killed run
    // leaves nothing behind.
    if (::fsync(temp.fd()) != 0 || !temp.name() || !temp.close()) run.ctx.failZip(ZIP_ERR_TEMP, temp.path());
    // A program that does not take the archive's lock may have replaced or
    // changed the archive since this run read it: renaming over it would
    // throw that away. The new archive stays under its temporary name.
    if (!ArchiveIsAsRead(run)) {
        // ".zip" added: a name that a later run's sweep of stale temporaries
        // leaves alone.
        std::string left = temp.path();
        const std::string marked = left + ".zip";
        if (::renameat2(AT_FDCWD, left.c_str(), AT_FDCWD, marked.c_str(), RENAME_NOREPLACE) == 0) left = marked;
        temp.release();
        run.ctx.zipWarning("replace: the archive changed after it was read: ", run.job.archive);
        run.ctx.fail(ZIP_ERR_CREATE, ERR_CLASS_UPDATE_FAILED,
                     "Could NOT create/update ZIP file.\nProbable cause: the archive was changed by another "
                     "program.\nNew ZIP file left on disk as " + left);
    }
    const std::string& target = run.realArchive;
    int result = ZIP_OK;
    if (!g_hooks.forceCopy) {
        if (::rename(temp.path().c_str(), target.c_str()) == 0) {
            temp.release();
            SyncDirectory(DirectoryOf(target));
            return;
        }
        if (errno != EXDEV) {
            run.ctx.zipWarning("replace: could not rename ", temp.path());
            result = ZIP_ERR_CREATE;
        }
    }
    if (result == ZIP_OK) {
        // The temporary directory is on another file system: the archive is
        // copied next to the old one first, then renamed over it.
        run.ctx.text(run.archiveExists ? "replacing old ZIP file" : "copying ZIP file");
        result = CopyBeside(run, temp.path(), target);
        if (result == ZIP_OK) {
            ::unlink(temp.path().c_str());
            temp.release();
            return;
        }
    }
    // The old archive is still in place; the new one is kept for the user
    // under the archive's name in the temporary directory, if that name is
    // free, else under its temporary name with ".zip" added: a name a later
    // run's sweep of stale temporaries leaves alone.
    std::string left = temp.path();
    std::string wanted = DirectoryOf(temp.path()) + "/" + BaseOf(run.job.archive);
    std::string marked = temp.path() + ".zip";
    if (::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, wanted.c_str(), RENAME_NOREPLACE) == 0)
        left = wanted;
    else if (::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, marked.c_str(), RENAME_NOREPLACE) == 0)
        left = marked;
    temp.release();
    std::string text = "Could NOT create/update ZIP file.\nProbable cause: disk full.\nNew ZIP file left on disk as ";
    text += left;
    run.ctx.fail(result, 7006, text);
}

}  // namespace orvane::zip
