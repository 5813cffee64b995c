// The zip engine's run: read the old archive, collect the files, decide
// what changes, write a complete new archive to a temporary file, put it in
// the old one's place, and for a move delete what went in.
//
// Nothing is written before every check that can refuse the run has passed
// (the old archive's structure, the names, the level). Untouched members
// are copied byte for byte; sizes and counts past 32 bits go into the ZIP64
// records.
#include "engine/zip/zip.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codecs/deflate.h"
#include "engine/zip/zipcompress.h"
#include "engine/zip/ziplock.h"
#include "formats/zip.h"
#include "engine/zip/zipreplace.h"
#include "engine/zip/zipwrite.h"

namespace orvane::zip {

using namespace formats;   // the ZIP records

namespace {

ZipHooks g_hooks;

void Decide(ZipRun& run) {
    const ZipJob& job = run.job;
    if (run.members.empty() && job.action != ZIP_ACTION_ADD) run.ctx.zipWarning(job.archive, " not found or empty");

    // The real path was found when the archive was locked.
    if (run.realArchive.empty()) run.ctx.failZip(ZIP_ERR_CREATE, job.archive);
    run.tempDirectory = job.tempDir.empty() ? DirectoryOf(run.realArchive) : job.tempDir;

    if (job.action != ZIP_ACTION_DELETE) {
        for (auto& m : run.members) {
            if (!m->mark) continue;
            FileInfo info;
            bool directory = m->isDirectory();
            bool exists = TakeFileInfo(m->diskName, info, directory) && info.directory == directory;
            if (!exists) {
                m->mark = false;
                continue;
            }
            m->diskSize = info.size;
            bool update = job.action == ZIP_ACTION_UPDATE || job.action == ZIP_ACTION_FRESHEN;
            if (update && info.dosDateTime <= m->dosDateTime) {
                m->mark = false;
                m->trash = true;
            }
        }
    }

    if (job.action == ZIP_ACTION_DELETE || job.action == ZIP_ACTION_FRESHEN) {
        run.found.clear();
    } else {
        std::vector<Found> kept;
        for (Found& f : run.found) {
            FileInfo info;
            bool directory = f.diskName.back() == '/';
            if (!TakeFileInfo(f.diskName, info, directory) || info.directory != directory) continue;
            f.size = info.size;
            kept.push_back(std::move(f));
        }
        run.found = std::move(kept);
    }

    bool any = !run.found.empty();
    for (auto& m : run.members) any = any || m->mark;
    if (!any) run.ctx.failZip(ZIP_ERR_NOTHING, job.archive);
}

// Sizes, offsets and counts past the 32-bit fields are written in the
// ZIP64 records, so no size of file or archive and no number of entries is
// refused; only the compression level is checked before anything is written.
void CheckLevel(ZipRun& run) {
    const ZipJob& job = run.job;
    if (job.action != ZIP_ACTION_DELETE && job.method != 0 && (job.level < 1 || job.level > 9))
        run.ctx.failZip(ZIP_ERR_LOGIC, "bad pack level");
}

void CheckWritable(ZipRun& run) {
    const ZipJob& job = run.job;
    if (run.archiveExists) {
        int fd = ::open(run.realArchive.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) run.ctx.failZip(ZIP_ERR_CREATE, job.archive);
        ::close(fd);
    } else if (::access(DirectoryOf(run.realArchive).c_str(), W_OK | X_OK) != 0) {
        run.ctx.failZip(ZIP_ERR_CREATE, job.archive);
    }
    if ((!run.members.empty() || run.prefixLength) && run.archiveFd < 0) run.ctx.failZip(ZIP_ERR_NO_ARCHIVE, job.archive);
}

std::uint64_t ProgressTotal(const ZipRun& run) {
    std::uint64_t total = 0;
    if (run.job.action == ZIP_ACTION_DELETE) {
        // A delete walks the whole old archive: the prefix (already copied,
        // and counted), the members it copies and those it passes over. A
        // delete of many members thus keeps the window alive and can be
        // stopped like any other run.
        total = run.prefixLength;
        for (auto& m : run.members) total += MemberSpan(*m);
        return total;
    }
    for (const Found& f : run.found) total += f.size;
    for (auto& m : run.members) total += m->mark ? m->diskSize : m->compressedSize;
    return total;
}

void Texts(ZipRun& run, std::string_view verb, std::string_view name) {
    std::string status(verb);
    status += BaseName(name);
    run.ctx.text(status, TextRoute::StatusOnly);
    std::string log(verb);
    log += name;
    run.ctx.text(log, TextRoute::LogOnly);
}

void Execute(ZipRun& run) {
    const ZipJob& job = run.job;
    LockArchive(run);
    ReadOldArchive(run);
    CollectFiles(run);
    Decide(run);
    if (g_hooks.afterDecide) g_hooks.afterDecide();
    CheckLevel(run);
    CheckWritable(run);

    TempFile temp;
    if (!temp.create(run.tempDirectory)) {
        const int error = errno;   // a read-only directory is not a full disk
        run.ctx.failZip(ZIP_ERR_TEMP, run.tempDirectory + "/_ZXXXXXX", error);
    }
    // The new archive gets the old one's mode, and its owner where we may
    // give it (a failure leaves ours, which is what a new file would get).
    (void)::fchmod(temp.fd(), ArchiveMode(run));
    if (run.archiveExists) (void)::fchown(temp.fd(), run.archiveStat.st_uid, run.archiveStat.st_gid);
    OutArchive out;
    out.attach(temp.fd());

    if (run.prefixLength) CopyOldBytes(run, out, 0, run.prefixLength, job.archive);
    run.total = ProgressTotal(run);
    run.ctx.setMeterRange(run.total);

    std::vector<Entry*> written;
    for (auto& m : run.members) {
        Entry& e = *m;
        if (!e.mark) {
            CopyMember(run, out, e);
            written.push_back(&e);
        } else if (job.action != ZIP_ACTION_DELETE) {
            Texts(run, "updating ", e.name);
            if (g_hooks.beforeCompress) g_hooks.beforeCompress(e.name);
            if (CompressOne(run, out, e) == ZIP_ERR_NOT_FOUND) {
                run.ctx.zipWarning("could not open for reading: ", e.diskName);
                run.ctx.zipWarning("will just copy entry over: ", e.name);
                run.warned = true;
                e.mark = false;
                CopyMember(run, out, e);
            }
            written.push_back(&e);
        } else {
            run.ctx.text("deleting " + e.name);
            run.ctx.progress(MemberSpan(e));
        }
    }
    for (Found& f : run.found) {
        auto e = std::make_unique<Entry>();
        e->diskName = f.diskName;
        e->name = f.archiveName;
        e->dosNames = f.dosNames;
        e->isNew = true;
        e->mark = true;
        Texts(run, "  Adding ", e->name);
        if (g_hooks.beforeCompress) g_hooks.beforeCompress(e->name);
        if (CompressOne(run, out, *e) == ZIP_ERR_NOT_FOUND) {
            run.ctx.zipWarning("could not open for reading: ", f.diskName);
            run.warned = true;
            continue;
        }
        written.push_back(e.get());
        run.members.push_back(std::move(e));
    }
    run.ctx.sendPosition(run.total / kProgressUnit);

    // The central directory and the end record.
    std::uint64_t centralStart = out.pos();
    for (Entry* e : written) {
        const std::vector<std::uint8_t> header = CentralHeaderBytes(*e);
        if (header.empty()) run.ctx.failZip(ZIP_ERR_REQUEST, "extra field too long for " + e->name);
        if (!out.put(header)) run.ctx.failZip(ZIP_ERR_TEMP, temp.path());
    }
    std::uint64_t centralSize = out.pos() - centralStart;
    if (!out.put(EndRecordBytes(written.size(), centralSize, centralStart, run.comment)) || !out.flush())
        run.ctx.failZip(ZIP_ERR_TEMP, temp.path());
    if (run.archiveFd >= 0) {
        ::close(run.archiveFd);
        run.archiveFd = -1;
    }

    if (g_hooks.beforeReplace) g_hooks.beforeReplace();
    ReplaceArchive(run, temp);
    if (job.move) DeleteMovedFiles(run, written);
}

}  // namespace

ZipHooks& Hooks() { return g_hooks; }
void ResetZipHooks() { g_hooks = ZipHooks{}; }

ZipRun::ZipRun(ZipContext& c) : ctx(c) {}

ZipRun::~ZipRun() {
    if (archiveFd >= 0) ::close(archiveFd);
}

ZipJob JobOf(const ZipRequest& request) {
    ZipJob job;
    job.recurse = request.recurse != 0;
    job.move = request.move != 0;
    job.storePaths = request.storePaths != 0;
    job.method = request.method;
    job.level = request.level;
    job.action = request.action;
    if (request.tempDir) job.tempDir = request.tempDir;
    if (request.archive) job.archive = request.archive;
    for (const NameList* n = request.names; n; n = n->next) job.names.emplace_back(NameListName(n));
    job.dosNames = request.dosNames != 0;
    job.exactNames = request.exactNames != 0;
    // An empty password encrypts nothing, as no password.
    if (request.password && request.password[0] && request.action != ZIP_ACTION_DELETE) {
        job.encrypt = true;
        job.password.text = request.password;
        job.encryption = request.encryption == ZIP_ENCRYPT_TRADITIONAL ? ZIP_ENCRYPT_TRADITIONAL : ZIP_ENCRYPT_AES256;
    }
    return job;
}

int RunZipJob(ZipContext& ctx, const ZipJob& job) {
    ZipRun run(ctx);
    run.job = job;
    if (job.archive.empty()) ctx.failZip(ZIP_ERR_REQUEST, "no archive name");
    if (job.action < ZIP_ACTION_DELETE || job.action > ZIP_ACTION_FRESHEN)
        ctx.failZip(ZIP_ERR_REQUEST, "unknown action");
    ctx.setFallbackDetail(job.archive);
    Execute(run);
    return run.warned ? ZIP_ERR_NOT_FOUND : ZIP_OK;
}

}  // namespace orvane::zip

namespace orvane::engine {

int ZipRun(EngineContext& ctx, const ZipRequest& request) {
    // The name list is copied before anything else: the caller owns it.
    return zip::RunZipJob(ctx, zip::JobOf(request));
}

}  // namespace orvane::engine
