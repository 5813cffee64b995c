// Fuzzes the unzip engine's ARC walk through UNZIP: the input, after its
// first byte, is written to a file and handed to the engine as an ARC
// archive. The first byte chooses the request: bit 0 extract into a scratch
// directory (else test), bit 1 usePaths, bit 2 overwrite.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/orvane_engine.h"

namespace {

std::string ScratchDir() {
    char dir[] = "/tmp/orvane-fuzz-unarc-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    return dir;
}

// A host that takes every message and answers as a careful user would.
std::intptr_t Answer(void*, unsigned msg, std::uintptr_t, std::intptr_t) {
    switch (msg) {
    case MSG_ENGINE_OVERWRITE: return ENGINE_OVERWRITE_YES;
    case MSG_ENGINE_FILE_IN_USE: return 1;
    default: return msg == MSG_ENGINE_PUMP || msg == MSG_ENGINE_CANCEL_QUERY ? 0 : 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = ScratchDir();
    static const std::string archive = dir + "/input.bin";
    static const std::string target = dir + "/out";
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    UnzipRequest r{};
    r.kind = UNZIP_KIND_ARC;
    r.archive = archive.c_str();
    const bool extract = (mode & 1) != 0;
    r.target = extract ? target.c_str() : nullptr;
    r.usePaths = (mode & 2) ? 1 : 0;
    r.overwrite = (mode & 4) ? 1 : 0;
    r.send = &Answer;
    if (UNZIP(&r) != ENGINE_RAN) std::abort();
    if (r.result != UNZIP_OK && r.result != UNZIP_DIRECTORY_FAILED && r.result != UNZIP_FAILED) std::abort();
    if (extract) {
        std::error_code ec;
        std::filesystem::remove_all(target, ec);
    }
    return 0;
}
