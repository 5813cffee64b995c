// The open archive and its entry list.
//
// There is one open archive per program run (`g_open`). Directory readers
// fill its entry list through one frame: ClearEntries, AddEntry per member
// in directory order, FinishEntries. The list view paints the entries by
// display position; operations address members by display position too.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/fileid.h"
#include "platform/ui.h"

namespace orvane {

enum ArchiveKind : int {
    KIND_NONE = 0,
    KIND_ZIP = 1,
    KIND_LZH = 2,
    KIND_ARJ = 3,
    KIND_ARC = 4,
    KIND_TAR = 5,
    KIND_GZIP = 6,         // a gzip or Unix compress file holding one member
    KIND_MSCOMPRESS = 7,   // SZDD or KWAJ
};

struct KindTraits {
    char name[4];   // "zip", "lzh", "arj", "arc", "tar", "gz", "_"
    bool can_update;
    bool offers_make_exe;
    bool supports_make_exe;
    bool password_allowed;
    bool built_in;
    bool can_test;
};

// The traits of a kind (its descriptor's, catalogue/kinds.h); KIND_NONE has
// an empty record.
const KindTraits& TraitsOf(ArchiveKind kind);

enum CheckResult : int { CHECK_NEW = 1, CHECK_EXISTING = 2, CHECK_FAILED = 3 };

// What a member is to the desktop.
enum FileClass : std::int16_t { CLASS_DOCUMENT = 1, CLASS_PROGRAM = 2, CLASS_OTHER = 3 };

// Sizes are 64-bit (ZIP64, TAR and LZH hold members of 4 GiB and more); the
// largest value stands for a size the container does not record.
constexpr std::uint64_t kUnknownSize = UINT64_MAX;

struct ArchiveEntry {
    std::uint64_t size = 0;          // kUnknownSize when the container does not record it
    std::uint64_t packed_size = 0;
    std::int32_t ratio = 0;          // whole percent saved
    std::uint32_t date_time = 0;     // DOS date in the high half, DOS time in the low half
    bool encrypted = false;
    std::uint32_t name_offset = 0;   // index in path after the last separator
    FileClass file_class = CLASS_OTHER;
    bool selected_mark = false;      // set only while the list is re-sorted
    std::string sort_name;           // case-folded key, when the path is not plain ASCII
    std::string path;                // UTF-8, "/" separators
    std::string method;              // the compression method's word ("Deflated"); empty when not recorded

    std::string_view file_part() const { return std::string_view(path).substr(name_offset); }
    std::string_view dir_part() const { return std::string_view(path).substr(0, name_offset); }
    std::string_view sort_text() const { return sort_name.empty() ? std::string_view(path) : sort_name; }
};

// File classes by extension, so that a directory of many members of a few
// types asks the desktop's type database only a few times.
struct FileClassCache {
    struct Slot {
        std::string extension;   // empty: slot unused
        FileClass file_class = CLASS_OTHER;
    };
    std::array<Slot, 16> slots;
};

struct EntryList {
    // Load order (the archive's directory order). Entries never move in memory.
    std::vector<std::unique_ptr<ArchiveEntry>> entries;
    // Display order: display position i is display[i].
    std::vector<ArchiveEntry*> display;

    std::uint64_t total_size = 0;
    std::uint64_t total_packed = 0;
    std::uint64_t largest_size = 0;
    std::uint64_t largest_packed = 0;
    std::size_t selected_count = 0;
    std::uint64_t selected_size = 0;

    bool any_encrypted = false;
    bool long_names = false;      // some path is not in 8.3 form
    bool own_program = false;     // some member is a copy of this program
    bool list_empty = true;

    ArchiveEntry* install_entry = nullptr;
    FileClassCache class_cache;

    // Column widths for the header, in pixels of the list font.
    int name_width = 0, size_width = 0, packed_width = 0, ratio_width = 0;

    std::size_t count() const { return entries.size(); }
};

struct ZipReaderFlags {
    bool needs_external_unzip = false;
    bool method_not_built_in = false;    // a method nothing here decodes (7, PPMd, ...)
    bool method_of_other_archivers = false;   // Deflate64, bzip2, LZMA, zstd or xz (ZipMethodsBuiltIn)
    bool method_above_6 = false;
    bool dir_without_slash = false;
    bool zip64 = false;   // the directory uses ZIP64 records or blocks
};

struct OpenArchive {
    std::string path;          // full path; empty when no archive is open
    std::string display_path;  // the same, as shown (UTF-8 here)
    FileId file_id;
    ArchiveKind kind = KIND_NONE;
    const KindTraits* traits = nullptr;
    CheckResult existence = CHECK_FAILED;
    bool is_exe = false;
    std::uint64_t data_offset = 0;   // first member's data (ZIP, gzip)
    ZipReaderFlags zip;
    bool temporary_tar = false;      // a tar decompressed into a private directory
    std::string original_path;       // the compressed file behind a temporary tar
    std::string temporary_dir;       // the private directory holding it
    std::string password;
    EntryList list;

