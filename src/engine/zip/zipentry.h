// The zip engine's data: the request as the engine sees it, one entry per
// member (old or new), the files found for adding, and the state of a run.
#pragma once

#include <string.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/codecs.h"
#include "engine/archivelock.h"
#include "engine/zip/zipctx.h"

namespace orvane::codecs {
class Deflater;
}

namespace orvane::zip {

// A password held by the engine: its bytes are wiped when it goes.
struct Secret {
    std::string text;
    Secret() = default;
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    ~Secret() { ::explicit_bzero(text.data(), text.capacity()); }
};

// The request's options (a ZipRequest read into C++ types). Actions are
// ZIP_ACTION_DELETE, _ADD, _UPDATE and _FRESHEN.
struct ZipJob {
    bool recurse = false;
    bool move = false;
    bool storePaths = false;
    int method = -1;      // -1 deflate (with the stored exceptions), 0 store everything
    int level = 5;        // 1..9, 0 only with method 0
    int action = ZIP_ACTION_ADD;
    std::string tempDir;  // empty: the archive's directory
    std::string archive;
    std::vector<std::string> names;
    bool dosNames = false;
    bool exactNames = false;  // names are literal: never patterns, never expanded
    bool encrypt = false;     // the files added are encrypted with `password`
    Secret password;
    int encryption = ZIP_ENCRYPT_AES256;   // ZIP_ENCRYPT_*
};

struct Entry {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;           // central flags
    std::uint16_t method = 0;
    std::uint32_t dosDateTime = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint16_t diskStart = 0;
    std::uint16_t internalAttributes = 0;
    std::uint16_t localFlags = 0;      // bit 3: a data descriptor follows the data
    std::uint32_t externalAttributes = 0;
    std::uint64_t localOffset = 0;     // in the old archive, then in the new one
    std::uint32_t descriptorLength = 0;  // bytes of data descriptor after the data
    // A new member's local header carries a ZIP64 block with both sizes
    // (decided before its data is written, since the header cannot grow).
    bool localZip64 = false;

    std::string rawName;               // the name's bytes as stored
    std::string name;                  // the same as UTF-8, for matching and texts
    std::vector<std::uint8_t> localExtra, centralExtra, comment;
    std::string diskName;              // the file on disk ("/" separators)

    bool mark = false;    // replace (add, update, freshen) or remove (delete)
    bool trash = false;   // up to date: the file goes at the end of a move
    bool dosNames = false;
    bool isNew = false;   // a found file, not an old member
    bool wrote = false;   // this run wrote the disk file's content into the archive
    // The file as it was when its read began (device, inode, size,
    // modification and change times), when it was the same at the read's
    // end: a move deletes it only if it is still so.
    struct stat zipped {};
    bool changedWhileRead = false;   // the member may hold a mix of old and new parts
    std::uint64_t diskSize = 0;   // the disk file's size when the run decided

    bool isDirectory() const { return !name.empty() && name.back() == '/'; }
};

struct Found {
    std::string diskName;
    std::string archiveName;   // UTF-8
    bool dosNames = false;
    std::uint64_t size = 0;
};

// A disk file as the engine sees it: DOS time, attributes, size.
struct FileInfo {
    std::uint32_t dosDateTime = 0;
    std::uint32_t attributes = 0;   // mode bits << 16, bit 0 read-only
    std::uint64_t size = 0;
    bool directory = false;
};

// Test seams: called between the steps of a run (tests remove files there,
// or count the steps). Reset by ResetZipHooks.
struct ZipHooks {
    std::function<void()> afterDecide;
    std::function<void(std::string_view archiveName)> beforeCompress;
    std::function<void()> beforeReplace;
    // After the first block of a disk file was read for compressing.
    std::function<void(std::string_view diskName)> duringRead;
};
ZipHooks& Hooks();
void ResetZipHooks();

struct ZipRun {
    explicit ZipRun(ZipContext& c);
    ZipContext& ctx;
    ZipJob job;
    // The archive's lock: held from before the old archive is read until
    // the run has ended (ziplock.h).
    ArchiveLock lock;

    // The old archive.
    bool archiveExists = false;     // a file of that name exists (maybe empty)
    struct stat archiveStat {};
    int archiveFd = -1;             // open for reading while the run needs it
    std::uint64_t prefixLength = 0;
    std::uint64_t centralOffset = 0;
    std::vector<std::uint8_t> comment;

    std::vector<std::unique_ptr<Entry>> members;   // archive order
    std::vector<Entry*> sorted;                    // by name, for lookups

    std::vector<Found> found;
    std::uint64_t total = 0;        // the progress total: bytes to read and to copy
    std::string baseDir;            // directory of the name being expanded
    bool baseDirSet = false;
    unsigned listingSteps = 0;      // for the pump every 1,000 entries
    bool warned = false;            // files could not be read

    std::unique_ptr<codecs::Deflater> deflater;   // made at the first file to deflate
    std::string realArchive;        // the file that is replaced (links resolved)
    std::string tempDirectory;      // where the temporary archive is made

    ~ZipRun();
};

// zipread.cpp
void ReadOldArchive(ZipRun& run);
Entry* FindMember(ZipRun& run, std::string_view name);

// zipcollect.cpp
void CollectFiles(ZipRun& run);

// zipmatch.cpp: DOS wildcard matching with case kept.
bool DosMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view text);
// A literal name names the member: its name or its stored bytes, exactly.
bool NamesMember(std::string_view name, const Entry& member);

// zipname.cpp
// The archive name of a disk name; empty when nothing is left.
std::string ArchiveName(const ZipRun& run, std::string_view diskName);
// A member's name as UTF-8, by the rules of its host and flags.
std::string MemberNameUtf8(std::string_view raw, std::uint16_t flags, std::uint16_t versionMadeBy,
                           std::span<const std::uint8_t> extra);
// The bytes to store for a new name and the flag and extra field they need:
// code page 437 when every character has a place there (with a Unicode path
// field when the name is not plain ASCII), else UTF-8 with flag bit 11.
struct StoredName {
    std::string bytes;
    bool utf8 = false;
    std::vector<std::uint8_t> extra;
};
StoredName EncodeName(std::string_view utf8);
// The part after the last "/" (a trailing "/" of a directory kept).
std::string_view BaseName(std::string_view name);

// zipmove.cpp: after a move, deletes the files that are safely in the
// archive.
void DeleteMovedFiles(ZipRun& run, const std::vector<Entry*>& written);

// zipfile.cpp
bool TakeFileInfo(std::string_view path, FileInfo& info, bool allowDirectory);
bool SameFile(const struct stat& a, const struct stat& b);
// Same file and, as far as its status tells, the same content: size and the
// modification and change times to the nanosecond (a write that restores the
// modification time still moves the change time).
bool SameFileState(const struct stat& a, const struct stat& b);

}  // namespace orvane::zip
