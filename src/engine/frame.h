// The run frame shared by the unzip and zip engines, and the services it
// gives them: messages to the host, progress with the message pump, and the
// single way out of a run on a fatal error.
//
// An engine body is a function `int body(EngineContext&)` returning its result
// code. RunEngine calls it inside the frame:
//   - only one run at a time, process-wide (a second call gets ENGINE_BUSY
//     and its request is not touched);
//   - a fatal error (`fail...`) reports its text, if it is the first of the
//     run, and unwinds straight to the frame; nothing after it runs;
//   - RAII objects of the body are destroyed on the way out (their
//     destructors must never call `fail`), then the clean-up steps registered
//     with `atCleanup` run in reverse order; a fatal error inside one of them
//     is not reported again;
//   - the result code goes to the request's result field.
//
// Engine code never catches the frame's unwinding: no `catch (...)` in an
// engine. std::bad_alloc escaping the body is reported as the engine's
// out-of-memory error; any other exception as an internal error.
//
// Defined by the engines themselves (src/engine/unzip*.cpp, zip*.cpp):
//   int UnzipRun(EngineContext&, const UnzipRequest&);
//   int ZipRun(EngineContext&, const ZipRequest&);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/orvane_engine.h"

namespace orvane::engine {

inline constexpr std::uint64_t kProgressUnit = ENGINE_PROGRESS_UNIT;

// Which engine runs: the out-of-memory report and the progress rules differ.
enum class EngineKind : std::uint8_t { Unzip, Zip };

enum class TextRoute : int {
    StatusAndLog = ENGINE_TEXT_STATUS_AND_LOG,
    StatusOnly = ENGINE_TEXT_STATUS_ONLY,
    LogOnly = ENGINE_TEXT_LOG_ONLY,
};

enum class OverwriteAnswer : int {
    Yes = ENGINE_OVERWRITE_YES,
    YesToAll = ENGINE_OVERWRITE_YES_TO_ALL,
    No = ENGINE_OVERWRITE_NO,
    Cancel = ENGINE_OVERWRITE_CANCEL,   // also any answer the host does not know
};

// The text and class of a zip result code ("Internal logic error", 7000 for
// an unknown code); 99 and 0 have no text.
std::string_view ZipErrorText(int code);
int ZipErrorClass(int code);

class EngineContext {
public:
    EngineContext(EngineKind kind, void* host, void* meter, EngineSendFn sendFn);
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    EngineKind kind() const { return kind_; }

    // ---- Messages ----
    // MSG_ENGINE_STATUS. The unzip engine's status texts are followed by a
    // forced progress step, so this may unwind with 99 when the user aborts.
    void status(std::string_view text);
    // MSG_ENGINE_TEXT. The zip engine's texts are preceded by a forced
    // progress step (may unwind with 99).
    void text(std::string_view text, TextRoute route = TextRoute::StatusAndLog);
    // MSG_ENGINE_WARNING with the text as given.
    void warning(std::string_view text);
    // The zip engine's warnings: "Warning: " + what + detail.
    void zipWarning(std::string_view what, std::string_view detail = {});
    // MSG_ENGINE_ERROR that does not end the run (the run goes on).
    void error(int errorClass, std::string_view text);
    // MSG_ENGINE_OVERWRITE.
    OverwriteAnswer askOverwrite(const OverwriteQuery& query);
    // MSG_ENGINE_FILE_IN_USE: true when the user chose OK (skip the member),
    // false for Cancel (the engine ends the run with code 3).
    bool askSkipFileInUse(std::string_view path);
    // MSG_ENGINE_PASSWORD: the password the user gave for the run, or none
    // (Cancel). The message's buffer is wiped before this returns.
    std::optional<std::string> askPassword(std::string_view memberName);

    // ---- The meter (zip engine) ----
    // Sends the range totalBytes / 10,240 and position 0 to the meter, and
    // clips every later progress position to that range. The zip engine
    // takes progress steps only while this total is not 0.
    void setMeterRange(std::uint64_t totalBytes);
    // MSG_ENGINE_PROGRESS with this position (clipped), without pumping.
    void sendPosition(std::uint64_t units);

    // ---- Progress ----
    // Adds n bytes to the run's count. Once the count has grown by 10,240
    // bytes since the last report, sends MSG_ENGINE_PROGRESS with count /
    // 10,240, pumps, and unwinds with 99 when the user chose Abort.
    void progress(std::uint64_t bytes);
    // The same step without waiting for 10,240 new bytes.
    void forceProgress();
    std::uint64_t progressCount() const { return count_; }

    // Lets the host process its events; true when the user chose Abort at
    // the interruption question that input on the host's windows raised.
    bool pump();
    // pump(), unwinding with 99 on Abort.
    void pumpOrAbort();

    // ---- Fatal errors ----
    // Ends the run with this result code, sending nothing.
    [[noreturn]] void fail(int code);
    // Sends the text with MSG_ENGINE_ERROR (only when it is the run's first
    // fatal error) and ends the run with this code.
    [[noreturn]] void fail(int code, int errorClass, std::string_view text);
    // The zip engine's fatal errors: "Error: <text of the code> (<detail>)"
    // with the code's class; with an empty detail nothing is sent.
    // `cause`, the errno of the failure when known, names its cause in
    // place of the guess "possible cause: disk full" (a read-only directory
    // is not a full disk).
    [[noreturn]] void failZip(int code, std::string_view detail, int cause = 0);
    // A fatal error has been raised in this run.
    bool failed() const { return failed_; }

    // A step that runs when the run ends, successful or not, after the
    // body's own objects are gone; steps run in reverse order.
    void atCleanup(std::function<void()> step);

    // The detail of the zip engine's out-of-memory report when memory runs
    // out outside any explicit check (usually the archive name).
    void setFallbackDetail(std::string detail) { fallbackDetail_ = std::move(detail); }

private:
    friend int RunEngine(EngineContext&, std::int32_t*, const std::function<int(EngineContext&)>&);

    std::intptr_t post(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);
    std::intptr_t sendMeter(unsigned msg, std::uintptr_t wparam);
    void step(bool forced);
    bool claimFirstError();
    void reportFirst(int errorClass, std::string_view text);
    int reportUnexpected(bool outOfMemory);
    int runCleanups(int code);

    EngineKind kind_;
    void* host_;
    void* meter_;
    EngineSendFn send_;

    std::uint64_t count_ = 0;
    std::uint64_t reported_ = 0;
    std::uint64_t rangeUnits_ = 0;
    bool rangeSet_ = false;

    bool failed_ = false;
    int firstCode_ = 0;
    std::string fallbackDetail_;
    std::vector<std::function<void()>> cleanups_;
};

// Runs `body` inside the frame (see the top of this file). Returns
// ENGINE_BUSY when a run is already going on (nothing is touched), else
// stores the run's result code in *result and returns ENGINE_RAN.
int RunEngine(EngineContext& ctx, std::int32_t* result, const std::function<int(EngineContext&)>& body);

// True while a run of either engine is going on.
bool EngineBusy();

// The engines' bodies, called by UNZIP and ZIP inside the frame.
int UnzipRun(EngineContext& ctx, const UnzipRequest& request);
int ZipRun(EngineContext& ctx, const ZipRequest& request);

}  // namespace orvane::engine
