/*
 * Drives one extraction or test run and supplies the services that the format walkers share. The
 * session allocates its two buffers, opens the archive and, unless testing, the target, then hands
 * itself to the walker for the job's kind. Archive bytes come through a source over the session's
 * input window, and decoded bytes go into a sink that limits, checksums and buffers them. An
 * admitted member's sink must be flushed before its file is committed, which commitOutput does.
 * Refused and damaged members are counted along the way and settle the exit code when the walker
 * itself returns 0.
 */
#include "engine/unzip/unzip_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>

#include "engine/unzip/unzip_crc.h"
#include "engine/unzip/unzip_path.h"
#include "engine/unzip/zip_records.h"
#include "formats/dosname.h"
#include "formats/dostime.h"
#include "formats/textformat.h"

namespace orvane::engine {

namespace {

// Progress goes to the host in steps of this many bytes at least; the host
// itself reports at most once per 10,240.
constexpr std::uint64_t kProgressQuantum = 10240;

// Writes at least this large skip the output buffer.
constexpr std::size_t kDirectWrite = kOutputBufferSize / 2;

std::string_view StatusWord(bool test) { return test ? "Testing" : "Extracting"; }

}  // namespace

// ---------------------------------------------------------------- MemberSink

MemberSink::MemberSink(UnzipSession& run, OutputFile* file, std::uint64_t limit)
    : run_(run), file_(file), limit_(limit) {}

// Takes a piece whole or not at all. With a limit of 100 and 90 produced, 10 bytes pass, but 20
// are refused together with the 10 that would have fitted. Comparing with the room left, rather
// than adding n to produced_, cannot overflow, and it relies on produced_ staying at or below
// limit_, which this method and hole() both ensure.
bool MemberSink::write(const std::uint8_t* data, std::size_t n) {
    if (n > limit_ - produced_) {
        // More than the header announced: a damaged member or a bomb. Nothing
        // past the limit is kept.
        overLimit_ = true;
        return false;
    }
    crc_ = Crc32(crc_, data, n);
    produced_ += n;
    checked_ += n;
    if (capture_) capture_->append(reinterpret_cast<const char*>(data), n);
    if (file_ && !put(data, n)) {
        writeFailed_ = true;
        return false;
    }
    if (!countProgress_) return true;
    unreported_ += n;
    if (unreported_ >= kProgressQuantum) return reportProgress();
    return true;
}

// Counts zeros toward the limit without feeding them to the checksum, so crc_ and checked_ cover
// only bytes passed to write(). The buffer is flushed before the skip because skipping moves the
// file's position; bytes still buffered would otherwise land after the hole.
bool MemberSink::hole(std::uint64_t n) {
    if (n > limit_ - produced_) {
        overLimit_ = true;
        return false;
    }
    produced_ += n;
    if (file_ && (!flush() || !file_->skip(n))) {
        writeFailed_ = true;
        return false;
    }
    unreported_ += n;
    if (unreported_ >= kProgressQuantum) return reportProgress();
    return true;
}

bool MemberSink::reportProgress() {
    const std::uint64_t step = unreported_;
    // Cleared before the host is asked, so a later flush does not report the same bytes again,
    // even after an abort.
    unreported_ = 0;
    if (!run_.host().progress(step)) {
        aborted_ = true;
        return false;
    }
    return true;
}

// Gathers small pieces in the session's output buffer and passes large ones straight to the file.
// What is already buffered must go out before a direct write, or the file's bytes would change
// order. A smaller piece is under half the buffer, so it fits once a flush has emptied it.
bool MemberSink::put(const std::uint8_t* data, std::size_t n) {
    std::uint8_t* buf = run_.outputBuffer();
    if (n >= kDirectWrite) {
        if (!flush()) return false;
        return file_->write(data, n);
    }
    if (buffered_ + n > kOutputBufferSize && !flush()) return false;
    std::memcpy(buf + buffered_, data, n);
    buffered_ += n;
    return true;
}

// Besides writing the buffer, this reports progress still below the quantum, and does so without a
// file as well. A false result therefore means either a failed write or an abort by the host;
// sinkFailure tells them apart.
bool MemberSink::flush() {
    if (file_ && buffered_) {
        std::size_t n = buffered_;
        // Reset before the write, so that a failed block is not written a second time by a later
        // flush.
        buffered_ = 0;
        if (!file_->write(run_.outputBuffer(), n)) {
            writeFailed_ = true;
            return false;
        }
    }
    if (unreported_) return reportProgress();
    return true;
}

// ------------------------------------------------------------- ArchiveSource

ArchiveSource::ArchiveSource(UnzipSession& run, std::uint64_t offset, std::uint64_t length)
    : run_(run), next_(offset), left_(length) {}

// Fetches the next stretch of the source's range, at most one input buffer long. Failure and abort
// are sticky: once either is set, nothing more is fetched. Progress is counted here, when bytes
// are fetched, not when the decoder takes them.
bool ArchiveSource::fill() {
    if (left_ == 0 || failed_ || aborted_) return false;
    std::size_t want = left_ < kInputBufferSize ? static_cast<std::size_t>(left_) : kInputBufferSize;
    std::span<const std::uint8_t> v = run_.view(next_, want, failed_);
    // A short view counts as a failure even when no read failed: if 500 bytes are due and the file
    // holds only 300 more, none of the 300 is handed out.
    if (v.size() < want) {   // the file ends inside the stretch
        failed_ = true;
        return false;
    }
    cur_ = v.data();
    have_ = want;
    next_ += want;
    left_ -= want;
    if (countProgress_ && !run_.host().progress(want)) {
        aborted_ = true;
        have_ = 0;
        return false;
    }
    return true;
}

// Hands out everything fetched so far and counts it as taken at once. The span points into the
// session's window, so it must be used up before another view() refills that window. An empty span
// can mean the end, a failure or an abort.
std::span<const std::uint8_t> ArchiveSource::chunk() {
    if (have_ == 0 && !fill()) return {};
    std::span<const std::uint8_t> out(cur_, have_);
    taken_ += have_;
    cur_ += have_;
    have_ = 0;
    return out;
}

std::size_t ArchiveSource::read(std::uint8_t* buf, std::size_t n) {
    // The direct path needs an empty source buffer, or bytes would be overtaken, and a window that
    // does not already hold the next offset, or the same bytes would be read from disk twice.
    // Small requests go through the window, where one read serves many of them.
    if (have_ == 0 && n >= kInputBufferSize / 2 && left_ > 0 && !failed_ && !aborted_ && !run_.viewHolds(next_)) {
        // A large request for bytes not buffered goes straight into the
        // reader's own buffer.
        std::size_t want = left_ < n ? static_cast<std::size_t>(left_) : n;
        if (!ReadAt(run_.archiveFd(), next_, buf, want)) {
            failed_ = true;
            return 0;
        }
        next_ += want;
        left_ -= want;
        taken_ += want;
        // An abort here still returns the bytes just read; the next call then finds aborted_ set
        // and returns 0.
        if (countProgress_ && !run_.host().progress(want)) aborted_ = true;
        return want;
    }
    if (have_ == 0 && !fill()) return 0;
    std::size_t give = n < have_ ? n : have_;
    std::memcpy(buf, cur_, give);
    cur_ += give;
    have_ -= give;
    taken_ += give;
    return give;
}

// ------------------------------------------------------------------ UnzipSession

UnzipSession::UnzipSession(const UnzipJob& job, UnzipHost& host) : job_(job), host_(host) {}

UnzipSession::~UnzipSession() {
    if (fd_ >= 0) ::close(fd_);
}

// Serves a range of the archive from one window shared by the whole session, refilling it when the
// range is not wholly inside. With a window over 1000 to 5000, 100 bytes at 4950 would end at
// 5050, so the window is reloaded from 4950. If the file ends at 5000, the caller gets 50 bytes
// and failed stays as it was; only a read error sets it. A returned span is good until the next
// refill.
std::span<const std::uint8_t> UnzipSession::view(std::uint64_t offset, std::size_t want, bool& failed) {
    if (want > kInputBufferSize) want = kInputBufferSize;
    if (offset >= size_) return {};
    if (!(offset >= windowStart_ && offset + want <= windowEnd_)) {
        std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(kInputBufferSize, size_ - offset));
        // Marked empty before the read, because a failed read may have overwritten part of the
        // buffer, and the old range would then describe bytes that are gone.
        windowStart_ = windowEnd_ = 0;
        if (!ReadAt(fd_, offset, input_.get(), len)) {
            failed = true;
            return {};
        }
        windowStart_ = offset;
        windowEnd_ = offset + len;
    }
    std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(want, windowEnd_ - offset));
    return {input_.get() + (offset - windowStart_), have};
}

