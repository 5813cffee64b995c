// The numbered texts of the program, in number order.
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr TextEntry kTexts[] = {
    {304, "To create self-extracting archives use the \"Make .EXE\" file menu entry"},
    {305, "Invalid fileid: %s"},
    {306, "%s is a directory"},
    {307, "Could not open %Fs.  It does not appear to be a valid archive"},
    {308, "List Box Full"},
    {309, "please"},
    {310, "  Please press F1 for help."},
    {311, "Orvane"},
    {312, "Could not change to %s - closing %s"},
    {334, "Out of memory"},
    {362, "IO Error"},
    {363, "File does not appear to be a self-extracting archive"},
    {410, "Cannot open file: it does not appear to be a valid archive.  If this file is part of a ZIP format backup set, insert the last disk of the backup set and try again"},
    {411, "This is the first disk in a backup set.  Insert the last disk of the backup set (required by PKUNZIP) and try again"},
    {413, "ZIP Central Directory spans disks - run PKUNZIP from command line"},
    {416, "Invalid archive directory.  Running PKZIPFIX may correct this problem"},
    {428, "Ratio"},
    {429, "Packed"},
    {502, "Invalid archive directory"},
    {509, "No filename specified"},
    {560, "Orvane internal error in file %s line %d"},
    {610, "Archive name shortened to \"%s\" to work with an external utility that does not support long names"},
    {622, "Cannot open file: even though it ends with an underscore this file does not appear to be a Microsoft Compress format file"},
    {650, "This archive uses the ZIP64 format (over 65,535 members or over 4 GB), which Orvane cannot read yet"},
};

}  // namespace

std::span<const TextEntry> TextTable() { return kTexts; }

}  // namespace orvane
