// Fuzzes the Microsoft-compress layer (libmspack behind our file system
// shim): the header read and a bounded expansion of the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codecs/lzexpand.h"
#include "platform/files.h"
#include "readers_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvane;
    using namespace orvane::codecs;
    static const std::string path = fuzzing::ScratchDirectory() + "/input.kw_";
    constexpr std::uint64_t kLimit = 1 << 24;
    fuzzing::WriteInput(path, data, size);
    File file = File::Open(path);
    if (!file) std::abort();
    LzInfo info;
    (void)LzReadInfo(file.fd(), path, info);
    std::uint64_t seen = 0;
    LzExpandResult result;
    LzExpand(file.fd(), [&seen](std::span<const std::uint8_t> b) {
        seen += b.size();
        return true;
    }, kLimit, result);
    if (seen != result.written || seen > kLimit) std::abort();
    return 0;
}
