// Deleting members through the exported ZIP entry point: literal names take
// exactly the members they name, and a long delete reports progress, pumps
// the host and can be stopped without touching the archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/namelist.h"
#include "engine/orvane_engine.h"
#include "support/recording_host.h"
#include "support/testdata.h"
#include "support/zip_builder.h"
#include "support/ziptools.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::testing;
using Names = std::set<std::string>;

namespace {

// Members whose names are patterns, near-patterns, or prefixes of others.
const std::vector<std::string> kTrickyNames = {
    "a*.txt", "abc.txt", "axe.txt", "a.txt", "x.", "x", "[ab].txt", "b.txt", "?", "q",
    "my file.txt", "dir\\back.txt", "dir/other.txt", "docs", "docs/", "docs/readme.txt",
};

// Each file member holds text made from its own name, while names ending in a slash become
// directory entries without data. The tests call this again for each case, because a delete
// changes the archive and the next case must start from the full set of names.
std::string WriteTrickyArchive(const fs::path& path) {
    std::vector<BuildMember> members;
    for (const std::string& n : kTrickyNames) {
        BuildMember m;
        m.name = n;
        if (n.back() != '/') m.data = "content of " + n;
        members.push_back(m);
    }
    WriteFile(path, BuildZip(members));
    return path.string();
}

// Two separate answers: ran is what ZIP returned, that is, whether the engine took the request at
// all, and result is the outcome the engine stored in the request. The second means something only
// if the first is ENGINE_RAN.
struct DeleteRun {
    int ran = -1;
    int result = -1;
};

DeleteRun Delete(const std::string& archive, const std::vector<std::string>& names, bool exact,
                 RecordingHost& host) {
    OwnedNameList list;
    for (auto it = names.rbegin(); it != names.rend(); ++it) EXPECT_TRUE(list.add(*it));
    // The braces zero the fields that are not set below. The request only borrows the archive name
    // and the name list, so archive and list must both outlive the call to ZIP.
    ZipRequest r{};
    r.action = ZIP_ACTION_DELETE;
    r.recurse = 1;   // as the adapter sets it for a delete
    r.method = ZIP_METHOD_DEFLATE;
    r.archive = archive.c_str();
    r.names = list.get();
    r.exactNames = exact ? 1 : 0;
    // The host has to be attached before ZIP runs, since the tests read the warnings, progress and
    // pumps of the run from it.
    host.attach(r);
    DeleteRun d;
    d.ran = ZIP(&r);
    d.result = r.result;
    return d;
}

// The member names as unzip lists them (zipinfo's one-name-per-line form).
Names UnzipNames(const fs::path& archive) {
    ToolResult t = RunTool({"unzip", "-Z1", archive.string()});
    EXPECT_EQ(t.status, 0) << t.output;
    Names out;
    std::istringstream in(t.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.insert(line);
    return out;
}

// Reads the member names with the tests' own parser, as a second opinion beside unzip. A set hides
// order and duplicates, so its size equals the number of members only when the names differ, as
// they do in WriteManyMembers.
Names RawNames(const fs::path& archive) {
    RawZip z = ReadRawZip(archive);
    EXPECT_TRUE(z.ok) << z.error;
    Names out;
    for (const auto& m : z.members) out.insert(m.name);
    return out;
}

// The names expected to survive a delete. A name in gone that is not one of kTrickyNames has no
// effect here.
Names AllBut(const Names& gone) {
    Names out;
    for (const std::string& n : kTrickyNames)
        if (!gone.count(n)) out.insert(n);
    return out;
}

TEST(ZipDelete, LiteralNamesTakeExactlyTheMembersTheyName) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        Names gone;   // stored names that must be gone; every other member stays
    };
    // The names are chosen so that a looser match would take too much. As a pattern, "a*.txt"
    // would also remove abc.txt, axe.txt and a.txt; as a literal it removes one member. Likewise
    // "docs" must leave "docs/" and "docs/readme.txt" alone. Only "dir/back.txt" differs from what
    // it removes: it finds the member stored with a backslash.
    const Case cases[] = {
        {"a star in a name", {"a*.txt"}, {"a*.txt"}},
        {"a trailing dot", {"x."}, {"x."}},
        {"the name without the dot", {"x"}, {"x"}},
        {"brackets", {"[ab].txt"}, {"[ab].txt"}},
        {"a question mark", {"?"}, {"?"}},
        {"a blank", {"my file.txt"}, {"my file.txt"}},
        {"a backslash as stored", {"dir\\back.txt"}, {"dir\\back.txt"}},
        {"a backslash as the list gives it", {"dir/back.txt"}, {"dir\\back.txt"}},
        {"a file that is also a directory prefix", {"docs"}, {"docs"}},
        {"a directory entry alone", {"docs/"}, {"docs/"}},
        {"several names", {"a*.txt", "?", "docs/readme.txt"}, {"a*.txt", "?", "docs/readme.txt"}},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = WriteTrickyArchive(tmp / "t.zip");
        RecordingHost host;
        DeleteRun d = Delete(archive, c.names, true, host);
        ASSERT_EQ(d.ran, ENGINE_RAN);
        ASSERT_EQ(d.result, ZIP_OK) << host.transcript();
        // A warning would mean that a listed name found no member, even though the run as a whole
        // succeeded.
        EXPECT_EQ(host.count(MSG_ENGINE_WARNING), 0u) << host.transcript();
        EXPECT_EQ(RawNames(archive), AllBut(c.gone));
        EXPECT_EQ(UnzipNames(archive), AllBut(c.gone));
        ToolResult t = RunTool({"7zz", "t", archive});
        EXPECT_EQ(t.status, 0) << t.output;
    }
}

