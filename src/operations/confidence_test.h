// The confidence test: a self-test of the two engines on real data. Every
// non-empty file of a directory tree is zipped alone into a scratch archive
// with the zip engine, extracted again with the unzip engine and compared
// with the original byte for byte. Started by "/TEST DIR" (and by
// `orvane-cli selftest DIR`); its lines go to the trace log.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace orvane {

struct ConfidenceResult {
    bool ran = false;       // the walk took place (not refused or declined)
    bool aborted = false;   // the user aborted an engine run
    // The work directory could not be made: nothing ran, and unlike a
    // declined test the program stays.
    bool noWorkDirectory = false;
    int tested = 0;
    int errors = 0;
};

// Program-wide seams of the test. Tests call ResetConfidenceHooks().
struct ConfidenceHooks {
    // The keyboard state: while Shift is held the listing of the directory
    // being walked ends. The window installs its query; none means never.
    std::function<bool()> shiftHeld;
    // Called with the extracted copy before it is compared (tests damage it
    // there to see the comparison count the error).
    std::function<void(const std::string& extracted)> afterExtract;
};
ConfidenceHooks& ConfidenceTestHooks();
void ResetConfidenceHooks();

// The whole test as "/TEST" runs it: the question, the abort hint, the walk
// over `directoryText` (leading blanks skipped) and the summary box. The
// forced settings stay in force until the program ends (the caller ends it
// when this returns, unless the result says no work directory was made).
ConfidenceResult RunConfidenceTest(std::string_view directoryText, Owner owner);

// The walk alone, without questions or boxes (the command-line tool): the
// same settings, scratch archive, trace lines and counts.
ConfidenceResult RunConfidenceWalk(std::string_view directory);

}  // namespace orvane
