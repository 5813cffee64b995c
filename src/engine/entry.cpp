// The two exported entry points. Each wraps its engine's body in the run
// frame; everything else in liborvane-engine is hidden.
#include "engine/frame.h"

using orvane::engine::EngineContext;
using orvane::engine::EngineKind;

extern "C" {

ORVANE_ENGINE_API int UNZIP(UnzipRequest* request) {
    if (!request) return ENGINE_BUSY;   // nothing to do and nowhere to say so
    EngineContext ctx(EngineKind::Unzip, request->host, request->meter, request->send);
    return orvane::engine::RunEngine(ctx, &request->result,
                                     [request](EngineContext& c) { return orvane::engine::UnzipRun(c, *request); });
}

ORVANE_ENGINE_API int ZIP(ZipRequest* request) {
    if (!request) return ENGINE_BUSY;
    EngineContext ctx(EngineKind::Zip, request->host, request->meter, request->send);
    if (request->archive) ctx.setFallbackDetail(request->archive);
    return orvane::engine::RunEngine(ctx, &request->result, [request](EngineContext& c) {
        const int code = orvane::engine::ZipRun(c, *request);
        return code == 1 ? ZIP_OK : code;   // the engine's internal "done" code
    });
}

}  // extern "C"
