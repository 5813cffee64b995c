// What a command printed, into the output log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "formats/cp437.h"
#include "operations/runner/pieces.h"
#include "operations/runner/runner.h"
#include "platform/msgbox.h"
#include "platform/outlog.h"

namespace orvane::runner {
namespace {

constexpr std::size_t kMaxLine = 999;      // characters per line read
constexpr std::size_t kMaxBlankRun = 100;  // a segment of blanks up to this long erased a line
constexpr int kTextOutputUnreadable = 399;
constexpr int kHelpOutputUnreadable = 62;

bool IsBlankOnly(std::string_view s) {
    for (const char c : s)
        if (c != ' ' && c != '\t') return false;
    return true;
}

// Bytes of the UTF-8 character starting with `lead`.
std::size_t CharLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// One line as read: DOS programs overprint a progress figure by a carriage
// return, so each stretch before one is a line of its own, except stretches
// of blanks written to erase; what follows the last one is always kept.
void AddSegments(std::string_view line, std::vector<std::string>& out) {
    std::size_t cr;
    while ((cr = line.find('\r')) != std::string_view::npos) {
        const std::string_view segment = line.substr(0, cr);
        if (!(segment.size() <= kMaxBlankRun && IsBlankOnly(segment))) out.emplace_back(segment);
        line.remove_prefix(cr + 1);
    }
    out.emplace_back(line);
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

void AppendFileLines(const std::string& path, std::string_view password, bool reportFailure) {
    std::string bytes;
    if (!ReadWhole(path, bytes)) {
        if (reportFailure) ShowError(kHelpOutputUnreadable, nullptr, kTextOutputUnreadable);
        return;
    }
    for (const std::string& line : OutputLines(bytes)) AppendOutputLine(MaskPassword(line, password));
}

}  // namespace

std::vector<std::string> OutputLines(std::string_view bytes) {
    const std::string text = Utf8OrCp437(bytes);
    std::vector<std::string> out;
    std::string_view rest = text;
    while (!rest.empty()) {
        // A line ends at a line feed (a carriage return before it is the
        // DOS line end) or after 999 characters.
        std::size_t end = 0, chars = 0;
        while (end < rest.size() && rest[end] != '\n' && chars < kMaxLine) {
            end += CharLength(static_cast<unsigned char>(rest[end]));
            ++chars;
        }
        if (end > rest.size()) end = rest.size();
        std::string_view line = rest.substr(0, end);
        const bool atLineFeed = end < rest.size() && rest[end] == '\n';
        rest.remove_prefix(atLineFeed ? end + 1 : end);
        if (atLineFeed && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        AddSegments(line, out);
    }
    return out;
}

void FillOutputLog(std::string_view maskedCommand, const std::string& outputPath,
                   const std::string& secondOutput, std::string_view password) {
    ClearOutputLog();
    // A name that is not UTF-8 (taken from an old archive as it is) must
    // not put bytes the log cannot show into it.
    AppendOutputLine(Utf8OrCp437(maskedCommand));
    AppendFileLines(outputPath, password, true);
    if (!secondOutput.empty()) AppendFileLines(secondOutput, password, false);
    ::unlink(outputPath.c_str());
}

}  // namespace orvane::runner
