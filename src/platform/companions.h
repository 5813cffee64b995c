// Where the program's companions live: the launcher qv and the help folder.
//
// Two layouts are searched, in this order:
//   - beside the program (the build tree, and a folder made by setup);
//   - the installed layout of `cmake --install` and the package, relative to
//     the program's own directory (bin/ -> libexec/orvane/qv and
//     share/orvane/help), so an installed copy never reaches back into the
//     tree it was built in and works under any prefix.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

struct CompanionPaths {
    std::string programDirectory;  // the directory of the running program, no final "/"
    std::string qv;                // path of the launcher; the first candidate when none exists
    std::string help;              // the help folder, no final "/"; likewise
    bool found = false;            // both exist (qv as a file, the help folder with its index)
};

// The companions of a program living in `programDirectory`.
CompanionPaths FindCompanions(std::string_view programDirectory);

// The directory of the running executable ("." when it cannot be read).
std::string ProgramDirectoryOfThisProcess();

// The companions found at start-up; read by the command runner and the help.
const CompanionPaths& Companions();
void SetCompanions(CompanionPaths paths);
void ResetCompanions();  // tests

}  // namespace orvane
