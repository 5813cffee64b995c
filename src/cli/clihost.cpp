#include "cli/clihost.h"

#include <cstdio>

#include "platform/misc.h"
#include "platform/outlog.h"

namespace orvane::cli {

void CliEngineHost::text(int route, std::string_view text) {
    StandardEngineHost::text(route, text);
    if (quiet_ || route == ENGINE_TEXT_STATUS_ONLY) return;
    std::fprintf(stdout, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void CliEngineHost::warning(std::string_view text) {
    warned_ = true;
    MarkOutputWarnings();
    TraceLine(text);
    AppendOutputLine(text);
    std::fflush(stdout);
    std::fprintf(stderr, "orvane: %.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace orvane::cli
