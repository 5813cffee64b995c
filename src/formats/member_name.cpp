#include "formats/member_name.h"

#include <array>

#include "formats/cp437.h"

namespace orvane {
namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (Lower(s[s.size() - tail.size() + i]) != tail[i]) return false;
    return true;
}

// A "." that is the name's first character starts a hidden name, not an
// extension.
bool HasDot(std::string_view s) { return s.find('.', 1) != std::string_view::npos; }

MemberNameGuess FromGzipName(std::string_view file) {
    // gzip's own suffixes. A suffix that is the whole name is no suffix.
    static constexpr std::array<std::string_view, 2> kTarSuffixes = {".tgz", ".taz"};
    for (std::string_view s : kTarSuffixes)
        if (file.size() > s.size() && EndsWithNoCase(file, s))
            return {std::string(file.substr(0, file.size() - s.size())) + ".tar", false};
    static constexpr std::array<std::string_view, 5> kSuffixes = {".gz", "-gz", ".z", "-z", "_z"};
    for (std::string_view s : kSuffixes) {
        if (file.size() <= s.size() || !EndsWithNoCase(file, s)) continue;
        std::string base(file.substr(0, file.size() - s.size()));
        // "notes.txt.gz" says what it held; "notes.gz" leaves the type open.
        const bool guess = !HasDot(base);
        return {std::move(base), guess};
    }
    // Extensions shortened for DOS: "data.xgz" held "data.x", "data.txz"
    // held "data.tx" (the last letters stand for the compression).
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return {std::string(file), false};
    const std::string_view base = file.substr(0, dot);
    const std::string_view ext = file.substr(dot + 1);
    if (ext.size() >= 3 && EndsWithNoCase(ext, "gz"))
        return {std::string(base) + "." + std::string(ext.substr(0, ext.size() - 2)), true};
    if (ext.size() >= 2 && EndsWithNoCase(ext, "z"))
        return {std::string(base) + "." + std::string(ext.substr(0, ext.size() - 1)), true};
    return {std::string(file), false};
}

MemberNameGuess FromSzddName(std::string_view file, std::uint8_t last) {
    std::string name(file);
    const bool underscore = name.size() > 1 && name.back() == '_';
    if (last != 0) {
        if (underscore) {
            name.pop_back();
            const char c = static_cast<char>(last);
            name += Cp437ToUtf8(std::string_view(&c, 1));
        }
        return {std::move(name), false};
    }
    // The header lost the character: "file.tx_" held "file.tx" and one
    // more letter nobody knows.
    if (underscore) name.pop_back();
    return {std::move(name), true};
}

}  // namespace

MemberNameGuess MemberNameFromFileName(std::string_view fileName, CompressedKind kind,
                                       std::uint8_t szddLast) {
    return kind == CompressedKind::Szdd ? FromSzddName(fileName, szddLast) : FromGzipName(fileName);
}

}  // namespace orvane
