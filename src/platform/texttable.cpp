// The numbered texts of the program, in number order.
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr TextEntry kTexts[] = {
    {309, "please"},
    {310, "  Please press F1 for help."},
    {311, "Orvane"},
    {560, "Orvane internal error in file %s line %d"},
};

}  // namespace

std::span<const TextEntry> TextTable() { return kTexts; }

}  // namespace orvane
