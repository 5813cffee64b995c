// The batch file of a command that holds bytes above 127: qv reads it line
// by line, so the command reaches the program as the text held it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "operations/runner/pieces.h"
#include "platform/msgbox.h"

namespace orvane::runner {
namespace {

constexpr int kTextIoError = 446;
constexpr int kHelpIoError = 103;

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool NeedsBatchFile(std::string_view commandText) {
    for (const char c : commandText)
        if (static_cast<unsigned char>(c) > 127) return true;
    return false;
}

std::optional<std::string> WriteBatchFile(const std::string& directory, std::string_view commandText) {
    // "qv<n>.bat" with the low 16 bits of the tick count, as a name that
    // tells runs apart in a shared directory; the next value when taken.
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    std::string path;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 0x10000 && fd < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "/qv%x.bat", static_cast<unsigned>((ticks + attempt) & 0xFFFF));
        path = directory + name;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        ShowFormatted(kHelpIoError, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextIoError, {path});
        return std::nullopt;
    }
    std::string text = "@echo off\r\n";
    text.append(commandText);
    text += "\r\n";
    const bool written = WriteAll(fd, text);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(path.c_str());
        ShowFormatted(kHelpIoError, nullptr, MsgIcon::Error, MsgButtons::Ok, kTextIoError, {path});
        return std::nullopt;
    }
    return path;
}

}  // namespace orvane::runner
