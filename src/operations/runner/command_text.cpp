// The command text of an argument vector and the masked copies of it that
// the trace log, the output log and the status line get.
#include <string>
#include <string_view>

#include "operations/runner/runner.h"

namespace orvane {

std::optional<std::string> JoinCommandText(std::span<const std::string> argv) {
    std::string text;
    for (const std::string& arg : argv) {
        // qv would take a double quote for grouping and a line end for a
        // blank: such an argument cannot travel in the text unchanged.
        if (arg.find_first_of("\"\r\n") != std::string::npos) return std::nullopt;
        if (!text.empty()) text += ' ';
        const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        if (quote) text += '"';
        text += arg;
        if (quote) text += '"';
    }
    return text;
}

std::string MaskPassword(std::string_view text, std::string_view password) {
    std::string out(text);
    if (password.empty()) return out;
    // The quoted form holds the bare one, so masking every occurrence of the
    // password masks both; the quotes stay, as they say nothing secret.
    for (std::size_t at = out.find(password); at != std::string::npos;
         at = out.find(password, at + password.size()))
        out.replace(at, password.size(), password.size(), '*');
    return out;
}

}  // namespace orvane