TEST(ZipDelete, LiteralNamesThatNameNoMemberChangeNothing) {
    TempDir tmp;
    // Case is kept, and a name is not cleaned up into another member's.
    for (const char* given : {"A*.TXT", "./a.txt", "/a.txt", "*.*", "docs/*.*", "a?c.txt"}) {
        SCOPED_TRACE(given);
        const std::string archive = WriteTrickyArchive(tmp / "n.zip");
        const std::string before = ReadFile(archive);
        RecordingHost host;
        DeleteRun d = Delete(archive, {given}, true, host);
        EXPECT_EQ(d.result, ZIP_ERR_NOTHING) << host.transcript();
        // Comparing the whole list demands exactly one warning, with the name as it was given and
        // not in a converted form.
        EXPECT_EQ(host.texts(MSG_ENGINE_WARNING),
                  std::vector<std::string>{"Warning: name not matched: " + std::string(given)});
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole archives.
        EXPECT_TRUE(ReadFile(archive) == before);
        EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
    }
}

TEST(ZipDelete, WithoutExactModeNamesStayDosPatterns) {
    struct Case {
        const char* given;
        Names gone;
    };
    // The same names as in the literal test reach further here: "x." also takes "x", because a
    // trailing dot in a DOS pattern means no extension. "docs" still takes only the file entry,
    // although Delete sets recurse.
    const Case cases[] = {
        {"a*.txt", {"a*.txt", "abc.txt", "axe.txt", "a.txt"}},
        {"x.", {"x.", "x"}},
        {"docs", {"docs"}},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const std::string archive = WriteTrickyArchive(tmp / "p.zip");
        RecordingHost host;
        DeleteRun d = Delete(archive, {c.given}, false, host);
        ASSERT_EQ(d.result, ZIP_OK) << host.transcript();
        EXPECT_EQ(UnzipNames(archive), AllBut(c.gone));
    }
}

// An archive of `count` stored members of `size` bytes each, behind `prefix`.
std::string WriteManyMembers(const fs::path& path, int count, std::size_t size,
                             const std::string& prefix = {}) {
    std::vector<BuildMember> members;
    for (int i = 0; i < count; ++i) {
        BuildMember m;
        m.name = "m" + std::to_string(i) + ".bin";
        // The number i + 1 gives each member its own data, and the same data on each run.
        m.data = RandomBytes(size, static_cast<unsigned>(i + 1));
        members.push_back(m);
    }
    WriteFile(path, BuildZip(members, prefix));
    // The builder counts offsets from the first member; zip -A makes them
    // count from the start of the file, as in a finished self-extractor.
    if (!prefix.empty()) {
        ToolResult t = RunTool({"zip", "-A", path.string()});
        EXPECT_EQ(t.status, 0) << t.output;
    }
    return path.string();
}

// Picks the even-numbered members in the name format of WriteManyMembers, so the two must change
// together. A count of 400 gives 200 names, from m0.bin to m398.bin; an odd count rounds up, so 5
// gives m0, m2 and m4.
std::vector<std::string> EveryOther(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; i += 2) out.push_back("m" + std::to_string(i) + ".bin");
    return out;
}

