// One run of the unzip engine, and the steps that every container kind
// shares: choosing a member, finding its output path and directories,
// asking before a file is replaced, writing it through a temporary file,
// and reporting to the host.
//
// The walks of the four kinds (unzip.cpp for ZIP, untar.cpp, ungz.cpp with
// unz.cpp for Unix compress, unms.cpp) are written against this. Failures
// travel back as result codes: each function returns 0 to go on or the
// run's result, and whatever it held open is released on the way out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/codecs.h"
#include "engine/orvane_engine.h"
#include "engine/unzip/unzip_out.h"

namespace orvane::engine {

// Result codes of a run, error classes and request kinds, as the public
// header numbers them.
constexpr int kUnzipOk = UNZIP_OK;
constexpr int kUnzipDirectoryFailed = UNZIP_DIRECTORY_FAILED;   // a directory could not be made, or a file is in the way
constexpr int kUnzipFailed = UNZIP_FAILED;                      // any other failure (message already sent)
constexpr int kUnzipAborted = UNZIP_ABORTED;

constexpr int kClassNone = ERR_CLASS_NONE;
constexpr int kClassLogic = ERR_CLASS_LOGIC;
constexpr int kClassMemory = ERR_CLASS_MEMORY;
constexpr int kClassIo = ERR_CLASS_IO;
constexpr int kClassNotExpanded = ERR_CLASS_NOT_EXPANDED;

constexpr int kKindZip = UNZIP_KIND_ZIP;   // any kind not named below is read as ZIP
constexpr int kKindArc = UNZIP_KIND_ARC;
constexpr int kKindLzh = UNZIP_KIND_LZH;
constexpr int kKindTar = UNZIP_KIND_TAR;
constexpr int kKindGzip = UNZIP_KIND_GZIP;
constexpr int kKindMsCompress = UNZIP_KIND_MSCOMPRESS;
constexpr int kKindArj = UNZIP_KIND_ARJ;

// A request as the engine sees it, taken from the exported record.
struct UnzipJob {
    int kind = kKindZip;
    std::string archive;
    std::optional<std::string> target;   // none: test mode
    std::vector<std::string> names;      // empty: every member
    bool usePaths = false;
    bool overwrite = false;
    bool skipEmpty = false;
    std::uint64_t startOffset = 0;
    std::uint32_t kindValue = 0;
    std::optional<std::string> password;
};

// The overwrite question's record.
struct OverwriteInfo {
    std::string diskPath;
    std::uint32_t diskDateTime = 0;
    std::uint64_t diskSize = 0;
    std::string memberName;
    std::uint32_t memberDateTime = 0;
    std::uint64_t memberSize = 0;
    bool offerAll = true;
};

// Answers of the overwrite question; anything else is Cancel.
constexpr int kReplace = ENGINE_OVERWRITE_YES;
constexpr int kReplaceAll = ENGINE_OVERWRITE_YES_TO_ALL;
constexpr int kKeep = ENGINE_OVERWRITE_NO;

// The run frame's services, as the unzip engine uses them.
class UnzipHost {
public:
    virtual ~UnzipHost() = default;
    // The status text of a member; the frame follows it with a forced
    // progress step. False when the user chose to abort there.
    virtual bool status(std::string_view text) = 0;
    // Adds to the run's byte count; false when the user chose to abort.
    virtual bool progress(std::uint64_t bytes) = 0;
    virtual int askOverwrite(const OverwriteInfo& query) = 0;
    virtual void warning(std::string_view text) = 0;
    virtual void error(int errorClass, std::string_view text) = 0;
    // The password for the encrypted members of a request that gave none;
    // none when the user declined. A host that cannot ask gives none.
    virtual std::optional<std::string> askPassword(std::string_view /*memberName*/) { return std::nullopt; }
};

// The fixed work areas of a run: allocated once, used by every member.
constexpr std::size_t kInputBufferSize = std::size_t(256) << 10;
constexpr std::size_t kOutputBufferSize = std::size_t(256) << 10;

class UnzipSession;

// Receives a member's decoded bytes: keeps the CRC-32 and the count,
// refuses anything past the announced size, and writes to the output file
// (or, in test mode, nowhere) through the run's output buffer.
class MemberSink final : public codecs::ByteSink {
public:
    MemberSink(UnzipSession& run, OutputFile* file, std::uint64_t limit);
    bool write(const std::uint8_t* data, std::size_t n) override;
    // `n` zero bytes that are a hole of a sparse file: counted and bounded
    // like written bytes (not in the CRC-32), left as a hole in the file.
    bool hole(std::uint64_t n);
    // Writes what is buffered; false on a write failure.
    bool flush();

