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
    ZIP_EOF = 2,          // "Unexpected end of zip file"
    ZIP_FORMAT = 3,       // "Zip file structure invalid"
    ZIP_MEMORY = 4,
    ZIP_LOGIC = 5,
    ZIP_TEMP = 10,
    ZIP_READ = 11,
    ZIP_NONE = 12,        // "Nothing to do!"
    ZIP_NAME = 13,        // "Missing or empty zip file"
    ZIP_WRITE = 14,
    ZIP_CREATE = 15,
    ZIP_PARMS = 16,       // "Invalid ZIP request"
    ZIP_OPEN = 18,        // "File not found or no read permission"
    ZIP_ABORT = 99,
};

// The error text of a result code and the error class it is sent with.
std::string_view ZipResultText(int code);
int ZipResultClass(int code);

// The host side of a run: what the engine sends and asks.
class ZipHost {
public:
    virtual ~ZipHost() = default;
    // MSG_ENGINE_TEXT: wParam 0 status line and log, 23 status only, 24 log only.
    virtual void text(int wParam, std::string_view text) = 0;
    virtual void warning(std::string_view text) = 0;
    virtual void error(int errorClass, std::string_view text) = 0;
    virtual void progress(std::uint32_t position) = 0;
    virtual void meterRange(std::uint32_t range) = 0;
    // Runs the message pump; true when the user chose to abort.
    virtual bool pump() = 0;
};

inline constexpr int kTextBoth = 0;
inline constexpr int kTextStatusOnly = 23;
inline constexpr int kTextLogOnly = 24;

// Thrown by ZipContext::fatal; caught only at the run's recovery point.
struct ZipUnwind {
    int code;
};

class ZipContext {
public:
    explicit ZipContext(ZipHost& host) : host_(host) {}

    // Progress: the run's total decides the meter range (in units of 10,240
    // bytes); steps are taken only when the total is non-zero.
    void setTotal(std::uint64_t totalBytes);
    std::uint64_t total() const { return total_; }
    void step(std::uint64_t bytes, bool force = false);
    void finalPosition();
    // Pumps outside a progress step (directory listings).
    void pump();

    void text(int wParam, std::string_view text);
    // "Warning: %s%s".
    void warn(std::string_view a, std::string_view b = {});
    // "Error: %s (%s)" with the code's class, once per run; then unwinds.
    [[noreturn]] void fatal(int code, std::string_view detail);
    // Sends a text of its own with the class (first error only) and unwinds.
    [[noreturn]] void failWith(int code, int errorClass, std::string_view text);
    bool failing() const { return failing_; }

private:
    ZipHost& host_;
    std::uint64_t total_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t reported_ = 0;
    std::uint32_t range_ = 0;
    bool failing_ = false;
};

}  // namespace orvane::zip