int UnzipSession::fail(int code, int errorClass, std::string_view text) {
    host_.error(errorClass, text);
    return code;
}

void UnzipSession::refuse(std::string_view text) {
    ++refused_;
    host_.warning(text);
}

// Only the first damaged member is reported as an error; later ones become warnings, and run()
// sums them up at the end.
void UnzipSession::damaged(std::string_view text) {
    if (damaged_++ == 0) host_.error(kClassIo, text);
    else host_.warning(text);
}

int UnzipSession::openArchive() {
    archiveName_ = job_.archive;
    // A name without any "." that does not exist names a ZIP archive whose
    // extension was left out.
    auto openRegular = [this](const std::string& name) {
        // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer. The flag is
        // taken off again once the file is known to be regular.
        int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return -1;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            // Set after the close, which may change errno. A directory or device must not look
            // like ENOENT, or the extensions below would be tried.
            errno = EINVAL;
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        size_ = static_cast<std::uint64_t>(st.st_size);
        return fd;
    };
    fd_ = openRegular(archiveName_);
    // For a missing "data", "data.zip" and then "data.ZIP" are tried. The dot is looked for in the
    // whole path, so a dot in a directory name also rules this out. The name that opened is kept
    // for later read errors, while a failed open reports the name as given.
    if (fd_ < 0 && errno == ENOENT && archiveName_.find('.') == std::string::npos) {
        for (const char* ext : {".zip", ".ZIP"}) {
            fd_ = openRegular(archiveName_ + ext);
            if (fd_ >= 0) {
                archiveName_ += ext;
                break;
            }
        }
    }
    if (fd_ < 0) return fail(kUnzipFailed, kClassIo, FormatText("Can't open input file: %s", {MessageName(job_.archive)}));
    return 0;
}

