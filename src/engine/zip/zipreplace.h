// The temporary archive and the replacement of the old archive by it.
//
// The rule that matters: whatever happens, and at whatever moment the
// process dies, the archive's name holds either the old archive or the
// complete new one. The new archive is written to a file of its own,
// flushed to the disk, and renamed over the old one (an atomic step); the
// old archive is never deleted first.
#pragma once

#include <sys/types.h>

#include <string>

#include "engine/zip/zipentry.h"

namespace orvane::zip {

// The new archive while it is written: an unnamed file in the directory
// (so a killed run leaves nothing), or where the file system has none a
// file created exclusively under "_Z<pid>-" and six characters. Mode 0600
// until it is given the archive's mode. A named file is removed when the
// object goes out of scope unless released.
class TempFile {
public:
    TempFile() = default;
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Removes what killed runs left in `dir`, then makes the file. False
    // with errno set.
    bool create(const std::string& dir);
    int fd() const { return fd_; }
    // Gives an unnamed file its temporary name beside it (a named one has
    // it already): the step before the rename. False with errno set.
    bool name();
    // The file's path once it has a name; until then its directory, for
    // messages.
    std::string path() const;
    // Closes the descriptor (false when the close reports an error).
    bool close();
    // The file now lives on under another name or is wanted: keep it.
    void release() { name_.clear(); }

private:
    int fd_ = -1;
    int dirfd_ = -1;
    std::string dir_;
    std::string name_;   // empty while unnamed
};

std::string DirectoryOf(const std::string& path);

// The mode the new archive gets: the old one's, or what a new file gets.
mode_t ArchiveMode(const ZipRun& run);

// Flushes the finished temporary file and puts it in the archive's place.
// On failure the new archive is left on disk under a name that replaces
// nothing, the host is told where, and the run unwinds with the result.
void ReplaceArchive(ZipRun& run, TempFile& temp);

// Test seam: a failure injected into the cross-device copy (after this many
// bytes), so that its clean-up can be seen.
struct ReplaceHooks {
    long long failCopyAfter = -1;
    bool forceCopy = false;   // take the copying path even on one device
};
ReplaceHooks& ReplaceTestHooks();

}  // namespace orvane::zip