    // The CRC-32 and count of the bytes since the start or the last
    // restartCheck (gzip checks each of its members on its own).
    std::uint32_t crc() const { return crc_; }
    std::uint64_t checkedBytes() const { return checked_; }
    void restartCheck() {
        crc_ = 0;
        checked_ = 0;
    }
    std::uint64_t produced() const { return produced_; }
    bool overLimit() const { return overLimit_; }
    bool writeFailed() const { return writeFailed_; }
    bool aborted() const { return aborted_; }
    // Off when the meter counts the bytes read instead (gzip and compress,
    // whose decoded size is not known beforehand): counting both would
    // run the meter past its range.
    void countProgress(bool on) { countProgress_ = on; }

private:
    bool put(const std::uint8_t* data, std::size_t n);
    // Hands the bytes not yet reported to the host; false when it aborts.
    bool reportProgress();
    UnzipSession& run_;
    OutputFile* file_;
    std::uint64_t limit_;
    std::uint64_t produced_ = 0;
    std::uint64_t checked_ = 0;
    std::uint64_t unreported_ = 0;
    std::size_t buffered_ = 0;
    std::uint32_t crc_ = 0;
    bool overLimit_ = false;
    bool writeFailed_ = false;
    bool aborted_ = false;
    bool countProgress_ = true;
    std::string* capture_ = nullptr;

public:
    // The bytes go to `text` as well (a symbolic link's target, which is
    // small: the limit bounds it).
    void captureInto(std::string* text) { capture_ = text; }
};

// Reads one stretch of the archive (a member's compressed data) through
// the run's input buffer; never past the stretch's end.
class ArchiveSource final : public codecs::ByteSource {
public:
    ArchiveSource(UnzipSession& run, std::uint64_t offset, std::uint64_t length);
    std::size_t read(std::uint8_t* buf, std::size_t n) override;
    // The next bytes of the stretch as they sit in the input buffer (no
    // copy); empty at the end or after a failed read.
    std::span<const std::uint8_t> chunk();
    bool readFailed() const { return failed_; }
    std::uint64_t consumed() const { return taken_; }   // bytes handed to the reader
    // Bytes counted for progress (gzip and compress count what they read).
    void countProgress(bool on) { countProgress_ = on; }
    bool aborted() const { return aborted_; }

private:
    UnzipSession& run_;
    std::uint64_t next_;        // file offset of the next byte to fetch
    std::uint64_t left_;        // bytes of the stretch not yet fetched
    const std::uint8_t* cur_ = nullptr;   // the bytes not yet handed out, in the input buffer
    std::size_t have_ = 0;
    bool fill();
    std::uint64_t taken_ = 0;
    bool failed_ = false;
    bool countProgress_ = false;
    bool aborted_ = false;
};

// Where a member goes, once the shared steps have let it through.
struct OutputPlace {
    int dirfd = -1;
    std::string fileName;      // the last component, in dirfd
    std::string displayPath;   // the whole path, for messages
    std::string relativePath;  // the path below the target
    bool replacing = false;    // a file of that name exists and is to be replaced
};

class UnzipSession {
public:
    UnzipSession(const UnzipJob& job, UnzipHost& host);
    ~UnzipSession();
    UnzipSession(const UnzipSession&) = delete;
    UnzipSession& operator=(const UnzipSession&) = delete;

    int run();

    const UnzipJob& job() const { return job_; }
    UnzipHost& host() { return host_; }
    bool testMode() const { return !job_.target.has_value(); }
    int archiveFd() const { return fd_; }
    std::uint64_t archiveSize() const { return size_; }
    const std::string& archiveName() const { return archiveName_; }
    std::uint8_t* outputBuffer() { return output_.get(); }

