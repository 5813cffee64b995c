// Collecting the files a run is about: names and patterns become disk
// files to add (each with its archive name) and marks on old members.
//
// A name that names an existing file is that file, whatever
// characters its name holds: "*" and "?" are legal in Linux names, and a
// name the user picked must never turn into a pattern. Only a name
// that names no file is expanded (wildcards in its last component) or used
// as a pattern for member names; in the request's exact mode not even that:
// every name is literal. Directories are descended only when the run
// recurses, and never through a symbolic link.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "engine/zip/zipentry.h"

namespace orvane::zip {

namespace {

enum class Outcome { Ok, NotMatched };

constexpr unsigned kPumpEvery = 1000;

struct DirItem {
    std::string name;
    bool directory = false;   // a real directory (not a link to one)
    bool linkedDirectory = false;
    bool file = false;        // a regular file, maybe through a link
};

void CountStep(ZipRun& run) {
    if (++run.listingSteps % kPumpEvery == 0) run.ctx.pumpOrAbort();
}

std::string Join(std::string_view dir, std::string_view name) {
    if (dir.empty() || dir == ".") return std::string(name);
    std::string out(dir);
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The entries of a directory, sorted by name; false when it cannot be read.
// The pump may unwind the run from inside the listing: the directory is
// closed on the way out.
bool ListDirectory(ZipRun& run, const std::string& dir, std::vector<DirItem>& items) {
    std::unique_ptr<DIR, DirCloser> d(::opendir(dir.empty() ? "." : dir.c_str()));
    if (!d) return false;
    while (dirent* de = ::readdir(d.get())) {
        std::string_view n = de->d_name;
        if (n == "." || n == "..") continue;
        CountStep(run);
        DirItem item;
        item.name = std::string(n);
        std::string full = Join(dir, n);
        struct stat lst, st;
        if (::lstat(full.c_str(), &lst) != 0) continue;
        if (S_ISLNK(lst.st_mode)) {
            if (::stat(full.c_str(), &st) != 0) continue;
            item.linkedDirectory = S_ISDIR(st.st_mode);
            item.file = S_ISREG(st.st_mode);
        } else {
            item.directory = S_ISDIR(lst.st_mode);
            item.file = S_ISREG(lst.st_mode);
        }
        items.push_back(std::move(item));
    }
    d.reset();
    std::sort(items.begin(), items.end(),
              [](const DirItem& a, const DirItem& b) { return a.name < b.name; });
    return true;
}

void Candidate(ZipRun& run, const std::string& diskName, std::uint64_t size) {
    std::string name = ArchiveName(run, diskName);
    bool directory = !diskName.empty() && diskName.back() == '/';
    if (name.empty() || name == "/") {
        // A directory that names nothing below the base (the root, say)
        // has no entry of its own; a file must have a name.
        if (run.job.storePaths && !directory) run.ctx.failZip(ZIP_ERR_LOGIC, "empty name without -j");
        return;
    }
    CountStep(run);
    // Lock files beside archives (this run's own among them) belong to the
    // runs that hold them: never archived, never deleted by a move.
    std::string_view base = diskName;
    if (std::size_t slash = base.rfind('/'); slash != std::string_view::npos) base.remove_prefix(slash + 1);
    if (IsArchiveLockName(base)) return;
    if (Entry* m = FindMember(run, name)) {
        m->diskName = diskName;
        m->mark = true;
        m->dosNames = run.job.dosNames;
        return;
    }
    // The archive itself is never added to itself.
    if (run.archiveExists) {
        struct stat st;
        std::string p = diskName;
        if (p.size() > 1 && p.back() == '/') p.pop_back();
        if (::stat(p.c_str(), &st) == 0 && SameFile(st, run.archiveStat)) return;
    }
    run.found.push_back(Found{diskName, std::move(name), run.job.dosNames, size});
}

Outcome MarkMembers(ZipRun& run, std::string_view given) {
    // A literal name to delete is a member's stored name as it stands: the
    // clean-up that makes an archive name of a disk name ("./", "..", a
    // leading "/", 8.3 names) could turn it into another member's name.
    const bool exact = run.job.exactNames;
    const bool asStored = exact && run.job.action == ZIP_ACTION_DELETE;
    std::string pattern = asStored ? std::string(given) : ArchiveName(run, given);
    // A pattern also finds a member by its name exactly as the list shows it:
    // one stored as "/etc/x" or "../x" has no archive name of a disk file,
    // and must still be deletable by the name the user sees.
    std::string listed(given);
    for (char& c : listed)
        if (c == '\\') c = '/';
    if (pattern.empty() && (exact || listed.empty())) return Outcome::NotMatched;
    bool any = false;
    for (auto& m : run.members) {
        const bool hit = exact ? NamesMember(pattern, *m)
                               : m->name == listed || (!pattern.empty() && DosMatch(pattern, m->name));
        if (!hit) continue;
        m->mark = true;
        m->dosNames = run.job.dosNames;
        // Without a disk file of its own, the member's name names it.
        if (m->diskName.empty()) m->diskName = m->name;
        any = true;
    }
    return any ? Outcome::Ok : Outcome::NotMatched;
}

Outcome ProcessName(ZipRun& run, const std::string& name);

void ProcessDirectory(ZipRun& run, const std::string& dir) {
    std::vector<DirItem> items;
    if (!ListDirectory(run, dir, items)) return;
    for (const DirItem& item : items) {
        if (item.linkedDirectory) continue;
        if (!item.file && !item.directory) continue;
        ProcessName(run, Join(dir, item.name));
    }
}

Outcome ProcessName(ZipRun& run, const std::string& name) {
    struct stat st;
    if (run.job.action == ZIP_ACTION_DELETE || ::stat(name.c_str(), &st) != 0)
        return MarkMembers(run, name);
    if (S_ISREG(st.st_mode)) {
        Candidate(run, name, static_cast<std::uint64_t>(st.st_size));
        return Outcome::Ok;
    }
    if (S_ISDIR(st.st_mode) && run.job.recurse) {
        struct stat lst;
        if (::lstat(name.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) return Outcome::NotMatched;
        std::string dir = name;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        if (dir != ".") Candidate(run, dir + "/", 0);
        ProcessDirectory(run, dir);
    }
    return Outcome::Ok;
}

// Splits a name into its directory and its last component.
void SplitName(std::string_view given, std::string& dir, std::string& pattern) {
    std::size_t slash = given.rfind('/');
    if (slash == std::string_view::npos) {
        dir.clear();   // the current directory
        pattern = std::string(given);
        return;
    }
    dir = std::string(given.substr(0, slash));
    if (dir.empty()) dir = "/";
    pattern = std::string(given.substr(slash + 1));
}

Outcome Expand(ZipRun& run, const std::string& given) {
    std::string dir, pattern;
    SplitName(given, dir, pattern);
    bool wild = HasWildcards(pattern);
    bool any = false;
    if (!wild && ProcessName(run, given) == Outcome::Ok) any = true;
    // "." and ".." name the directory itself, not a name to look for below.
    if (!wild && (pattern == "." || pattern == ".." || pattern.empty()))
        return any ? Outcome::Ok : Outcome::NotMatched;
    std::vector<DirItem> items;
    if (!ListDirectory(run, dir, items)) return any ? Outcome::Ok : Outcome::NotMatched;
    for (const DirItem& item : items) {
        if (item.linkedDirectory) continue;
        if (item.file && !item.directory) {
            if (!wild || !DosMatch(pattern, item.name)) continue;
            if (ProcessName(run, Join(dir, item.name)) == Outcome::Ok) any = true;
        } else if (item.directory) {
            if (run.job.recurse) {
                std::string sub = Join(dir, item.name) + "/" + pattern;
                if (Expand(run, sub) == Outcome::Ok) any = true;
            } else if (wild && DosMatch(pattern, item.name)) {
                if (ProcessName(run, Join(dir, item.name)) == Outcome::Ok) any = true;
            }
        }
    }
    return any ? Outcome::Ok : Outcome::NotMatched;
}

bool Exists(const std::string& name) {
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0;
}

}  // namespace

void CollectFiles(ZipRun& run) {
    if (run.job.action == ZIP_ACTION_DELETE) run.job.storePaths = true;
    for (const std::string& given : run.job.names) {
        if (given.empty()) continue;
        Outcome r;
        bool literal = Exists(given);   // an existing name is never a pattern
        bool wild = !literal && HasWildcards(given);
        bool addLike = run.job.action == ZIP_ACTION_ADD || run.job.action == ZIP_ACTION_UPDATE;
        // A literal name is the one file or member it names: it is neither
        // expanded nor looked for in subdirectories.
        const bool single =
            run.job.exactNames || (!run.job.recurse && !wild) || (literal && HasWildcards(given));
        if (single || !addLike) {
            r = ProcessName(run, given);
        } else {
            std::string dir, pattern;
            SplitName(given, dir, pattern);
            // Wildcards are allowed in the last component only.
            if (HasWildcards(dir)) run.ctx.failZip(ZIP_ERR_REQUEST, given);
            run.baseDir = dir;
            run.baseDirSet = true;
            r = Expand(run, given);
            run.baseDir.clear();
            run.baseDirSet = false;
        }
        if (r == Outcome::NotMatched) run.ctx.zipWarning("name not matched: ", given);
    }

    // Exact duplicates (the same file named twice) are dropped; two disk
    // files with one archive name cannot both go in.
    auto& f = run.found;
    std::stable_sort(f.begin(), f.end(), [](const Found& a, const Found& b) {
        return a.diskName != b.diskName ? a.diskName < b.diskName : a.archiveName < b.archiveName;
    });
    f.erase(std::unique(f.begin(), f.end(),
                        [](const Found& a, const Found& b) {
                            return a.diskName == b.diskName && a.archiveName == b.archiveName;
                        }),
            f.end());
    std::stable_sort(f.begin(), f.end(),
                     [](const Found& a, const Found& b) { return a.archiveName < b.archiveName; });
    for (std::size_t i = 1; i < f.size(); ++i) {
        if (f[i].archiveName != f[i - 1].archiveName) continue;
        run.ctx.zipWarning("name in zip file repeated: ", f[i].archiveName);
        run.ctx.zipWarning("  first full name: ", f[i - 1].diskName);
        run.ctx.zipWarning(" second full name: ", f[i].diskName);
        run.ctx.failZip(ZIP_ERR_REQUEST, "cannot repeat names in zip file");
    }
}

}  // namespace orvane::zip
