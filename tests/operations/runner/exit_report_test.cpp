// What the user is told about an archiver's exit code: the table walk with
// its carried texts, the reports of each kind, and the dialogs.
#include "operations/runner/exit_report.h"

#include <gtest/gtest.h>

#include "catalogue/list.h"
#include "operations/runner/exit_tables.h"
#include "operations/runner/runner.h"
#include "platform/dialog_numbers.h"
#include "platform/misc.h"
#include "platform/texts.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane {
namespace {

using testing::kArjTable;
using testing::kLhaTable;
using testing::kPkunzipTable;
using testing::kPkzipTable;

// The expected numbers follow from a walk in stored order that remembers the last nonzero message.
// PKZIP code 20 has message 0, so it takes 334 from the pair for 4, across 5 to 11 and 19. Code 12
// is stored after 29 and brings its own 368. Sorting a table by code would change these results:
// 19 to 23 would then follow 18 and carry 414.
TEST(ExitCodeWalk, TheCarriedTextOfTheFirstMatchingPair) {
    struct Case {
        const char* table;
        std::span<const ExitCodePair> pairs;
        int code;
        int text;  // 0: no pair has the code
    } cases[] = {
        {"PKZIP", kPkzipTable, 1, 366},      {"PKZIP", kPkzipTable, 3, 367},  // carried from 2
        {"PKZIP", kPkzipTable, 5, 334},      {"PKZIP", kPkzipTable, 11, 334},
        {"PKZIP", kPkzipTable, 20, 334},  // 19 to 23 follow 11 in the stored order
        {"PKZIP", kPkzipTable, 29, 334},     {"PKZIP", kPkzipTable, 12, 368},
        {"PKZIP", kPkzipTable, 14, 370},     {"PKZIP", kPkzipTable, 18, 414},
        {"PKZIP", kPkzipTable, 26, 420},     {"PKZIP", kPkzipTable, 24, 0},
        {"PKZIP", kPkzipTable, 0, 0},        {"PKUNZIP", kPkunzipTable, 8, 334},
        {"PKUNZIP", kPkunzipTable, 9, 369},  {"PKUNZIP", kPkunzipTable, 12, 0},
        {"PKUNZIP", kPkunzipTable, 50, 370}, {"PKUNZIP", kPkunzipTable, 51, 375},
        {"LHA", kLhaTable, 3, 378},          {"LHA", kLhaTable, 219, 0},
        {"ARJ", kArjTable, 8, 334},          {"ARJ", kArjTable, 9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExitCodeTextNumber(c.pairs, c.code), c.text) << c.table << " " << c.code;
    // A table whose first pair carries nothing yet says "Unrecognized error".
    constexpr ExitCodePair kOpening[] = {{7, 0}, {8, 380}};
    // Code 7 matches a pair with message 0 before any text has been carried, so the result is 388
    // and not 0, which stands for a code without a pair.
    EXPECT_EQ(ExitCodeTextNumber(kOpening, 7), 388);
    EXPECT_EQ(ExitCodeTextNumber(kOpening, 8), 380);
}

// A message of 0 means "use the carried text" and is no text number, so the loop skips it and
// looks up the others.
TEST(ExitCodeWalk, EveryTextOfTheTablesIsInTheTextTable) {
    for (std::span<const ExitCodePair> t :
         {std::span<const ExitCodePair>(kPkzipTable), std::span<const ExitCodePair>(kPkunzipTable),
          std::span<const ExitCodePair>(kLhaTable), std::span<const ExitCodePair>(kArjTable)})
        for (const ExitCodePair& p : t)
            if (p.message) {
                EXPECT_TRUE(HasText(p.message)) << p.message;
            }
    // Codes 14 of PKZIP and 50 of PKUNZIP: the archivers document them as a
    // full disk.
    EXPECT_EQ(LoadText(370), "Disk full");
}

// A carried text is reported under the code that was asked for: PKZIP 5 takes its text from the
// pair for 4 but still says "Error 5". A code without a pair gives "Unknown error" and its number,
// as any code does with an empty table. LHA 219 is the exception: it has no pair either, yet its
// report is empty, while 220 is unknown as usual.
TEST(ExitCodeWalk, TheReportTexts) {
    EXPECT_EQ(ExitCodeReport(kPkzipTable, 5), "Error 5:\r\nOut of memory");
    EXPECT_EQ(ExitCodeReport(kPkzipTable, 14), "Error 14:\r\nDisk full");
    EXPECT_EQ(ExitCodeReport(kPkunzipTable, 12), "Unknown error 12");
    EXPECT_EQ(ExitCodeReport(kLhaTable, 219), "");
    EXPECT_EQ(ExitCodeReport(kLhaTable, 220), "Unknown error 220");
    EXPECT_EQ(ExitCodeReport({}, 1), "Unknown error 1");
}

// The program's own backends report every code as the archivers' documents
// (the tables above) say.
TEST(ExitCodeWalk, TheProgramsBackendsGiveTheDocumentedTexts) {
    // The standard archivers are registered on a reset state, so the lookups below meet them and
    // not the table backends of the fixture.
    orvane::testing::ResetProgramState();
    RegisterStandardArchivers();
    struct Case {
        ArchiveKind kind;
        const char* label;
        std::span<const ExitCodePair> documented;
    } cases[] = {
        {KIND_ZIP, "PKZIP", kPkzipTable},
        {KIND_ZIP, "PKUNZIP", kPkunzipTable},
        {KIND_LZH, "LHA", kLhaTable},
        {KIND_ARJ, "ARJ", kArjTable},
    };
    for (const Case& c : cases) {
        // PKZIP and PKUNZIP share the backend of KIND_ZIP; only the label passed to exitCodeTable
        // tells their tables apart.
        const ArchiverBackend* backend = ArchiverForKind(c.kind);
        ASSERT_NE(backend, nullptr) << c.label;
        // The range takes in 0, the gaps between the stored codes, LHA's silent 219 and codes past
        // 255, so a pair too many in a backend's table shows up as well as a missing one.
        for (int code = 0; code <= 260; ++code)
            EXPECT_EQ(ExitCodeReport(backend->exitCodeTable(c.label), code), ExitCodeReport(c.documented, code))
                << c.label << " " << code;
    }
    orvane::testing::ResetProgramState();
}

// Runs the reports against the table backends, with scripted answers in place of real dialogs.
// Opening the last output is replaced by a counter, so a test can tell whether it was asked for.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvane::testing::ResetProgramState();
        orvane::testing::RegisterTableBackends();
        // The callback holds the fixture's this pointer, so it may be called only while the
        // fixture lives.
        Runner().viewLastOutput = [this] { ++viewed; };
    }
    void TearDown() override { orvane::testing::ResetProgramState(); }

