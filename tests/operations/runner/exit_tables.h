// Test backends that carry the exit-code tables of the DOS archivers as
// their documentation gives them, in their stored order, so that the walk
// and the reports can be checked without the real backends.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "operations/archivers/archiver.h"

namespace orvane::testing {

// PKZIP: 1, 2, 3, 4 ... 11, 19 ... 23, 29, 12 ... 18, 26.
inline constexpr ExitCodePair kPkzipTable[] = {
    {1, 366}, {2, 367}, {3, 0},   {4, 334}, {5, 0},   {6, 0},   {7, 0},   {8, 0},   {9, 0},
    {10, 0},  {11, 0},  {19, 0},  {20, 0},  {21, 0},  {22, 0},  {23, 0},  {29, 0},  {12, 368},
    {13, 369}, {14, 370}, {15, 371}, {16, 372}, {17, 373}, {18, 414}, {26, 420},
};
// Codes 3 and 5 to 8 carry the text before them: 3 gives 367, and 5 to 8 give 334.
inline constexpr ExitCodePair kPkunzipTable[] = {
    {1, 374}, {2, 367}, {3, 0}, {4, 334}, {5, 0}, {6, 0}, {7, 0}, {8, 0},
    {9, 369}, {10, 372}, {11, 368}, {50, 370}, {51, 375},
};
// Neither this table nor the ARJ one has a zero message, so nothing is carried in them.
inline constexpr ExitCodePair kLhaTable[] = {{1, 376}, {2, 377}, {3, 378}};
inline constexpr ExitCodePair kArjTable[] = {
    {1, 379}, {2, 380}, {3, 381}, {4, 382}, {5, 383}, {6, 384}, {7, 385}, {8, 334},
};

// Supplies exit-code tables and no command line: command() gives nullopt for any request. The role
// fixed at construction selects the table.
class TableBackend final : public ArchiverBackend {
public:
    explicit TableBackend(ProgramRole role) : role_(role) {}
    std::string_view family() const override { return "table"; }
    ProgramRole role() const override { return role_; }
    std::optional<DosCommand> command(const ArchiverRequest&) const override { return std::nullopt; }
    // Only the Zip role looks at the label, and any label but "PKUNZIP" gets the PKZIP table. The
    // spans point at the constants above, so they outlive the backend.
    std::span<const ExitCodePair> exitCodeTable(std::string_view label) const override {
        switch (role_) {
        // The two arrays differ in length and so in type; converting both to a span gives the
        // conditional one common type.
        case ProgramRole::Zip: return label == "PKUNZIP" ? std::span<const ExitCodePair>(kPkunzipTable)
                                                         : std::span<const ExitCodePair>(kPkzipTable);
        case ProgramRole::Lha: return kLhaTable;
        case ProgramRole::Arj: return kArjTable;
        default: return {};
        }
    }

private:
    ProgramRole role_;
};

// Arc is registered although its table is empty, so that its kind is found and takes its own way
// of reporting.
inline void RegisterTableBackends() {
    for (ProgramRole r : {ProgramRole::Zip, ProgramRole::Lha, ProgramRole::Arj, ProgramRole::Arc})
        RegisterArchiver(std::make_unique<TableBackend>(r));
}

}  // namespace orvane::testing
