// The printf-free text formatter. Texts come from the text table and from
// translations, so a format is data, never code: it must not reach printf.
#include "formats/textformat.h"

#include <algorithm>
#include <cstring>

namespace orvane {
namespace {

// Pads a converted number as printf would for the flags "-" and "0" and a width.
void AppendPadded(std::string& out, std::string digits, const std::string& spec) {
    bool left = spec.find('-') != std::string::npos;
    bool zero = !left && !spec.empty() && spec.find_first_of("123456789") != std::string::npos &&
                spec[spec.find_first_not_of("-+ #")] == '0';
    std::size_t width = 0;
    for (char c : spec)
        if (c >= '0' && c <= '9') width = std::min<std::size_t>(width * 10 + static_cast<std::size_t>(c - '0'), 4096);
    if (digits.size() >= width) { out += digits; return; }
    std::size_t pad = width - digits.size();
    if (left) { out += digits; out.append(pad, ' '); return; }
    if (zero) {
        std::size_t sign = (!digits.empty() && digits[0] == '-') ? 1 : 0;
        digits.insert(sign, pad, '0');
        out += digits;
        return;
    }
    out.append(pad, ' ');
    out += digits;
}

void AppendNumber(std::string& out, std::int64_t value, char conv, const std::string& spec) {
    std::string digits;
    const auto u = static_cast<std::uint64_t>(value);
    switch (conv) {
    case 'x':
    case 'X': {
        const char* hex = conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        std::uint64_t v = u;
        do { digits.insert(digits.begin(), hex[v & 15]); v >>= 4; } while (v);
        break;
    }
    case 'u': digits = std::to_string(u); break;
    case 'c': out += static_cast<char>(value); return;
    default: digits = std::to_string(value); break;
    }
    AppendPadded(out, std::move(digits), spec);
}

void AppendString(std::string& out, std::string_view value, const std::string& spec) {
    // Only "-" and a width are meaningful for strings.
    bool left = spec.find('-') != std::string::npos;
    std::size_t width = 0;
    for (char c : spec)
        if (c >= '0' && c <= '9') width = std::min<std::size_t>(width * 10 + static_cast<std::size_t>(c - '0'), 4096);
    std::size_t pad = value.size() < width ? width - value.size() : 0;
    if (!left) out.append(pad, ' ');
    out += value;
    if (left) out.append(pad, ' ');
}

}  // namespace

std::string FormatText(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') { out += c; continue; }
        if (i + 1 < format.size() && format[i + 1] == '%') { out += '%'; ++i; continue; }
        std::size_t j = i + 1;
        std::string spec;
        while (j < format.size() && std::strchr("-+ #0123456789", format[j]) && format[j] != 0)
            spec += format[j++];
        // Size modifiers carry no meaning here: every number is 64-bit.
        while (j < format.size() && (format[j] == 'l' || format[j] == 'h' || format[j] == 'F' || format[j] == 'N'))
            ++j;
        if (j >= format.size()) { out.append(format.substr(i)); break; }
        char conv = format[j];
        if (!std::strchr("sdiuxXc", conv)) { out.append(format.substr(i, j - i + 1)); i = j; continue; }
        if (next != args.end()) {
            const FormatArg& a = *next++;
            if (conv == 's') {
                if (auto* s = std::get_if<std::string_view>(&a)) AppendString(out, *s, spec);
                else AppendString(out, std::to_string(std::get<std::int64_t>(a)), spec);
            } else {
                if (auto* n = std::get_if<std::int64_t>(&a)) AppendNumber(out, *n, conv, spec);
                else out += std::get<std::string_view>(a);
            }
        }
        i = j;
    }
    return out;
}

}  // namespace orvane
