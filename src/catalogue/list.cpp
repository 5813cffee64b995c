// The entry list of the open archive: adding entries as a reader finds them,
// ordering and totalling them, and the reader frame around it all.
#include "catalogue/list.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "catalogue/kinds.h"
#include "settings/settings.h"
#include "platform/ascii.h"
#include "platform/mime.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"


namespace orvane {
namespace {

constexpr int kTextOutOfMemory = 334;
constexpr int kTextListBoxFull = 308;
constexpr int kTextRatioTitle = 428;
constexpr int kTextPackedTitle = 429;
constexpr int kHelpOutOfMemory = 62;
constexpr int kHelpListBoxFull = 62;

// The one way out of a directory read that cannot go on: the message has
// been shown and the archive closed; RunReader catches it.
struct ReadAbandoned {};

OpenArchive g_open;
ListHost g_defaultHost;
ListHost* g_host = &g_defaultHost;
OpenHooks g_hooks;
std::size_t g_entryLimit = 0;   // tests only: entries before memory "runs out"

[[noreturn]] void Abandon(int textNumber, int helpTopic) {
    ShowError(helpTopic, nullptr, textNumber);
    CloseArchive();
    throw ReadAbandoned{};
}

// The base name and extension of a file part, split at its last ".".
struct NameParts {
    std::string_view base, extension;
    bool has_extension;
};
NameParts SplitFilePart(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) return {file, {}, false};
    return {file.substr(0, dot), file.substr(dot + 1), true};
}

void ConsiderInstallEntry(EntryList& list, ArchiveEntry& entry) {
    const NameParts parts = SplitFilePart(entry.file_part());
    if (!parts.has_extension || !EqualsNoCase(parts.extension, "exe")) return;
    if (EqualsNoCase(parts.base, "setup") || EqualsNoCase(parts.base, "install")) {
        list.install_entry = &entry;
    } else if (!list.install_entry && (ContainsNoCase(parts.base, "setup") || ContainsNoCase(parts.base, "install"))) {
        list.install_entry = &entry;
    }
}

// The program itself is "orvanent", with or without an extension (a copy
// compressed by a DOS tool ends in "_", an old Windows copy in ".exe").
bool IsOwnProgram(std::string_view file) {
    return EqualsNoCase(SplitFilePart(file).base, "orvanent") || EqualsNoCase(file, "orvanent");
}

// ---- sorting -------------------------------------------------------------

struct SortKey {
    ArchiveEntry* entry;
    std::string name;   // collation key of the case-folded file part
    std::string dir;    // collation key of the case-folded directory part
    char type[3];
};

std::string CollationKey(std::string_view text) {
    gchar* folded = g_utf8_casefold(text.data(), static_cast<gssize>(text.size()));
    gchar* key = g_utf8_collate_key(folded, -1);
    std::string out(key);
    g_free(key);
    g_free(folded);
    return out;
}

void TypeOf(std::string_view sortText, char type[3]) {
    type[0] = type[1] = type[2] = ' ';
    // From the end back to the second character; separators do not stop it.
    for (std::size_t i = sortText.size(); i-- > 1;) {
        if (sortText[i] != '.') continue;
        std::string_view after = sortText.substr(i + 1, 3);
        std::memcpy(type, after.data(), after.size());
        return;
    }
}

int Compare(int a, int b) { return (a > b) - (a < b); }

int CompareName(const SortKey& a, const SortKey& b) { return Compare(a.name.compare(b.name), 0); }
int CompareDir(const SortKey& a, const SortKey& b) { return Compare(a.dir.compare(b.dir), 0); }
int CompareType(const SortKey& a, const SortKey& b) { return Compare(std::memcmp(a.type, b.type, 3), 0); }

// Largest first, an unknown value after every known one.
int CompareLargestFirst(std::uint64_t a, std::uint64_t b) {
    const bool ua = a == kUnknownSize, ub = b == kUnknownSize;
    if (ua != ub) return ua ? 1 : -1;
    return (a < b) - (a > b);
}

int CompareRatio(const ArchiveEntry& a, const ArchiveEntry& b) {
    const bool ua = a.size == kUnknownSize, ub = b.size == kUnknownSize;
    if (ua != ub) return ua ? 1 : -1;
    return (a.ratio < b.ratio) - (a.ratio > b.ratio);
}

int CompareKeys(int order, const SortKey& a, const SortKey& b) {
    const ArchiveEntry& ea = *a.entry;
    const ArchiveEntry& eb = *b.entry;
    int r = 0;
    switch (order) {
    case SORT_NAME:
        if ((r = CompareName(a, b))) return r;
        if ((r = CompareType(a, b))) return r;
        return CompareDir(a, b);
    case SORT_PATH:
        if ((r = CompareDir(a, b))) return r;
        if ((r = CompareName(a, b))) return r;
        return CompareType(a, b);
    case SORT_TYPE:
        if ((r = CompareType(a, b))) return r;
        if ((r = CompareName(a, b))) return r;
        return CompareDir(a, b);
    case SORT_SIZE: r = CompareLargestFirst(ea.size, eb.size); break;
    case SORT_PACKED: r = CompareLargestFirst(ea.packed_size, eb.packed_size); break;
    case SORT_RATIO: r = CompareRatio(ea, eb); break;
    case SORT_DATE: r = (ea.date_time < eb.date_time) - (ea.date_time > eb.date_time); break;
    default: InternalError("list", __LINE__);
    }
    if (r) return r;
    if ((r = CompareName(a, b))) return r;
    if ((r = CompareType(a, b))) return r;
    return CompareDir(a, b);
}

bool IsKnownOrder(int order) {
    switch (order) {
    case SORT_NAME: case SORT_PATH: case SORT_TYPE: case SORT_SIZE:
    case SORT_PACKED: case SORT_RATIO: case SORT_DATE: case SORT_ORIGINAL:
        return true;
    default:
        return false;
    }
}

void SortDisplay(EntryList& list, int order) {
    std::vector<SortKey> keys;
    keys.reserve(list.display.size());
    // Members of one directory usually follow each other: their directory
    // key is made once.
    std::string_view lastDir;
    std::string lastDirKey;
    bool haveDir = false;
    for (ArchiveEntry* e : list.display) {
        SortKey k;
        k.entry = e;
        k.name = CollationKey(e->file_part());
        if (!haveDir || e->dir_part() != lastDir) {
            lastDir = e->dir_part();
            lastDirKey = CollationKey(lastDir);
            haveDir = true;
        }
        k.dir = lastDirKey;
        TypeOf(e->sort_text(), k.type);
        keys.push_back(std::move(k));
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [order](const SortKey& a, const SortKey& b) { return CompareKeys(order, a, b) < 0; });
    for (std::size_t i = 0; i < keys.size(); ++i) list.display[i] = keys[i].entry;
}

void RefreshStatusBar() {
    if (Services().window.refreshStatusBar) Services().window.refreshStatusBar();
}

}  // namespace

