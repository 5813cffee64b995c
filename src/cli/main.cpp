// orvane-cli: the archive work of the program from a terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cliui.h"
#include "cli/commands.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "platform/profile.h"

namespace orvane::cli {
namespace {

// One line per command; a new command is a new cmd_<name>.cpp and a line here.
constexpr Command kCommands[] = {
    {"list", RunList, "ARCHIVE [--sort name|path|type|size|packed|ratio|date]",
     "list the members of ARCHIVE, one per line: path, size, packed size, ratio, date and time, "
     "encrypted mark (+ or -), compression method (- when the kind records none), separated by tabs"},
    {"extract", RunExtract,
     "ARCHIVE TARGET [--paths] [--overwrite] [--pattern TEXT] [--quiet] [--password | --password-stdin] [MEMBER...]",
     "extract the members of ARCHIVE (all, the MEMBERs named by their stored paths, or those matching "
     "--pattern: DOS patterns separated by blanks or ';', an item with a directory matching only in "
     "that directory) into the directory TARGET, with the built-in engine or the archiver the "
     "settings name for the kind; --paths keeps the stored directories, --overwrite replaces "
     "existing files without asking (otherwise the question is asked on a terminal and answered No "
     "elsewhere); --password asks for the password of encrypted members on the terminal (echo off), "
     "--password-stdin reads it as one line from standard input; without either, a terminal is asked "
     "when an encrypted member is met"},
    {"test", RunTest, "ARCHIVE [--quiet] [--password | --password-stdin]",
     "decode and check every member of ARCHIVE, writing nothing; the password options as for extract"},
    {"add", RunAdd, "ARCHIVE FILE... [-r] [-p] [-0..-9] [--dos-names] [-q] [--password | --password-stdin]",
     "add files to ARCHIVE (made when missing): -r recurses into directories and wildcards, -p stores "
     "the directories of the names, -0 stores, -1 to -9 deflate (5 when not given), --dos-names stores "
     "8.3 names; -q prints nothing but warnings and errors; --password (typed twice on the terminal) or "
     "--password-stdin encrypts the files added, with AES-256 unless the ZipEncryption setting is 1 "
     "(the traditional method: weak, for old readers). A password is never taken on the command line. "
     "ZIP archives are written by the built-in engine; ARJ and LZH archives by the arj or lha program "
     "the settings name, else the one on the PATH"},
    {"freshen", RunFreshen, "ARCHIVE FILE... [options of add]",
     "replace the members of ARCHIVE whose files are newer; adds nothing"},
    {"update", RunUpdate, "ARCHIVE FILE... [options of add]",
     "add files that are not members and replace members whose files are newer"},
    {"move", RunMove, "ARCHIVE FILE... [options of add]",
     "add as add does, then delete the files that are now in ARCHIVE"},
    {"delete", RunDelete, "ARCHIVE MEMBER... [--exact] [-q]",
     "delete members from ARCHIVE; * and ? match as in DOS (*.* every member); with --exact every "
     "MEMBER is one stored name, matched exactly (a member named a*.txt, say)"},
    {"selftest", RunSelftest, "DIRECTORY",
     "the confidence test: zip every non-empty file of DIRECTORY and its subdirectories alone, "
     "extract it again and compare; prints the counts, details in the trace log"},
};

// Walks kCommands, so a new entry there shows up in the help without a change here. The names and
// texts are string_views, which carry no promise of a terminating zero; hence "%.*s" with the
// length cast to the int that printf expects.
void PrintHelp(std::FILE* out) {
    std::fprintf(out, "Usage: orvane-cli COMMAND [ARGUMENTS]\n\nCommands:\n");
    for (const Command& c : kCommands) {
        std::fprintf(out, "  %.*s %.*s\n      %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                     static_cast<int>(c.usage.size()), c.usage.data(), static_cast<int>(c.summary.size()),
                     c.summary.data());
    }
    std::fprintf(out,
                 "\nOptions:\n  --help     show this help and exit\n  --version  show the version and exit\n"
                 "\nExit status: 0 success, 1 the archive could not be read or changed or a member failed (also\n"
                 "when files were skipped with warnings), 2 bad usage.\n");
}

}  // namespace

// Writes straight to stderr and not through the Ui, so main can call it before any Ui is
// installed. The returned 2 lets a caller end with "return UsageError(...)".
int UsageError(std::string_view message) {
    std::fprintf(stderr, "orvane-cli: %.*s\nTry 'orvane-cli --help'.\n", static_cast<int>(message.size()),
                 message.data());
    return 2;
}

// The cast is unchecked: the installed Ui must be a CliUi. main installs one before it runs a
// command, so this and Failure belong inside a command's run.
int Reported() { return static_cast<CliUi&>(orvane::ui()).reported(); }

// With reportedBefore 3 and one line written since, Reported() gives 4 and the reason is dropped,
// as the user has already been told something. A caller that passes Reported() itself gets its
// reason printed every time, the two counts being equal.
int Failure(int reportedBefore, std::string_view reason) {
    if (Reported() == reportedBefore) {
        // stdout may be buffered while stderr is not; without the flush the reason could appear
        // ahead of output printed before it.
        std::fflush(stdout);
        std::fprintf(stderr, "orvane: %.*s\n", static_cast<int>(reason.size()), reason.data());
    }
    return 1;
}

}  // namespace orvane::cli

// Help, version and usage errors in the command's name are settled first, without a Ui or
// settings. Only a command that is really going to run gets the Ui, then the settings, then the
// trace entry, and its status becomes the exit status.
int main(int argc, char** argv) {
    using namespace orvane::cli;
    // The views point into argv, which lasts as long as the process, so commands may keep them
    // without copying.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return UsageError("no command given");
    const std::string_view first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        PrintHelp(stdout);
        return 0;
    }
    if (first == "--version" || first == "-V") {
        std::printf("orvane-cli %s\n", ORVANE_VERSION);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (c.name != first) continue;
        // Help is recognised only directly after the command's name: "add --help" prints the
        // usage, while in "add a.zip --help" the argument goes to RunAdd, which refuses it as an
        // unknown option.
        if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
            std::printf("Usage: orvane-cli %.*s %.*s\n  %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                        static_cast<int>(c.usage.size()), c.usage.data(), static_cast<int>(c.summary.size()),
                        c.summary.data());
            return 0;
        }
        // Lives in this block alone, so the pointer handed to SetUi is cleared again before the
        // return destroys the object.
        CliUi ui;
        orvane::SetUi(&ui);
        // The user's settings count as they do for the program (the default
        // archive type, the trace log, the temporary directory), but the
        // tool never changes them: every profile write is turned off.
        orvane::SetProfileReadOnly(true);
        // Comes after the read-only switch, so loading already runs with profile writes off, and
        // before the trace call, as the trace log is itself one of the settings.
        orvane::LoadSettings(orvane::StartupContext{});
        orvane::TraceCommandLine(args);
        // Drops the command's own name: for "test a.zip -q" RunTest sees "a.zip" and "-q". The
        // list holds at least that name, so subspan(1) is in range, if perhaps empty.
        const int status = c.run(Args(args).subspan(1));
        orvane::SetUi(nullptr);
        return status;
    }
    // Reached only when no name in the table matched exactly; abbreviations and other letter cases
    // end here with status 2.
    return UsageError("unknown command '" + std::string(first) + "'");
}
