// Fuzzes the TAR directory reader (ustar, GNU long names, pax records) through the whole open path: the input is opened as a
// file named *.tar.
#include "readers_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzzing::OpenAs("input.tar", data, size);
    return 0;
}
