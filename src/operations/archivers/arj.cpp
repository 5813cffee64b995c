// ARJ: the commands of ARJ archives and ARJ's exit codes. "-i" turns the
// progress indicator off (its output goes into the log), "-jyc" answers the
// create-directory question, "-!@" makes "@" the list-file mark.
#include "operations/archivers/families.h"

namespace orvane {
namespace {

// Turns one request into the text of a single ARJ command, or into nothing when a path or the
// password could not pass the launcher's splitting. The text grows strictly left to right: quoted
// program, action, switches, archive, then the target and members where the operation takes them,
// so each piece has to bring its own blank. ActionLetter serves the four writing operations, which
// share one branch, and the quoting is left to the shared text helpers.
std::string_view ActionLetter(const ArchiverRequest& r) {
    switch (r.operation) {
    // An archive that does not exist yet has nothing to freshen, so the action becomes a plain
    // add.
    case ArchiverOperation::Freshen: return r.archiveExists ? "f" : "a";
    case ArchiverOperation::Update: return "u";
    case ArchiverOperation::Move: return "m";
    default: return "a";
    }
}

constexpr ExitCodePair kArjCodes[] = {
    {1, 379}, {2, 380}, {3, 381}, {4, 382}, {5, 383}, {6, 384}, {7, 385}, {8, 334},
};

class ArjArchiver final : public ArchiverBackend {
public:
    std::string_view family() const override { return "ARJ"; }
    ProgramRole role() const override { return ProgramRole::Arj; }

    std::optional<DosCommand> command(const ArchiverRequest& r) const override {
        if (!RequestCanPass(r)) return std::nullopt;
        DosCommand c;
        c.label = "ARJ";
        c.password = r.password;
        std::string& t = c.text;
        t = QuoteArgument(r.program);
        // spec is only searched to choose switches; members is what goes into the text.
        const std::string spec = r.members.logical();
        const std::string members = MemberText(r.members);
        const std::string archive = QuoteArgument(r.archive);
        switch (r.operation) {
        case ArchiverOperation::Add:
        case ArchiverOperation::Freshen:
        case ArchiverOperation::Update:
        case ArchiverOperation::Move:
            t += " ";
            t += ActionLetter(r);
            if (spec.find('@') != std::string::npos) t += " -!@";
            if (!r.workDirectory.empty()) t += " -w" + QuoteArgument(r.workDirectory);
            if (!r.password.empty()) t += " -g" + QuoteArgument(r.password);
            // Opens one switch word that the next lines extend without a blank; the compression
            // letters close it. Recursing without directory information and with altCompression 1
            // gives "-ire1m3 ".
            t += " -i";
            if (r.recurse) t += "r";
            // Without directory information every file is stored by its name alone.
            if (!r.saveDirInfo) t += r.recurse ? "e1" : "e";
            t += r.altCompression == 1 ? "m3 " : "jm1 ";
            if (r.removable) t += "-vva ";
            t += archive + " " + members;
            return c;
        case ArchiverOperation::Delete:
            t += " d -i ";
            if (NamesExactMembers(r.members)) t += "-p ";
            if (!r.workDirectory.empty()) t += "-w" + QuoteArgument(r.workDirectory) + " ";
            if (spec.find('@') != std::string::npos) t += "-!@ ";
            t += archive + " " + members;
            return c;
        case ArchiverOperation::Extract:
            t += r.usePaths ? " x " : " e ";
            t += "-ijyc";
            // Joins the word before it, giving "-ijyco", so it has to come before any switch that
            // starts with a blank.
            if (r.overwrite) t += "o";
            if (NamesExactMembers(r.members)) t += " -p";
            if (!spec.empty() && spec.front() == '@') t += " -!@";
            if (!r.password.empty()) t += " -g" + QuoteArgument(r.password);
            t += " ";
            if (r.removable) t += "-v ";
            t += archive + " " + TargetPart(r.target) + members;
            return c;
        case ArchiverOperation::Test:
            t += " t -i ";
            if (!r.password.empty()) t += "-g" + QuoteArgument(r.password) + " ";
            // The archive is tested whole; r.members is not consulted.
            t += archive;
            return c;
        }
        return std::nullopt;
    }

    // The program name is ignored, as one table serves the family. The span points at a constant
    // with static lifetime, so it stays valid after the call.
    std::span<const ExitCodePair> exitCodeTable(std::string_view) const override { return kArjCodes; }
};

}  // namespace

std::unique_ptr<ArchiverBackend> MakeArjArchiver() { return std::make_unique<ArjArchiver>(); }

}  // namespace orvane