    // The text the dialog 2400 was given, answered with `view`.
    void answerError(bool view) {
        // The answer is queued here and runs later, when the dialog opens, so view is captured by
        // value. The return value is 1 either way; the choice to see the output travels in
        // viewOutput.
        ui.answerDialog([this, view](int number, DialogState& state) {
            EXPECT_EQ(number, kDialogDosCommandError);
            auto& s = dynamic_cast<DosCommandErrorState&>(state);
            dialogText = s.text;
            s.viewOutput = view;
            return 1;
        });
    }

    orvane::testing::ScriptedUi ui;
    std::string dialogText;
    int viewed = 0;
};

TEST_F(ReportTest, EachKindReportsFromItsTable) {
    struct Case {
        ArchiveKind kind;
        const char* label;
        int code;
        const char* text;  // empty: nothing shown
    } cases[] = {
        {KIND_ZIP, "PKZIP", 5, "Error 5:\r\nOut of memory"},
        {KIND_ZIP, "PKUNZIP", 12, "Unknown error 12"},
        {KIND_ZIP, "PKUNZIP", 1, "Error 1:\r\nWarning error (such as failed CRC check)"},
        {KIND_ZIP, "PKZIP", 1, "Error 1:\r\nBad file name or file specification"},
        {KIND_LZH, "LHA", 2, "Error 2:\r\nFatal error.  Process terminated without transactions"},
        {KIND_LZH, "LHA", 219, ""},
        {KIND_ARJ, "ARJ", 7, "Error 7:\r\nSimple user error (bad parameters)"},
        {KIND_ARJ, "ARJ", 300, "Unknown error 300"},
    };
    for (const Case& c : cases) {
        ui.clear();
        dialogText.clear();
        const bool shows = *c.text != '\0';
        // An answer is queued only when a dialog is due. For LHA 219 the text is empty, and no
        // dialog may appear.
        if (shows) answerError(false);
        // The result is 1 even when nothing is shown, so it does not tell whether the user saw a
        // report.
        EXPECT_EQ(ReportExitCode(c.kind, c.label, c.code), 1);
        EXPECT_EQ(ui.dialogs().size(), shows ? 1u : 0u) << c.label << " " << c.code;
        EXPECT_EQ(dialogText, c.text) << c.label << " " << c.code;
        EXPECT_TRUE(ui.messages().empty()) << ui.transcript();
    }
    EXPECT_EQ(viewed, 0);
}

