#include "cli/password.h"

#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvane::cli {

namespace {

// The longest password taken: as the window's dialog allows, with room.
constexpr std::size_t kMaxPassword = 299;

// The whole buffer: a shorter text may sit where a longer one was.
void Wipe(std::string& s) { ::explicit_bzero(s.data(), s.capacity()); }

// Reads one line from `fd` byte by byte (nothing read beyond it: standard
// input may hold more for the command), without its line end. None at an
// error or an end of input before any byte.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    bool any = false;
    for (;;) {
        char c;
        const ssize_t k = ::read(fd, &c, 1);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        any = true;
        if (c == '\n') break;
        if (line.size() <= kMaxPassword) line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!any) return std::nullopt;
    return line;
}

// Restores the terminal's echo however the read ends.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

}  // namespace

void CliPassword::set(std::string& source) {
    clear();
    text_ = source;
    Wipe(source);
    has_ = true;
}

void CliPassword::clear() {
    Wipe(text_);
    text_.clear();
    has_ = false;
}

bool PasswordOption(std::string_view arg, PasswordMode& mode, std::string& error) {
    if (arg == "--password") {
        mode = PasswordMode::Ask;
        return true;
    }
    if (arg == "--password-stdin") {
        mode = PasswordMode::Stdin;
        return true;
    }
    if (arg.starts_with("--password=")) {
        error = "a password is not taken on the command line (other users can read it there): use --password "
                "to type it or --password-stdin to pipe it";
        return true;
    }
    return false;
}

std::optional<std::string> AskOnTerminal(std::string_view prompt) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string line;
    {
        EchoOff echo(fd);
        const std::string shown(prompt);
        if (::write(fd, shown.data(), shown.size()) >= 0) {
            if (std::optional<std::string> typed = ReadLine(fd)) {
                line = *typed;
                Wipe(*typed);
            }
            // The line end the hidden typing did not show; cosmetic.
            [[maybe_unused]] const ssize_t ignored = ::write(fd, "\n", 1);
        }
    }
    ::close(fd);
    if (line.empty()) return std::nullopt;
    return line;
}

bool ReadPassword(PasswordMode mode, bool confirm, std::string_view prompt, CliPassword& out, std::string& error) {
    if (mode == PasswordMode::None) return true;
    if (mode == PasswordMode::Stdin) {
        std::optional<std::string> line = ReadLine(STDIN_FILENO);
        if (!line || line->empty()) {
            error = "no password on standard input";
            return false;
        }
        if (line->size() > kMaxPassword) {
            Wipe(*line);
            error = "the password is longer than 299 bytes";
            return false;
        }
        out.set(*line);
        return true;
    }
    std::optional<std::string> first = AskOnTerminal(prompt);
    if (!first) {
        error = "no password: there is no terminal to ask on, or nothing was typed (--password-stdin reads one)";
        return false;
    }
    if (first->size() > kMaxPassword) {
        Wipe(*first);
        error = "the password is longer than 299 bytes";
        return false;
    }
    if (confirm) {
        std::optional<std::string> again = AskOnTerminal("Verify password: ");
        const bool same = again && *again == *first;
        if (again) Wipe(*again);
        if (!same) {
            Wipe(*first);
            error = "the passwords typed differ";
            return false;
        }
    }
    out.set(*first);
    return true;
}

}  // namespace orvane::cli
