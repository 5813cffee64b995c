// Fuzzes the LZH directory reader and its header search through the whole open path: the input is opened as a
// file named *.lzh.
#include "readers_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzzing::OpenAs("input.lzh", data, size);
    return 0;
}