TEST(ZipDelete, ALongDeleteShowsProgressAndPumps) {
    struct Case {
        const char* what;
        std::string prefix;
        bool everything;
    };
    const Case cases[] = {
        {"half the members", "", false},
        {"half the members of a self-extracting archive", std::string(50000, 'S'), false},
        {"every member (nothing is copied)", "", true},
    };
    constexpr int kMembers = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string archive = WriteManyMembers(tmp / "many.zip", kMembers, 3000, c.prefix);
        const RawZip before = ReadRawZip(archive);
        ASSERT_TRUE(before.ok) << before.error;
        // The walk covers the prefix and every member: all bytes before the
        // central directory.
        std::uint64_t walked = before.prefix;
        for (const auto& m : before.members) walked += m.localBytes.size();
        // "*.*" works only as a pattern, which is why the Delete call below turns exact mode off
        // for this case. In exact mode it would name no member and the run would end with
        // ZIP_ERR_NOTHING.
        const std::vector<std::string> names =
            c.everything ? std::vector<std::string>{"*.*"} : EveryOther(kMembers);

        RecordingHost host;
        DeleteRun d = Delete(archive, names, !c.everything, host);
        ASSERT_EQ(d.result, ZIP_OK) << host.transcript();

        ASSERT_EQ(host.count(MSG_METER_RANGE), 1u);
        const std::uint64_t range = host.first(MSG_METER_RANGE)->wparam;
        // The division drops a last partial unit, so the range counts whole units only.
        EXPECT_EQ(range, walked / ENGINE_PROGRESS_UNIT);
        const std::vector<std::uint64_t> positions = host.wparams(MSG_ENGINE_PROGRESS);
        ASSERT_FALSE(positions.empty());
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(positions.back(), range) << "the meter ends full";
        // Every member that goes is named, and each text is a progress step
        // with a pump, so the window stays alive even when nothing is copied.
        const std::size_t deleted = c.everything ? kMembers : names.size();
        EXPECT_EQ(host.count(MSG_ENGINE_TEXT), deleted);
        EXPECT_GE(static_cast<std::size_t>(host.pumps()), deleted);
        EXPECT_EQ(RawNames(archive).size(), kMembers - deleted);
        ToolResult t = RunTool({"unzip", "-tq", archive});
        // unzip answers an archive without members with a warning and a status other than 0, so
        // that case is recognised by the text instead.
        if (c.everything) {
            EXPECT_NE(t.output.find("empty"), std::string::npos) << t.output;
        } else {
            EXPECT_EQ(t.status, 0) << t.output;
        }
    }
}

TEST(ZipDelete, AbortAtAnyPumpLeavesTheArchiveAndNoTemporaryFile) {
    TempDir tmp;
    constexpr int kMembers = 300;
    const std::string archive = WriteManyMembers(tmp / "a.zip", kMembers, 5000);
    const std::string before = ReadFile(archive);
    // The first pump, one while members are copied, and the last one.
    RecordingHost counting;
    // A full run first, to learn how many pumps this delete makes. The runs below repeat it on the
    // same bytes with the same names, so the count also tells where the last pump falls. Requiring
    // more than 10 keeps the three positions apart: 11 pumps would give 1, 5 and 11.
    ASSERT_EQ(Delete(archive, EveryOther(kMembers), true, counting).result, ZIP_OK);
    const int pumps = counting.pumps();
    ASSERT_GT(pumps, 10);
    for (int at : {1, pumps / 2, pumps}) {
        SCOPED_TRACE(at);
        // The counting run has already removed half the members, so the archive is put back before
        // each abort.
        WriteFile(archive, before);
        RecordingHost host;
        host.abortAtPump(at);
        DeleteRun d = Delete(archive, EveryOther(kMembers), true, host);
        // An aborted run still counts as one that ran; the abort shows only in result.
        ASSERT_EQ(d.ran, ENGINE_RAN);
        EXPECT_EQ(d.result, ZIP_ABORTED) << host.transcript();
        EXPECT_EQ(host.pumps(), at) << "the run stops at the pump that brought the abort";
        EXPECT_EQ(host.count(MSG_ENGINE_CANCEL_QUERY), 1u);
        EXPECT_EQ(host.count(MSG_ENGINE_ERROR), 0u) << "an abort has no error text";
        EXPECT_TRUE(ReadFile(archive) == before) << "the archive is byte for byte as it was";
        EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
    }
    // "&Continue" at the question goes on where the run was.
    WriteFile(archive, before);
    RecordingHost host;
    // Input at the third pump raises the cancel question, and the false answer declines to cancel.
    // The delete then completes, leaving 150 of the 300 members.
    host.inputAtPump(3);
    host.answerCancelQuery(false);
    EXPECT_EQ(Delete(archive, EveryOther(kMembers), true, host).result, ZIP_OK) << host.transcript();
    EXPECT_EQ(RawNames(archive).size(), static_cast<std::size_t>(kMembers / 2));
}

}  // namespace
