// Fuzzes the unzip engine through UNZIP: the input, after its first byte,
// is written to a file and handed to the engine as an archive. The first
// byte chooses the request: bits 6-7 an old kind (1 LZH, 2 ARJ, 3 ARC), or
// when 0 bits 0-1 the kind (ZIP, TAR, gzip/compress, Microsoft compress);
// bit 2 extract into a scratch directory (else test), bit 3 usePaths, bit 4
// overwrite, bit 5 TAR line-end conversion or, for ZIP, a wrong password in
// the request (without it the host answers the engine's question with
// "secret", the password of the encrypted seeds).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/orvane_engine.h"

namespace {

std::string ScratchDir() {
    char dir[] = "/tmp/orvane-fuzz-unzip-XXXXXX";
    if (!::mkdtemp(dir)) std::abort();
    return dir;
}

// A host that takes every message and answers as a careful user would.
std::intptr_t Answer(void*, unsigned msg, std::uintptr_t, std::intptr_t lparam) {
    switch (msg) {
    case MSG_ENGINE_PASSWORD: {
        auto* q = reinterpret_cast<PasswordQuery*>(lparam);
        if (!q || !q->buffer || q->capacity < 7) std::abort();
        std::memcpy(q->buffer, "secret", 7);
        return 1;
    }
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

    static const std::uint16_t kinds[] = {UNZIP_KIND_ZIP, UNZIP_KIND_TAR, UNZIP_KIND_GZIP, UNZIP_KIND_MSCOMPRESS};
    static const std::uint16_t oldKinds[] = {UNZIP_KIND_LZH, UNZIP_KIND_ARJ, UNZIP_KIND_ARC};
    UnzipRequest r{};
    r.kind = (mode >> 6) ? oldKinds[(mode >> 6) - 1] : kinds[mode & 3];
    r.archive = archive.c_str();
    const bool extract = (mode & 4) != 0;
    r.target = extract ? target.c_str() : nullptr;
    r.usePaths = (mode & 8) ? 1 : 0;
    r.overwrite = (mode & 16) ? 1 : 0;
    r.kindValue = r.kind == UNZIP_KIND_TAR ? ((mode & 32) ? 1u : 0u) : 0u;
    if (r.kind == UNZIP_KIND_ZIP && (mode & 32)) r.password = "Secret";
    NameList* names = nullptr;
    if (r.kind == UNZIP_KIND_GZIP || r.kind == UNZIP_KIND_MSCOMPRESS) {
        if (!NameListAdd(&names, "member.out")) std::abort();
        r.names = names;
    }
    r.send = &Answer;
    if (UNZIP(&r) != ENGINE_RAN) std::abort();
    if (r.result != UNZIP_OK && r.result != UNZIP_DIRECTORY_FAILED && r.result != UNZIP_FAILED) std::abort();
    NameListFree(names);
    if (extract) {
        std::error_code ec;
        std::filesystem::remove_all(target, ec);
    }
    return 0;
}
