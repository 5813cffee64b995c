// Changing existing archives: what is not touched stays byte for byte, and
// the decisions (update, freshen, delete, move) follow the disk files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "formats/cp437.h"
#include "formats/utf8.h"
#include "support/testdata.h"
#include "zipsupport.h"

namespace fs = std::filesystem;
using namespace orvane::testing;
using namespace orvane::zip;

namespace {

// Every member of `before` except those named in `changed` is in `after`
// with exactly the same local header, data and descriptor bytes.
void ExpectUntouched(const RawZip& before, const RawZip& after, const std::vector<std::string>& changed) {
    // The loop walks `before` alone, so a member that exists only in `after` goes unnoticed here.
    // Callers that care about additions check the member count or look the name up themselves.
    for (const RawMember& m : before.members) {
        if (std::find(changed.begin(), changed.end(), m.name) != changed.end()) continue;
        const RawMember* n = after.find(m.name);
        // A fatal assertion in a helper returns from the helper only. The calling test carries on
        // after it, with the failure recorded.
        ASSERT_NE(n, nullptr) << m.name;
        EXPECT_EQ(n->localBytes, m.localBytes) << m.name;
        // These fields live in the central directory, so the local bytes above say nothing about
        // them. The member's offset is left out of the comparison, because it rightly shifts when
        // an earlier member grows, shrinks or goes.
        EXPECT_EQ(n->centralExtra, m.centralExtra) << m.name;
        EXPECT_EQ(n->comment, m.comment) << m.name;
        EXPECT_EQ(n->madeBy, m.madeBy) << m.name;
        EXPECT_EQ(n->externalAttr, m.externalAttr) << m.name;
    }
}

// Both tools unpack the members in test mode and check their CRCs, so the archive is judged by
// readers that share no code with the engine. Both must be installed where the tests run.
void ExpectPeersAccept(const fs::path& zip) {
    ToolResult s = RunTool({"7zz", "t", zip.string()});
    EXPECT_EQ(s.status, 0) << s.output;
    ToolResult u = RunTool({"unzip", "-tq", zip.string()});
    EXPECT_EQ(u.status, 0) << u.output;
}

// The first file member, by the name a user would type for it.
std::string FirstFileMember(const RawZip& z, std::string& raw) {
    // Two names come out of this: `raw` gets the bytes as stored, for lookups with RawZip::find,
    // and the return value is the UTF-8 form with forward slashes, for the disk and the job.
    // Mixing them up breaks lookups for names that are stored in CP437 or with backslashes.
    for (const auto& m : z.members) {
        // A trailing slash marks a directory entry, which has no content to update.
        if (m.name.empty() || m.name.back() == '/') continue;
        raw = m.name;
        // Plain ASCII is valid UTF-8 too and passes through unchanged; CP437 decoding is the
        // fallback for names whose bytes do not form valid UTF-8.
        std::string name = orvane::IsValidUtf8(m.name) ? m.name : orvane::Cp437ToUtf8(m.name);
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    }
    // With no file member, `raw` keeps whatever the caller had in it, so the empty return value is
    // the one to test.
    return {};
}

// Archives made by zip, by 7zz and by ourselves.
const char* kFixtures[] = {"zip/deflate-normal.zip", "zip/7z-utf8-flag.zip", "zip/with-comment.zip",
                           "zip/stored.zip",         "zip/flat-noextra.zip", "zip/comment-6000.zip",
                           "zip/unicode-infozip.zip", "zip/dos-cp437-names.zip", "zip/7z-bzip2.zip",
                           "zip/sfx-unzipsfx-adjusted.zip"};

// The parameter is a fixture path relative to the test data, resolved through DataPath.
class FixtureUpdate : public ::testing::TestWithParam<const char*> {};

// One archive goes through four jobs, and each step starts from what the one before left:
// original, added, updated, deleted. Each snapshot is compared with the snapshot just before it,
// so the steps cannot be reordered on their own.
TEST_P(FixtureUpdate, AddUpdateFreshenDeleteKeepUntouchedMembers) {
    TempDir tmp;
    fs::path zip = tmp / "a.zip";
    fs::copy_file(DataPath(GetParam()), zip);
    RawZip original = ReadRawZip(zip);
    ASSERT_TRUE(original.ok) << original.error;
    // These are the bytes in front of the archive proper, such as the program of a self-extracting
    // file. Where the prefix length is 0, both sides of the later comparisons are empty strings
    // and match trivially.
    std::string prefix = ReadFile(zip).substr(0, original.prefix);
    // The jobs below name their files relative to the working directory, so it has to be the
    // temporary one.
    ChangeDir cd(tmp.path());

    // Add a new file.
    WriteFile(tmp / "new file.txt", TextOfSize(5000, 11));
    ZipOutcome o = RunZip(Job(zip, ZIP_ACTION_ADD, {"new file.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip added = ReadRawZip(zip);
    ASSERT_TRUE(added.ok) << added.error;
    EXPECT_EQ(added.members.size(), original.members.size() + 1);
    ExpectUntouched(original, added, {});
    EXPECT_NE(added.find("new file.txt"), nullptr);
    EXPECT_EQ(added.comment, original.comment);
    EXPECT_EQ(ReadFile(zip).substr(0, original.prefix), prefix);
    EXPECT_EQ(added.prefix, original.prefix);

    // Update one member from a newer disk file, by its stored path.
    std::string victimRaw;
    std::string victim = FirstFileMember(original, victimRaw);
    ASSERT_FALSE(victim.empty());
    std::string fresh = TextOfSize(3000, 12);
    // The file is written just now, which makes it newer than the member packed in the fixture; an
    // update would otherwise pass it over.
    WriteFile(tmp / victim, fresh);
    auto job = Job(zip, ZIP_ACTION_UPDATE, {victim});
    // Without stored paths a name is cut to its last part, and a victim inside a directory would
    // not meet its own member.
    job.storePaths = true;
    o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip updated = ReadRawZip(zip);
    ASSERT_TRUE(updated.ok) << updated.error;
    // The comparison is with `added`, not `original`, so the file added a moment ago has to
    // survive the update as well.
    ExpectUntouched(added, updated, {victimRaw});
    const RawMember* v = updated.find(victimRaw);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->usize, fresh.size());
    // An equal count shows that the disk file replaced its member instead of being stored beside
    // it under a differently encoded name.
    EXPECT_EQ(updated.members.size(), added.members.size());
    // The member keeps its place in the archive's order.
    EXPECT_EQ(updated.members[0].name, added.members[0].name);

    // Freshen: nothing is newer now, so nothing to do, and nothing added.
    WriteFile(tmp / "never.txt", "x");
    // The victim has the same time as the member just made from it, and never.txt is on disk but
    // not in the archive. Freshen has to refuse both, for different reasons, which leaves it
    // nothing to do.
    job = Job(zip, ZIP_ACTION_FRESHEN, {victim, "never.txt"});
    job.storePaths = true;
    o = RunZip(job);
    EXPECT_EQ(o.result, ZIP_ERR_NOTHING) << o.host.transcript();
    EXPECT_EQ(ReadRawZip(zip).members.size(), updated.members.size());

    // Delete the new file again.
    o = RunZip(Job(zip, ZIP_ACTION_DELETE, {"new file.txt"}));
    // Delete picks members, not disk files: "new file.txt" is still in the temporary directory and
    // plays no part in this step.
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip deleted = ReadRawZip(zip);
    ASSERT_TRUE(deleted.ok) << deleted.error;
    EXPECT_EQ(deleted.find("new file.txt"), nullptr);
    ExpectUntouched(updated, deleted, {"new file.txt"});
    EXPECT_EQ(ReadFile(zip).substr(0, original.prefix), prefix);
    // Support for bzip2 is a build option of unzip, so the bzip2 fixture is checked with 7zz
    // alone.
    if (std::string(GetParam()).find("bzip2") == std::string::npos) ExpectPeersAccept(zip);
    else EXPECT_EQ(RunTool({"7zz", "t", zip.string()}).status, 0);
    EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureUpdate, ::testing::ValuesIn(kFixtures));

TEST(ZipUpdate, OurOwnArchiveKeepsUntouchedMembers) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    // The sizes run from 1000 (i = 0) to 10500 (i = 19), each with its own seed, so a member
    // copied from the wrong offset would not match by chance.
    for (int i = 0; i < 20; ++i) WriteFile(tmp / ("f" + std::to_string(i) + ".txt"), TextOfSize(1000 + i * 500, i));
    ZipOutcome o = RunZip(Job(tmp / "own.zip", ZIP_ACTION_ADD, {"*.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip before = ReadRawZip(tmp / "own.zip");
    ASSERT_EQ(before.members.size(), 20u);
    WriteFile(tmp / "f7.txt", "changed");
    // DOS times count in steps of two seconds, and the file was packed only a moment ago. A date
    // far ahead makes f7.txt newer beyond doubt, however fast the test runs.
    SetMtime(tmp / "f7.txt", LocalSeconds(2030, 1, 1, 0, 0, 0));
    // The pattern matches the 20 files again, but 19 of them still have the time of their member,
    // so only f7.txt is packed anew.
    o = RunZip(Job(tmp / "own.zip", ZIP_ACTION_UPDATE, {"*.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip after = ReadRawZip(tmp / "own.zip");
    ExpectUntouched(before, after, {"f7.txt"});
    // The word "changed" is 7 bytes long.
    EXPECT_EQ(after.find("f7.txt")->usize, 7u);
    ExpectPeersAccept(tmp / "own.zip");
}

// What the engine says while it writes: the base name to the status line,
// the whole name to the log; deletions to both.
TEST(ZipUpdate, TextsGoToTheStatusLineAndTheLog) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "d/a.txt", "a");
    // The old date makes the rewrite further down count as newer without any waiting.
    SetMtime(tmp / "d/a.txt", LocalSeconds(2020, 1, 1, 0, 0, 0));
    auto job = Job(tmp / "t.zip", ZIP_ACTION_ADD, {"d/a.txt"});
    job.storePaths = true;
    ASSERT_EQ(RunZip(job).result, 0);
    WriteFile(tmp / "d/a.txt", "a2");
    WriteFile(tmp / "d/b.txt", "b");
    // Only the names change; the job is still an add with stored paths. An add reports "updating"
    // for a name the archive already has and "  Adding" for a new one, so one run shows both
    // texts.
    job.names = {"d/a.txt", "d/b.txt"};
    ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0);
    std::vector<std::pair<int, std::string>> texts;
    // For a text message, `param` says where the text goes: status line, log or both. The pairs
    // keep the order of the calls, so the comparison below also fixes that the status text comes
    // before the log text of the same file.
    for (const auto& m : o.host.log)
        if (m.kind == HostMessage::Text) texts.emplace_back(m.param, m.text);
    // The two blanks in "  Adding" bring it to the eight characters of "updating", so the names
    // line up.
    EXPECT_EQ(texts, (std::vector<std::pair<int, std::string>>{{ENGINE_TEXT_STATUS_ONLY, "updating a.txt"},
                                                               {ENGINE_TEXT_LOG_ONLY, "updating d/a.txt"},
                                                               {ENGINE_TEXT_STATUS_ONLY, "  Adding b.txt"},
                                                               {ENGINE_TEXT_LOG_ONLY, "  Adding d/b.txt"}}));
    o = RunZip(Job(tmp / "t.zip", ZIP_ACTION_DELETE, {"d/a.txt"}));
    ASSERT_EQ(o.result, 0);
    // A deletion is announced once with the whole name, not as a pair of short and long texts.
    EXPECT_EQ(o.host.of(HostMessage::Text), std::vector<std::string>{"deleting d/a.txt"});
    for (const auto& m : o.host.log) {
        if (m.kind == HostMessage::Text) {
            EXPECT_EQ(m.param, ENGINE_TEXT_STATUS_AND_LOG);
        }
    }
    EXPECT_EQ(o.host.log.back().kind, HostMessage::Progress) << "the meter ends full";
}

// A Linux name that is not UTF-8 (Latin-1 bytes) is stored as its bytes
// and found again by them: an update replaces it instead of adding a twin.
TEST(ZipUpdate, NamesThatAreNotUtf8AreFoundAgain) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    // The byte E9 would open a three-byte sequence in UTF-8, but a dot follows instead of a
    // continuation byte, so the name is invalid as UTF-8. The dot also ends the hex escape, since
    // it is not a hex digit.
    const std::string latin1 = "caf\xe9.txt";
    WriteFile(tmp / latin1, "one");
    SetMtime(tmp / latin1, LocalSeconds(2020, 1, 1, 0, 0, 0));
    ASSERT_EQ(RunZip(Job(tmp / "l.zip", ZIP_ACTION_ADD, {latin1})).result, 0);
    WriteFile(tmp / latin1, "two, newer");
    ZipOutcome o = RunZip(Job(tmp / "l.zip", ZIP_ACTION_UPDATE, {latin1}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip z = ReadRawZip(tmp / "l.zip");
    ASSERT_EQ(z.members.size(), 1u);
    EXPECT_EQ(z.members[0].name, latin1);
    // Bit 11 of the flags declares the name to be UTF-8. It must be clear here, or readers would
    // try to decode bytes that are not.
    EXPECT_EQ(z.members[0].flags & 0x0800, 0);
    // "two, newer" is 10 bytes and "one" is 3, so the size tells that the member holds the second
    // content.
    EXPECT_EQ(z.members[0].usize, 10u);
    fs::create_directories(tmp / "x");
    // Unpacking with unzip shows that the raw name bytes come back as the same Linux file name.
    ASSERT_EQ(RunTool({"unzip", "-q", (tmp / "l.zip").string(), "-d", (tmp / "x").string()}).status, 0);
    EXPECT_EQ(ReadFile(tmp / "x" / latin1), "two, newer");
}

TEST(ZipUpdate, EqualDosTimeLeavesTheMember) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "a.txt", "first");
    // An odd second is chosen on purpose: DOS time cannot hold 9 s, so the member is stored with
    // 10 s.
    SetMtime(tmp / "a.txt", LocalSeconds(2022, 5, 6, 7, 8, 9));
    ASSERT_EQ(RunZip(Job(tmp / "t.zip", ZIP_ACTION_ADD, {"a.txt"})).result, 0);
    std::string before = ReadFile(tmp / "t.zip");
    // Same two-second step (9 s rounds up to 10 s, so does 10 s).
    SetMtime(tmp / "a.txt", LocalSeconds(2022, 5, 6, 7, 8, 10));
    ZipOutcome o = RunZip(Job(tmp / "t.zip", ZIP_ACTION_UPDATE, {"a.txt"}));
    // Having nothing to do is a result of its own, reported with one error text that names the
    // archive, and the file on disk must come out byte for byte the same.
    EXPECT_EQ(o.result, ZIP_ERR_NOTHING);
    ASSERT_EQ(o.host.of(HostMessage::Error).size(), 1u);
    EXPECT_EQ(o.host.of(HostMessage::Error)[0], "Error: Nothing to do! (" + (tmp / "t.zip").string() + ")");
    EXPECT_EQ(o.host.log.back().param, 7002);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole archives.
    EXPECT_TRUE(ReadFile(tmp / "t.zip") == before);
    // One second later is the next step: now it is newer.
    SetMtime(tmp / "a.txt", LocalSeconds(2022, 5, 6, 7, 8, 11));
    o = RunZip(Job(tmp / "t.zip", ZIP_ACTION_UPDATE, {"a.txt"}));
    // 11 s rounds up to 12 s, which is later than the 10 s in the member, so this run does write.
    EXPECT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_NE(ReadFile(tmp / "t.zip"), before);
}

TEST(ZipUpdate, MoveDeletesOnlyWhatIsSafelyInTheArchive) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "same.txt", "same content");
    WriteFile(tmp / "differs.txt", "old content");
    SetMtime(tmp / "same.txt", LocalSeconds(2022, 1, 1, 0, 0, 0));
    SetMtime(tmp / "differs.txt", LocalSeconds(2022, 1, 1, 0, 0, 0));
    ASSERT_EQ(RunZip(Job(tmp / "m.zip", ZIP_ACTION_ADD, {"same.txt", "differs.txt"})).result, 0);
    RawZip before = ReadRawZip(tmp / "m.zip");
    // Same DOS time, but different bytes: the member says nothing about
    // this file, so a move must not delete it.
    WriteFile(tmp / "differs.txt", "new content");
    // The time is put back after the rewrite, because writing sets it to now. Without this line
    // the file would count as newer, be packed again and then rightly be deleted.
    SetMtime(tmp / "differs.txt", LocalSeconds(2022, 1, 1, 0, 0, 0));
    WriteFile(tmp / "dir/new.txt", "new");
    // The three names cover three situations: a current member with equal bytes, a current member
    // with other bytes, and a directory with a file that is new to the archive.
    auto job = Job(tmp / "m.zip", ZIP_ACTION_UPDATE, {"same.txt", "differs.txt", "dir"});
    job.move = true;
    job.recurse = true;
    job.storePaths = true;
    ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip after = ReadRawZip(tmp / "m.zip");
    // Neither old member is packed again. The move decides about same.txt and differs.txt by
    // comparing them with members that stay as they are.
    ExpectUntouched(before, after, {});
    EXPECT_NE(after.find("dir/new.txt"), nullptr);
    // With recursion and stored paths the directory gets an entry of its own, beside the file in
    // it.
    EXPECT_NE(after.find("dir/"), nullptr);
    EXPECT_FALSE(fs::exists(tmp / "same.txt"));      // up to date, same bytes
    EXPECT_TRUE(fs::exists(tmp / "differs.txt"));    // up to date by time only
    EXPECT_TRUE(o.host.hasWarning("differs.txt"));
    EXPECT_FALSE(fs::exists(tmp / "dir/new.txt"));   // written by this run
    EXPECT_FALSE(fs::exists(tmp / "dir"));           // empty now
    EXPECT_EQ(ReadFile(tmp / "differs.txt"), "new content");
}

// A file written to after its content went into the archive is not the
// member any more: a move leaves it.
TEST(ZipUpdate, MoveKeepsAFileChangedAfterItWasRead) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "busy.log", "first lines\n");
    WriteFile(tmp / "quiet.txt", "done\n");
    // The hook runs once the contents have been read but before the move deletes its sources,
    // which is the gap in which another program could still write to the file.
    Hooks().beforeReplace = [&] {
        std::FILE* f = std::fopen((tmp / "busy.log").c_str(), "ab");
        std::fputs("a line written meanwhile\n", f);
        std::fclose(f);
    };
    auto job = Job(tmp / "m.zip", ZIP_ACTION_ADD, {"busy.log", "quiet.txt"});
    job.move = true;
    ZipOutcome o = RunZip(job);
    // The hook holds a reference to this test's `tmp`, so it has to go before the test ends. It is
    // reset ahead of the assertions because a failing ASSERT returns at once and would leave it
    // set for the next test.
    ResetZipHooks();
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_FALSE(fs::exists(tmp / "quiet.txt"));
    ASSERT_TRUE(fs::exists(tmp / "busy.log"));
    EXPECT_EQ(ReadFile(tmp / "busy.log"), "first lines\na line written meanwhile\n");
    EXPECT_TRUE(o.host.hasWarning("not deleted, differs from its member: busy.log"));
    // The member has the 12 bytes of "first lines\n", so the appended line is in the disk file
    // alone, and deleting that file would have lost it.
    EXPECT_EQ(ReadRawZip(tmp / "m.zip").find("busy.log")->usize, 12u);
}

