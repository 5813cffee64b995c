// Linked only into a build without the unzip engine: every request fails
// with a message, so that no caller mistakes the missing engine for success.
#include "engine/frame.h"

namespace orvane::engine {

int UnzipRun(EngineContext& ctx, const UnzipRequest&) {
    ctx.fail(UNZIP_FAILED, ERR_CLASS_LOGIC, "The built-in unzip engine is not part of this build");
}

}  // namespace orvane::engine
