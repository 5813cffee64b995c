// The private directory of a run: made with mkdtemp (0700) in the temporary
// directory, its files created exclusively with mode 0600 and never through
// a link, removed with everything in it at the end.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "operations/runner/runner.h"
#include "platform/misc.h"

namespace orvane {

std::unique_ptr<RunDirectory> RunDirectory::Create() {
    std::optional<std::string> dir = MakeTempSubdirectory();  // message 358 on failure
    if (!dir) return nullptr;
    return std::unique_ptr<RunDirectory>(new RunDirectory(*dir));
}

RunDirectory::~RunDirectory() { DeleteTree(path_); }

std::string RunDirectory::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::optional<std::string> RunDirectory::createFile(std::string_view name, std::string_view content) {
    const std::string path = file(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    bool ok = true;
    while (ok && !content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            ok = false;
            break;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    const int saved = errno;
    if (::close(fd) != 0 && ok) ok = false;
    if (!ok) {
        const int cause = errno ? errno : saved;
        ::unlink(path.c_str());
        errno = cause;
        return std::nullopt;
    }
    return path;
}

}  // namespace orvane