// A move deletes a file only when the file the run read is, at the moment of
// the unlink, in the state it had when the read began: a change during the
// read (the member may then hold a mix of old and new parts) or after it
// keeps the file, whatever the change leaves of its size and times.
TEST(ZipUpdate, MoveDeletesOnlyAFileUnchangedFromTheStartOfItsRead) {
    using Action = std::function<void(const fs::path&)>;
    // Same size, new bytes over the start, which the compressor has read.
    const Action overwriteStart = [](const fs::path& p) {
        // The file is opened without O_TRUNC, so its size stays the same and cannot give the
        // change away.
        int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "CHANGED", 7, 0), 7);
        ::close(fd);
    };
    // Null times mean "now" for both stamps. The bytes stay equal, and the file is kept all the
    // same: its state has changed since the read began.
    const Action touch = [](const fs::path& p) { ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), nullptr, 0), 0); };
    // New bytes of the same size, and the old modification time put back:
    // only the change time tells.
    const Action overwriteKeepingTime = [&](const fs::path& p) {
        // The times are saved before the overwrite and restored after it; in any other order the
        // new modification time would be the one put back. The change time cannot be set by a
        // program, and utimensat itself moves it on.
        struct stat st;
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        overwriteStart(p);
        // utimensat expects the access time first and the modification time second.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    };
    // Another file under the name, with the same bytes and times.
    const Action swap = [](const fs::path& p) {
        struct stat st;
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        fs::path other = p.string() + ".new";
        fs::copy_file(p, other);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
        // The rename puts a different inode under the name. Bytes, size and modification time are
        // equal, so what remains to tell the two apart is the identity of the file and its change
        // time.
        fs::rename(other, p);
    };
    // `deleted` says whether f.txt is gone after the move. A null `warning` means the run must
    // give no warning at all, not that warnings are ignored.
    struct Case {
        const char* what;
        Action duringRead, afterRead;
        bool deleted;
        const char* warning;
        int result;
    };
    const Case cases[] = {
        {"unchanged", nullptr, nullptr, true, nullptr, 0},
        {"rewritten during the read", overwriteStart, nullptr, false, "file changed while it was read: f.txt",
         ZIP_ERR_NOT_FOUND},
        {"touched after the read", nullptr, touch, false, "not deleted, differs from its member: f.txt", 0},
        {"rewritten after the read, time put back", nullptr, overwriteKeepingTime, false,
         "not deleted, differs from its member: f.txt", 0},
        {"replaced by a copy", nullptr, swap, false, "not deleted, differs from its member: f.txt", 0},
    };
    const std::string content = TextOfSize(300000, 5);   // more than one read block
    // Method 0 stores and -1 leads to deflate, as the trace text says. Both are run so that the
    // rule is checked with and without compression.
    for (int method : {-1, 0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (method ? ", deflated" : ", stored"));
            TempDir tmp;
            ChangeDir cd(tmp.path());
            WriteFile(tmp / "f.txt", content);
            WriteFile(tmp / "g.txt", "another file, left alone\n");
            // The hook can be called several times for one file, and the counter lets the change
            // happen on the first call only. It advances only for f.txt in a case that has an
            // action, because the conditions before it cut the test short.
            int reads = 0;
            Hooks().duringRead = [&](std::string_view disk) {
                if (disk == "f.txt" && c.duringRead && reads++ == 0) c.duringRead(tmp / "f.txt");
            };
            // An empty std::function tests as false, so a case without an action for this moment
            // passes through both hooks untouched.
            Hooks().beforeReplace = [&] {
                if (c.afterRead) c.afterRead(tmp / "f.txt");
            };
            auto job = Job(tmp / "m.zip", ZIP_ACTION_ADD, {"f.txt", "g.txt"});
            job.move = true;
            job.method = method;
            job.level = method ? 5 : 0;
            ZipOutcome o = RunZip(job);
            // The hooks refer to `tmp`, `reads` and `c` of this pass, so they are cleared before
            // the assertions and before the next pass sets its own.
            ResetZipHooks();
            EXPECT_EQ(o.result, c.result) << o.host.transcript();
            EXPECT_EQ(fs::exists(tmp / "f.txt"), !c.deleted) << o.host.transcript();
            // g.txt is deleted in every case, also when the run ends with ZIP_ERR_NOT_FOUND:
            // keeping one file does not stop the move for the others.
            EXPECT_FALSE(fs::exists(tmp / "g.txt"));
            if (c.warning) {
                EXPECT_TRUE(o.host.hasWarning(c.warning)) << o.host.transcript();
            } else {
                EXPECT_TRUE(o.host.of(HostMessage::Warning).empty()) << o.host.transcript();
            }
            // A change during the read gives two warnings, one from the reading and one from the
            // refused deletion. The table names the first, and the second is checked here.
            if (c.duringRead) {
                EXPECT_TRUE(o.host.hasWarning("not deleted, differs from its member: f.txt"));
            }
            RawZip z = ReadRawZip(tmp / "m.zip");
            ASSERT_TRUE(z.ok) << z.error;
            ASSERT_NE(z.find("f.txt"), nullptr);
            // The member is written even if its file changed under the read. No action alters the
            // length of f.txt, so the full size is expected in every case.
            EXPECT_EQ(z.find("f.txt")->usize, content.size());
        }
    }
}

