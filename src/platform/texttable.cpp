// The numbered texts of the program, in number order.
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr TextEntry kTexts[] = {
    {307, "Could not open %Fs.  It does not appear to be a valid archive"},
    {309, "please"},
    {310, "  Please press F1 for help."},
    {311, "Orvane"},
    {334, "Out of memory"},
    {335, "File does not appear to be a valid ARJ archive"},
    {407, "Bad header"},
    {408, "Cannot read file or unexpected end of file"},
    {409, "Header CRC error"},
    {502, "Invalid archive directory"},
    {560, "Orvane internal error in file %s line %d"},
    {598, "I/O error on header"},
    {599, "Invalid header"},
    {600, "Cannot process an ARC containing subdirectories"},
    {615, "Compressed file contains one file:\n\n%s\n\nShould Orvane decompress it to a temporary directory and open it?"},
    {616, "Either this file is corrupted or you need a newer version of libmspack to handle this file"},
    {617, "TAR file not successfully decompressed and opened"},
    {618, "Unknown gzip compression method"},
    {619, "Cannot open encrypted gzip file"},
    {620, "Cannot open multi-part gzip file"},
    {621, "Cannot open gzip file with reserved bytes"},
};

}  // namespace

std::span<const TextEntry> TextTable() { return kTexts; }

}  // namespace orvane