// Needs job_.target to be set, so run() calls it only outside test mode. The umask is stored here
// for every later commit.
int UnzipSession::openTarget() {
    umask_ = ProcessUmask();
    OutputTree::Result r = tree_.open(*job_.target);
    switch (r.status) {
    case OutputTree::Status::Ok:
        return 0;
    case OutputTree::Status::FileInTheWay:
    case OutputTree::Status::LinkInTheWay:
        return fail(kUnzipDirectoryFailed, kClassIo,
                    FormatText("Could not create directory %s\n\rA file with same name already exists\n\r"
                               "Aborting extract operation",
                               {MessageName(r.failedPath)}));
    case OutputTree::Status::CannotCreate:
        break;
    }
    return fail(kUnzipDirectoryFailed, kClassIo,
                FormatText("Could not create %s - aborting extract operation", {MessageName(r.failedPath)}));
}

int UnzipSession::run() {
    input_.reset(new (std::nothrow) std::uint8_t[kInputBufferSize]);
    output_.reset(new (std::nothrow) std::uint8_t[kOutputBufferSize]);
    if (!input_ || !output_) return fail(kUnzipFailed, kClassMemory, "Insufficient memory");
    if (int code = openArchive()) return code;
    if (!testMode())
        if (int code = openTarget()) return code;

    int code;
    switch (job_.kind) {
    case kKindTar: code = ExtractTar(*this); break;
    case kKindGzip: code = ExtractGzip(*this); break;
    case kKindMsCompress: code = ExtractMsCompress(*this); break;
    case kKindArj: code = ExtractArj(*this); break;
    case kKindArc: code = ExtractArc(*this); break;
    case kKindLzh: code = ExtractLzh(*this); break;
    // A kind without a case of its own is taken as ZIP.
    default: code = ExtractZip(*this); break;
    }
    // One damaged member has had its error; anything more is told once.
    if (code == 0 && (refused_ > 0 || damaged_ > 1))
        code = fail(kUnzipFailed, kClassIo,
                    FormatText(testMode() ? "%d member(s) not tested; the reasons are in the output log"
                                          : "%d member(s) not extracted; the reasons are in the output log",
                               {std::int64_t(refused_ + damaged_)}));
    // Sets the code when exactly one member was damaged and none refused, which gets no summary.
    // Two damaged, or one damaged and one refused, give the summary with the count 2.
    if (code == 0 && damaged_ > 0) code = kUnzipFailed;
    return code;
}

