// Linked only into a build without the zip engine: every request fails with
// a message, so that no caller mistakes the missing engine for success.
#include "engine/frame.h"

namespace orvane::engine {

int ZipRun(EngineContext& ctx, const ZipRequest&) {
    ctx.failZip(ZIP_ERR_LOGIC, "the built-in zip engine is not part of this build");
}

}  // namespace orvane::engine
