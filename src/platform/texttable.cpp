// The numbered texts of the program, in number order.
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr TextEntry kTexts[] = {
    {309, "please"},
    {310, "  Please press F1 for help."},
    {311, "Orvane"},
    {314, "File %s not found"},
    {315, "File %s not found in your path"},
    {316, "Incomplete fileid.  If either a drive letter or a subdirectory is specified then both must be specified"},
    {358, "Could not create temp directory"},
    {446, "I/O error for file %s.  Possible causes include disk full and a read-only or locked disk"},
    {560, "Orvane internal error in file %s line %d"},
};

}  // namespace

std::span<const TextEntry> TextTable() { return kTexts; }

}  // namespace orvane
