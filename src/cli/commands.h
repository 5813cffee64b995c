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
int RunAdd(Args args);
int RunFreshen(Args args);
int RunUpdate(Args args);
int RunMove(Args args);
int RunDelete(Args args);
int RunSelftest(Args args);

// Prints "orvane-cli: MESSAGE" to standard error and returns 2 (bad usage).
int UsageError(std::string_view message);

// A failure: status 1. Every failure says why; when the Ui has written
// nothing since `reportedBefore` (CliUi::reported), "orvane: REASON" is
// printed here.
int Failure(int reportedBefore, std::string_view reason);
// The Ui's count of lines written so far.
int Reported();

}  // namespace orvane::cli