// ---- program-wide state --------------------------------------------------

OpenArchive& Open() { return g_open; }

void ResetOpenArchive() {
    g_open = OpenArchive{};
    g_entryLimit = 0;
}

void SetEntryLimitForTests(std::size_t entries) { g_entryLimit = entries; }

OpenHooks& Hooks() { return g_hooks; }

ListHost& Host() { return *g_host; }

void SetListHost(ListHost* host) { g_host = host ? host : &g_defaultHost; }

// ---- entries ---------------------------------------------------------------

std::int32_t EntryRatio(std::uint64_t size, std::uint64_t packed) {
    if (size == 0 || size == kUnknownSize || packed >= size) return 0;
    // Sizes of 32 bits are scaled as they always were, so that the ratios
    // shown do not change; larger ones keep as many bits as the product
    // below leaves room for.
    int shift = size > 0xFFFFFF ? 8 : 0;
    while ((size >> shift) > 0xFFFFFFFFull) ++shift;
    if (shift) {
        const std::uint64_t half = 1ull << (shift - 1);
        size = (size >> shift) + ((size & ((1ull << shift) - 1)) >= half);
        packed = (packed >> shift) + ((packed & ((1ull << shift) - 1)) >= half);
    }
    if (size == 0 || packed >= size) return 0;
    return static_cast<std::int32_t>(((size - packed) * 200u / size + 1u) / 2u);
}

