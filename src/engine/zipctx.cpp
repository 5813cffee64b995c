// The zip engine's run context: texts, progress steps and the unwinding.
#include "engine/zipctx.h"

#include <algorithm>

namespace orvane::zip {

namespace {

struct ResultInfo {
    int code;
    std::string_view text;
    int errorClass;
};

constexpr ResultInfo kResults[] = {
    {ZIP_ERR_EOF, "Unexpected end of zip file", 7004},
    {ZIP_ERR_FORMAT, "Zip file structure invalid", 7004},
    {ZIP_ERR_MEMORY, "Out of memory", 7001},
    {ZIP_ERR_LOGIC, "Internal logic error", 7000},
    {ZIP_ERR_TEMP, "Temporary file failure - possible cause: disk full", 7004},
    {ZIP_ERR_READ, "Input file read failure", 7004},
    {ZIP_ERR_NOTHING, "Nothing to do!", 7002},
    {ZIP_ERR_NO_ARCHIVE, "Missing or empty zip file", 0},
    {ZIP_ERR_WRITE, "Output file write failure - possible cause: disk full", 7004},
    {ZIP_ERR_CREATE, "Could not create output file", 7004},
    {ZIP_ERR_REQUEST, "Invalid ZIP request", 7003},
    {ZIP_ERR_NOT_FOUND, "File not found or no read permission", 7004},
};

const ResultInfo* Find(int code) {
    for (const auto& r : kResults)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace

std::string_view ZipErrorText(int code) {
    const ResultInfo* r = Find(code);
    return r ? r->text : std::string_view{};
}

int ZipErrorClass(int code) {
    const ResultInfo* r = Find(code);
    return r ? r->errorClass : 0;
}

void ZipContext::setMeterRange(std::uint64_t totalBytes) {
    range_ = totalBytes / kProgressUnit;
    rangeSet_ = totalBytes != 0;
    host_.meterRange(range_);
    host_.progress(0);
}

void ZipContext::sendPosition(std::uint64_t units) { host_.progress(std::min(units, range_)); }

void ZipContext::step(bool forced) {
    if (!rangeSet_) return;
    if (!forced && count_ < reported_ + kProgressUnit) return;
    sendPosition(count_ / kProgressUnit);
    pumpOrAbort();
    reported_ = count_;
}

void ZipContext::progress(std::uint64_t bytes) {
    count_ += bytes;
    step(false);
}

void ZipContext::forceProgress() { step(true); }

void ZipContext::pumpOrAbort() {
    if (host_.pump()) fail(ZIP_ABORTED);
}

void ZipContext::text(std::string_view text, TextRoute route) {
    forceProgress();
    host_.text(static_cast<int>(route), text);
}

void ZipContext::warning(std::string_view text) { host_.warning(text); }

void ZipContext::zipWarning(std::string_view what, std::string_view detail) {
    std::string line = "Warning: ";
    line += what;
    line += detail;
    host_.warning(line);
}

void ZipContext::fail(int code) {
    failed_ = true;
    throw ZipUnwind{code};
}

void ZipContext::fail(int code, int errorClass, std::string_view text) {
    // Only the first error of a run reaches the host; one raised while the
    // run is already unwinding goes straight back to the recovery point.
    if (!failed_) host_.error(errorClass, text);
    fail(code);
}

void ZipContext::failZip(int code, std::string_view detail) {
    if (detail.empty() || code == ZIP_ABORTED) fail(code);
    std::string line = "Error: ";
    line += ZipErrorText(code);
    line += " (";
    line += detail;
    line += ")";
    fail(code, ZipErrorClass(code), line);
}

}  // namespace orvane::zip
