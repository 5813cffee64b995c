// qv: the launcher through which the program runs external archivers.
//
//   qv ,<WO file> <command text>
//
// The command text is split into arguments here (blanks separate them,
// double quotes group them and are dropped) and the program runs directly,
// never through a shell: standard input is empty, standard output and
// standard error both go into the WO file. When the program has ended, its
// exit code is written as decimal text on the first line of the WD file,
// which sits beside the WO file under the same number ("WO1f" -> "WD1f").
//
// A command whose program is a ".bat" file is read line by line instead:
// "@echo off" / "echo off" / "echo on", "echo TEXT", labels (":NAME"),
// "if errorlevel N goto NAME" and command lines; nothing else.
//
// Codes of the launcher itself (also written to the WD file, each with one
// line in the WO file): 127 the program was not found, 126 it cannot be run
// (not executable, or a DOS program), 128 + n it was killed by signal n. A
// stop request (SIGTERM, SIGINT, SIGHUP) sent to the process group ends the
// program; the launcher waits for it and writes that code.
// A wrong launcher command line is status 2 with a message on standard
// error, and neither file is written.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/program_header.h"
#include "platform/ascii.h"

extern char** environ;

namespace {

using orvane::EqualsNoCase;
using orvane::LowerAscii;

constexpr int kNotFound = 127;
constexpr int kCannotRun = 126;
constexpr int kSignalBase = 128;

// The output file, shared by the program and the launcher's own lines.
int g_out = -1;

// Signals that stop a run. The runner sends them to the whole process group,
// so the program gets them itself; the launcher only has to outlive it to
// write its exit code ("killed by signal n").
constexpr int kForwardedSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_stopRequested = 0;
void OutliveTheProgram(int) { g_stopRequested = 1; }

void WriteOut(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(g_out, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutLine(std::string_view text) {
    std::string line(text);
    line += '\n';
    WriteOut(line);
}

// Blanks (spaces and tabs) separate arguments; a double quote starts or ends
// a quoted stretch in which blanks belong to the argument. `"a b"c` is one
// argument `a bc`; `""` is an empty argument.
std::vector<std::string> SplitCommand(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (inArg) args.push_back(std::move(current));
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(std::move(current));
    return args;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// Where the program lives: a name with "/" is a path, any other name is
// looked for in PATH (empty elements mean the current directory, as the
// shell has it). Only a regular file counts as found.
std::string Resolve(const std::string& name) {
    struct stat st;
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string_view elements = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::string firstFound;
    while (true) {
        const std::size_t colon = elements.find(':');
        std::string dir(elements.substr(0, colon));
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + name;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            if (firstFound.empty()) firstFound = candidate;   // found, but not runnable
        }
        if (colon == std::string_view::npos) break;
        elements.remove_prefix(colon + 1);
    }
    return firstFound;
}

bool IsDosProgram(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::uint8_t magic[2] = {0, 0};
    const bool mz = ::read(fd, magic, 2) == 2 && orvane::HasMzSignature(magic);
    ::close(fd);
    return mz;
}

// Runs one program and returns its exit code, or the launcher's code for
// what went wrong (with its line in the output file).
int RunProgram(const std::vector<std::string>& args) {
    if (args.empty()) return 0;
    const std::string& name = args[0];
    const std::string path = Resolve(name);
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        OutLine("qv: " + name + ": program not found");
        return kNotFound;
    }
    if (!S_ISREG(st.st_mode)) {
        OutLine("qv: " + name + ": not a program");
        return kCannotRun;
    }
    if (IsDosProgram(path)) {
        OutLine("qv: " + name + ": a DOS program cannot run here");
        return kCannotRun;
    }
    if (::access(path.c_str(), X_OK) != 0) {
        OutLine("qv: " + name + ": not executable");
        return kCannotRun;
    }

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, g_out, 1);
    posix_spawn_file_actions_adddup2(&actions, g_out, 2);
    // The program starts with every signal the launcher ignores or catches
    // back at its default: a broken pipe or a stop request ends it as it
    // would end it anywhere else.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int sig : kForwardedSignals) sigaddset(&defaults, sig);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        if (rc == ENOENT) {
            OutLine("qv: " + name + ": program not found");
            return kNotFound;
        }
        OutLine("qv: " + name + ": cannot be run: " + std::strerror(rc));
        return kCannotRun;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            OutLine("qv: " + name + ": lost track of the program");
            return kCannotRun;
        }
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        OutLine("qv: " + name + ": killed by signal " + std::to_string(sig));
        return kSignalBase + sig;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kCannotRun;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The first word of a line and the rest after its blanks.
