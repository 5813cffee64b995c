// The confidence test: both engines through their adapters over a tree of
// real files, headless, with its trace lines and counts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "operations/confidence_test.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "platform/outlog.h"
#include "support/recording_host.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::testing;

namespace {

class Confidence : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        fs::create_directories(tmp / "scratch");
        ChooseTempDirectory((tmp / "scratch").string());
        Services().tracePath = (tmp / "orvane.log").string();
    }
    void TearDown() override { ResetProgramState(); }
    std::vector<std::string> TraceLines() {
        if (Services().traceFile) std::fflush(Services().traceFile);
        std::vector<std::string> lines;
        std::string all = ReadFile(tmp / "orvane.log");
        std::size_t pos = 0;
        while (pos < all.size()) {
            std::size_t nl = all.find('\n', pos);
            if (nl == std::string::npos) nl = all.size();
            lines.push_back(all.substr(pos, nl - pos));
            pos = nl + 1;
        }
        return lines;
    }
    bool Traced(std::string_view line) {
        for (const auto& l : TraceLines())
            if (l == line) return true;
        return false;
    }
    bool TracedStartingWith(std::string_view prefix) {
        for (const auto& l : TraceLines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // The work directory is gone afterwards: nothing is left in scratch.
    void ExpectScratchEmpty() { EXPECT_TRUE(fs::is_empty(tmp / "scratch")); }

    TempDir tmp;
    ScriptedUi ui;
};

// A few hundred files of every kind the engines meet.
int MakeVariedTree(const fs::path& root) {
    int nonEmpty = 0;
    for (int i = 0; i < 120; ++i) {
        WriteFile(root / ("text/t" + std::to_string(i) + ".txt"), TextOfSize(1 + i * 977 % 70000, i));
        ++nonEmpty;
    }
    for (int i = 0; i < 60; ++i) {
        WriteFile(root / ("bin/sub" + std::to_string(i % 4) + "/r" + std::to_string(i) + ".bin"),
                  RandomBytes(1 + i * 4099 % 90000, 1000 + i));
        ++nonEmpty;
    }
    for (int i = 0; i < 40; ++i) {
        WriteFile(root / ("zeros/z" + std::to_string(i) + ".dat"), std::string(1 + i * 31337 % 300000, '\0'));
        ++nonEmpty;
    }
    for (int i = 0; i < 30; ++i) {
        // Long and odd names: the archive keeps their 8.3 form.
        WriteFile(root / ("names/a rather long name number " + std::to_string(i) + ".extension"), "blank");
        WriteFile(root / ("names/long_name_without_blanks_" + std::to_string(i) + ".extension"), "long");
        WriteFile(root / ("names/comma,semi;plus+" + std::to_string(i) + ".txt"), "odd");
        nonEmpty += 3;
    }
    WriteFile(root / "names/résumé.txt", "accents");
    WriteFile(root / "names/inner.zip", TextOfSize(5000, 5));
    WriteFile(root / "big/large.log", TextOfSize(1500000, 6) + RandomBytes(500000, 7));
    nonEmpty += 3;
    for (int i = 0; i < 20; ++i) WriteFile(root / ("empty/e" + std::to_string(i)), "");
    WriteFile(root / ".hidden/skipped.txt", "never walked");
    return nonEmpty;
}

TEST_F(Confidence, VariedTreeReportsNoErrors) {
    int files = MakeVariedTree(tmp / "tree");
    ConfidenceResult r = RunConfidenceWalk((tmp / "tree").string());
    EXPECT_TRUE(r.ran);
    EXPECT_FALSE(r.aborted);
    EXPECT_EQ(r.tested, files);
    EXPECT_EQ(r.errors, 0) << ReadFile(tmp / "orvane.log");
    EXPECT_TRUE(Traced("*dir  " + (tmp / "tree").string() + "/*.*"));
    EXPECT_TRUE(Traced("*done " + (tmp / "tree/text").string()));
    EXPECT_FALSE(TracedStartingWith("*testing " + (tmp / "tree/.hidden").string()));
    EXPECT_TRUE(Traced("*skipping file with blank in filename: " +
                       (tmp / "tree/names/a rather long name number 0.extension").string()));
    ExpectScratchEmpty();
}

// A fault injected into the round trip is found and counted.
TEST_F(Confidence, DamagedCopyCountsAsAnError) {
    WriteFile(tmp / "tree/a.txt", TextOfSize(40000, 1));
    WriteFile(tmp / "tree/b.txt", TextOfSize(40000, 2));
    WriteFile(tmp / "tree/c.txt", TextOfSize(40000, 3));
    std::string damaged;
    ConfidenceTestHooks().afterExtract = [&](const std::string& copy) {
        if (copy.find("B.TXT") == std::string::npos) return;
        damaged = copy;
        int fd = ::open(copy.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "X", 1, 20000), 1);
        ::close(fd);
    };
    ConfidenceResult r = RunConfidenceWalk((tmp / "tree").string());
    EXPECT_EQ(r.tested, 3);
    EXPECT_EQ(r.errors, 1);
    EXPECT_FALSE(damaged.empty());
    EXPECT_TRUE(Traced("*compare error"));
    EXPECT_TRUE(Traced("*compare error " + (tmp / "tree/b.txt").string() + " " + damaged));
    ExpectScratchEmpty();
}

