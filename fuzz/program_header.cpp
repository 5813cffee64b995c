// Fuzzes the program-file header read: any bytes as a file. Every read
// must lie inside the file, and a success must name an NE or PE header.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "formats/program_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    const ProgramHeader h = ReadProgramHeader(size, [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (offset > size || out.size() > size - offset) std::abort();
        if (!out.empty()) std::memcpy(out.data(), data + offset, out.size());
        return true;
    });
    if (h.ok() && h.format != ProgramFormat::Ne && h.format != ProgramFormat::Pe) std::abort();
    if (h.ok() && (h.newHeaderOffset < 64 || h.newHeaderOffset > size - 64)) std::abort();
    return 0;
}
