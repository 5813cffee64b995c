// The host side of the engine messages.
//
// EngineHost is what answers an engine: the main window, the command-line
// tool, or a recording test host implement it. HostBridge turns the C
// callback of a request into calls on an EngineHost, so that the engines
// never see C++ objects of the caller and no exception of a host ever
// travels through an engine.
//
//   HostBridge bridge(myHost);
//   bridge.attach(request);          // host, meter and send of the request
//   UNZIP(&request);
//   bridge.rethrowPending();         // what a handler threw, if anything
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "engine/orvane_engine.h"

namespace orvane {

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // ---- Engine messages (one per message number) ----
    // MSG_ENGINE_OVERWRITE: ENGINE_OVERWRITE_YES .. _CANCEL.
    virtual int overwrite(const OverwriteQuery& query) = 0;
    // MSG_ENGINE_STATUS.
    virtual void status(std::string_view text) = 0;
    // MSG_ENGINE_CANCEL_QUERY: true for "&Abort", false for "&Continue".
    virtual bool cancelQuery() = 0;
    // MSG_ENGINE_PROGRESS: position in units of 10,240 bytes.
    virtual void progress(std::uint64_t position) = 0;
    // MSG_ENGINE_TEXT: route is ENGINE_TEXT_STATUS_AND_LOG, _STATUS_ONLY or _LOG_ONLY.
    virtual void text(int route, std::string_view text) = 0;
    // MSG_ENGINE_WARNING.
    virtual void warning(std::string_view text) = 0;
    // MSG_ENGINE_ERROR.
    virtual void error(int errorClass, std::string_view text) = 0;
    // MSG_ENGINE_PUMP: process pending events; true when a key or click on
    // the host's windows arrived meanwhile (that input is dropped).
    virtual bool pump() = 0;
    // MSG_ENGINE_FILE_IN_USE: true for OK (skip the file), false for Cancel.
    virtual bool fileInUse(std::string_view path) = 0;
    // MSG_ENGINE_PASSWORD: true with the password in `out` when the user
    // gave one for the encrypted members of the run; false skips them. A
    // host that cannot ask keeps this answer.
    virtual bool password(std::string_view memberName, std::string& out) {
        (void)memberName;
        (void)out;
        return false;
    }

    // ---- The progress meter (meter messages and the adapters) ----
    virtual void meterRange(std::uint64_t units) = 0;
    virtual void meterPosition(std::uint64_t units) = 0;
    virtual void hideMeter() = 0;

    // ---- Used by the adapters around a run ----
    // Sets and repaints the status line.
    virtual void statusLine(std::string_view text) = 0;
    // Opens the View Last Output window.
    virtual void viewLastOutput() = 0;
};

class HostBridge {
public:
    explicit HostBridge(EngineHost& host) : host_(host) {}
    HostBridge(const HostBridge&) = delete;
    HostBridge& operator=(const HostBridge&) = delete;

    // Points the request's host, meter and send fields at this bridge.
    void attach(UnzipRequest& request);
    void attach(ZipRequest& request);

    // A handler of the host threw: the run was ended (every later question
    // answered with stop) and the exception is kept for the caller.
    bool hasPending() const { return static_cast<bool>(pending_); }
    void rethrowPending();

    // The request's send callback.
    static std::intptr_t Send(void* bridge, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);

private:
    std::intptr_t dispatch(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);
    static std::intptr_t StopAnswer(unsigned msg);
    std::intptr_t password(PasswordQuery* query);

    EngineHost& host_;
    std::exception_ptr pending_;
};

}  // namespace orvane