// Three files, one of them empty: two are tested. Zipping goes through the
// adapter with DOS names; without the unzip engine the extraction fails.
TEST_F(Confidence, EmptyFilesAreNotTestedAndEveryStepIsTraced) {
    WriteFile(tmp / "tree/one.txt", "one");
    WriteFile(tmp / "tree/two.txt", "two");
    WriteFile(tmp / "tree/zero.txt", "");
    ConfidenceResult r = RunConfidenceWalk((tmp / "tree").string());
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.tested, 2);
    EXPECT_EQ(r.errors, 0);
    EXPECT_TRUE(Traced("*testing " + (tmp / "tree/one.txt").string()));
    EXPECT_FALSE(TracedStartingWith("*testing " + (tmp / "tree/zero.txt").string()));
    EXPECT_FALSE(Traced("*zip error"));
    EXPECT_TRUE(Traced("Action: Add Recurse: no Save Full Path: no"));
    // The settings the test forces (read by value: the record is packed).
    EXPECT_EQ(static_cast<int>(Options().recurse), 0);
    EXPECT_EQ(static_cast<int>(Options().saveDirInfo), 0);
    EXPECT_EQ(static_cast<int>(Options().internalZip), 1);
    EXPECT_EQ(static_cast<int>(Options().internalUnzip), 1);
    EXPECT_FALSE(CurrentSettings().saveOnExit);
    ExpectScratchEmpty();
}

// An abort at the first pump of the zip engine stops the whole walk.
TEST_F(Confidence, AbortInTheZipEngineStopsTheWalk) {
    WriteFile(tmp / "tree/a.bin", RandomBytes(400000, 1));
    WriteFile(tmp / "tree/b.bin", RandomBytes(400000, 2));
    RecordingHost host;
    host.abortAtPump(1);
    Adapters().host = &host;
    ConfidenceResult r = RunConfidenceWalk((tmp / "tree").string());
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.tested, 0);   // the file it was aborted on is not a tested one
    EXPECT_EQ(r.errors, 0);
    EXPECT_TRUE(Traced("*aborted zip"));
    EXPECT_FALSE(TracedStartingWith("*testing " + (tmp / "tree/b.bin").string()));
    ExpectScratchEmpty();
}

// An aborted run's summary says it was aborted and counts only what was
// finished; it never reads like a completed test.
TEST_F(Confidence, AnAbortedRunIsReportedAsAborted) {
    WriteFile(tmp / "tree/a.txt", "small");
    WriteFile(tmp / "tree/b.bin", RandomBytes(400000, 2));
    WriteFile(tmp / "tree/c.txt", "never reached");
    RecordingHost host;
    Adapters().host = &host;
    // a.txt goes through whole; the first pump of b.bin's run aborts it.
    ConfidenceTestHooks().afterExtract = [&](const std::string&) { host.abortAtPump(host.pumps() + 1); };
    ui.answer(MsgResult::Yes);
    std::string status;
    Services().window.statusText = [&](std::string_view t) { status = std::string(t); };
    ConfidenceResult r = RunConfidenceTest((tmp / "tree").string(), nullptr);
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.aborted);
    EXPECT_EQ(r.tested, 1);
    EXPECT_FALSE(TracedStartingWith("*testing " + (tmp / "tree/c.txt").string()));
    ASSERT_EQ(ui.messages().size(), 3u) << ui.transcript();
    EXPECT_EQ(ui.last()->text, "The Confidence Test was aborted.\n\r1 files tested before the abort\n\r"
                               "0 errors\n\rsee " + (tmp / "orvane.log").string() + " for details");
    EXPECT_EQ(ui.last()->icon, MsgIcon::Warning);
    EXPECT_EQ(status, "aborted");
    ExpectScratchEmpty();
}

// Without a work directory the test stops with its message and says the
// program is to stay (a declined test ends it).
TEST_F(Confidence, NoWorkDirectoryStopsTheTestOnly) {
    WriteFile(tmp / "tree/a.txt", "a");
    fs::remove_all(tmp / "scratch");   // the chosen temporary directory is gone
    ui.answer(MsgResult::Yes);
    ConfidenceResult r = RunConfidenceTest((tmp / "tree").string(), nullptr);
    EXPECT_FALSE(r.ran);
    EXPECT_TRUE(r.noWorkDirectory);
    EXPECT_EQ(r.tested, 0);
    EXPECT_TRUE(ui.shown(358)) << ui.transcript();
    EXPECT_EQ(ui.messages().size(), 3u) << ui.transcript();   // question, hint, the error; no summary

    ui.clear();
    ui.answer(MsgResult::No);
    r = RunConfidenceTest((tmp / "tree").string(), nullptr);
    EXPECT_FALSE(r.noWorkDirectory);
}

