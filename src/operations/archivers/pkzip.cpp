// PKZIP and PKUNZIP: the commands of ZIP archives that the engines leave to
// the user's programs, and the two programs' exit codes. PKZIP adds and
// deletes; PKUNZIP extracts and tests.
#include <array>

#include "operations/archivers/families.h"

namespace orvane {
namespace {

// The method letter after "-e": PKZIP 1 knows size and speed, PKZIP 2 five
// levels from maximum to none.
constexpr std::array<std::string_view, 2> kGeneration1Methods = {"x", "s"};
constexpr std::array<std::string_view, 5> kGeneration2Methods = {"x", "n", "f", "s", "0"};

std::string_view MethodLetter(const ArchiverRequest& r) {
    if (r.generation >= 2) {
        const auto level = static_cast<std::size_t>(r.zipCompression);
        return level < kGeneration2Methods.size() ? kGeneration2Methods[level] : kGeneration2Methods[0];
    }
    return r.altCompression == 1 ? kGeneration1Methods[1] : kGeneration1Methods[0];
}

// Disk spanning cannot be offered on this platform (no program here asks
// for the next disk), so a move always keeps its update letter.
std::string_view ActionLetter(const ArchiverRequest& r) {
    switch (r.operation) {
    case ArchiverOperation::Freshen: return r.archiveExists ? "f" : "a";
    case ArchiverOperation::Update: return "u";
    case ArchiverOperation::Move: return "mu";
    default: return "a";
    }
}

std::string PasswordSwitch(const ArchiverRequest& r) {
    return r.password.empty() ? std::string() : "-s\"" + r.password + "\"";
}

// PKZIP's table is stored with the out-of-memory codes together, so the
// codes 19 to 23 and 29 carry the text of 4; the order is part of the table.
constexpr ExitCodePair kPkzipCodes[] = {
    {1, 366},  {2, 367},  {3, 0},    {4, 334},  {5, 0},    {6, 0},    {7, 0},    {8, 0},  {9, 0},
    {10, 0},   {11, 0},   {19, 0},   {20, 0},   {21, 0},   {22, 0},   {23, 0},   {29, 0}, {12, 368},
    {13, 369}, {14, 370}, {15, 371}, {16, 372}, {17, 373}, {18, 414}, {26, 420},
};

constexpr ExitCodePair kPkunzipCodes[] = {
    {1, 374}, {2, 367}, {3, 0},    {4, 334},  {5, 0},    {6, 0},    {7, 0},
    {8, 0},   {9, 369}, {10, 372}, {11, 368}, {50, 370}, {51, 375},
};

class PkzipArchiver final : public ArchiverBackend {
public:
    std::string_view family() const override { return "PKZIP/PKUNZIP"; }
    ProgramRole role() const override { return ProgramRole::Zip; }

    std::optional<DosCommand> command(const ArchiverRequest& r) const override {
        if (!RequestCanPass(r)) return std::nullopt;
        DosCommand c;
        c.password = r.password;
        std::string& t = c.text;
        t = QuoteArgument(r.program);
        switch (r.operation) {
        case ArchiverOperation::Add:
        case ArchiverOperation::Freshen:
        case ArchiverOperation::Update:
        case ArchiverOperation::Move:
            c.label = "PKZIP";
            if (r.generation >= 2) t += r.memorySwitches;
            if (!r.workDirectory.empty()) t += " -b" + QuoteArgument(r.workDirectory);
            if (!r.password.empty()) t += " " + PasswordSwitch(r);
            t += " -";
            t += ActionLetter(r);
            t += " -e";
            t += MethodLetter(r);
            t += " ";
            if (r.recurse) t += "-r -p ";
            if (r.saveDirInfo) t += "-P ";
            t += QuoteArgument(r.archive) + " " + MemberText(r.members);
            return c;
        case ArchiverOperation::Delete:
            c.label = "PKZIP";
            if (r.generation >= 2) t += r.memorySwitches;
            if (!r.workDirectory.empty()) t += " -b" + QuoteArgument(r.workDirectory);
            t += " -d " + QuoteArgument(r.archive) + " " + MemberText(r.members);
            return c;
        case ArchiverOperation::Extract:
            c.label = "PKUNZIP";
            t += r.memorySwitches;
            if (!r.password.empty()) t += " " + PasswordSwitch(r);
            t += " ";
            if (r.usePaths) t += "-d ";
            if (r.overwrite) t += "-o ";
            t += QuoteArgument(r.archive) + " " + QuoteArgument(r.target) + " " + MemberText(r.members);
            return c;
        case ArchiverOperation::Test:
            c.label = "PKUNZIP";
            t += r.memorySwitches;
            t += " -t ";
            if (!r.password.empty()) t += PasswordSwitch(r) + " ";
            t += QuoteArgument(r.archive);
            return c;
        }
        return std::nullopt;
    }

    std::span<const ExitCodePair> exitCodeTable(std::string_view programLabel) const override {
        if (programLabel == "PKUNZIP") return kPkunzipCodes;
        return kPkzipCodes;
    }
};

}  // namespace

std::unique_ptr<ArchiverBackend> MakePkzipArchiver() { return std::make_unique<PkzipArchiver>(); }

}  // namespace orvane