FileClass FileClassOfPath(std::string_view path) {
    // The extension is the file part's: a "." in a folder's name ("dir.d/readme") is none.
    const std::size_t slash = path.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : file.substr(dot + 1);
    if (extension.empty()) return CLASS_OTHER;
    FileClassCache& cache = g_open.list.class_cache;
    for (const FileClassCache::Slot& slot : cache.slots) {
        if (slot.extension.empty()) break;
        if (EqualsNoCase(slot.extension, extension)) return slot.file_class;
    }
    // The desktop's type database knows extensions of any length.
    const auto fileClass = static_cast<FileClass>(FileClassOfExtension(extension));
    for (FileClassCache::Slot& slot : cache.slots) {
        if (!slot.extension.empty()) continue;
        slot.extension = std::string(extension);
        slot.file_class = fileClass;
        break;
    }
    return fileClass;
}

void ClearEntries() {
    EntryList& list = g_open.list;
    list.display.clear();
    list.display.shrink_to_fit();
    list.entries.clear();
    list.entries.shrink_to_fit();
    list.total_size = list.total_packed = 0;
    list.largest_size = list.largest_packed = 0;
    list.selected_count = 0;
    list.selected_size = 0;
    list.any_encrypted = list.long_names = list.own_program = false;
    list.install_entry = nullptr;
    list.class_cache = FileClassCache{};
    list.list_empty = true;
    Host().clear();
    RefreshStatusBar();
}

void AddEntry(std::string_view path, bool encrypted, std::uint32_t dosDateTime, std::uint64_t size,
              std::uint64_t packedSize, std::string_view method) {
    EntryList& list = g_open.list;
    try {
        if (g_entryLimit != 0 && list.entries.size() >= g_entryLimit) throw std::bad_alloc();
        auto entry = std::make_unique<ArchiveEntry>();
        entry->path.assign(path);
        bool nonAscii = false;
        std::uint32_t nameOffset = 0;
        for (std::size_t i = 0; i < entry->path.size(); ++i) {
            char& c = entry->path[i];
            if (c == '\\' || c == '/') {
                c = '/';
                nameOffset = static_cast<std::uint32_t>(i + 1);
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                nonAscii = true;
            }
        }
        if (!IsShortName(entry->path)) list.long_names = true;
        // A directory entry: nothing after the last separator. Never listed.
        if (nameOffset == entry->path.size()) return;

        entry->name_offset = nameOffset;
        entry->size = size;
        entry->packed_size = packedSize;
        entry->ratio = EntryRatio(size, packedSize);
        entry->date_time = dosDateTime;
        entry->encrypted = encrypted;
        entry->method.assign(method);
        if (encrypted) list.any_encrypted = true;
        entry->file_class = FileClassOfPath(entry->path);
        if (nonAscii) {
            gchar* folded = g_utf8_casefold(entry->path.data(), static_cast<gssize>(entry->path.size()));
            entry->sort_name = folded;
            g_free(folded);
        }
        ConsiderInstallEntry(list, *entry);
        if (IsOwnProgram(entry->file_part())) list.own_program = true;
        list.entries.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        Abandon(kTextOutOfMemory, kHelpOutOfMemory);
    } catch (const std::length_error&) {
        Abandon(kTextOutOfMemory, kHelpOutOfMemory);
    }
}

void FinishEntries() {
    EntryList& list = g_open.list;
    ListHost& host = Host();
    list.total_size = list.total_packed = 0;
    list.largest_size = list.largest_packed = 0;
    list.name_width = host.firstButtonWidth();
    list.size_width = std::max(4 * host.digitWidth(), host.textWidth(LoadText(kTextPackedTitle)));
    list.packed_width = list.size_width;

    const int order = Options().sortCommand;
    if (!IsKnownOrder(order)) InternalError("list", __LINE__);
    try {
        list.display.clear();
        list.display.reserve(list.entries.size());
        for (auto& e : list.entries) list.display.push_back(e.get());
        if (order != SORT_ORIGINAL) SortDisplay(list, order);
    } catch (const std::bad_alloc&) {
        Abandon(kTextOutOfMemory, kHelpOutOfMemory);
    }

    host.setRedraw(false);
    host.clear();
    if (!host.fill(list.display.size())) Abandon(kTextListBoxFull, kHelpListBoxFull);

    const int plusWidth = host.textWidth("+");
    for (const ArchiveEntry* e : list.display) {
        const int width = host.textWidth(e->file_part()) + (e->encrypted ? plusWidth : 0);
        list.name_width = std::max(list.name_width, width);
        if (e->size != kUnknownSize) {
            list.largest_size = std::max(list.largest_size, e->size);
            list.total_size += e->size;
        }
        list.largest_packed = std::max(list.largest_packed, e->packed_size);
        list.total_packed += e->packed_size;
    }
    // A list of unknown sizes only shows "?".
    bool anyUnknown = std::any_of(list.display.begin(), list.display.end(),
                                  [](const ArchiveEntry* e) { return e->size == kUnknownSize; });
    if (!list.display.empty()) list.list_empty = false;

    UpdateSelectionTotals();

    list.size_width = std::max(list.size_width, host.textWidth(FormatNumber(list.largest_size)));
    if (anyUnknown) list.size_width = std::max(list.size_width, host.textWidth("?"));
    list.packed_width = std::max(list.packed_width, host.textWidth(FormatNumber(list.largest_packed)));
    list.ratio_width = std::max(host.textWidth(LoadText(kTextRatioTitle)), host.textWidth("00%"));
    host.layoutHeader();
    RefreshStatusBar();
}