// Decides whether a member is written, and where. Skip passes over this member alone; Stop ends
// the run with g.code. The selection comes first, so an unwanted name causes no warning and no
// directory. The parent directories are made before the user is asked, and so remain even if the
// answer is to keep the old file.
UnzipSession::GateResult UnzipSession::admit(std::string_view name, std::uint32_t dosDateTime, std::uint64_t size) {
    GateResult g;
    if (!MemberSelected(name, job_.names)) {
        g.gate = Gate::Skip;
        return g;
    }
    std::optional<std::string> rel = MemberOutputPath(name, job_.usePaths);
    // The output path has "/" separators only, the form DosPath83 splits;
    // its result is checked again, since shortening can leave "." or nothing.
    if (rel && tree_.shortNamesOnly()) rel = MemberOutputPath(DosPath83(*rel), true);
    if (!rel) {
        refuse(FormatText("Skipped %s: the name cannot be used as a file name", {MessageName(name)}));
        g.gate = Gate::Skip;
        return g;
    }

    int dirfd = -1;
    OutputTree::Result r = tree_.parentOf(*rel, dirfd);
    switch (r.status) {
    case OutputTree::Status::Ok:
        break;
    case OutputTree::Status::LinkInTheWay:
        refuse(FormatText("Skipped %s: the symbolic link %s is in its way", {MessageName(name), MessageName(r.failedPath)}));
        g.gate = Gate::Skip;
        return g;
    case OutputTree::Status::FileInTheWay:
        g.gate = Gate::Stop;
        g.code = fail(kUnzipDirectoryFailed, kClassIo,
                      FormatText("Could not create directory %s\n\rA file with same name already exists\n\r"
                                 "Aborting extract operation",
                                 {MessageName(r.failedPath)}));
        return g;
    case OutputTree::Status::CannotCreate:
        g.gate = Gate::Stop;
        g.code = fail(kUnzipDirectoryFailed, kClassIo,
                      FormatText("Could not create %s - aborting extract operation", {MessageName(r.failedPath)}));
        return g;
    }

    std::size_t cut = rel->rfind('/');
    // Borrowed from the tree and valid only until its next parentOf call, so this member must be
    // committed or abandoned before another is admitted. For target "out" and member "docs/a.txt",
    // the descriptor is that of "docs", fileName is "a.txt" and displayPath is "out/docs/a.txt".
    g.place.dirfd = dirfd;
    g.place.fileName = cut == std::string::npos ? *rel : rel->substr(cut + 1);
    g.place.displayPath = tree_.prefix() + *rel;
    g.place.relativePath = *rel;

    // The probe does not follow links, so a link to a regular file is still reported as a link and
    // refused.
    Existing e = ProbeOutput(dirfd, g.place.fileName);
    g.place.replacing = e.kind != Existing::Kind::None;
    switch (e.kind) {
    case Existing::Kind::None:
        return g;
    case Existing::Kind::Link:
        refuse(FormatText("Skipped %s: the symbolic link %s is in its way", {MessageName(name), MessageName(g.place.displayPath)}));
        g.gate = Gate::Skip;
        return g;
    case Existing::Kind::Directory:
    case Existing::Kind::Other:
        g.gate = Gate::Stop;
        g.code = fail(kUnzipFailed, kClassIo, FormatText("Can't create output file: %s", {MessageName(g.place.displayPath)}));
        return g;
    case Existing::Kind::Regular:
        break;
    }
    // Reached only for a free choice between regular files: overwriting without asking does not
    // extend to links, directories or special files.
    if (job_.overwrite || yesToAll_) return g;

    OverwriteInfo q;
    q.diskPath = g.place.displayPath;
    q.diskDateTime = UnixToDosTime(e.mtime);
    q.diskSize = e.size;
    q.memberName = std::string(name);
    q.memberDateTime = dosDateTime;
    q.memberSize = size;
    q.offerAll = true;
    switch (host_.askOverwrite(q)) {
    case kReplace:
        return g;
    case kReplaceAll:
        yesToAll_ = true;
        return g;
    case kKeep:
        // Keeping the old file is not a refusal: nothing is counted, and the run can still end
        // with 0.
        g.gate = Gate::Skip;
        return g;
    default:
        g.gate = Gate::Stop;
        g.code = kUnzipFailed;   // Cancel: the user has seen enough, no message
        return g;
    }
}

