#include "operations/adapters/engine_host.h"

#include <string_view>

namespace orvane {
namespace {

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

std::intptr_t HostBridge::dispatch(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) {
    if (pending_) return StopAnswer(msg);
    try {
        switch (msg) {
        case MSG_ENGINE_OVERWRITE: {
            const auto* query = reinterpret_cast<const OverwriteQuery*>(lparam);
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
        case MSG_METER_RANGE: host_.meterRange(wparam); return 1;
        case MSG_METER_POSITION: host_.meterPosition(wparam); return 1;
        default: return 0;
        }
    } catch (...) {
        pending_ = std::current_exception();
        return StopAnswer(msg);
    }
}

}  // namespace orvane
