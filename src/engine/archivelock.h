// The lock every run that changes an archive holds, from reading the old
// archive to putting the new one in its place.
//
// A run writes a complete new archive and renames it over the old one. Two
// runs at once would each build on the archive as they read it, and the
// second rename would silently drop the first run's change (and a move would
// already have deleted the files that change put in). So a run that changes
// an archive first takes its lock; a second run waits a little, then gives
// up and changes nothing.
//
// The lock is an OFD lock (fcntl F_OFD_SETLK) on a small file beside the
// archive's real path, ".<name>.orvane-lock". Not on the archive itself: the
// archive is renamed over at the end of every run, and a lock on the old
// inode would not stop a run that opens the new one. The lock file is never
// renamed over; it is removed by its holder on release. A process that
// locked a file whose name had meanwhile been removed (or made anew) sees
// that the name no longer leads to its file and tries again, so at any time
// at most one holder's file is the one the name leads to.
//
// Everything that changes an archive uses this one lock: the zip engine (for
// the window and orvane-cli alike) and the runner of external archivers.
//
//   ArchiveLock lock;
//   switch (lock.acquire(archive, kArchiveLockWait, [] { return !userAborted(); })) {
//   case ArchiveLock::State::Held:      ...change it...   break;   // released with `lock`
//   case ArchiveLock::State::NotNeeded: ...the archive cannot be replaced here anyway...
//   case ArchiveLock::State::Busy:      ...another program is changing it...
//   case ArchiveLock::State::Failed:    ...lock.error() is the errno...
//   }
//
// Free of the program's services (only the C library), so that the engine
// library and the program can both link it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace orvane {

// How long a run waits for another run's lock before it gives up.
inline constexpr std::chrono::milliseconds kArchiveLockWait{3000};

// Where an archive really lives: the real path of the file (symbolic links
// resolved), or of its directory followed by its name when the file does
// not exist yet. Empty when that directory does not exist.
std::string ArchiveRealPath(std::string_view archive);

// The lock file of an archive's real path: ".<name>.orvane-lock" beside it
// (a name derived from a hash of the archive's name when that would be
// longer than a directory entry allows).
std::string ArchiveLockPath(std::string_view realPath);

// A file name (no directory) of the form lock files have. Runs never put
// such a file into an archive, nor delete it as moved.
bool IsArchiveLockName(std::string_view name);

class ArchiveLock {
public:
    enum class State {
        Held,        // this object holds the lock
        Busy,        // another process holds it
        NotNeeded,   // the archive's directory cannot be written: nothing can replace the archive
        Failed,      // the lock file cannot be made or locked (error())
    };

    ArchiveLock() = default;
    ~ArchiveLock() { release(); }
    ArchiveLock(ArchiveLock&& other) noexcept;
    ArchiveLock& operator=(ArchiveLock&& other) noexcept;
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    // One attempt; never waits. An object that holds a lock releases it first.
    State tryAcquire(std::string_view archive);
    // Attempts until the lock is held or `wait` has passed. Between attempts
    // (every 50 ms) `idle` runs, if given: it may pump a window, and a false
    // answer stops the wait (Busy). An exception from it leaves nothing held.
    State acquire(std::string_view archive, std::chrono::milliseconds wait,
                  const std::function<bool()>& idle = {});
    // Removes the lock file (while still holding it) and lets go.
    void release() noexcept;

    bool held() const { return fd_ >= 0; }
    // The errno of the last attempt that failed.
    int error() const { return error_; }
    // The archive's real path and its lock file, as of the last attempt.
    const std::string& archivePath() const { return archive_; }
    const std::string& lockPath() const { return lockPath_; }

private:
    int fd_ = -1;
    int error_ = 0;
    std::string archive_;
    std::string lockPath_;
};

}  // namespace orvane