// Makes the directory a member stands for, and returns Go only when it is there. Without paths
// there is no directory to make, so the member is skipped silently. The selection sees the name
// with its trailing slash; the slashes come off only afterwards.
UnzipSession::GateResult UnzipSession::admitDirectory(std::string_view name) {
    GateResult g;
    g.gate = Gate::Skip;
    if (!job_.usePaths || !MemberSelected(name, job_.names)) return g;
    while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    // A name of slashes alone leaves nothing to make below the target.
    if (name.empty()) return g;
    std::optional<std::string> rel = MemberOutputPath(name, true);
    if (rel && tree_.shortNamesOnly()) rel = MemberOutputPath(DosPath83(*rel), true);
    if (!rel) {
        refuse(FormatText("Skipped %s: the name cannot be used as a file name", {MessageName(name)}));
        return g;
    }
    // parentOf makes every directory above its last component: a component
    // below the directory is named only to have the directory itself made.
    int dirfd = -1;
    OutputTree::Result r = tree_.parentOf(*rel + "/.", dirfd);
    switch (r.status) {
    case OutputTree::Status::Ok:
        g.gate = Gate::Go;
        return g;
    case OutputTree::Status::LinkInTheWay:
        refuse(FormatText("Skipped %s: the symbolic link %s is in its way", {MessageName(name), MessageName(r.failedPath)}));
        return g;
    case OutputTree::Status::FileInTheWay:
        g.gate = Gate::Stop;
        g.code = fail(kUnzipDirectoryFailed, kClassIo,
                      FormatText("Could not create directory %s\n\rA file with same name already exists\n\r"
                                 "Aborting extract operation",
                                 {MessageName(r.failedPath)}));
        return g;
    case OutputTree::Status::CannotCreate:
        break;
    }
    g.gate = Gate::Stop;
    g.code = fail(kUnzipDirectoryFailed, kClassIo,
                  FormatText("Could not create %s - aborting extract operation", {MessageName(r.failedPath)}));
    return g;
}

bool UnzipSession::announce(std::string_view name) {
    std::string text(StatusWord(testMode()));
    text += ' ';
    text += MessageName(BaseName(name));
    return host_.status(text);
}

int UnzipSession::createOutput(const OutputPlace& place, OutputFile& file) {
    if (testMode()) return 0;
    if (!file.create(place.dirfd, place.fileName, place.replacing))
        return fail(kUnzipFailed, kClassIo, FormatText("Can't create output file: %s", {MessageName(place.displayPath)}));
    return 0;
}

// Turns a sink's failure into an exit code. The abort is asked about first, because a flush
// stopped by the host can also set writeFailed_, and an abort must not be reported as a full disk.
// An exceeded limit is not covered: it gives 0 here, and the caller has to check for it.
int UnzipSession::sinkFailure(const MemberSink& sink, const std::string& displayPath) {
    if (sink.aborted()) return kUnzipAborted;
    if (sink.writeFailed())
        return fail(kUnzipFailed, kClassIo,
                    FormatText("Error writing to %s.  Possible cause: disk full", {MessageName(displayPath)}));
    return 0;
}

