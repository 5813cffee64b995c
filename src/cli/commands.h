// The commands of orvane-cli. Each takes the arguments after its name and
// returns the exit status.
#pragma once

#include <span>
#include <string_view>

namespace orvane::cli {

using Args = std::span<const std::string_view>;

struct Command {
    std::string_view name;
    int (*run)(Args args);
    std::string_view usage;     // after "orvane-cli NAME "
    std::string_view summary;
};

int RunList(Args args);
int RunExtract(Args args);
int RunTest(Args args);

// Prints "orvane-cli: MESSAGE" to standard error and returns 2 (bad usage).
int UsageError(std::string_view message);

}  // namespace orvane::cli
