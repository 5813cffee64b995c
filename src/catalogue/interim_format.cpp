// Number formatting for builds whose common services do not format numbers.
#include "platform/misc.h"

namespace orvane {

std::string FormatNumber(std::uint64_t value) {
    if (value == 0xFFFFFFFFu) return "?";
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace orvane
