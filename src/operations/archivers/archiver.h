// External archivers, one backend per program family (PKZIP/PKUNZIP, LHA,
// ARJ, the ARC extractors). When the built-in engines cannot or may not do
// a job, the operation asks for the command of the open archive's kind, has
// it run through the launcher, and after the run asks the backend for the
// meaning of the exit code.
//
// A backend is found by the program role of a kind's descriptor
// (catalogue/kinds.h), never by switching on the kind, so a family is
// added by registering its backend and nothing else changes.
//
// Two layers:
//  - the backends turn a complete ArchiverRequest into the command text,
//    with no look at the world (pure, so every switch combination can be
//    checked against a table);
//  - the Build* functions (build.cpp) fill the request from the open
//    archive, the settings and the located program, run the program checks
//    and show their messages.
//
// The command is a TEXT that the launcher `qv` splits into arguments at
// blanks, double quotes grouping; no shell ever sees it. Every path and the
// password are put in as one argument: in double quotes when they hold a
// blank. A double quote cannot be passed that way, so a name or password
// holding one is refused before anything runs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/kinds.h"
#include "operations/runner/runner.h"  // DosCommand: what the builders give the runner
#include "platform/ui.h"

namespace orvane {

enum class ArchiverOperation : int {
    Add,      // every named file, replacing members of the same name
    Freshen,  // replace members older than their file, add none
    Update,   // add new files, replace members older than their file
    Move,     // add, then delete the files added
    Delete,
    Extract,
    Test,
};

// The members (or, for an add, the files) a command names.
struct MemberSpec {
    // Not empty: the names are in this list file, one per line; the command
    // names it as "@" and the path. Wins over `text`.
    std::string listFile;
    // Otherwise the member names as text: empty for every member, the
    // patterns the user typed (DOS patterns separated by blanks), or
    // the blank-separated names of ArcMemberNames. Put in as it is.
    std::string text;

    static MemberSpec FromListFile(std::string path) {
        MemberSpec spec;
        spec.listFile = std::move(path);
        return spec;
    }
    static MemberSpec FromText(std::string text) {
        MemberSpec spec;
        spec.text = std::move(text);
        return spec;
    }

    bool empty() const { return listFile.empty() && text.empty(); }
    // The member text as the command's rules test it ("@/tmp/.../QVT1").
    std::string logical() const { return listFile.empty() ? text : "@" + listFile; }
};

// Everything a command line is built from. Build* fill it; tests fill it
// directly.
struct ArchiverRequest {
    ArchiverOperation operation = ArchiverOperation::Extract;
    std::string program;  // the located program (the command's first word)
    std::string archive;  // the archive's full path
    MemberSpec members;
    std::string target;          // extraction target; empty: the current directory
    std::string workDirectory;   // where a new archive is built; empty: none applies
    std::string password;        // empty: none
    bool archiveExists = true;   // a Freshen of an archive not yet made adds
    bool removable = false;      // the archive lies on removable or optical media
    bool usePaths = false;       // extract with member paths
    bool overwrite = false;      // extract over existing files
    bool recurse = false;        // add from subdirectories
    bool saveDirInfo = false;    // add with the files' directories
    int zipCompression = 0;      // PKZIP 2: 0 maximum .. 4 none
    int altCompression = 0;      // PKZIP 1, ARJ: 0 size, 1 speed
    int generation = 2;          // zip program generation (CheckZipGeneration)
    std::string memorySwitches;  // CheckZipGeneration's switches (" -) -+ --"), already in order
};

// One row of an exit-code table: the code and the number of its text.
struct ExitCodePair {
    std::uint16_t code;
    std::uint16_t message;  // 0: the same text as the row before
};

class ArchiverBackend {
public:
    virtual ~ArchiverBackend() = default;

    // The family's name for traces and messages ("PKZIP/PKUNZIP").
    virtual std::string_view family() const = 0;
    // The role it fills; it serves every kind whose descriptor names it.
    virtual ProgramRole role() const = 0;

    // The command for a complete request; nullopt when the family does not
    // do the operation (ARC programs only extract) or a path or the
    // password cannot be passed (CanPass). No message is shown here.
    virtual std::optional<DosCommand> command(const ArchiverRequest& request) const = 0;

    // The family's exit-code table for the program that ran (a family may
    // have one table per program, told apart by the command's label). Read
    // in order; a pair whose message is 0 carries the text of the pair
    // before it. Empty when the family's documentation gives the codes no
    // meaning (ARC: every failure is "Error extracting", ReportExitCode).
    virtual std::span<const ExitCodePair> exitCodeTable(std::string_view programLabel) const = 0;

