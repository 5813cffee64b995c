// orvane-cli add, freshen, update and move: the zip engine's work on an
// archive, through the same adapter as the program's Add.
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "cli/clihost.h"
#include "cli/cliops.h"
#include "cli/commands.h"
#include "cli/password.h"
#include "operations/adapters/adapters.h"
#include "operations/add.h"
#include "engine/namelist.h"
#include "settings/settings.h"

namespace orvane::cli {
namespace {

// The Add dialog's compression choices by level; the levels between them
// go to the adapter as they are.
int CompressionChoice(int level) {
    switch (level) {
    case 9: return 0;   // "Maximum (slowest)"
    case 5: return 1;   // "Normal"
    case 3: return 2;   // "Fast"
    case 1: return 3;   // "Super Fast"
    case 0: return 4;   // "None"
    default: return -1;
    }
}

struct CurrentDirectory {
    std::string path;
    CurrentDirectory() {
        std::vector<char> buf(4096);
        while (!::getcwd(buf.data(), buf.size())) {
            if (buf.size() > (1u << 20)) return;
            buf.resize(buf.size() * 2);
        }
        path = buf.data();
    }
};

int RunZipCommand(int operation, std::string_view command, Args args) {
    bool recurse = false, paths = false, dosNames = false, quiet = false;
    int level = 5;
    std::string_view archive;
    std::vector<std::string_view> given;
    bool options = true;
    PasswordMode passwordMode = PasswordMode::None;
    std::string optionError;
    for (std::string_view a : args) {
        if (options && operation != ZIPOP_DELETE && PasswordOption(a, passwordMode, optionError)) {
            if (!optionError.empty()) return UsageError(optionError);
        } else if (options && a == "--") {
            options = false;
        } else if (options && a == "--dos-names") {
            dosNames = true;
        } else if (options && (a == "-q" || a == "--quiet")) {
            quiet = true;
        } else if (options && a.size() >= 2 && a[0] == '-' && a[1] != '-') {
            // Short options may be grouped: -rp9.
            for (char c : a.substr(1)) {
                if (c == 'r') recurse = true;
                else if (c == 'p') paths = true;
                else if (c == 'q') quiet = true;
                else if (c >= '0' && c <= '9') level = c - '0';
                else return UsageError("unknown option '-" + std::string(1, c) + "'");
            }
        } else if (options && a.starts_with("--")) {
            return UsageError("unknown option '" + std::string(a) + "'");
        } else if (archive.empty()) {
            archive = a;
        } else {
            given.push_back(a);
        }
    }
    if (archive.empty()) return UsageError(std::string(command) + " needs an archive");
    if (given.empty()) return UsageError(std::string(command) + " needs files or members");

    // Asked twice on a terminal: a mistyped password would lock the files away.
    CliPassword password;
    if (!ReadPassword(passwordMode, true, "Password: ", password, optionError)) return Failure(Reported(), optionError);

    // The archive is opened as the program opens it; the program then works
    // in the archive's directory, the command keeps the caller's.
    CurrentDirectory here;
    const int before = Reported();
    Open().candidate = std::string(archive);
    if (!CloseAndCheck(nullptr))
        return Failure(before, std::string(archive) +
                                   ": a new archive's name needs an extension (.zip) when no default archive "
                                   "type is set");
    const std::string completed = Open().candidate;
    const bool opened = OpenArchiveFile(false);
    if (!here.path.empty() && ::chdir(here.path.c_str()) != 0) {
        const int error = errno;
        CloseArchive();
        return Failure(Reported(), "cannot return to " + here.path + ": " + std::strerror(error));
    }
    if (!opened || Open().path.empty()) return Failure(before, completed + ": the archive could not be read");
    const bool deleting = operation == ZIPOP_DELETE;
    if (deleting ? !DescriptorOf(Open().kind).built_in.write : !(Open().traits && Open().traits->can_update)) {
        std::fprintf(stderr, "orvane: %s: %s\n", Open().path.c_str(),
                     deleting ? "not a ZIP archive" : "archives of this kind are read, never written");
        CloseArchive();
        return 1;
    }

    OptionsRecord& o = Options();
    o.internalZip = 1;
    o.recurse = recurse ? 1 : 0;
    o.saveDirInfo = paths ? 1 : 0;
    const int choice = CompressionChoice(level);
    o.zipCompression = static_cast<std::int16_t>(choice >= 0 ? choice : 1);
    // The size/speed programs (ARJ): the fast levels are "Speed".
    o.altCompression = static_cast<std::int16_t>(level >= 1 && level <= 3 ? 1 : 0);
    Adapters().zipLevel = choice >= 0 ? 0 : level;

    CliEngineHost host(quiet);
    Adapters().host = &host;
    int result = 0;
    if (password.has()) Open().password = password.text();
    // The Add operation as the Add dialog runs it, from the caller's
    // directory: the zip engine, or the kind's own archiver.
    PrepareExternalPrograms(true);
    AddChoice add;
    add.action = operation;
    add.directory = here.path;
    for (std::string_view g : given) add.names.emplace_back(g);
    add.literal = false;
    add.dosNames = dosNames;
    add.qualifyBareNames = false;   // -p keeps the names' own directories, as for ZIP
    const AddOutcome outcome = AddFiles(add);
    const bool ran = outcome.ran;
    result = outcome.result;
    Adapters().host = nullptr;
    Adapters().zipLevel = 0;
    ::explicit_bzero(Open().password.data(), Open().password.capacity());
    CloseArchive();
    if (!ran) {
        return Failure(before, deleting ? "the built-in zip engine cannot change this archive"
                                        : "the archive could not be changed");
    }
    std::fflush(stdout);
    if (result != 0) std::fprintf(stderr, "orvane: %.*s ended with result %d\n", static_cast<int>(command.size()),
                                  command.data(), result);
    return result == 0 ? 0 : 1;
}

}  // namespace

int RunAdd(Args args) { return RunZipCommand(ZIPOP_ADD, "add", args); }
int RunFreshen(Args args) { return RunZipCommand(ZIPOP_FRESHEN, "freshen", args); }
int RunUpdate(Args args) { return RunZipCommand(ZIPOP_UPDATE, "update", args); }
int RunMove(Args args) { return RunZipCommand(ZIPOP_MOVE, "move", args); }

}  // namespace orvane::cli
