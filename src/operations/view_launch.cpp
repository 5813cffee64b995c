/*
 * Turns a viewer choice into an argument vector and runs it on a copied document. ParseDesktopExec
 * builds the vector from a desktop entry's Exec value and NamedViewerCommand from a typed command
 * text; both split first and insert the file path afterwards, so a path with blanks stays one
 * argument. StartViewerProgram takes such a vector, resolves a bare program name and hands it to
 * the starter held in the shared g_launch. That starter is empty by default, so one must be
 * installed through ViewerLaunch() before a program can run.
 */
#include "operations/view_launch.h"

#include "formats/program_header.h"
#include "platform/files.h"
#include "platform/misc.h"

namespace orvane {
namespace {

ViewerLaunchService g_launch;

// Splits the Exec value into its quoted arguments, field codes still in.
// Each piece remembers whether it came from a quoted argument: a field code
// is expanded only where it stands unquoted or as the whole argument.
bool SplitExec(std::string_view exec, std::vector<std::string>& out) {
    // `inArg` is kept apart from `current` being empty, so that `""` still yields an empty
    // argument. Quotes may also open in mid-word: `a"b c"d` becomes the single piece `ab cd`.
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' ||
                        exec[i + 1] == '\\')) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg) out.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // piece is collected.
            current.clear();
            inArg = false;
        } else if (c == '"') {
            quoted = true;
            inArg = true;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted) return false;
    if (inArg) out.push_back(std::move(current));
    return true;
}

}  // namespace

std::optional<ProgramArgv> ParseDesktopExec(std::string_view exec, std::string_view file,
                                            std::string_view name, std::string_view location,
                                            std::string_view icon) {
    std::vector<std::string> pieces;
    if (!SplitExec(exec, pieces) || pieces.empty()) return std::nullopt;
    ProgramArgv argv;
    // Set only by a file code that is a whole argument. With `app --file=%f` it stays false, so
    // the result is `app`, `--file=` and then the file.
    bool fileUsed = false;
    for (const std::string& piece : pieces) {
        // Codes standing alone as an argument.
        if (piece == "%f" || piece == "%F" || piece == "%u" || piece == "%U") {
            // A second file code is dropped, so the document is passed once.
            if (!fileUsed) argv.emplace_back(file);
            fileUsed = true;
            continue;
        }
        if (piece == "%i") {
            if (!icon.empty()) {
                argv.emplace_back("--icon");
                argv.emplace_back(icon);
            }
            continue;
        }
        std::string out;
        bool hadCode = false;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != '%') {
                out += piece[i];
                continue;
            }
            if (i + 1 >= piece.size()) return std::nullopt;
            const char code = piece[++i];
            hadCode = true;
            switch (code) {
            case '%': out += '%'; break;
            // Expansion comes after splitting, so a name with blanks such as "Text Editor" stays
            // inside this one argument.
            case 'c': out += name; break;
            case 'k': out += location; break;
            // A file code inside a longer argument: the Desktop Entry rules
            // leave it undefined; the file is passed on its own instead.
            case 'f':
            case 'F':
            case 'u':
            case 'U': break;
            case 'd':
            case 'D':
            case 'n':
            case 'N':
            case 'v':
            case 'm':
            case 'i': break;
            default: return std::nullopt;
            }
        }
        // An argument that was nothing but codes that expand to nothing.
        if (out.empty() && hadCode) continue;
        // An empty piece without any code, written as `""`, does get here and is kept as an empty
        // argument.
        argv.push_back(std::move(out));
    }
    if (argv.empty() || argv.front().empty()) return std::nullopt;
    if (!fileUsed) argv.emplace_back(file);
    return argv;
}

ViewerLaunchService& ViewerLaunch() { return g_launch; }
void ResetViewerLaunch() { g_launch = ViewerLaunchService{}; }

ViewerRun StartViewerProgram(const ProgramArgv& argv, const std::string& document) {
    if (argv.empty()) return {};
    // Taken from the steady clock, so a change of the system time cannot distort the run time
    // compared with `handOnTime`.
    const auto started = std::chrono::steady_clock::now();
    ViewerRun run;
    if (!g_launch.start) {
        TraceLine("no program starter: " + argv.front());
        return run;
    }
    ProgramArgv resolved = argv;
    // A name with a slash is used as it is. A bare name that is not found stays unchanged and is
    // left for the starter to deal with.
    if (resolved.front().find('/') == std::string::npos)
        if (std::optional<std::string> found = FindOnPath(resolved.front())) resolved.front() = *found;
    // With the default of 2000 ms, a program that ends after 300 ms is reported as not waited for,
    // while one that ends after 5 s keeps the starter's result. `started` and `exitCode` are
    // passed on untouched.
    run = g_launch.start(resolved, document);
    // Handed on at once: the copy may be open elsewhere still, so it is not
    // deleted without asking.
    if (run.endedWhileWaiting && std::chrono::steady_clock::now() - started < g_launch.handOnTime)
        run.endedWhileWaiting = false;
    return run;
}

// Unlike SplitExec, a backslash is an ordinary character here. `"/opt/my viewer/v" -r` gives
// `/opt/my viewer/v`, `-r` and the copy's path.
std::optional<ProgramArgv> NamedViewerCommand(std::string_view viewer, std::string_view copy) {
    std::vector<std::string> pieces;
    std::string current;
    bool inArg = false, quoted = false;
    for (char c : viewer) {
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) pieces.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArg) pieces.push_back(std::move(current));
    if (pieces.empty()) return std::nullopt;
    pieces.emplace_back(copy);
    return pieces;
}

// A file that cannot be opened, or is too short for the two signature bytes, counts as not being a
// DOS program.
bool IsDosProgramFile(std::string_view path) {
    File f = File::Open(path);
    if (!f) return false;
    std::uint8_t magic[2] = {};
    return f.readExact(magic) && HasMzSignature(magic);
}

}  // namespace orvane
