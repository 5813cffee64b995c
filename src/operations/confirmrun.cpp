// The confirmation before an archive's program runs (see confirmrun.h).
#include "operations/confirmrun.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "formats/textformat.h"
#include "platform/misc.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

constexpr int kHelpConfirmRun = 1;

// The text is only for the question; execv gets argv itself. Arguments are joined with a blank,
// and one that is empty or holds a blank, tab or quote is put in double quotes: {"view", "my
// file"} shows as view "my file".
std::string CommandText(std::span<const std::string> argv) {
    std::string text;
    for (const std::string& a : argv) {
        if (!text.empty()) text += ' ';
        text += a.find_first_of(" \t\"") == std::string::npos && !a.empty() ? a : "\"" + a + "\"";
    }
    return text;
}

}  // namespace

int ConfirmAndRun(std::span<const std::string> argv, Owner owner) {
    if (argv.empty()) return 1;
    const std::string question = "This icon runs a program that came out of an archive:\n\n" +
                                 MessageName(CommandText(argv)) + "\n\nRun it?";
    // No is the default: an archive's program runs only when the user says so.
    if (ShowMessageRaw(kHelpConfirmRun, owner, question, "Orvane", MsgIcon::Question, MsgButtons::YesNo, 2) !=
        MsgResult::Yes)
        return 0;
    std::string program = argv.front();
    // execv does not search PATH, so a bare name is resolved here first. A name with a slash is
    // taken as a path as it stands.
    if (program.find('/') == std::string::npos) {
        const auto found = FindOnPath(program);
        if (!found) {
            ShowMessageRaw(kHelpConfirmRun, owner, "Cannot find the program " + MessageName(program) + ".", "Orvane",
                           MsgIcon::Error, MsgButtons::Ok);
            return 1;
        }
        program = *found;
    }
    std::vector<char*> args;
    // The pointers borrow argv's strings, which must stay alive up to execv; it takes non-const
    // pointers but does not write through them. The null pointer added after them ends the list.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(program.c_str(), args.data());
    // Reached only when execv failed. errno is copied first, since the calls that build the
    // message may overwrite it.
    const int error = errno;
    ShowMessageRaw(kHelpConfirmRun, owner,
                   "Cannot start " + MessageName(program) + ": " + FailureCause(error) + ".", "Orvane", MsgIcon::Error,
                   MsgButtons::Ok);
    return 1;
}

}  // namespace orvane
