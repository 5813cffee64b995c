// The engines' host in the command-line tool: status lines on standard
// output, warnings and errors on standard error, the overwrite question on
// the terminal.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "operations/adapters/standard_host.h"

namespace orvane::cli {

class CliEngineHost final : public StandardEngineHost {
public:
    // quiet: no status lines. The overwrite question is asked only when
    // standard input is a terminal; otherwise the answer is No.
    explicit CliEngineHost(bool quiet);

    int overwrite(const OverwriteQuery& query) override;
    bool cancelQuery() override { return false; }   // a terminal has no click to ask about
    // Texts name members, and a member name may hold control characters:
    // they reach the terminal escaped ("\x1b"), never raw (errors through
    // the Ui, which writes TerminalText).
    void warning(std::string_view text) override;
    void statusLine(std::string_view text) override;
    // An encrypted member and no password: asked on the terminal (echo
    // off) when there is one; declined otherwise.
    bool password(std::string_view memberName, std::string& out) override;

    // Warnings written to standard error so far.
    int warnings() const { return warnings_; }

private:
    bool quiet_;
    bool interactive_;
    int warnings_ = 0;
};

}  // namespace orvane::cli

namespace orvane::cli {

// Opens ARCHIVE as the program's open archive and reads its directory, as
// the list command does; false (with the message shown) when it cannot.
bool OpenArchiveForEngine(std::string_view archive);

}  // namespace orvane::cli
