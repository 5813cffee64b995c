// The name of the one member of a gzip, compress or SZDD file that does not
// store it, made from the compressed file's own name the way gzip and the
// DOS expand program make it: gzip drops its suffix (.gz, -gz, .z, -z, _z,
// any case; .tgz and .taz become .tar), SZDD puts back the last character
// its "_" stands for. When the result is only a guess the user is asked to
// confirm it (the name question).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

enum class CompressedKind : std::uint8_t {
    Gzip,   // gzip or Unix compress: one naming convention for both
    Szdd,
};

struct MemberNameGuess {
    std::string name;
    bool guess = false;   // the user should confirm or complete it
};

// `fileName` is the compressed file's name without its directory.
// `szddLast` is an SZDD header's stored last character (code page 437), or
// 0 when the header does not record it; gzip ignores it.
MemberNameGuess MemberNameFromFileName(std::string_view fileName, CompressedKind kind,
                                       std::uint8_t szddLast = 0);

}  // namespace orvane
