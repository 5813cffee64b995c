#include "platform/outlog.h"

namespace orvane {
namespace {
OutputLogState g_log;
}

OutputLogState& OutputLog() { return g_log; }

void ClearOutputLog() {
    g_log.lines.clear();
    g_log.warnings = false;
}

void ResetOutputLog() { g_log = OutputLogState{}; }

void AppendOutputLine(std::string_view line) {
    // One entry per line: a text with "\n" (or "\r\n", "\n\r") inside would
    // otherwise show as one long line.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            g_log.lines.emplace_back(line.substr(start));
            return;
        }
        g_log.lines.emplace_back(line.substr(start, end - start));
        std::size_t next = end + 1;
        // A two-character line end in either order counts once.
        if (next < line.size() && (line[next] == '\r' || line[next] == '\n') && line[next] != line[end]) ++next;
        start = next;
        if (start >= line.size()) return;
    }
}

void MarkOutputWarnings() { g_log.warnings = true; }

std::string OutputLogText() {
    std::string out;
    for (const std::string& l : g_log.lines) {
        out += l;
        out += '\n';
    }
    return out;
}

}  // namespace orvane
