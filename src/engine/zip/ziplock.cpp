// Taking the archive's lock for a run, and the identity check before the
// old archive is replaced.
#include "engine/zip/ziplock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvane::zip {

namespace {

LockHooks g_hooks;

}  // namespace

LockHooks& LockTestHooks() { return g_hooks; }

void LockArchive(ZipRun& run) {
    const std::string& archive = run.job.archive;
    bool told = false;
    // Waiting keeps the window alive and lets the user stop the run.
    auto idle = [&] {
        if (!told) run.ctx.text("waiting for another program to finish with " + archive, TextRoute::StatusOnly);
        told = true;
        run.ctx.pumpOrAbort();
        return true;
    };
    ArchiveLock::State state = run.lock.acquire(archive, g_hooks.wait, idle);
    run.realArchive = run.lock.archivePath();
    switch (state) {
    case ArchiveLock::State::Held:
    case ArchiveLock::State::NotNeeded:   // no directory entry can change there: the run fails later
        return;
    case ArchiveLock::State::Busy:
        run.ctx.fail(ZIP_ERR_CREATE, ERR_CLASS_UPDATE_FAILED,
                     "The archive " + archive + " is being changed by another program; try again when it has finished");
    case ArchiveLock::State::Failed:
        run.ctx.failZip(ZIP_ERR_CREATE, archive + ": cannot lock " + run.lock.lockPath() + ": " +
                                            std::strerror(run.lock.error()));
    }
}

bool ArchiveIsAsRead(const ZipRun& run) {
    struct stat now;
    // The directory entry counts, not what a link there might lead to: the
    // rename replaces the entry.
    if (::lstat(run.realArchive.c_str(), &now) != 0) return !run.archiveExists && errno == ENOENT;
    if (!run.archiveExists) return false;
    const struct stat& then = run.archiveStat;
    return SameFile(now, then) && now.st_size == then.st_size && now.st_mtim.tv_sec == then.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

}  // namespace orvane::zip
