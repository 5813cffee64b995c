// The runner's steps, each in its own file, declared here for the runner
// and its tests. Callers outside the runner use runner.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::runner {

// The files of one run, all with the same hexadecimal number.
struct Trio {
    unsigned number = 0;
    std::string wd;   // exit code, written by qv
    std::string wp;   // attention file (qv does not make one here)
    std::string wo;   // the command's output
};
inline constexpr unsigned kLastTrioNumber = 0x3E7;

// The first n from 1 to 0x3E7 whose WP and WD files do not exist and whose
// WO file does not exist either: leftovers of an earlier run are stepped
// over. Nullopt when every number is taken.
std::optional<Trio> ChooseTrio(const std::string& directory);

// The batch file that carries a command holding bytes above 127: "@echo
// off" and the command, in the run directory. Returns its path, or nullopt
// after message 446 (help topic 103).
bool NeedsBatchFile(std::string_view commandText);
std::optional<std::string> WriteBatchFile(const std::string& directory, std::string_view commandText);

// Reading the WD file after the run. `fillLog` says whether the output log
// is to be filled; the message of a missing, empty or unusable file has
// been shown (398) with its detail in the trace log.
struct ExitCodeRead {
    int code = 0;
    bool fillLog = false;
};
ExitCodeRead ReadExitCode(const std::string& wdPath, std::string_view programLabel, bool showProblems);

// The lines of a command's output as the log takes them: lines of up to 999
// characters, a carriage return ending a segment, segments of at most 100
// blanks dropped, the part after the last carriage return always kept;
// UTF-8 when the whole file is valid UTF-8, else code page 437.
std::vector<std::string> OutputLines(std::string_view bytes);

// Empties the output log, appends the command text, the lines of the output
// file and of the second output file (each masked), and deletes the output
// file. Message 399 (help topic 62) when the output file cannot be opened.
void FillOutputLog(std::string_view maskedCommand, const std::string& outputPath,
                   const std::string& secondOutput, std::string_view password);

}  // namespace orvane::runner
