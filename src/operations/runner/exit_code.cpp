// The exit code qv leaves as decimal text on the first line of the WD file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "formats/textformat.h"
#include "operations/runner/pieces.h"
#include "operations/runner/runner.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/texts.h"

namespace orvane::runner {
namespace {

constexpr int kTextNotFound = 314;
constexpr int kTextTheCommand = 397;
constexpr int kTextSeriousError = 398;
constexpr int kHelpSeriousError = 84;

// "A serious system error occurred while running %s": a label that begins
// with "D" (a "DOS command") as it is, any other inside "the %s command".
void ShowSeriousError(std::string_view label, const std::string& detail) {
    TraceLine(detail);
    const std::string what = !label.empty() && label.front() == 'D'
                                 ? std::string(label)
                                 : FormatText(LoadText(kTextTheCommand), {label});
    ShowError(kHelpSeriousError, nullptr, FormatText(LoadText(kTextSeriousError), {what}), kTextSeriousError);
}

// The first line, at most three characters of it, all digits.
std::optional<int> ParseExitCode(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (line.size() > 3) line = line.substr(0, 3);
    if (line.empty()) return std::nullopt;
    int code = 0;
    for (const char c : line) {
        if (c < '0' || c > '9') return std::nullopt;
        code = code * 10 + (c - '0');
    }
    return code;
}

}  // namespace

ExitCodeRead ReadExitCode(const std::string& wdPath, std::string_view programLabel, bool showProblems) {
    ExitCodeRead out;
    struct stat st;
    const bool there = ::lstat(wdPath.c_str(), &st) == 0;
    if (!there || (S_ISREG(st.st_mode) && st.st_size == 0)) {
        const std::string detail =
            !there ? FormatText(LoadText(kTextNotFound), {wdPath}) : "File size 0: " + wdPath;
        if (showProblems) ShowSeriousError(programLabel, detail);
        else TraceLine(detail);
        out.code = kExitNoExitCode;
        return out;
    }
    // Only a regular file is opened (a FIFO would block, a link is not
    // followed): anything else cannot be read.
    const int fd = S_ISREG(st.st_mode) ? ::open(wdPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd < 0) {
        TraceLine("Cannot open " + wdPath);
        out.code = kExitCodeUnreadable;
        out.fillLog = true;
        ::unlink(wdPath.c_str());
        return out;
    }
    char buffer[64];
    ssize_t n;
    do n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    const std::optional<int> code =
        n > 0 ? ParseExitCode(std::string_view(buffer, static_cast<std::size_t>(n))) : std::nullopt;
    if (!code) {
        // A file without a number is no exit code, and certainly no success.
        const std::string detail = n < 0 ? "Cannot read " + wdPath : "No exit code in " + wdPath;
        if (showProblems) ShowSeriousError(programLabel, detail);
        else TraceLine(detail);
        out.code = kExitNoExitCode;
        return out;
    }
    ::unlink(wdPath.c_str());
    out.code = *code;
    out.fillLog = true;
    return out;
}

}  // namespace orvane::runner
