// Fuzzes the texts of messages with long and odd names. The input is a
// bound (first two bytes), a format and a name (split at the first NUL).
// Whatever they hold, a name is quoted escaped and within its bound, a cut
// never splits a UTF-8 character of a valid name, and the message-box
// normalisation gives a text of bounded size without stopping the program.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/textformat.h"
#include "formats/utf8.h"
#include "platform/msgbox.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool HasRawControl(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    if (size < 2) return 0;
    const std::size_t max = (std::size_t(data[0]) << 8 | data[1]) % 5000;
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t nul = rest.find('\0');
    const std::string_view format = nul == std::string_view::npos ? std::string_view("%s") : rest.substr(0, nul);
    const std::string_view name = nul == std::string_view::npos ? rest : rest.substr(nul + 1);

    const std::string shortened = ShortenForMessage(name, max);
    Check(shortened.size() <= max);
    if (name.size() <= max) Check(shortened == name);
    // A valid name stays valid; an empty piece of it is valid too.
    if (IsValidUtf8(name)) Check(IsValidUtf8(shortened));

    const std::string quoted = MessageName(name);
    Check(quoted.size() <= kMessageNameMax);
    Check(!HasRawControl(quoted));
    if (IsValidUtf8(name)) Check(IsValidUtf8(quoted));

    // A format from outside, with the name quoted twice and a number.
    const std::string text = FormatText(format, {std::string_view(quoted), std::int64_t(max), std::string_view(quoted)});
    const std::string shown = NormaliseMessageText(text);
    Check(shown.size() < 899 + 64);
    if (IsValidUtf8(text)) Check(IsValidUtf8(shown));
    return 0;
}
