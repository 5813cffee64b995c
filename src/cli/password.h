// Passwords in orvane-cli. A password never travels on the command line
// (where every user of the machine can read it in the process list): it is
// typed on the terminal with echo off, or read as one line from standard
// input for scripts (--password-stdin).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane::cli {

// A password held by the tool; wiped when it goes.
class CliPassword {
public:
    CliPassword() = default;
    ~CliPassword() { clear(); }
    CliPassword(const CliPassword&) = delete;
    CliPassword& operator=(const CliPassword&) = delete;

    bool has() const { return has_; }
    const std::string& text() const { return text_; }
    // Takes the text and wipes `source`.
    void set(std::string& source);
    void clear();

private:
    std::string text_;
    bool has_ = false;
};

// What the options asked for.
enum class PasswordMode { None, Ask, Stdin };

// One argument of a command that takes a password: true when it was one of
// "--password" (ask on the terminal) or "--password-stdin"; a password
// given in the argument itself ("--password=...") is a usage error
// (`error` set).
bool PasswordOption(std::string_view arg, PasswordMode& mode, std::string& error);

// Gets the password the mode names: false with `error` set when it could
// not be had (no terminal, an empty line, two typings that differ).
// `confirm` asks twice (for encrypting).
bool ReadPassword(PasswordMode mode, bool confirm, std::string_view prompt, CliPassword& out, std::string& error);

// Asks on the terminal (/dev/tty) with echo off; none when there is no
// terminal or the user typed nothing.
std::optional<std::string> AskOnTerminal(std::string_view prompt);

}  // namespace orvane::cli
