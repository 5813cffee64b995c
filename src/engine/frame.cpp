// The run frame: the busy flag, the single recovery point of a run, the
// first-error-only rule, progress in units of 10,240 bytes with a pump of the
// host's events at every step, and the messages that carry all of it.
//
// A fatal error is a C++ exception of a type private to this file, thrown by
// EngineContext::fail and caught only by RunEngine. Nothing else in the
// program can name it, so no other code can catch it on purpose, and no
// exception ever crosses the C entry points.
#include "engine/frame.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <utility>

#include "formats/textformat.h"

namespace orvane::engine {
namespace {

// The one non-local exit of an engine run.
struct Unwind {
    int code;
};

// Shared by both engines: one run at a time in the whole process.
std::atomic<bool> g_busy{false};

class BusyClaim {
public:
    BusyClaim() : owned_(!g_busy.exchange(true)) {}
    ~BusyClaim() {
        if (owned_) g_busy.store(false);
    }
    BusyClaim(const BusyClaim&) = delete;
    BusyClaim& operator=(const BusyClaim&) = delete;
    bool owned() const { return owned_; }

private:
    bool owned_;
};

struct ZipError {
    int code;
    std::string_view text;
    int errorClass;
};

constexpr ZipError kZipErrors[] = {
    {ZIP_ERR_EOF, "Unexpected end of zip file", ERR_CLASS_IO},
    {ZIP_ERR_FORMAT, "Zip file structure invalid", ERR_CLASS_IO},
    {ZIP_ERR_MEMORY, "Out of memory", ERR_CLASS_MEMORY},
    {ZIP_ERR_LOGIC, "Internal logic error", ERR_CLASS_LOGIC},
    {ZIP_ERR_TEMP, "Temporary file failure - possible cause: disk full", ERR_CLASS_IO},
    {ZIP_ERR_READ, "Input file read failure", ERR_CLASS_IO},
    {ZIP_ERR_NOTHING, "Nothing to do!", ERR_CLASS_NOTHING_TO_DO},
    {ZIP_ERR_NO_ARCHIVE, "Missing or empty zip file", ERR_CLASS_NONE},
    {ZIP_ERR_WRITE, "Output file write failure - possible cause: disk full", ERR_CLASS_IO},
    {ZIP_ERR_CREATE, "Could not create output file", ERR_CLASS_IO},
    {ZIP_ERR_REQUEST, "Invalid ZIP request", ERR_CLASS_BAD_REQUEST},
    {ZIP_ERR_NOT_FOUND, "File not found or no read permission", ERR_CLASS_IO},
};

const ZipError* FindZipError(int code) {
    for (const ZipError& e : kZipErrors)
        if (e.code == code) return &e;
    return nullptr;
}

// Texts travel to the host NUL-terminated.
std::intptr_t TextParam(const std::string& text) { return reinterpret_cast<std::intptr_t>(text.c_str()); }

}  // namespace

std::string_view ZipErrorText(int code) {
    if (code == ZIP_OK || code == ZIP_ABORTED) return {};
    const ZipError* e = FindZipError(code);
    return e ? e->text : FindZipError(ZIP_ERR_LOGIC)->text;
}

int ZipErrorClass(int code) {
    const ZipError* e = FindZipError(code);
    return e ? e->errorClass : ERR_CLASS_LOGIC;
}

bool EngineBusy() { return g_busy.load(); }

EngineContext::EngineContext(EngineKind kind, void* host, void* meter, EngineSendFn sendFn)
    : kind_(kind), host_(host), meter_(meter), send_(sendFn) {}

std::intptr_t EngineContext::post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
    return send_ ? send_(host_, msg, wparam, lparam) : 0;
}

std::intptr_t EngineContext::sendMeter(unsigned msg, std::uintptr_t wparam) {
    return send_ ? send_(meter_, msg, wparam, 0) : 0;
}

// ---- Messages ------------------------------------------------------------------

void EngineContext::status(std::string_view text) {
    const std::string copy(text);
    post(MSG_ENGINE_STATUS, 0, TextParam(copy));
    if (kind_ == EngineKind::Unzip) forceProgress();
}

void EngineContext::text(std::string_view text, TextRoute route) {
    if (kind_ == EngineKind::Zip) forceProgress();
    const std::string copy(text);
    post(MSG_ENGINE_TEXT, static_cast<std::uintptr_t>(route), TextParam(copy));
}

void EngineContext::warning(std::string_view text) {
    const std::string copy(text);
    post(MSG_ENGINE_WARNING, 0, TextParam(copy));
}

void EngineContext::zipWarning(std::string_view what, std::string_view detail) {
    // The detail is a name, a path or a number: quoted as names are.
    std::string line = "Warning: ";
    line += what;
    line += MessageName(detail);
    post(MSG_ENGINE_WARNING, 0, TextParam(line));
}

void EngineContext::error(int errorClass, std::string_view text) {
    const std::string copy(text);
    post(MSG_ENGINE_ERROR, static_cast<std::uintptr_t>(errorClass), TextParam(copy));
}

OverwriteAnswer EngineContext::askOverwrite(const OverwriteQuery& query) {
    const std::intptr_t answer = post(MSG_ENGINE_OVERWRITE, 0, reinterpret_cast<std::intptr_t>(&query));
    switch (answer) {
    case ENGINE_OVERWRITE_YES: return OverwriteAnswer::Yes;
    case ENGINE_OVERWRITE_YES_TO_ALL: return OverwriteAnswer::YesToAll;
    case ENGINE_OVERWRITE_NO: return OverwriteAnswer::No;
    default: return OverwriteAnswer::Cancel;
    }
}

bool EngineContext::askSkipFileInUse(std::string_view path) {
    const std::string copy(path);
    return post(MSG_ENGINE_FILE_IN_USE, 0, TextParam(copy)) == 1;
}

