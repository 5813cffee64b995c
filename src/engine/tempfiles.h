// Files that are written first and named only when they are complete: the
// new archive of the zip engine and the replacement of an existing file of
// the unzip engine.
//
// Such a file is made unnamed (O_TMPFILE) in the directory where it will
// live, so a process killed while writing it leaves nothing behind: the
// kernel frees an unnamed file with its last descriptor. It gets a name
// only when it is complete, by linking its /proc descriptor path (which
// needs no privilege, unlike linkat with AT_EMPTY_PATH) to a fresh
// temporary name that is then renamed over the target in one step.
//
// Where the file system has no unnamed files (vfat, some network file
// systems) the file is made under a temporary name from the start. Every
// temporary name carries the creating process's id, and the file is locked
// (flock) while its creator lives, so a later run can tell the remains of a
// killed run from the file of a run still working, and remove only those.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace orvane::engine {

// The form of one kind of temporary name: stem, process id, "-", six
// letters or digits, suffix. Nothing else ever matches it.
struct TempNaming {
    std::string_view stem;
    std::string_view suffix;
};

// A new temporary name of this form for this process.
std::string TempName(const TempNaming& naming);

// The process id in a name of this form; 0 when the name is not one.
pid_t TempNamePid(std::string_view name, const TempNaming& naming);

// An unnamed file in dirfd opened with `access` (O_WRONLY or O_RDWR) and
// `mode`, locked. -1 with errno set; NoUnnamedFiles(errno) tells that the
// file system (or this system) has none and a named file should be used.
int OpenUnnamed(int dirfd, int access, mode_t mode);
bool NoUnnamedFiles(int err);

// A new file under a fresh temporary name in dirfd (O_EXCL, never through a
// link), locked; its name in `name`. -1 with errno set.
int CreateNamedTemp(int dirfd, const TempNaming& naming, int access, mode_t mode, std::string& name);

// Gives the unnamed file `fd` the name `name` in dirfd; false with errno
// (EEXIST when the name is taken: nothing is ever replaced).
bool LinkUnnamed(int fd, int dirfd, const std::string& name);
// The same under a fresh temporary name, returned in `name`.
bool LinkUnnamedTemp(int fd, int dirfd, const TempNaming& naming, std::string& name);

// Removes from dirfd the temporary files of this form that a process left
// when it died: regular files of our user whose process no longer exists
// and that no process holds locked. Anything else stays.
void SweepStaleTemps(int dirfd, const TempNaming& naming);

// Test seam: treat unnamed files as unsupported, as on vfat.
struct TempFileHooks {
    bool noUnnamedFiles = false;
};
TempFileHooks& TempFileTestHooks();

}  // namespace orvane::engine