TEST(ZipUpdate, FreshenReplacesOnlyNewerMembersAndNeverAdds) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "a.txt", "a1");
    WriteFile(tmp / "b.txt", "b1");
    SetMtime(tmp / "a.txt", LocalSeconds(2020, 1, 1, 0, 0, 0));
    // b.txt keeps this time for the rest of the test, equal to that of its member, so freshen has
    // no reason to replace it.
    SetMtime(tmp / "b.txt", LocalSeconds(2020, 1, 1, 0, 0, 0));
    ASSERT_EQ(RunZip(Job(tmp / "f.zip", ZIP_ACTION_ADD, {"a.txt", "b.txt"})).result, 0);
    WriteFile(tmp / "a.txt", "a2 newer");
    WriteFile(tmp / "c.txt", "not a member");
    // On disk the pattern matches a.txt, b.txt, c.txt and the archive itself. Only a.txt is both a
    // member and newer.
    ZipOutcome o = RunZip(Job(tmp / "f.zip", ZIP_ACTION_FRESHEN, {"*.*"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip z = ReadRawZip(tmp / "f.zip");
    ASSERT_EQ(z.members.size(), 2u);
    // "a2 newer" has 8 bytes against 2 for the old "a1"; b.txt below keeps its 2.
    EXPECT_EQ(z.find("a.txt")->usize, 8u);
    EXPECT_EQ(z.find("b.txt")->usize, 2u);
    EXPECT_EQ(z.find("c.txt"), nullptr);
}

TEST(ZipUpdate, ArchiveIsLeftOutOfItsOwnWildcard) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "one.txt", "1");
    WriteFile(tmp / "two.dat", "2");
    ASSERT_EQ(RunZip(Job(tmp / "self.zip", ZIP_ACTION_ADD, {"one.txt"})).result, 0);
    ZipOutcome o = RunZip(Job(tmp / "self.zip", ZIP_ACTION_ADD, {"*.*"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip z = ReadRawZip(tmp / "self.zip");
    // The pattern matches three names on disk, and the archive drops out, which leaves one.txt and
    // two.dat. one.txt is already a member and is not stored twice.
    EXPECT_EQ(z.members.size(), 2u);
    EXPECT_EQ(z.find("self.zip"), nullptr);
    // Also when the archive is named through another path (a link).
    fs::create_symlink(tmp / "self.zip", tmp / "link.zip");
    o = RunZip(Job(tmp / "link.zip", ZIP_ACTION_ADD, {"*.zip"}));
    // "*.zip" matches both self.zip and link.zip, and both lead to the archive being written. With
    // those left out no input remains.
    EXPECT_EQ(o.result, ZIP_ERR_NOTHING) << o.host.transcript();
    // The link has to stay a link and must not turn into a regular file in its place.
    EXPECT_TRUE(fs::is_symlink(tmp / "link.zip"));
}

TEST(ZipUpdate, StorePathsOffWithRecurseKeepsThePathBelowTheBase) {
    TempDir tmp;
    WriteFile(tmp / "work/a.txt", "a");
    WriteFile(tmp / "work/sub/b.txt", "b");
    WriteFile(tmp / "work/sub/deeper/c.txt", "c");
    WriteFile(tmp / "work/sub/skip.dat", "d");
    // The directory in front of the pattern, work, is the base. Its own path is dropped, but what
    // lies below it stays in the names, or files of the same name in different subdirectories
    // would collide.
    auto job = Job(tmp / "r.zip", ZIP_ACTION_ADD, {(tmp / "work/*.txt").string()});
    job.recurse = true;
    ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip z = ReadRawZip(tmp / "r.zip");
    // skip.dat does not match the pattern, which holds in the subdirectories too, so three of the
    // four files are packed.
    ASSERT_EQ(z.members.size(), 3u) << o.host.transcript();
    EXPECT_NE(z.find("a.txt"), nullptr);
    EXPECT_NE(z.find("sub/b.txt"), nullptr);
    EXPECT_NE(z.find("sub/deeper/c.txt"), nullptr);
}

TEST(ZipUpdate, TwoDiskFilesWithOneArchiveNameStopBeforeWriting) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "x/a.txt", "x");
    WriteFile(tmp / "y/a.txt", "y");
    // Stored paths are off, so both files would become a.txt. The run has to notice this before it
    // creates anything, hence the checks below that neither the archive nor a temporary file is
    // there.
    ZipOutcome o = RunZip(Job(tmp / "dup.zip", ZIP_ACTION_ADD, {"x/a.txt", "y/a.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_REQUEST);
    EXPECT_TRUE(o.host.hasWarning("name in zip file repeated: a.txt"));
    EXPECT_TRUE(o.host.hasWarning("  first full name: x/a.txt"));
    EXPECT_TRUE(o.host.hasWarning(" second full name: y/a.txt"));
    ASSERT_EQ(o.host.of(HostMessage::Error).size(), 1u);
    EXPECT_EQ(o.host.of(HostMessage::Error)[0], "Error: Invalid ZIP request (cannot repeat names in zip file)");
    EXPECT_FALSE(fs::exists(tmp / "dup.zip"));
    EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
    // The same file named twice is one file.
    o = RunZip(Job(tmp / "dup.zip", ZIP_ACTION_ADD, {"x/a.txt", "x/a.txt"}));
    // A repeated name is a conflict only between different files; here both arguments lead to
    // x/a.txt.
    EXPECT_EQ(o.result, 0) << o.host.transcript();
}

TEST(ZipUpdate, FileRemovedAfterCollectionIsAWarningAndResult18) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "keep.txt", "kept member");
    SetMtime(tmp / "keep.txt", LocalSeconds(2020, 1, 1, 0, 0, 0));
    ASSERT_EQ(RunZip(Job(tmp / "v.zip", ZIP_ACTION_ADD, {"keep.txt"})).result, 0);
    RawZip before = ReadRawZip(tmp / "v.zip");
    WriteFile(tmp / "keep.txt", "newer, but gone before it is read");
    WriteFile(tmp / "gone.txt", "gone");
    WriteFile(tmp / "stays.txt", "stays");
    // The hook runs after the run has chosen its files and before it opens them, so the two files
    // vanish although they are already on the list.
    Hooks().afterDecide = [&] {
        fs::remove(tmp / "keep.txt");
        fs::remove(tmp / "gone.txt");
    };
    ZipOutcome o = RunZip(Job(tmp / "v.zip", ZIP_ACTION_ADD, {"keep.txt", "gone.txt", "stays.txt"}));
    ResetZipHooks();
    // The run finishes and writes the archive, and still returns a nonzero result. The cause shows
    // up in warnings alone; there is no error text.
    EXPECT_EQ(o.result, ZIP_ERR_NOT_FOUND) << o.host.transcript();
    EXPECT_TRUE(o.host.hasWarning("Warning: could not open for reading: keep.txt"));
    // keep.txt has an older member to fall back on, which is copied over as it was. gone.txt has
    // none, so it is simply left out.
    EXPECT_TRUE(o.host.hasWarning("Warning: will just copy entry over: keep.txt"));
    EXPECT_TRUE(o.host.hasWarning("Warning: could not open for reading: gone.txt"));
    EXPECT_TRUE(o.host.of(HostMessage::Error).empty());
    RawZip after = ReadRawZip(tmp / "v.zip");
    ASSERT_TRUE(after.ok);
    ExpectUntouched(before, after, {});
    EXPECT_EQ(after.find("gone.txt"), nullptr);
    EXPECT_NE(after.find("stays.txt"), nullptr);
    ExpectPeersAccept(tmp / "v.zip");
}

TEST(ZipUpdate, DeleteEverythingLeavesTheEndRecordAndComment) {
    TempDir tmp;
    fs::copy_file(DataPath("zip/with-comment.zip"), tmp / "c.zip");
    RawZip before = ReadRawZip(tmp / "c.zip");
    ASSERT_FALSE(before.comment.empty());
    ZipOutcome o = RunZip(Job(tmp / "c.zip", ZIP_ACTION_DELETE, {"*.*"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    // An end record without its comment takes 22 bytes, so the size shows that no local header or
    // central entry is left behind.
    EXPECT_EQ(fs::file_size(tmp / "c.zip"), 22 + before.comment.size());
    RawZip after = ReadRawZip(tmp / "c.zip");
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_TRUE(after.members.empty());
    EXPECT_EQ(after.comment, before.comment);
    // The texts name every member that went.
    auto texts = o.host.of(HostMessage::Text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "deleting readme.txt"), texts.end());

    // A self-extracting archive keeps its program.
    fs::copy_file(DataPath("zip/sfx-unzipsfx-adjusted.zip"), tmp / "s.zip");
    // This reading is taken before the deletions, because the prefix length and the comment are
    // needed to work out the size the file must have in the end.
    RawZip sfx = ReadRawZip(tmp / "s.zip");
    o = RunZip(Job(tmp / "s.zip", ZIP_ACTION_DELETE, {"*"}));
    EXPECT_EQ(o.result, ZIP_ERR_NOTHING) << o.host.transcript();   // "*" matches no name with a dot
    o = RunZip(Job(tmp / "s.zip", ZIP_ACTION_DELETE, {"*.*"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    // Three parts remain: the program in front, the 22 bytes of the end record and the comment.
    EXPECT_EQ(fs::file_size(tmp / "s.zip"), sfx.prefix + 22 + sfx.comment.size());
    EXPECT_EQ(ReadFile(tmp / "s.zip").substr(0, sfx.prefix), ReadFile(DataPath("zip/sfx-unzipsfx-adjusted.zip")).substr(0, sfx.prefix));
}

TEST(ZipUpdate, DeleteByPatternAndUnmatchedNames) {
    TempDir tmp;
    fs::copy_file(DataPath("zip/deflate-normal.zip"), tmp / "d.zip");
    RawZip before = ReadRawZip(tmp / "d.zip");
    // One name that matches nothing costs a warning as long as another name finds something.
    // Alone, as in the last step of this test, it leaves nothing to do.
    ZipOutcome o = RunZip(Job(tmp / "d.zip", ZIP_ACTION_DELETE, {"docs/*.*", "nosuch.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_TRUE(o.host.hasWarning("Warning: name not matched: nosuch.txt"));
    RawZip after = ReadRawZip(tmp / "d.zip");
    for (const auto& m : before.members) {
        // rfind with start position 0 can match at the beginning only, so this tests for the
        // prefix "docs/". The next line then demands both directions: members below docs/ are
        // gone, and the others are still there.
        bool gone = m.name.rfind("docs/", 0) == 0;
        EXPECT_EQ(after.find(m.name) == nullptr, gone) << m.name;
    }
    o = RunZip(Job(tmp / "d.zip", ZIP_ACTION_DELETE, {"nosuch.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_NOTHING);
}

TEST(ZipUpdate, ReplacedMemberLosesTheOldFilesTimestamps) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    WriteFile(tmp / "t.txt", "old");
    SetMtime(tmp / "t.txt", LocalSeconds(2019, 2, 3, 4, 5, 6));
    // This archive comes from zip, which records the times in a "UT" extra field as well as in the
    // DOS fields.
    ASSERT_EQ(RunTool({"zip", "-q", "iz.zip", "t.txt"}, tmp.path()).status, 0);
    // The test proves nothing unless the old member really has the extra field, so that is made
    // sure of first.
    ASSERT_NE(ReadRawZip(tmp / "iz.zip").members[0].centralExtra.find("UT"), std::string::npos);
    WriteFile(tmp / "t.txt", "new text");
    SetMtime(tmp / "t.txt", LocalSeconds(2024, 6, 7, 8, 9, 10));
    ZipOutcome o = RunZip(Job(tmp / "iz.zip", ZIP_ACTION_UPDATE, {"t.txt"}));
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    fs::create_directories(tmp / "out");
    ASSERT_EQ(RunTool({"unzip", "-q", (tmp / "iz.zip").string(), "-d", (tmp / "out").string()}).status, 0);
    EXPECT_EQ(ReadFile(tmp / "out/t.txt"), "new text");
    struct stat st;
    ASSERT_EQ(::stat((tmp / "out/t.txt").c_str(), &st), 0);
    // unzip prefers the time in a "UT" field to the DOS time, so an old field kept with the new
    // content would bring back the 2019 date. The second is even, so the DOS time can hold it
    // exactly.
    EXPECT_EQ(st.st_mtime, LocalSeconds(2024, 6, 7, 8, 9, 10));
}

TEST(ZipUpdate, NothingToDoAndUnmatchedNames) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    ZipOutcome o = RunZip(Job(tmp / "n.zip", ZIP_ACTION_ADD, {"*.none", "missing.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_NOTHING);
    EXPECT_TRUE(o.host.hasWarning("Warning: name not matched: *.none"));
    EXPECT_TRUE(o.host.hasWarning("Warning: name not matched: missing.txt"));
    // A run that finds no input must not leave an empty archive behind.
    EXPECT_FALSE(fs::exists(tmp / "n.zip"));
    o = RunZip(Job(tmp / "n.zip", ZIP_ACTION_UPDATE, {"missing.txt"}));
    EXPECT_TRUE(o.host.hasWarning((tmp / "n.zip").string() + " not found or empty"));
}

TEST(ZipUpdate, WildcardsMatchTheDosWayAndLiteralNamesStayLiteral) {
    TempDir tmp;
    ChangeDir cd(tmp.path());
    // Each file contains its own name. star*.txt is a legal Linux name with a real asterisk in it,
    // for the case where a name looks like a pattern.
    for (const char* n : {"a.txt", "b.TXT", "noext", "c.dat", "star*.txt"}) WriteFile(tmp / n, n);
    // The first row leaves out b.TXT, so matching respects case. The second gives noext alone,
    // since a lone "*" does not cover names with a dot.
    struct Case {
        const char* given;
        std::vector<std::string> members;
    } cases[] = {
        {"*.txt", {"a.txt", "star*.txt"}},
        {"*", {"noext"}},
        {"?.dat", {"c.dat"}},
        {"star*.txt", {"star*.txt"}},   // names an existing file: that file only
    };
    for (const Case& c : cases) {
        // Each case starts without an archive; otherwise the members of the case before would
        // still be in the list.
        fs::remove(tmp / "w.zip");
        ZipOutcome o = RunZip(Job(tmp / "w.zip", ZIP_ACTION_ADD, {c.given}));
        ASSERT_EQ(o.result, 0) << c.given << "\n" << o.host.transcript();
        RawZip z = ReadRawZip(tmp / "w.zip");
        std::vector<std::string> names;
        for (const auto& m : z.members) names.push_back(m.name);
        // The lists are compared without sorting, so the order of the members in the archive
        // counts too.
        EXPECT_EQ(names, c.members) << c.given;
    }
    // Wildcards are accepted in the last part of a path only. One in the directory part makes the
    // whole request invalid, rather than a name that matches nothing.
    ZipOutcome o = RunZip(Job(tmp / "w.zip", ZIP_ACTION_ADD, {"d*r/x.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_REQUEST);
    EXPECT_EQ(o.host.of(HostMessage::Error)[0], "Error: Invalid ZIP request (d*r/x.txt)");
}

TEST(ZipUpdate, SymlinkedDirectoriesAreNotDescended) {
    TempDir tmp;
    WriteFile(tmp / "tree/real/a.txt", "a");
    WriteFile(tmp / "outside/secret.txt", "s");
    fs::create_directory_symlink(tmp / "outside", tmp / "tree/link");
    // A link to a file is treated differently from the link to a directory above: it is packed
    // under its own name.
    fs::create_symlink(tmp / "tree/real/a.txt", tmp / "tree/alias.txt");
    ChangeDir cd(tmp / "tree");
    // The archive lies beside the tree and not in it, so it cannot turn up among the collected
    // files.
    auto job = Job(tmp / "l.zip", ZIP_ACTION_ADD, {"."});
    job.recurse = true;
    job.storePaths = true;
    ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip z = ReadRawZip(tmp / "l.zip");
    std::vector<std::string> names;
    for (const auto& m : z.members) names.push_back(m.name);
    // The order in which directories are read is not fixed, so the names are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    // Nothing from behind the directory link appears, and there is no entry for the link or for
    // "." itself.
    EXPECT_EQ(names, (std::vector<std::string>{"alias.txt", "real/", "real/a.txt"}));
}

TEST(ZipUpdate, RecurseWithoutWildcardLooksInSubdirectoriesToo) {
    TempDir tmp;
    WriteFile(tmp / "w/notes.txt", "top");
    WriteFile(tmp / "w/sub/notes.txt", "sub");
    WriteFile(tmp / "w/sub/other.txt", "other");
    ChangeDir cd(tmp / "w");
    // The name has no wildcard and exists in the base directory, yet with recursion it also acts
    // as a pattern for the levels below.
    auto job = Job(tmp / "n.zip", ZIP_ACTION_ADD, {"notes.txt"});
    job.recurse = true;
    job.storePaths = true;
    ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    RawZip z = ReadRawZip(tmp / "n.zip");
    std::vector<std::string> names;
    for (const auto& m : z.members) names.push_back(m.name);
    // other.txt does not match and stays out, and sub gets no entry of its own, unlike a directory
    // that is itself named for packing. The file at the top comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "sub/notes.txt"}));
}

}  // namespace