    // Bytes of the archive from `offset`: `want` of them (at most one input
    // buffer), fewer only where the file ends. The archive is read through
    // the input buffer in whole blocks, so the headers and data of small
    // members that lie together cost one read between them. The bytes stay
    // valid until the next call. `failed` is set when the file cannot be read.
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t want, bool& failed);
    // The input buffer holds the byte at `offset`.
    bool viewHolds(std::uint64_t offset) const { return offset >= windowStart_ && offset < windowEnd_; }

    // The shared steps, in the order they run for a member.
    enum class Gate { Go, Skip, Stop };
    struct GateResult {
        Gate gate = Gate::Go;
        int code = 0;        // with Stop
        OutputPlace place;   // with Go
    };
    // Selection, output path (with its safeguards and the 8.3 form), the
    // directories and the overwrite rule. A member that cannot be written
    // safely is skipped with a warning and marks the run failed.
    GateResult admit(std::string_view name, std::uint32_t dosDateTime, std::uint64_t size);
    // A directory entry of an archive that records them: made, with its
    // parents, when it is selected and stored paths are kept (Go); Skip
    // otherwise or when its name cannot be used safely (with a warning).
    GateResult admitDirectory(std::string_view name);

    // The status line for a member: "Extracting" or "Testing" and its file
    // part. False when the user chose to abort.
    bool announce(std::string_view name);

    // Creates the temporary output file; 0 or the run's result.
    int createOutput(const OutputPlace& place, OutputFile& file);
    // Flushes the sink, stamps and renames the file; 0 or the run's result.
    int commitOutput(const OutputPlace& place, OutputFile& file, MemberSink& sink, std::uint32_t dosDateTime,
                     const UnixDetails& unix = {});
    // Makes a symbolic link member at `place` pointing at `target`, when it
    // stays inside the target directory (LinkStaysInside); otherwise the
    // member is refused with a warning. 0 or the run's result.
    int makeLink(const OutputPlace& place, std::string_view name, const std::string& target,
                 const UnixDetails& unix);
    // The result for a sink or source that stopped early (abort, write or
    // read failure); 0 when neither did.
    int sinkFailure(const MemberSink& sink, const std::string& displayPath);
    int readFailure();

    // Sends an error text and gives the code to return.
    int fail(int code, int errorClass, std::string_view text);
    // A member refused for safety: a warning; the run goes on but ends failed.
    void refuse(std::string_view text);
    // A member whose data is damaged (bad CRC, wrong length): its output is
    // dropped and the run goes on with the next member, but ends failed. The
    // first is an error; later ones are warnings in the output log, so that
    // a badly damaged archive does not ask for one click per member.
    void damaged(std::string_view text);

private:
    int openArchive();
    int openTarget();

    const UnzipJob& job_;
    UnzipHost& host_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string archiveName_;
    std::unique_ptr<std::uint8_t[]> input_;
    std::unique_ptr<std::uint8_t[]> output_;
    std::uint64_t windowStart_ = 0, windowEnd_ = 0;   // the archive bytes in input_
    OutputTree tree_;
    bool yesToAll_ = false;
    mode_t umask_ = 022;
    std::set<std::string> linksMade_;   // paths below the target of the links this run made
    int refused_ = 0;
    int damaged_ = 0;
};

// The walks of the container kinds, each returning the run's result.
int ExtractZip(UnzipSession& run);
int ExtractTar(UnzipSession& run);
int ExtractGzip(UnzipSession& run);        // gzip, or Unix compress when the file is not gzip
int ExtractCompress(UnzipSession& run, const std::string& name, const OutputPlace& place, std::uint32_t dosTime);
int ExtractMsCompress(UnzipSession& run);
int ExtractLzh(UnzipSession& run);
int ExtractArj(UnzipSession& run);
int ExtractArc(UnzipSession& run);

// Runs one request: the whole engine behind UNZIP's record.
int RunUnzip(const UnzipJob& job, UnzipHost& host);

}  // namespace orvane::engine