std::string_view FirstWord(std::string_view s, std::string_view* rest) {
    std::size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
    if (rest) *rest = Trim(s.substr(end));
    return s.substr(0, end);
}

std::string LabelName(std::string_view s) {
    while (!s.empty() && s.front() == ':') s.remove_prefix(1);
    return LowerAscii(FirstWord(Trim(s), nullptr));
}

// Reads and runs a batch file; returns the last error level.
int RunBatch(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        OutLine("qv: " + path + ": program not found");
        return kNotFound;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    int level = 0;
    bool echo = true;
    for (std::size_t i = 0; i < lines.size() && !g_stopRequested; ++i) {
        std::string_view line = Trim(lines[i]);
        bool quiet = false;
        if (!line.empty() && line.front() == '@') {
            quiet = true;
            line = Trim(line.substr(1));
        }
        if (line.empty() || line.front() == ':') continue;   // blank lines and labels

        std::string_view rest;
        const std::string_view word = FirstWord(line, &rest);
        if (EqualsNoCase(word, "echo.")) {
            OutLine("");   // "echo." prints an empty line
            continue;
        }
        if (EqualsNoCase(word, "echo")) {
            if (EqualsNoCase(rest, "off"))
                echo = false;
            else if (EqualsNoCase(rest, "on"))
                echo = true;
            else
                OutLine(rest);
            continue;
        }
        if (EqualsNoCase(word, "if")) {
            // if errorlevel N goto LABEL: true when the level is N or more.
            std::string_view afterIf = rest;
            std::string_view afterKeyword;
            const std::string_view keyword = FirstWord(afterIf, &afterKeyword);
            std::string_view afterNumber;
            const std::string_view number = FirstWord(afterKeyword, &afterNumber);
            std::string_view label;
            const std::string_view go = FirstWord(afterNumber, &label);
            char* end = nullptr;
            const std::string numberText(number);
            const long n = std::strtol(numberText.c_str(), &end, 10);
            if (!EqualsNoCase(keyword, "errorlevel") || numberText.empty() || *end != '\0' ||
                !EqualsNoCase(go, "goto") || label.empty()) {
                OutLine("qv: " + path + ": line " + std::to_string(i + 1) + " not understood");
                continue;
            }
            if (level < n) continue;
            const std::string target = LabelName(label);
            std::size_t j = 0;
            for (; j < lines.size(); ++j) {
                const std::string_view candidate = Trim(lines[j]);
                if (!candidate.empty() && candidate.front() == ':' && LabelName(candidate) == target) break;
            }
            if (j == lines.size()) {
                OutLine("qv: " + path + ": label " + std::string(label) + " not found");
                break;
            }
            i = j;   // the loop steps past the label
            continue;
        }
        if (echo && !quiet) OutLine(line);
        level = RunProgram(SplitCommand(line));
    }
    return level;
}

// "…/WOxx" -> "…/WDxx"; empty when the name does not begin with "WO".
std::string ExitCodePath(const std::string& outputPath) {
    const std::size_t slash = outputPath.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    if (outputPath.compare(base, 2, "WO") != 0) return {};
    std::string wd = outputPath;
    wd[base + 1] = 'D';
    return wd;
}

bool WriteExitCode(const std::string& path, int code) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string text = std::to_string(code) + "\r\n";
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] != ',') {
        std::fprintf(stderr, "usage: qv ,WO-FILE COMMAND...\n");
        return 2;
    }
    const std::string outputPath = argv[1] + 1;
    const std::string exitPath = ExitCodePath(outputPath);
    if (outputPath.empty() || exitPath.empty()) {
        std::fprintf(stderr, "qv: the output file's name must begin with WO\n");
        return 2;
    }
    // The command text: normally one argument; several are joined with a
    // blank, as a command line would have held them.
    std::string command;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) command += ' ';
        command += argv[i];
    }

    g_out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (g_out < 0) {
        std::fprintf(stderr, "qv: cannot create %s: %s\n", outputPath.c_str(), std::strerror(errno));
        return 2;
    }
    // A program that ends its output early must not take the launcher down.
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction wait = {};
    wait.sa_handler = OutliveTheProgram;
    sigemptyset(&wait.sa_mask);
    for (const int sig : kForwardedSignals) ::sigaction(sig, &wait, nullptr);

    const std::vector<std::string> args = SplitCommand(command);
    int code = 0;
    if (!args.empty() && EndsWithNoCase(args[0], ".bat"))
        code = RunBatch(args[0]);
    else
        code = RunProgram(args);

    ::close(g_out);
    if (!WriteExitCode(exitPath, code)) {
        std::fprintf(stderr, "qv: cannot write %s: %s\n", exitPath.c_str(), std::strerror(errno));
        return 2;
    }
    return code;
}
