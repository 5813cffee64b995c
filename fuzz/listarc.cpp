// Fuzzes the ARC directory reader through the whole open path: the input is opened as a
// file named *.arc.
#include "readers_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzzing::OpenAs("input.arc", data, size);
    return 0;
}
