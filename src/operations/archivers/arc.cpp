// The ARC extraction programs (ARC, ARCE, ARC-E, PKXARC, PKUNPAK): they only
// extract, always into the current directory (BuildExtractCommand moves
// there; the target is no argument), and each says "overwrite" its own way. Their documentation gives the exit codes no meaning, so every
// failure is "Error extracting".
#include "platform/ascii.h"
#include "operations/archivers/families.h"

namespace orvane {
namespace {

class ArcArchiver final : public ArchiverBackend {
public:
    std::string_view family() const override { return "ARC"; }
    ProgramRole role() const override { return ProgramRole::Arc; }

    std::optional<DosCommand> command(const ArchiverRequest& r) const override {
        if (r.operation != ArchiverOperation::Extract || !RequestCanPass(r)) return std::nullopt;
        DosCommand c;
        c.label = ProgramBaseName(r.program);
        const std::string& name = c.label;
        std::string& t = c.text;
        t = QuoteArgument(r.program);
        if (EqualsNoCase(name, "arc")) {
            t += " x";
            if (r.overwrite) t += "o";
        } else if (EqualsNoCase(name, "pkxarc") || EqualsNoCase(name, "pkunpak")) {
            if (r.overwrite) t += " -r";
        }
        t += " " + QuoteArgument(r.archive);
        const std::string members = MemberText(r.members);
        if (!members.empty()) t += " " + members;
        if ((EqualsNoCase(name, "arce") || EqualsNoCase(name, "arc-e")) && r.overwrite) t += " /r";
        return c;
    }

    std::span<const ExitCodePair> exitCodeTable(std::string_view) const override { return {}; }
};

}  // namespace

std::unique_ptr<ArchiverBackend> MakeArcArchiver() { return std::make_unique<ArcArchiver>(); }

}  // namespace orvane
