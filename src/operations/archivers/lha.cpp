// LHA: the commands of LZH archives and LHA's exit codes. The switches keep
// LHA quiet and unattended: /m1 no messages asking for confirmation, /n1 no
// progress display, /c1 no time-stamp check on extraction.
#include "operations/archivers/families.h"

namespace orvane {
namespace {

std::string_view ActionLetter(const ArchiverRequest& r) {
    switch (r.operation) {
    case ArchiverOperation::Freshen: return r.archiveExists ? "f" : "a";
    case ArchiverOperation::Update: return "u";
    case ArchiverOperation::Move: return "m";
    default: return "a";
    }
}

constexpr ExitCodePair kLhaCodes[] = {{1, 376}, {2, 377}, {3, 378}};

class LhaArchiver final : public ArchiverBackend {
public:
    std::string_view family() const override { return "LHA"; }
    ProgramRole role() const override { return ProgramRole::Lha; }

    std::optional<DosCommand> command(const ArchiverRequest& r) const override {
        if (!RequestCanPass(r)) return std::nullopt;
        DosCommand c;
        c.label = "LHA";
        std::string& t = c.text;
        t = QuoteArgument(r.program);
        // "/p": the names are whole stored paths, not patterns.
        const std::string exact = NamesExactMembers(r.members) ? "/p " : "";
        switch (r.operation) {
        case ArchiverOperation::Add:
        case ArchiverOperation::Freshen:
        case ArchiverOperation::Update:
        case ArchiverOperation::Move:
            t += " ";
            t += ActionLetter(r);
            t += " /m1 /n1 ";
            if (r.recurse) t += "/r1x1 ";
            t += QuoteArgument(r.archive) + " " + MemberText(r.members);
            return c;
        case ArchiverOperation::Delete:
            t += " d /m1 " + exact + QuoteArgument(r.archive) + " " + MemberText(r.members);
            return c;
        case ArchiverOperation::Extract:
            t += " e ";
            if (r.usePaths) t += "/x1 ";
            t += "/c1 ";
            if (r.overwrite) t += "/m1 ";
            t += "/n1 " + exact + QuoteArgument(r.archive) + " " + TargetPart(r.target) +
                 MemberText(r.members);
            return c;
        case ArchiverOperation::Test: t += " t /m1 /n1 " + QuoteArgument(r.archive); return c;
        }
        return std::nullopt;
    }

    std::span<const ExitCodePair> exitCodeTable(std::string_view) const override { return kLhaCodes; }
};

}  // namespace

std::unique_ptr<ArchiverBackend> MakeLhaArchiver() { return std::make_unique<LhaArchiver>(); }

}  // namespace orvane
