// Where extracted members are written: the target directory tree and the
// output file.
//
// Everything below the target is reached through directory descriptors
// (openat and friends) with O_NOFOLLOW, so a symbolic link placed in the
// target, by an earlier member or by anyone else, can never redirect a write
// outside it. Every member is decoded into an unnamed file (O_TMPFILE) in
// its directory, which a failed, aborted or killed member takes with it. A
// member whose name is free is linked under that name when it decoded
// cleanly; one that replaces an existing file is linked under a hidden
// temporary name and renamed over the old file, which stays untouched until
// that moment. Where the file system has no unnamed files the member is
// written under the hidden name from the start; such names carry the
// process id, and the first visit of a run to a directory removes those
// that a dead process left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include <sys/stat.h>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/unzip/unzip_unix.h"

namespace orvane::engine {

// The longest file-name component of the volume holding a directory
// (fstatvfs f_namemax). Tests replace it to run the short-name path on any
// disk; null restores the real one.
using NameMaxProbe = long (*)(int dirfd);
void SetNameMaxProbe(NameMaxProbe probe);

class OutputTree {
public:
    enum class Status {
        Ok,
        CannotCreate,   // a directory could not be made: failedPath names it
        FileInTheWay,   // something that is not a directory holds the name
        LinkInTheWay,   // a symbolic link holds the name: the member is refused
    };
    struct Result {
        Status status = Status::Ok;
        std::string failedPath;   // the path up to the component that failed, for messages
    };

    OutputTree() = default;
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    // Opens the target directory, making it and its missing parents first.
    // The target is the user's choice, so links in it are followed; an empty
    // text is the current directory.
    Result open(std::string_view target);

    // The descriptor of the directory that holds relPath's last component,
    // made (with its parents) when missing. The descriptor stays valid until
    // the next call or the tree's end.
    Result parentOf(std::string_view relPath, int& dirfd);

    // The target as given, ending in "/" unless empty: the prefix of every
    // output path shown to the user.
    const std::string& prefix() const { return prefix_; }

    // The volume of the target keeps only 8.3 names (msdos file systems).
    bool shortNamesOnly() const { return shortNames_; }

    // A symbolic link stands at relPath below the target (looked at with
    // fstatat from the target's descriptor; the last part is not followed).
    bool linkAt(const std::string& relPath) const;

private:
    struct Level {
        std::string name;
        int fd;
    };
    int root_ = -1;
    std::vector<Level> chain_;   // the directories of the last parentOf, outermost first
    std::string prefix_;
    bool shortNames_ = false;
    std::set<std::pair<dev_t, ino_t>> swept_;   // directories already swept of stale temporaries
    void closeChain(std::size_t keep);
    void sweepOnce(int dirfd);
};

// What is at an output name before the member is written there.
struct Existing {
    enum class Kind { None, Regular, Link, Directory, Other } kind = Kind::None;
    std::uint64_t size = 0;
    std::time_t mtime = 0;
};
Existing ProbeOutput(int dirfd, const std::string& name);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();   // abandons an uncommitted file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the output for `name` in dirfd: an unnamed file that commit()
    // names (a named temporary file where the file system has no unnamed
    // ones). `replacing`: a file stands under the name and is replaced by a
    // rename.
    // Nothing of a member that fails ever stands under its final name.
    // False with error() set when no file can be made.
    bool create(int dirfd, std::string_view name, bool replacing);
    // Writes all of it; false with error() on a failed or short write.
    bool write(const std::uint8_t* data, std::size_t n);
    // Moves on by `n` bytes that read as zeros, kept as a hole where the
    // file system can (a sparse file's holes take no space, as GNU tar
    // makes them); false with error() when the file cannot grow so far.
    bool skip(std::uint64_t n);
    // Stamps the time, closes and renames over the final name. A failed
    // close is a failed write (delayed allocation reports a full disk there).
    // `unix` gives the times in UTC, which take the DOS time's place, and
    // the mode, whose permission bits are restored less those in `umask`.
    enum class Commit { Ok, WriteFailed, RenameFailed };
    Commit commit(std::uint32_t dosDateTime, const UnixDetails& unix = {}, mode_t umask = 022);
    // Closes and removes the file written so far.
    void abandon();

    bool isOpen() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int dirfd_ = -1;
    int fd_ = -1;
    int error_ = 0;
    std::string temp_;        // the named temporary file, when one is used
    std::string name_;
    bool anonymous_ = false;  // an unnamed file, named only on success
    bool replacing_ = false;  // an existing file is replaced: never link the final name
    void removeOwn(const struct stat& own);
};

}  // namespace orvane::engine