bool RunReader(const std::function<bool()>& read) {
    bool ok = false;
    try {
        ok = read();
    } catch (const ReadAbandoned&) {
        ok = false;
    }
    Host().setRedraw(true);
    return ok;
}

bool ReadMembers(const std::function<bool()>& members) {
    return RunReader([&] {
        ClearEntries();
        if (!members()) return false;
        FinishEntries();
        return true;
    });
}

ArchiveEntry& EntryAt(std::size_t position) {
    EntryList& list = g_open.list;
    if (position >= list.display.size()) InternalError("list", __LINE__);
    return *list.display[position];
}

std::string EntryName(std::size_t position, bool wholePath) {
    const ArchiveEntry& e = EntryAt(position);
    return std::string(wholePath ? std::string_view(e.path) : e.file_part());
}

void UpdateSelectionTotals() {
    EntryList& list = g_open.list;
    const ListHost& host = Host();
    list.selected_count = 0;
    list.selected_size = 0;
    for (std::size_t i = 0; i < list.display.size(); ++i) {
        if (!host.isSelected(i)) continue;
        ++list.selected_count;
        if (list.display[i]->size != kUnknownSize) list.selected_size += list.display[i]->size;
    }
}

bool SortEntries() {
    EntryList& list = g_open.list;
    ListHost& host = Host();
    for (auto& e : list.entries) e->selected_mark = false;
    for (std::size_t i = 0; i < list.display.size(); ++i)
        if (host.isSelected(i)) list.display[i]->selected_mark = true;
    const bool ok = RunReader([] {
        FinishEntries();
        return true;
    });
    if (ok) {
        for (std::size_t i = 0; i < list.display.size(); ++i) {
            if (!list.display[i]->selected_mark) continue;
            host.select(i, true);
            list.display[i]->selected_mark = false;
        }
        UpdateSelectionTotals();
    }
    return ok;
}

bool ZipMethodsBuiltIn(const OpenArchive& a) {
    if (a.zip.method_not_built_in) return false;
    return !a.zip.method_of_other_archivers || ProgramLocation(DescriptorOf(KIND_ZIP).programs.read_key).empty();
}

bool BuiltInUnzipDecrypts() { return Options().internalUnzip && CurrentSettings().programs.pkunzip.empty(); }

bool BuiltInZipEncrypts() { return Options().internalZip && CurrentSettings().programs.pkzip.empty(); }

bool Zip64GoesExternal(const OpenArchive& archive, std::string_view programKey) {
    return archive.zip.zip64 && !ProgramLocation(programKey).empty();
}

bool BuiltInHandlesArchive() {
    const OpenArchive& a = g_open;
    if (a.kind == KIND_NONE) return true;
    const OptionsRecord& o = Options();
    const bool noSecrets = !a.list.any_encrypted && a.password.empty();
    return TraitsOf(a.kind).built_in && !a.zip.needs_external_unzip && ZipMethodsBuiltIn(a) &&
           o.internalZip && o.internalUnzip && (noSecrets || (BuiltInUnzipDecrypts() && BuiltInZipEncrypts())) &&
           !Zip64GoesExternal(a, "pkzip") && !Zip64GoesExternal(a, "pkunzip");
}

}  // namespace orvane
