// External archivers, one backend per program family (PKZIP/PKUNZIP, LHA,
// ARJ, the ARC extractors). When the built-in engines cannot or may not do
// a job, the operation asks the backend of the open archive's kind for the
// command line and, after the run, for the meaning of the exit code.
//
// A backend is found by the program role of a kind's descriptor
// (catalogue/kinds.h), never by switching on the kind, so a family is
// added by registering its backend and nothing else changes.
//
// Commands are argument vectors, run without a shell: no member name,
// password or path is ever parsed again by an interpreter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/kinds.h"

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

// Everything a command line is built from. The caller has located the
// program and checked what the program gate checks.
struct ArchiverRequest {
    ArchiverOperation operation = ArchiverOperation::Extract;
    std::string program;               // the located program (argv[0])
    std::string archive;               // the archive's path
    std::vector<std::string> members;  // empty: every member (or every file, for an add)
    std::string memberListFile;        // not empty: the members are named in this file instead
    std::string target;                // extraction target; empty: the current directory
    std::string workDirectory;         // where a new archive is built; empty: beside it
    std::string password;              // empty: none
    bool usePaths = false;             // extract and add with member paths
    bool overwrite = false;            // extract over existing files
    bool recurse = false;              // add from subdirectories
    int compression = 0;               // the options record's setting of the family
};

using Argv = std::vector<std::string>;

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

    // The command for the request; nullopt when the family does not do the
    // operation (ARC programs only extract).
    virtual std::optional<Argv> command(const ArchiverRequest& request) const = 0;

    // The family's exit-code table for the program that ran (a family may
    // have one table per program, told apart by the program label of the
    // command). Read in order; a pair whose message is 0 carries the text of
    // the pair before it. Empty when the family's documentation gives the
    // codes no meaning.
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

}  // namespace orvane