    // The candidate name (typed or chosen) that CheckArchiveName completes.
    std::string candidate;
};

OpenArchive& Open();      // the program's open archive
void ResetOpenArchive();  // for tests: forgets everything without side effects

// What the window and the settings contribute when an archive is opened or
// closed; empty hooks do nothing (tests, the command-line tool).
struct OpenHooks {
    std::function<void(std::string_view path)> addRecent;      // recent-archives list
    std::function<void(std::string_view path)> removeRecent;
    std::function<void()> resetAddAction;                      // the Add dialog's action choice
    // The archive's directory, for the Open dialog's "last archive" folder.
    std::function<void(std::string_view directory)> archiveDirectory;
};
OpenHooks& Hooks();

// The list box and text measuring, as the catalogue sees them. The window
// implements it with the list view; tests and the command-line tool use the
// default, which measures one unit per character and never fills up.
class ListHost {
public:
    virtual ~ListHost() = default;
    virtual void clear() {}
    virtual void setRedraw(bool) {}
    // Puts `count` items into the list box; false when it cannot hold them.
    virtual bool fill(std::size_t count) { (void)count; return true; }
    virtual bool isSelected(std::size_t position) const { (void)position; return false; }
    virtual void select(std::size_t position, bool on) { (void)position; (void)on; }
    virtual int textWidth(std::string_view text) const { return static_cast<int>(text.size()); }
    virtual int digitWidth() const { return 1; }
    virtual int firstButtonWidth() const { return 0; }
    virtual void redraw() {}
    virtual void refreshToolbar() {}
    virtual void layoutHeader() {}
    virtual void setTitle() {}
    virtual void setCheckOutButton(int command) { (void)command; }
};
ListHost& Host();
void SetListHost(ListHost* host);   // null restores the default

// Kind of a file: by extension, then by content; KIND_NONE when undecided.
ArchiveKind ClassifyArchive(const FileId& id);

// Completes and checks the candidate name (Open().candidate).
CheckResult CheckArchiveName(bool fromDialog, Owner owner, std::string_view controlText = {});
bool CloseAndCheck(Owner owner);
bool OpenArchiveFile(bool remember);
bool ReadDirectory();
void CloseArchive();
// When the external programs will handle the open archive (its password or
// members call for them), its name becomes the short form they need; a
// message says so. Run after an open and after the Password command.
void UseShortNameForExternalPrograms();

// The reader frame: ClearEntries, AddEntry once per member in directory
// order, FinishEntries. A read abandoned inside AddEntry or FinishEntries
// (out of memory, a full list) has shown its message and closed the archive;
// it unwinds to RunReader, which returns false. ReadDirectory runs every
// reader inside RunReader; redraw is on again afterwards in every case.
bool RunReader(const std::function<bool()>& read);
// The frame around a member loop, for readers and tests: the list is
// cleared, `members` calls AddEntry per member, and when it returns true the
// list is finished. `members` returns false after it has shown its message
// and closed the archive.
bool ReadMembers(const std::function<bool()>& members);

// For tests: AddEntry takes this many entries and then behaves as if memory
// had run out (0, the default, sets no limit). ResetOpenArchive lifts it.
void SetEntryLimitForTests(std::size_t entries);

void ClearEntries();
// `method` is the member's compression method as the list shows it.
void AddEntry(std::string_view path, bool encrypted, std::uint32_t dosDateTime, std::uint64_t size,
              std::uint64_t packedSize, std::string_view method = {});
void FinishEntries();

ArchiveEntry& EntryAt(std::size_t position);
std::string EntryName(std::size_t position, bool wholePath);
void UpdateSelectionTotals();
std::int32_t EntryRatio(std::uint64_t size, std::uint64_t packed);
bool BuiltInHandlesArchive();
// Whether the engines decode every method of the archive's members: always
// the classic ones; those of other archivers (Deflate64, bzip2, LZMA, zstd,
// xz) only while no external unzip program is configured, for a user who
// configured one keeps the route through it.
bool ZipMethodsBuiltIn(const OpenArchive& a);

// The built-in engines also take encrypted ZIP members and the archive's
// password, unless the user configured the external program that would
// otherwise: the unzip engine when internal unzipping is on and no PKUNZIP
// location is set, the zip engine likewise with PKZIP.
bool BuiltInUnzipDecrypts();
bool BuiltInZipEncrypts();
// A ZIP64 archive stays with the external program of `programKey`
// ("pkzip", "pkunzip") when the user configured one; the built-in engines
// take it otherwise.
bool Zip64GoesExternal(const OpenArchive& archive, std::string_view programKey);

// Re-sorts the display index by the current sort order (Options().sortCommand),
// keeping the selection; false when the re-sort was abandoned.
bool SortEntries();

// The file class of a member path (by its extension, through the list's cache).
FileClass FileClassOfPath(std::string_view path);

}  // namespace orvane