    bool serves(ArchiveKind kind) const { return DescriptorOf(kind).programs.role == role(); }
};

// The registry. A second backend for a role replaces the first; a backend
// for ProgramRole::None is refused (false), as no kind hands its jobs to it.
bool RegisterArchiver(std::unique_ptr<ArchiverBackend> backend);
const ArchiverBackend* ArchiverForRole(ProgramRole role);
// The backend of a kind's descriptor; null when the kind needs no program
// or no backend of its role is registered.
const ArchiverBackend* ArchiverForKind(ArchiveKind kind);
void ClearArchivers();  // tests
// Registers the four families of this program (PKZIP/PKUNZIP, LHA, ARJ,
// ARC). Start-up and tests call it; calling it again changes nothing.
void RegisterStandardArchivers();

// ---- Command text pieces ---------------------------------------------------------------

// Whether a text can be passed as one argument: no double quote (the
// launcher's grouping character), no line end (a batch file carries the
// command as one line) and no NUL.
bool CanPass(std::string_view text);
// The text as one launcher argument: in double quotes when it holds a blank
// or a tab, as it is otherwise (an empty text stays empty: an
// argument left out). Only for texts that CanPass.
std::string QuoteArgument(std::string_view text);

// ---- Program checks and the commands of the open archive -------------------------------

// The program gate of the main window for an operation ("Add", "Delete",
// "Extract", "View", "Install", "CheckOut", "Make EXE File", "Test"): true
// for kinds that need no program, for reading operations our own decoders
// do, and when the kind's program can be located; otherwise message 452
// (help topic 70) and false.
bool CheckExternalProgram(std::string_view operationName, Owner owner = nullptr);

// Locates the program under a [Programs] key ("pkzip", "pkunzip", "lha",
// "arj", "arc") for the open archive: an empty location gives message 318
// with the program's name (404 "ARC extraction" for "arc"), for PKZIP and
// PKUNZIP ended by 611 when a password is set or the archive has encrypted
// members, else by 612 when it is a set spanning disks (help topic 71); a location that cannot be found gives
// LocateProgram's text (help topic 72). nullopt after a message.
std::optional<std::string> LocateArchiver(std::string_view key, Owner owner = nullptr);

// The zip program generation of PKZIP (zipProgram) or PKUNZIP: 0 when the
// program cannot be located (a message was shown), else 1 or 2. Generation
// 2: file date 28 Dec 1992 or later and a size other than 34,296 (PKZIP) or
// 23,528 (PKUNZIP) bytes; then, when the program is a DOS (MZ) file,
// `switches` gets the memory switches of the options. Generation 1 PKUNZIP
// on an archive with members of PKZIP 2 methods shows message 412.
int CheckZipGeneration(bool zipProgram, std::string* switches = nullptr, Owner owner = nullptr);

// The ARJ program's file date must be 19 Jan 1992 or later (message 401,
// help topic 92); checked once per run, remembered after the first success.
bool CheckArjVersion(std::string_view arjProgram, Owner owner = nullptr);
void ForgetArjVersionCheck();  // tests

// The work directory for building the archive at `archivePath`: the
// "ZipTemp" setting when set and, with "ZipTempRemovableOnly", only for an
// archive on removable media; empty otherwise.
std::string WorkDirectoryFor(std::string_view archivePath);

// The commands of the open archive (Open()). Each runs the program checks
// first; nullopt when a message was shown or the kind has no such command.
// `action` is Add, Freshen, Update or Move; `files` names the files to add.
std::optional<DosCommand> BuildAddCommand(ArchiverOperation action, const MemberSpec& files,
                                          Owner owner = nullptr);
std::optional<DosCommand> BuildDeleteCommand(const MemberSpec& members, Owner owner = nullptr);
// ARC programs extract into the current directory: for ARC a target becomes
// the program's current directory here (message 405 when it cannot), and
// the command names the archive by its absolute path. ARC names come from
// ArcMemberNames, one command per specification.
std::optional<DosCommand> BuildExtractCommand(const MemberSpec& members, std::string_view target,
                                              bool usePaths, bool overwrite, Owner owner = nullptr);
std::optional<DosCommand> BuildTestCommand(Owner owner = nullptr);

// ---- Member lists ----------------------------------------------------------------------

// A list file in `directory` (the run's private directory; empty: a new
// private directory of MakeTempSubdirectory), created exclusively with mode
// 0600, holding one name per line. Message 446 (help topic 103) and nullopt
// when it cannot be made or written. The file is the caller's to remove
// (RemoveMemberListFile) after the command.
std::optional<std::string> WriteNameListFile(std::span<const std::string> names,
                                             std::string_view directory = {}, Owner owner = nullptr);
// The full stored names of the selected entries of the list, in list order.
std::vector<std::string> SelectedMemberNames();
// WriteNameListFile of the selected entries; the command names the list file.
std::optional<MemberSpec> WriteMemberListFile(std::string_view directory = {}, Owner owner = nullptr);
// Deletes a list file after its command (message 446 on failure), and the
// private directory when WriteNameListFile made one for it.
bool RemoveMemberListFile(std::string_view listFile, Owner owner = nullptr);

// The selected ARC names as blank-separated specifications, as many as the
// names need so that none is dropped: each holds names up to `room`
// characters (a longer name stands alone). A name with a blank, a leading
// "-" or a double quote cannot be given to an ARC program: message 661
// (help topic 74) and nullopt. No names: one empty specification (every
// member).
std::optional<std::vector<std::string>> ArcMemberSpecs(std::span<const std::string> names, std::size_t room,
                                                       Owner owner = nullptr);
// The room for names in one ARC extraction of the open archive: 261
// characters, or less when the runner's command limit leaves less beside
// the located program and the archive's path.
std::size_t ArcSpecificationRoom();
// ArcMemberSpecs of the selected entries with that room.
std::optional<std::vector<std::string>> ArcMemberNames(Owner owner = nullptr);

}  // namespace orvane