// The temporary directory is never walked into from outside, and only it
// is passed over; Shift ends a listing.
TEST_F(Confidence, TemporaryDirectoryAndShiftEndTheListing) {
    WriteFile(tmp / "scratch/inside.txt", "x");
    WriteFile(tmp / "a.txt", "a");
    WriteFile(tmp / "z/after.txt", "after the temporary directory");
    ChooseTempDirectory((tmp / "scratch").string());
    ConfidenceResult r = RunConfidenceWalk(tmp.path().string());
    EXPECT_TRUE(Traced("*skipping temp directory " + (tmp / "scratch").string() + "/"));
    EXPECT_FALSE(TracedStartingWith("*testing " + (tmp / "scratch").string()));
    EXPECT_TRUE(Traced("*testing " + (tmp / "z/after.txt").string()));
    EXPECT_TRUE(Traced("*skipping the trace log"));   // it lies in the tree, growing
    EXPECT_EQ(r.errors, 0) << ReadFile(tmp / "orvane.log");
    fs::remove(tmp / "scratch/inside.txt");
    fs::remove_all(tmp / "z");

    WriteFile(tmp / "s/1.txt", "1");
    WriteFile(tmp / "s/2.txt", "2");
    int asked = 0;
    ConfidenceTestHooks().shiftHeld = [&] { return ++asked > 1; };
    r = RunConfidenceWalk((tmp / "s").string());
    EXPECT_EQ(r.tested, 1);
}

// A tree inside the temporary directory, or the temporary directory itself,
// is tested whole, subdirectories too; only the test's own work directory
// is passed over.
TEST_F(Confidence, ATreeInsideTheTemporaryDirectoryIsTestedWhole) {
    const fs::path temp = tmp / "scratch";
    WriteFile(temp / "tree/top.txt", "top");
    WriteFile(temp / "tree/sub/one.txt", "one");
    WriteFile(temp / "tree/sub/deeper/two.txt", "two");
    WriteFile(temp / "tree/zz/three.txt", "three");
    for (const fs::path& root : {temp / "tree", temp}) {
        ConfidenceResult r = RunConfidenceWalk(root.string());
        EXPECT_TRUE(r.ran) << root;
        EXPECT_FALSE(r.aborted) << root;
        EXPECT_EQ(r.tested, 4) << root << "\n" << ReadFile(tmp / "orvane.log");
        EXPECT_EQ(r.errors, 0) << root;
        EXPECT_TRUE(Traced("*testing " + (temp / "tree/sub/deeper/two.txt").string())) << root;
        EXPECT_FALSE(TracedStartingWith("*skipping temp directory")) << root;
        EXPECT_FALSE(TracedStartingWith("*testing " + temp.string() + "/qv")) << root;
    }
    EXPECT_TRUE(TracedStartingWith("*skipping work directory " + temp.string() + "/qv"));
    fs::remove_all(temp / "tree");
    ExpectScratchEmpty();
}

// The program's start: the question (No ends it untested), the hint, the
// summary with the counts and the trace log's name.
TEST_F(Confidence, QuestionsAndSummary) {
    WriteFile(tmp / "tree/one.txt", "one");
    ui.answer(MsgResult::No);
    ConfidenceResult r = RunConfidenceTest("  " + (tmp / "tree").string(), nullptr);
    EXPECT_FALSE(r.ran);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, "Should Orvane test all files in " + (tmp / "tree").string() +
                                         " and subdirectories?\n\rThis may take a while.");
    EXPECT_EQ(ui.messages()[0].caption, "Confidence Test");
    EXPECT_EQ(ui.messages()[0].buttons, MsgButtons::YesNo);

    ui.clear();
    ui.answer(MsgResult::Yes);
    std::string status;
    Services().window.statusText = [&](std::string_view t) { status = std::string(t); };
    r = RunConfidenceTest((tmp / "tree").string(), nullptr);
    EXPECT_TRUE(r.ran);
    ASSERT_EQ(ui.messages().size(), 3u) << ui.transcript();
    EXPECT_EQ(ui.messages()[1].text, "To abort the test Click on the Orvane window after the test starts.");
    EXPECT_EQ(ui.last()->text, "1 files tested\n\r" + std::to_string(r.errors) + " errors\n\rsee " +
                                   (tmp / "orvane.log").string() + " for details");
    EXPECT_EQ(ui.last()->caption, "Confidence Test");
    EXPECT_EQ(status, "done!");
}

}  // namespace