// ARC's table backend has an empty table, which would read as "Unknown error 1". This kind gets
// message 406 instead, and the output is opened without a dialog to ask for it.
TEST_F(ReportTest, ArcSaysErrorExtractingThenShowsTheOutput) {
    EXPECT_EQ(ReportExitCode(KIND_ARC, "ARC", 1), 1);
    EXPECT_TRUE(ui.shown(406, 74)) << ui.transcript();
    EXPECT_TRUE(ui.dialogs().empty());
    EXPECT_EQ(viewed, 1);
}

// No table backend is registered for TAR, unlike ARC, whose backend merely has no pairs. The stop
// arrives as an exception, which lets the test go on and check that message 560 was shown.
TEST_F(ReportTest, AKindWithoutArchiverIsAnInternalError) {
    EXPECT_THROW(ReportExitCode(KIND_TAR, "TAR", 1), orvane::testing::ProgramStopped);
    EXPECT_TRUE(ui.shown(560)) << ui.transcript();
}

TEST_F(ReportTest, TheDialogIsTracedLeavesTheBusyStateAndMayOpenTheOutput) {
    orvane::testing::TempDir dir;
    Services().traceOn = true;
    Services().tracePath = (dir / "trace.log").string();
    EnterBusy();
    // Starts as true so that the check below also fails if the dialog never runs.
    bool busyDuring = true;
    ui.answerDialog([&](int, DialogState& state) {
        busyDuring = Services().busy;
        dynamic_cast<DosCommandErrorState&>(state).viewOutput = true;
        return 1;
    });
    ShowDosCommandError("Error 3:\r\nError in ZIP file");
    EXPECT_FALSE(busyDuring);
    // The busy state entered above is not taken up again once the dialog has closed.
    EXPECT_FALSE(Services().busy);
    EXPECT_EQ(viewed, 1);
    // OK (or closing) opens nothing.
    answerError(false);
    ShowDosCommandError("Unknown error 9");
    EXPECT_EQ(viewed, 1);
    EXPECT_EQ(dialogText, "Unknown error 9");
    // Both texts are traced in call order, whatever the answer was, with one newline after each
    // and the inner CR LF kept.
    EXPECT_EQ(orvane::testing::ReadTextFile(dir / "trace.log"),
              "Error 3:\r\nError in ZIP file\nUnknown error 9\n");
    ResetServices();  // closes the trace before the directory goes
}

}  // namespace
}  // namespace orvane
