// The printf-free text formatter. Texts come from the text table and from
// translations, so a format is data, never code: it must not reach printf.
#include "formats/textformat.h"

#include <algorithm>
#include <cerrno>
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

// C0 controls and DEL as single bytes; the C1 controls U+0080..U+009F arrive
// as the two-byte sequences C2 80..C2 9F.
bool NeedsEscape(std::string_view s, std::size_t i, std::size_t& length) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) { length = 1; return true; }
    if (c == 0xC2 && i + 1 < s.size()) {
        const auto d = static_cast<unsigned char>(s[i + 1]);
        if (d >= 0x80 && d <= 0x9F) { length = 2; return true; }
    }
    return false;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The start of the escape ("\xNN", four bytes) that position `at` would cut
// into, or npos. Only whole escapes count: a lone backslash is text.
std::size_t EscapeAround(std::string_view text, std::size_t at) {
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const std::size_t b = at - back;
        if (text[b] == '\\' && b + 4 <= text.size() && text[b + 1] == 'x' && IsHexDigit(text[b + 2]) &&
            IsHexDigit(text[b + 3]))
            return b;
    }
    return std::string_view::npos;
}

// Moves a cut that keeps text[0, at) back to a character boundary.
std::size_t HeadCut(std::string_view text, std::size_t at) {
    // A UTF-8 character has at most three continuation bytes; a longer run
    // is not UTF-8, and any place in it will do.
    for (int i = 0; i < 3 && at > 0 && at < text.size() && IsContinuation(text[at]); ++i) --at;
    if (std::size_t e = EscapeAround(text, at); e != std::string_view::npos) at = e;
    return at;
}

// Moves a cut that keeps text[at, end) forward to a character boundary.
std::size_t TailCut(std::string_view text, std::size_t at) {
    for (int i = 0; i < 3 && at < text.size() && IsContinuation(text[at]); ++i) ++at;
    if (std::size_t e = EscapeAround(text, at); e != std::string_view::npos) at = e + 4;
    return at;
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
    return FormatText(format, std::span<const FormatArg>(args.begin(), args.size()));
}

std::string FormatText(std::string_view format, std::span<const FormatArg> args) {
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

std::string ShortenForMessage(std::string_view text, std::size_t max) {
    if (text.size() <= max) return std::string(text);
    if (max <= kMessageEllipsis.size()) return std::string(kMessageEllipsis.substr(0, max));
    const std::size_t keep = max - kMessageEllipsis.size();
    const std::size_t headLength = HeadCut(text, keep / 3);
    const std::size_t tailStart = TailCut(text, text.size() - (keep - keep / 3));
    std::string out;
    out.reserve(max);
    out.append(text.substr(0, headLength));
    out.append(kMessageEllipsis);
    out.append(text.substr(tailStart));
    return out;
}

std::string FailureCause(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "cause: no permission to write there (a read-only directory or file)";
    case EROFS:
        return "cause: the disk is read-only";
    case ENOSPC:
    case EDQUOT:
        return "cause: disk full";
    default:
        return std::string("cause: ") + std::strerror(error);
    }
}

std::string MessageName(std::string_view name) {
    return ShortenForMessage(EscapeControls(name), kMessageNameMax);
}

void AppendEscapedControls(std::string& out, std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 0;
        if (!NeedsEscape(name, i, length)) { ++i; continue; }
        out.append(name.substr(start, i - start));
        // A C1 control is shown by its code point, as the C0 ones are.
        const auto value = length == 1 ? static_cast<unsigned char>(name[i])
                                       : static_cast<unsigned char>(name[i + 1]);
        out += "\\x";
        out += kHex[value >> 4];
        out += kHex[value & 15];
        i += length;
        start = i;
    }
    out.append(name.substr(start));
}

std::string EscapeControls(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    AppendEscapedControls(out, name);
    return out;
}

}  // namespace orvane