std::optional<std::string> EngineContext::askPassword(std::string_view memberName) {
    const std::string name(memberName);
    char buffer[ENGINE_PASSWORD_SIZE] = {};
    PasswordQuery query{name.c_str(), buffer, ENGINE_PASSWORD_SIZE};
    std::optional<std::string> answer;
    if (post(MSG_ENGINE_PASSWORD, 0, reinterpret_cast<std::intptr_t>(&query)) == 1) {
        buffer[ENGINE_PASSWORD_SIZE - 1] = '\0';
        answer.emplace(buffer);
    }
    ::explicit_bzero(buffer, sizeof buffer);
    return answer;
}

// ---- Meter and progress ---------------------------------------------------------

void EngineContext::setMeterRange(std::uint64_t totalBytes) {
    rangeUnits_ = totalBytes / kProgressUnit;
    rangeSet_ = totalBytes != 0;
    sendMeter(MSG_METER_RANGE, static_cast<std::uintptr_t>(rangeUnits_));
    sendMeter(MSG_METER_POSITION, 0);
}

void EngineContext::sendPosition(std::uint64_t units) {
    if (rangeSet_) units = std::min(units, rangeUnits_);
    post(MSG_ENGINE_PROGRESS, static_cast<std::uintptr_t>(units), 0);
}

void EngineContext::progress(std::uint64_t bytes) {
    count_ += bytes;
    step(false);
}

void EngineContext::forceProgress() { step(true); }

void EngineContext::step(bool forced) {
    // The zip engine reports progress only against a total it has set.
    if (kind_ == EngineKind::Zip && !rangeSet_) return;
    if (!forced && count_ < reported_ + kProgressUnit) return;
    sendPosition(count_ / kProgressUnit);
    // Remember the count before a possible abort so that a clean-up step
    // that reports progress does not step again at once.
    reported_ = count_;
    pumpOrAbort();
}

bool EngineContext::pump() {
    if (post(MSG_ENGINE_PUMP, 0, 0) == 0) return false;
    return post(MSG_ENGINE_CANCEL_QUERY, 0, 0) == 1;
}

void EngineContext::pumpOrAbort() {
    static_assert(int{UNZIP_ABORTED} == int{ZIP_ABORTED}, "both engines end an abort with one code");
    if (pump()) fail(UNZIP_ABORTED);
}

// ---- Fatal errors --------------------------------------------------------------

bool EngineContext::claimFirstError() {
    if (failed_) return false;
    failed_ = true;
    return true;
}

void EngineContext::fail(int code) {
    if (claimFirstError()) firstCode_ = code;
    throw Unwind{code};
}

void EngineContext::fail(int code, int errorClass, std::string_view text) {
    if (claimFirstError()) {
        firstCode_ = code;
        error(errorClass, text);
    }
    throw Unwind{code};
}

void EngineContext::failZip(int code, std::string_view detail, int cause) {
    if (claimFirstError()) {
        firstCode_ = code;
        if (!detail.empty()) {
            std::string line = "Error: ";
            const std::string_view text = ZipErrorText(code);
            const std::size_t guess = text.find(" - possible cause: ");
            if (cause != 0 && guess != std::string_view::npos) {
                line += text.substr(0, guess);
                line += " - ";
                line += FailureCause(cause);
            } else {
                line += text;
            }
            line += " (";
            line += MessageName(detail);
            line += ")";
            error(ZipErrorClass(code), line);
        }
    }
    throw Unwind{code};
}

void EngineContext::atCleanup(std::function<void()> step) { cleanups_.push_back(std::move(step)); }

// An exception other than the frame's own reached the recovery point.
int EngineContext::reportUnexpected(bool outOfMemory) {
    int code = UNZIP_FAILED;
    if (kind_ == EngineKind::Zip) code = outOfMemory ? int{ZIP_ERR_MEMORY} : int{ZIP_ERR_LOGIC};
    if (!claimFirstError()) return firstCode_;
    firstCode_ = code;
    try {
        if (kind_ == EngineKind::Unzip) {
            error(outOfMemory ? ERR_CLASS_MEMORY : ERR_CLASS_LOGIC,
                  outOfMemory ? "Insufficient memory" : "Internal logic error");
        } else {
            std::string line = "Error: ";
            line += ZipErrorText(code);
            line += " (";
            line += fallbackDetail_.empty() ? std::string("engine") : fallbackDetail_;
            line += ")";
            error(ZipErrorClass(code), line);
        }
    } catch (...) {
        // Not even the report could be made; the code still tells.
    }
    return code;
}

int EngineContext::runCleanups(int code) {
    while (!cleanups_.empty()) {
        std::function<void()> step = std::move(cleanups_.back());
        cleanups_.pop_back();
        try {
            step();
        } catch (const Unwind&) {
            // Reported only when it was the run's first fatal error.
        } catch (const std::bad_alloc&) {
            reportUnexpected(true);
        } catch (...) {
            reportUnexpected(false);
        }
    }
    // The first fatal error decides the result, wherever it was raised.
    return failed_ ? firstCode_ : code;
}

int RunEngine(EngineContext& ctx, std::int32_t* result, const std::function<int(EngineContext&)>& body) {
    BusyClaim claim;
    if (!claim.owned()) return ENGINE_BUSY;

    int code = 0;
    try {
        code = body(ctx);
    } catch (const Unwind&) {
        code = ctx.firstCode_;
    } catch (const std::bad_alloc&) {
        code = ctx.reportUnexpected(true);
    } catch (...) {
        code = ctx.reportUnexpected(false);
    }
    code = ctx.runCleanups(code);
    if (result) *result = code;
    return ENGINE_RAN;
}

}  // namespace orvane::engine