int UnzipSession::readFailure() {
    return fail(kUnzipFailed, kClassIo, FormatText("Error reading %s.  Possible cause: bad disk", {MessageName(archiveName_)}));
}

int UnzipSession::makeLink(const OutputPlace& place, std::string_view name, const std::string& target,
                           const UnixDetails& unix) {
    // The test is told only about links on disk that this run did not make; those in linksMade_
    // passed this same check when they were created.
    const bool inside = LinkStaysInside(place.relativePath, target, [this](const std::string& path) {
        return linksMade_.count(path) == 0 && tree_.linkAt(path);
    });
    if (!inside) {
        refuse(FormatText("Skipped %s: its symbolic link to %s would lead outside the target directory",
                          {MessageName(name), MessageName(target)}));
        // A refused link returns 0, so the walk goes on, but refuse() has counted it and the run
        // will not end with success.
        return 0;
    }
    // Made under a hidden name and renamed into place: an existing file the
    // user agreed to replace goes only when the link is there to take its
    // name; a free name is never taken from a file that appeared meanwhile.
    std::string temp = ".orvane-link-" + std::to_string(::getpid()) + "-" + std::to_string(linksMade_.size());
    if (::symlinkat(target.c_str(), place.dirfd, temp.c_str()) != 0)
        return fail(kUnzipFailed, kClassIo, FormatText("Can't create output file: %s", {MessageName(place.displayPath)}));
    const unsigned flags = place.replacing ? 0 : RENAME_NOREPLACE;
    if (::renameat2(place.dirfd, temp.c_str(), place.dirfd, place.fileName.c_str(), flags) != 0) {
        ::unlinkat(place.dirfd, temp.c_str(), 0);
        return fail(kUnzipFailed, kClassIo, FormatText("Can't create output file: %s", {MessageName(place.displayPath)}));
    }
    // The link itself is stamped, not its target. An access time is used only together with a
    // modification time; when it is absent, UTIME_OMIT leaves that field as it is.
    if (unix.modified) {
        struct timespec times[2];
        times[0].tv_sec = unix.accessed ? static_cast<std::time_t>(*unix.accessed) : 0;
        times[0].tv_nsec = unix.accessed ? 0 : UTIME_OMIT;
        times[1].tv_sec = static_cast<std::time_t>(*unix.modified);
        times[1].tv_nsec = 0;
        (void)::utimensat(place.dirfd, place.fileName.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // Recorded only after the rename succeeded, so the set holds no path whose link was not put in
    // place.
    linksMade_.insert(place.relativePath);
    return 0;
}

int UnzipSession::commitOutput(const OutputPlace& place, OutputFile& file, MemberSink& sink,
                           std::uint32_t dosDateTime, const UnixDetails& unix) {
    // The flush must come first, since the commit closes the file and would leave buffered bytes
    // unwritten. In test mode it still delivers the last progress step.
    if (!sink.flush()) return sinkFailure(sink, place.displayPath);
    if (testMode()) return 0;
    switch (file.commit(dosDateTime, unix, umask_)) {
    case OutputFile::Commit::Ok:
        return 0;
    case OutputFile::Commit::WriteFailed:
        return fail(kUnzipFailed, kClassIo,
                    FormatText("Error writing to %s.  Possible cause: disk full", {MessageName(place.displayPath)}));
    case OutputFile::Commit::RenameFailed:
        break;
    }
    // The data was written but could not take its final name, so the message speaks of the file
    // rather than a full disk.
    return fail(kUnzipFailed, kClassIo, FormatText("Can't create output file: %s", {MessageName(place.displayPath)}));
}

// The session lives for this call only; its destructor closes the archive on each way out of
// run().
int RunUnzip(const UnzipJob& job, UnzipHost& host) {
    UnzipSession run(job, host);
    return run.run();
}

}  // namespace orvane::engine
