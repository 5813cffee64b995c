// The pieces every family's command text shares: passing one argument
// through the launcher's splitting.
#include "operations/archivers/archiver.h"
#include "operations/archivers/families.h"

namespace orvane {

// Decides which strings can travel as one argument and builds the quoted pieces that the family
// commands are joined from. CanPass is the gate and QuoteArgument relies on it, since quoting adds
// marks around a text but escapes nothing inside. The explicit length 4 keeps the NUL in the
// searched set.
bool CanPass(std::string_view text) {
    // A line end would also split a batch file's command line.
    return text.find_first_of(std::string_view("\"\r\n\0", 4)) == std::string_view::npos;
}

// Only a blank or tab brings quotes, so an empty text comes back empty and not as a pair of
// quotes.
std::string QuoteArgument(std::string_view text) {
    bool blank = false;
    for (char c : text) blank = blank || c == ' ' || c == '\t';
    if (!blank) return std::string(text);
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

bool RequestCanPass(const ArchiverRequest& r) {
    for (std::string_view text :
         {std::string_view(r.program), std::string_view(r.archive), std::string_view(r.members.listFile),
          std::string_view(r.target), std::string_view(r.workDirectory), std::string_view(r.password)})
        if (!CanPass(text)) return false;
    return true;
}

std::string MemberText(const MemberSpec& members) {
    // The quotes enclose the "@" too: "/tmp/a b/QVT1" becomes "@/tmp/a b/QVT1" inside one pair.
    return members.listFile.empty() ? members.text : QuoteArgument("@" + members.listFile);
}

bool NamesExactMembers(const MemberSpec& members) {
    const std::string spec = members.logical();
    return !spec.empty() && spec.find('*') == std::string::npos;
}

std::string TargetPart(std::string_view target) {
    if (target.empty()) return {};
    std::string t(target);
    // Added before quoting, so that the slash ends up inside the quotes.
    if (t.back() != '/') t += '/';
    return QuoteArgument(t) + " ";
}

std::string ProgramBaseName(std::string_view program) {
    // The directory goes first, so a dot in a directory name is not taken for the extension. A
    // leading dot is kept: ".arc" stays whole.
    const std::size_t slash = program.find_last_of('/');
    if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
    const std::size_t dot = program.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) program = program.substr(0, dot);
    return std::string(program);
}

}  // namespace orvane
