// What the zip engine needs from its run: messages to the host, progress
// steps with the message pump, warnings, and fatal errors that unwind to the
// run's single recovery point. The engine code talks only to ZipContext.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::zip {

// Result codes of a zip run.
enum ZipResult : int {
    ZIP_OK = 0,
    ZIP_ERR_EOF = 2,         // "Unexpected end of zip file"
    ZIP_ERR_FORMAT = 3,      // "Zip file structure invalid"
    ZIP_ERR_MEMORY = 4,
    ZIP_ERR_LOGIC = 5,
    ZIP_ERR_TEMP = 10,
    ZIP_ERR_READ = 11,
    ZIP_ERR_NOTHING = 12,    // "Nothing to do!"
    ZIP_ERR_NO_ARCHIVE = 13, // "Missing or empty zip file"
    ZIP_ERR_WRITE = 14,
    ZIP_ERR_CREATE = 15,
    ZIP_ERR_REQUEST = 16,    // "Invalid ZIP request"
    ZIP_ERR_NOT_FOUND = 18,  // "File not found or no read permission"
    ZIP_ABORTED = 99,
};

inline constexpr std::uint64_t kProgressUnit = 10240;

// The error text of a result code and the error class it is sent with.
std::string_view ZipErrorText(int code);
int ZipErrorClass(int code);

enum class TextRoute : int { StatusAndLog = 0, StatusOnly = 23, LogOnly = 24 };

// The host side of a run: what the engine sends and asks.
class ZipHost {
public:
    virtual ~ZipHost() = default;
    virtual void text(int route, std::string_view text) = 0;
    virtual void warning(std::string_view text) = 0;
    virtual void error(int errorClass, std::string_view text) = 0;
    virtual void progress(std::uint64_t position) = 0;
    virtual void meterRange(std::uint64_t range) = 0;
    // Runs the message pump; true when the user chose to abort.
    virtual bool pump() = 0;
};

// Thrown by the fail functions; caught only at the run's recovery point.
struct ZipUnwind {
    int code;
};

class ZipContext {
public:
    explicit ZipContext(ZipHost& host) : host_(host) {}

    // A forced progress step, then MSG_ENGINE_TEXT.
    void text(std::string_view text, TextRoute route = TextRoute::StatusAndLog);
    void warning(std::string_view text);
    // "Warning: " + what + detail.
    void zipWarning(std::string_view what, std::string_view detail = {});

    // The meter's range is totalBytes / 10,240; steps are taken only while
    // it is not 0, and positions are clipped to it.
    void setMeterRange(std::uint64_t totalBytes);
    void sendPosition(std::uint64_t units);
    void progress(std::uint64_t bytes);
    void forceProgress();
    void pumpOrAbort();

    [[noreturn]] void fail(int code);
    [[noreturn]] void fail(int code, int errorClass, std::string_view text);
    // "Error: <text of the code> (<detail>)" with the code's class, sent only
    // for the run's first error and never with an empty detail.
    [[noreturn]] void failZip(int code, std::string_view detail);
    bool failed() const { return failed_; }

private:
    void step(bool forced);

    ZipHost& host_;
    std::uint64_t count_ = 0;
    std::uint64_t reported_ = 0;
    std::uint64_t range_ = 0;
    bool rangeSet_ = false;
    bool failed_ = false;
};

}  // namespace orvane::zip
