// Fuzzes the zip engine's reading of the old archive and everything after
// it: the input is the old archive, and the run adds a file to it or
// deletes members from it. Whatever the input, a run that fails must leave
// the old archive exactly as it was and no temporary file behind; a run
// that succeeds must leave an archive whose end record is where it says.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/namelist.h"

namespace {

char g_dir[] = "/tmp/orvane-fuzz-zip-XXXXXX";

void RemoveScratch() {
    for (const char* name : {"/old.zip", "/new.txt"}) ::unlink((std::string(g_dir) + name).c_str());
    ::rmdir(g_dir);
}

std::string ScratchDirectory() {
    if (!::mkdtemp(g_dir)) std::abort();
    std::atexit(RemoveScratch);
    return g_dir;
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::vector<std::uint8_t> out;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    std::uint8_t buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
    ::close(fd);
    return out;
}

void WriteAll(const std::string& path, const std::uint8_t* data, std::size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    while (size) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) std::abort();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

bool TemporaryFileLeft(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, "_Z", 2) == 0) found = true;
    ::closedir(d);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = ScratchDirectory();
    const std::string archive = dir + "/old.zip";
    const std::string file = dir + "/new.txt";
    WriteAll(archive, data, size);
    static const std::uint8_t text[] = "a line of text to add, a line of text to add\n";
    WriteAll(file, text, sizeof text - 1);

    NameList* names = nullptr;
    const bool deleting = size % 2 == 1;
    NameListAdd(&names, deleting ? "*.*" : file.c_str());
    ZipRequest r{};
    r.method = ZIP_METHOD_DEFLATE;
    r.level = 6;
    r.action = deleting ? ZIP_ACTION_DELETE : ZIP_ACTION_ADD;
    r.archive = archive.c_str();
    r.names = names;
    // No host: every message is answered 0.
    orvane::engine::EngineContext ctx(orvane::engine::EngineKind::Zip, nullptr, nullptr, nullptr);
    orvane::engine::RunEngine(ctx, &r.result,
                              [&r](orvane::engine::EngineContext& c) { return orvane::engine::ZipRun(c, r); });
    NameListFree(names);

    if (TemporaryFileLeft(dir)) std::abort();
    std::vector<std::uint8_t> after = ReadAll(archive);
    if (r.result != ZIP_OK) {
        if (after.size() != size || (size && std::memcmp(after.data(), data, size) != 0)) std::abort();
    } else {
        // The new archive ends with an end record whose comment runs to the
        // end of the file.
        if (after.size() < 22) std::abort();
        std::size_t end = after.size() - 22;
        bool found = false;
        for (std::size_t back = 0; back <= 65535 && back <= end; ++back) {
            std::size_t at = end - back;
            if (after[at] == 'P' && after[at + 1] == 'K' && after[at + 2] == 5 && after[at + 3] == 6 &&
                (after[at + 20] | (after[at + 21] << 8)) == static_cast<int>(back)) {
                found = true;
                break;
            }
        }
        if (!found) std::abort();
    }
    return 0;
}
