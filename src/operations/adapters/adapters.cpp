// What the two adapters share: their program-wide state and the
// compression mapping.
#include "operations/adapters/adapters.h"

#include "operations/adapters/standard_host.h"

namespace orvane {
namespace {
AdapterState g_adapters;
}

AdapterState& Adapters() { return g_adapters; }
void ResetAdapters() { g_adapters = AdapterState{}; }

EngineHost& CurrentEngineHost() {
    static StandardEngineHost windowless;
    return g_adapters.host ? *g_adapters.host : windowless;
}

ZipCompression MapZipCompression(int zipCompression) {
    switch (zipCompression) {
    case 0: return {ZIP_METHOD_DEFLATE, 9};   // "Maximum (slowest)"
    case 1: return {ZIP_METHOD_DEFLATE, 5};   // "Normal"
    case 2: return {ZIP_METHOD_DEFLATE, 3};   // "Fast"
    case 3: return {ZIP_METHOD_DEFLATE, 1};   // "Super Fast"
    case 4: return {ZIP_METHOD_STORE, 0};     // "None"
    default: return {ZIP_METHOD_DEFLATE, 5};  // a damaged setting: the usual choice
    }
}

}  // namespace orvane
