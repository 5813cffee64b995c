// The zip engine's side of the archive lock: a run holds the lock of its
// archive from before it reads the old archive until it ends (after the
// files of a move are gone), and just before the rename it makes sure that
// the archive is still the file it read.
#pragma once

#include <chrono>

#include "engine/archivelock.h"
#include "engine/zip/zipentry.h"

namespace orvane::zip {

// Takes the archive's lock into run.lock and sets run.realArchive. While
// another program holds it the run waits (pumping the host: the user may
// abort), then gives up with "The archive ... is being changed by another
// program" before anything is read or written.
void LockArchive(ZipRun& run);

// The archive's name still leads to the very file the run read: same
// device, inode, size and modification time (to the nanosecond); or, when
// there was no archive, still to nothing.
bool ArchiveIsAsRead(const ZipRun& run);

// Test seam: how long a run waits for the lock.
struct LockHooks {
    std::chrono::milliseconds wait = kArchiveLockWait;
};
LockHooks& LockTestHooks();

}  // namespace orvane::zip
