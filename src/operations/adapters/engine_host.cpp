/*
 * Turns the numbered messages of an engine's C callback into EngineHost calls, and their results
 * back into integers. A request must be attached before the engine runs; Send then recovers the
 * bridge from the opaque pointer and dispatch picks the handler. The first exception is kept in
 * pending_, and while it is there dispatch calls no handler and gives stop answers, until
 * rethrowPending takes it out.
 */
#include "operations/adapters/engine_host.h"

#include <string.h>

#include <cstring>
#include <string>
#include <string_view>

namespace orvane {
namespace {

// A null pointer becomes an empty view, because a string_view must not be built from null. The
// view borrows the engine's characters without copying them.
std::string_view TextOf(std::intptr_t lparam) {
    const char* text = reinterpret_cast<const char*>(lparam);
    return text ? std::string_view(text) : std::string_view();
}

}  // namespace

void HostBridge::attach(UnzipRequest& request) {
    request.host = this;
    request.meter = this;
    request.send = &HostBridge::Send;
}

void HostBridge::attach(ZipRequest& request) {
    request.host = this;
    request.meter = this;
    request.send = &HostBridge::Send;
}

void HostBridge::rethrowPending() {
    if (!pending_) return;
    std::exception_ptr e = pending_;
    // Cleared before the throw, since nothing after rethrow_exception runs; left set, it would
    // keep the bridge answering stop.
    pending_ = nullptr;
    std::rethrow_exception(e);
}

std::intptr_t HostBridge::Send(void* bridge, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
    if (!bridge) return 0;
    return static_cast<HostBridge*>(bridge)->dispatch(msg, wparam, lparam);
}

// The answer that ends the run as soon as possible.
std::intptr_t HostBridge::StopAnswer(unsigned msg) {
    switch (msg) {
    case MSG_ENGINE_OVERWRITE: return ENGINE_OVERWRITE_CANCEL;
    case MSG_ENGINE_PUMP: return 1;
    case MSG_ENGINE_CANCEL_QUERY: return 1;
    case MSG_ENGINE_FILE_IN_USE: return 0;
    default: return 0;
    }
}

// The answer goes into the engine's buffer; a password that does not fit
// is refused rather than cut short (a shortened password would only be
// "incorrect" later). The host's copy is wiped.
std::intptr_t HostBridge::password(PasswordQuery* query) {
    if (!query || !query->buffer || query->capacity == 0) return 0;
    std::string answer;
    const bool given = host_.password(TextOf(reinterpret_cast<std::intptr_t>(query->memberName)), answer);
    std::intptr_t result = 0;
    // The strict comparison leaves room for the terminator: a capacity of 8 takes at most 7
    // characters. An embedded NUL is refused too, as a C string would end there.
    if (given && answer.size() < query->capacity && answer.find('\0') == std::string::npos) {
        std::memcpy(query->buffer, answer.c_str(), answer.size() + 1);
        result = 1;
    }
    ::explicit_bzero(answer.data(), answer.capacity());
    return result;
}

std::intptr_t HostBridge::dispatch(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
    if (pending_) return StopAnswer(msg);
    try {
        switch (msg) {
        case MSG_ENGINE_OVERWRITE: {
            const auto* query = reinterpret_cast<const OverwriteQuery*>(lparam);
            // A null query cannot be shown to the host, so it is answered with cancel.
            return query ? host_.overwrite(*query) : ENGINE_OVERWRITE_CANCEL;
        }
        case MSG_ENGINE_STATUS: host_.status(TextOf(lparam)); return 1;
        case MSG_ENGINE_CANCEL_QUERY: return host_.cancelQuery() ? 1 : 0;
        case MSG_ENGINE_PROGRESS: host_.progress(wparam); return 1;
        case MSG_ENGINE_TEXT: host_.text(static_cast<int>(wparam), TextOf(lparam)); return 1;
        case MSG_ENGINE_WARNING: host_.warning(TextOf(lparam)); return 1;
        case MSG_ENGINE_ERROR: host_.error(static_cast<int>(wparam), TextOf(lparam)); return 1;
        case MSG_ENGINE_PUMP: return host_.pump() ? 1 : 0;
        case MSG_ENGINE_FILE_IN_USE: return host_.fileInUse(TextOf(lparam)) ? 1 : 0;
        case MSG_ENGINE_PASSWORD: return password(reinterpret_cast<PasswordQuery*>(lparam));
        case MSG_METER_RANGE: host_.meterRange(wparam); return 1;
        case MSG_METER_POSITION: host_.meterPosition(wparam); return 1;
        default: return 0;
        }
    } catch (...) {
        // The message whose handler threw gets the stop answer itself, not just the ones after it.
        pending_ = std::current_exception();
        return StopAnswer(msg);
    }
}

}  // namespace orvane
