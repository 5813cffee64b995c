// The zip engine's run context: texts, progress steps and the unwinding.
#include "engine/zipctx.h"

#include <algorithm>

namespace orvane::zip {

namespace {

constexpr std::uint64_t kStepBytes = 10240;

struct ResultInfo {
    int code;
    std::string_view text;
    int errorClass;
};

constexpr ResultInfo kResults[] = {
    {ZIP_EOF, "Unexpected end of zip file", 7004},
    {ZIP_FORMAT, "Zip file structure invalid", 7004},
    {ZIP_MEMORY, "Out of memory", 7001},
    {ZIP_LOGIC, "Internal logic error", 7000},
    {ZIP_TEMP, "Temporary file failure - possible cause: disk full", 7004},
    {ZIP_READ, "Input file read failure", 7004},
    {ZIP_NONE, "Nothing to do!", 7002},
    {ZIP_NAME, "Missing or empty zip file", 0},
    {ZIP_WRITE, "Output file write failure - possible cause: disk full", 7004},
    {ZIP_CREATE, "Could not create output file", 7004},
    {ZIP_PARMS, "Invalid ZIP request", 7003},
    {ZIP_OPEN, "File not found or no read permission", 7004},
};

const ResultInfo* Find(int code) {
    for (const auto& r : kResults)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace

std::string_view ZipResultText(int code) {
    const ResultInfo* r = Find(code);
    return r ? r->text : std::string_view{};
}

int ZipResultClass(int code) {
    const ResultInfo* r = Find(code);
    return r ? r->errorClass : 0;
}

void ZipContext::setTotal(std::uint64_t totalBytes) {
    total_ = totalBytes;
    std::uint64_t range = totalBytes / kStepBytes;
    range_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(range, 0xFFFFFFFFu));
    host_.meterRange(range_);
    host_.progress(0);
}

void ZipContext::step(std::uint64_t bytes, bool force) {
    count_ += bytes;
    if (total_ == 0) return;
    if (!force && count_ < reported_ + kStepBytes) return;
    std::uint64_t pos = std::min<std::uint64_t>(count_ / kStepBytes, range_);
    host_.progress(static_cast<std::uint32_t>(pos));
    pump();
    reported_ = count_;
}

void ZipContext::finalPosition() {
    host_.progress(range_);
}

void ZipContext::pump() {
    if (host_.pump()) fatal(ZIP_ABORT, {});
}

void ZipContext::text(int wParam, std::string_view text) {
    step(0, true);
    host_.text(wParam, text);
}

void ZipContext::warn(std::string_view a, std::string_view b) {
    std::string line = "Warning: ";
    line += a;
    line += b;
    host_.warning(line);
}

void ZipContext::fatal(int code, std::string_view detail) {
    // Only the first error of a run reaches the host; one raised while the
    // run is already unwinding goes straight back to the recovery point.
    if (!failing_) {
        failing_ = true;
        if (code != ZIP_ABORT && !detail.empty()) {
            std::string line = "Error: ";
            line += ZipResultText(code);
            line += " (";
            line += detail;
            line += ")";
            host_.error(ZipResultClass(code), line);
        }
    }
    throw ZipUnwind{code};
}

void ZipContext::failWith(int code, int errorClass, std::string_view text) {
    if (!failing_) {
        failing_ = true;
        host_.error(errorClass, text);
    }
    throw ZipUnwind{code};
}

}  // namespace orvane::zip
