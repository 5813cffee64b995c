// The settings store: the packed options record, the other in-memory
// settings, and the private profile file "orvanent.ini" they live in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <deque>

namespace orvane {

// The options record is a file format: stored whole, as a hex block, in
// [Orvane] "Opts". Every field sits at a fixed offset; flags are 32-bit 0/1.
#pragma pack(push, 1)
struct OptionsRecord {
    std::uint16_t showPackedSizes;      //   0 (two bytes: the reserved block starts at 2)
    std::uint8_t reserved2[6];          //   2
    std::int16_t sortCommand;           //   8
    std::int16_t zipCompression;        //  10 0 maximum .. 4 none
    std::int16_t altCompression;        //  12
    std::int16_t spanMode;              //  14
    std::int16_t addAction;             //  16 0 add, 1 freshen, 2 move, 3 update
    std::int32_t recurse;               //  18
    std::int32_t saveDirInfo;           //  22
    std::int32_t extractOverwrite;      //  26
    std::int32_t extractUsePaths;       //  30
    std::int32_t lowercaseNames;        //  34
    std::int32_t logCommands;           //  38
    std::int32_t reserved42;            //  42
    std::int32_t beepAfterLong;         //  46
    std::int32_t autoOpenDialog;        //  50
    std::int32_t newArchiveAddDialog;   //  54
    std::uint8_t reserved58[6];         //  58
    std::int16_t checkoutMaxIcons;      //  64
    std::uint8_t reserved66[4];         //  66
    std::int16_t defaultFormat;         //  70 0 none, 1 ZIP, 2 LZH, 3 ARJ
    std::int16_t newFilterIndex;        //  72
    std::int16_t openFilterIndex;       //  74
    char logDrive;                      //  76
    std::int32_t internalUnzip;         //  77
    std::int32_t internalZip;           //  81
    std::int32_t dialogs3D;             //  85
    std::int32_t checkoutScan;          //  89
    std::uint8_t reserved93[4];         //  93
    std::int16_t largeButtons;          //  97
    std::int32_t pkDpmi;                //  99
    std::int32_t pkEms;                 // 103
    std::int32_t pkXms;                 // 107
    std::int32_t pkSlowMemcopy;         // 111
    std::int32_t promptOnDrop;          // 115
    std::int32_t promptOnDrag;          // 119
    std::int32_t promptOnView;          // 123
    std::int32_t promptOnExtract;       // 127
    std::int32_t lightGray;             // 131
    std::uint8_t reserved135[4];        // 135
    std::int16_t viewUsing;             // 139
    std::uint8_t reserved141[52];       // 141
    std::int32_t dosNames;              // 193
    std::int32_t smartDoc;              // 197
    std::int32_t assocIcons;            // 201
    std::int32_t installMinimize;       // 205
    std::uint8_t reserved209[4];        // 209
    std::int32_t tarCrLf;               // 213
    std::int32_t rightPopup;            // 217
};
#pragma pack(pop)
static_assert(sizeof(OptionsRecord) == 221, "the options record is a stored format");

// Sort orders are the Sort menu's command numbers.
enum SortCommand : int {
    SORT_DATE = 12, SORT_SIZE = 13, SORT_NAME = 14, SORT_ORIGINAL = 15,
    SORT_TYPE = 41, SORT_PACKED = 103, SORT_RATIO = 104, SORT_PATH = 105,
};

// The live record, read by every layer by field name, and the built-in
// defaults it starts from.
OptionsRecord& Options();
const OptionsRecord& DefaultOptions();

}  // namespace orvane
