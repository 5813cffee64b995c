#include "platform/misc.h"

namespace orvane {
namespace {
ServiceState g_services;
}

ServiceState& Services() { return g_services; }

void ResetServices() {
    if (g_services.traceFile) std::fclose(g_services.traceFile);
    g_services = ServiceState{};
}

void EnterBusy() {
    ServiceState& s = g_services;
    if (!s.busy) {
        s.busy = true;
        if (s.window.busyChanged) s.window.busyChanged(true);
        if (s.window.dropPendingStatusRefresh) s.window.dropPendingStatusRefresh();
        if (s.window.refreshStatusBar) s.window.refreshStatusBar();
    }
}

void LeaveBusy() {
    ServiceState& s = g_services;
    const bool was = s.busy;
    s.busy = false;
    if (was && s.window.busyChanged) s.window.busyChanged(false);
    if (s.window.refreshStatusBar) s.window.refreshStatusBar();
}

}  // namespace orvane
