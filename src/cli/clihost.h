// The engines' host in the command-line tool: what the engines log goes to
// standard output (unless quiet), warnings and errors to standard error.
#pragma once

#include "engine/istdhost.h"

namespace orvane::cli {

class CliEngineHost final : public StandardEngineHost {
public:
    explicit CliEngineHost(bool quiet) : quiet_(quiet) {}
    void text(int route, std::string_view text) override;
    void warning(std::string_view text) override;
    bool warned() const { return warned_; }

private:
    bool quiet_;
    bool warned_ = false;
};

}  // namespace orvane::cli
