// Runs that share an archive: a run holds the archive's lock from reading
// it to its end, a second run waits and then changes nothing, and an archive
// that another program replaced under a run is never renamed over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "engine/archivelock.h"
#include "engine/zip/ziplock.h"
#include "support/testdata.h"
#include "zipsupport.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::testing;
using namespace orvane::zip;

namespace {

const std::string kCli = std::string(ORVANE_BUILD_DIR) + "/src/cli/orvane-cli";

struct ResetSeams {
    ~ResetSeams() {
        ResetZipHooks();
        LockTestHooks() = LockHooks{};
    }
};

std::vector<std::string> Names(const fs::path& zip) {
    std::vector<std::string> out;
    for (const auto& m : ReadRawZip(zip).members) out.push_back(m.name);
    return out;
}

std::string BusyText(const fs::path& zip) {
    return "The archive " + zip.string() + " is being changed by another program; try again when it has finished";
}

// A directory with t.zip holding keep.txt and old.txt, and the files the
// runs name.
struct Scene {
    TempDir tmp;
    fs::path zip = tmp / "t.zip";
    Scene() {
        for (const char* f : {"keep.txt", "old.txt", "a.txt", "b.txt"}) WriteFile(tmp / f, std::string(f) + " data");
        ChangeDir cd(tmp.path());
        EXPECT_EQ(RunZip(Job(zip, ZIP_ACTION_ADD, {"keep.txt", "old.txt"})).result, 0);
    }
};

struct Request {
    const char* what;
    int action;
    bool move;
    std::vector<std::string> names;
    std::vector<std::string> after;   // the members once the run has done its work
};

const Request kRequests[] = {
    {"add", ZIP_ACTION_ADD, false, {"a.txt"}, {"keep.txt", "old.txt", "a.txt"}},
    {"move", ZIP_ACTION_ADD, true, {"a.txt"}, {"keep.txt", "old.txt", "a.txt"}},
    {"delete", ZIP_ACTION_DELETE, false, {"old.txt"}, {"keep.txt"}},
    {"update", ZIP_ACTION_UPDATE, false, {"a.txt"}, {"keep.txt", "old.txt", "a.txt"}},
};

ZipJob JobOf(const Scene& s, const Request& r) {
    ZipJob job = Job(s.zip, r.action, r.names);
    job.move = r.move;
    return job;
}

// Another program holds the lock for as long as the run waits: the run
// gives up with its message and changes nothing, whatever it was asked.
TEST(ZipLock, WhileAnotherHoldsTheLockARunWaitsAndChangesNothing) {
    ResetSeams reset;
    LockTestHooks().wait = std::chrono::milliseconds(150);
    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.what);
        Scene s;
        ChangeDir cd(s.tmp.path());
        const std::string before = ReadFile(s.zip);
        ArchiveLock other;
        ASSERT_EQ(other.tryAcquire(s.zip.string()), ArchiveLock::State::Held);
        ZipOutcome o = RunZip(JobOf(s, r));
        EXPECT_EQ(o.result, ZIP_ERR_CREATE);
        ASSERT_EQ(o.host.of(HostMessage::Error), std::vector<std::string>{BusyText(s.zip)}) << o.host.transcript();
        EXPECT_EQ(o.host.log.back().param, ERR_CLASS_UPDATE_FAILED);
        auto texts = o.host.of(HostMessage::Text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "waiting for another program to finish with " + s.zip.string()),
                  texts.end())
            << o.host.transcript();
        EXPECT_GE(o.host.pumps, 1);
        EXPECT_TRUE(ReadFile(s.zip) == before);
        EXPECT_TRUE(fs::exists(s.tmp / "a.txt"));
        EXPECT_TRUE(TempLeftovers(s.tmp.path()).empty());
    }
}

// Creating an archive takes the lock of its name as well.
TEST(ZipLock, ANewArchiveIsNotCreatedWhileItsNameIsLocked) {
    ResetSeams reset;
    LockTestHooks().wait = std::chrono::milliseconds(0);
    TempDir tmp;
    WriteFile(tmp / "a.txt", "a");
    ChangeDir cd(tmp.path());
    ArchiveLock other;
    ASSERT_EQ(other.tryAcquire((tmp / "new.zip").string()), ArchiveLock::State::Held);
    ZipOutcome o = RunZip(Job(tmp / "new.zip", ZIP_ACTION_ADD, {"a.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_CREATE);
    EXPECT_EQ(o.host.of(HostMessage::Error), std::vector<std::string>{BusyText(tmp / "new.zip")});
    EXPECT_FALSE(fs::exists(tmp / "new.zip"));
    EXPECT_TRUE(TempLeftovers(tmp.path()).empty());
}

// The lock is one per file, whichever name the run is given.
TEST(ZipLock, ALinkToTheArchiveSharesItsLock) {
    ResetSeams reset;
    LockTestHooks().wait = std::chrono::milliseconds(0);
    Scene s;
    ChangeDir cd(s.tmp.path());
    fs::create_symlink(s.zip, s.tmp / "link.zip");
    const std::string before = ReadFile(s.zip);
    ArchiveLock other;
    ASSERT_EQ(other.tryAcquire((s.tmp / "link.zip").string()), ArchiveLock::State::Held);
    ZipOutcome o = RunZip(Job(s.zip, ZIP_ACTION_ADD, {"a.txt"}));
    EXPECT_EQ(o.result, ZIP_ERR_CREATE) << o.host.transcript();
    EXPECT_TRUE(ReadFile(s.zip) == before);
}

// The other program lets go while the run waits: the run then takes the
// lock and does its work on the archive as the other program left it.
TEST(ZipLock, ARunGoesOnOnceTheOtherLetsGo) {
    ResetSeams reset;
    LockTestHooks().wait = std::chrono::minutes(5);
    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.what);
        Scene s;
        ChangeDir cd(s.tmp.path());
        std::optional<ArchiveLock> other(std::in_place);
        ASSERT_EQ(other->tryAcquire(s.zip.string()), ArchiveLock::State::Held);
        RecordingZipHost host;
        host.onPump = [&] { other.reset(); };
        int result = RunZipWith(JobOf(s, r), host);
        EXPECT_EQ(result, 0) << host.transcript();
        EXPECT_EQ(Names(s.zip), r.after);
        EXPECT_EQ(fs::exists(s.tmp / "a.txt"), !r.move);
        EXPECT_FALSE(fs::exists(s.tmp / ".t.zip.orvane-lock"));
    }
}

TEST(ZipLock, TheUserCanStopTheWait) {
    ResetSeams reset;
    LockTestHooks().wait = std::chrono::minutes(5);
    Scene s;
    ChangeDir cd(s.tmp.path());
    const std::string before = ReadFile(s.zip);
    ArchiveLock other;
    ASSERT_EQ(other.tryAcquire(s.zip.string()), ArchiveLock::State::Held);
    RecordingZipHost host;
    host.abortAfter = 2;
    EXPECT_EQ(RunZipWith(Job(s.zip, ZIP_ACTION_ADD, {"a.txt"}), host), ZIP_ABORTED);
    EXPECT_EQ(host.pumps, 3);
    EXPECT_TRUE(host.of(HostMessage::Error).empty()) << host.transcript();
    EXPECT_TRUE(ReadFile(s.zip) == before);
}

// From the moment it reads the archive until it is done the run holds the
// lock; afterwards no lock file is left.
TEST(ZipLock, TheRunHoldsTheLockUntilItEnds) {
    ResetSeams reset;
    for (const Request& r : kRequests) {
        SCOPED_TRACE(r.what);
        Scene s;
        ChangeDir cd(s.tmp.path());
        std::vector<std::string> seen;
        auto probe = [&](const char* step) {
            ArchiveLock other;
            if (other.tryAcquire(s.zip.string()) == ArchiveLock::State::Busy) seen.push_back(step);
        };
        Hooks().afterDecide = [&] { probe("decide"); };
        Hooks().beforeCompress = [&](std::string_view) { probe("compress"); };
        Hooks().beforeReplace = [&] { probe("replace"); };
        ZipOutcome o = RunZip(JobOf(s, r));
        ResetZipHooks();
        EXPECT_EQ(o.result, 0) << o.host.transcript();
        std::vector<std::string> expected = {"decide", "compress", "replace"};
        if (r.action == ZIP_ACTION_DELETE) expected = {"decide", "replace"};
        EXPECT_EQ(seen, expected);
        EXPECT_FALSE(fs::exists(s.tmp / ".t.zip.orvane-lock"));
        ArchiveLock after;
        EXPECT_EQ(after.tryAcquire(s.zip.string()), ArchiveLock::State::Held);
    }
}

// Lock files (the run's own, and those of runs on other archives in the
// directory) are never put into an archive, and a move never deletes them.
TEST(ZipLock, LockFilesAreNeitherArchivedNorMoved) {
    ResetSeams reset;
    Scene s;
    ChangeDir cd(s.tmp.path());
    WriteFile(s.tmp / ".other.zip.orvane-lock", "");
    ArchiveLock otherRun;
    ASSERT_EQ(otherRun.tryAcquire((s.tmp / "other.zip").string()), ArchiveLock::State::Held);
    auto job = Job(s.zip, ZIP_ACTION_ADD, {"*.*"});
    job.move = true;
    ZipOutcome o = RunZip(job);
    ASSERT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_EQ(Names(s.zip), (std::vector<std::string>{"keep.txt", "old.txt", "a.txt", "b.txt"}));
    EXPECT_TRUE(fs::exists(s.tmp / ".other.zip.orvane-lock"));
    EXPECT_FALSE(fs::exists(s.tmp / "a.txt"));

    // Named outright, a lock file is still not a file to add.
    o = RunZip(Job(s.zip, ZIP_ACTION_ADD, {".other.zip.orvane-lock"}));
    EXPECT_EQ(o.result, ZIP_ERR_NOTHING) << o.host.transcript();
}

// Another program (one that takes no lock) changes the archive between the
// run's reading and its rename. The run must not rename over that: the
// archive stays as the other program left it, the new archive is kept under
// its temporary name and named in the message, and a move deletes nothing.
TEST(ZipIdentity, AnArchiveChangedUnderTheRunIsNotReplaced) {
    ResetSeams reset;
    struct Case {
        const char* what;
        bool archiveFirst;                       // an archive exists when the run starts
        std::function<void(const fs::path&)> other;
    };
    auto sameTimes = [](const fs::path& from, const fs::path& to) {
        struct stat st;
        ASSERT_EQ(::stat(from.c_str(), &st), 0);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
    };
    const Case cases[] = {
        // A byte-for-byte copy with the same times: only the inode tells.
        {"renamed over by a copy", true,
         [&](const fs::path& zip) {
             fs::path copy = zip.parent_path() / "copy.tmp";
             WriteFile(copy, ReadFile(zip));
             sameTimes(zip, copy);
             fs::rename(copy, zip);
         }},
        // The same inode and size, the modification time a nanosecond on.
        {"touched", true,
         [](const fs::path& zip) {
             struct stat st;
             ASSERT_EQ(::stat(zip.c_str(), &st), 0);
             struct timespec times[2] = {st.st_atim, st.st_mtim};
             times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
             ASSERT_EQ(::utimensat(AT_FDCWD, zip.c_str(), times, 0), 0);
         }},
        {"grown in place", true,
         [](const fs::path& zip) {
             int fd = ::open(zip.c_str(), O_WRONLY | O_APPEND);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::write(fd, "x", 1), 1);
             ::close(fd);
         }},
        {"removed", true, [](const fs::path& zip) { fs::remove(zip); }},
        {"made when there was none", false, [](const fs::path& zip) { WriteFile(zip, "another program's file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        WriteFile(tmp / "keep.txt", "keep");
        WriteFile(tmp / "a.txt", "a data");
        ChangeDir cd(tmp.path());
        const fs::path zip = tmp / "t.zip";
        if (c.archiveFirst) {
            ASSERT_EQ(RunZip(Job(zip, ZIP_ACTION_ADD, {"keep.txt"})).result, 0);
        }
        std::optional<std::string> left;   // what the other program left under the name
        Hooks().beforeReplace = [&] {
            c.other(zip);
            if (fs::exists(zip)) left = ReadFile(zip);
        };
        auto job = Job(zip, ZIP_ACTION_ADD, {"a.txt"});
        job.move = true;
        ZipOutcome o = RunZip(job);
        ResetZipHooks();

        EXPECT_EQ(o.result, ZIP_ERR_CREATE);
        auto temps = TempLeftovers(tmp.path());
        ASSERT_EQ(temps.size(), 1u);
        ASSERT_EQ(o.host.of(HostMessage::Error).size(), 1u) << o.host.transcript();
        EXPECT_EQ(o.host.of(HostMessage::Error)[0],
                  "Could NOT create/update ZIP file.\nProbable cause: the archive was changed by another program.\n"
                  "New ZIP file left on disk as " + temps[0]);
        EXPECT_EQ(o.host.log.back().param, ERR_CLASS_UPDATE_FAILED);
        EXPECT_TRUE(o.host.hasWarning("replace: the archive changed after it was read: " + zip.string()));
        EXPECT_EQ(fs::exists(zip), left.has_value());
        if (left) {
            EXPECT_TRUE(ReadFile(zip) == *left);
        }
        EXPECT_TRUE(fs::exists(tmp / "a.txt"));   // the move deleted nothing
        // The new archive is complete, with the file the move was about.
        EXPECT_EQ(RunTool({"unzip", "-tq", temps[0]}).status, 0);
        EXPECT_NE(ReadRawZip(temps[0]).find("a.txt"), nullptr);
        EXPECT_FALSE(fs::exists(tmp / ".t.zip.orvane-lock"));
    }
}

// A second program at work while a run is in the middle of its work: the
// real orvane-cli, started from inside the run. It waits for the lock, then
// gives up with its message; the run in this process completes. Whichever of
// the two was asked to move, add or delete, no file is lost from both the
// disk and the archive.
struct Race {
    const char* what;
    Request slow;                        // the run in this process
    std::vector<std::string> fast;       // orvane-cli's arguments after the command
};

class ZipLockRace : public ::testing::TestWithParam<int> {};

const Race kRaces[] = {
    {"add, then add", kRequests[0], {"add", "b.txt"}},
    {"move, then add", kRequests[1], {"add", "b.txt"}},
    {"add, then move", kRequests[0], {"move", "b.txt"}},
    {"delete, then add", kRequests[2], {"add", "b.txt"}},
    {"add, then delete", kRequests[0], {"delete", "old.txt"}},
};

TEST_P(ZipLockRace, TheSecondProgramWaitsAndGivesUp) {
    ResetSeams reset;
    const Race& race = kRaces[GetParam()];
    SCOPED_TRACE(race.what);
    Scene s;
    ChangeDir cd(s.tmp.path());
    ToolResult second;
    Hooks().afterDecide = [&] {
        std::vector<std::string> args = {kCli, race.fast[0], s.zip.string()};
        args.insert(args.end(), race.fast.begin() + 1, race.fast.end());
        second = RunTool(args, s.tmp.path());
    };
    ZipOutcome o = RunZip(JobOf(s, race.slow));
    EXPECT_EQ(o.result, 0) << o.host.transcript();
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("waiting for another program to finish with"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(BusyText(s.zip)), std::string::npos) << second.output;
    EXPECT_EQ(Names(s.zip), race.slow.after);
    EXPECT_EQ(fs::exists(s.tmp / "a.txt"), !race.slow.move);
    EXPECT_TRUE(fs::exists(s.tmp / "b.txt"));
    EXPECT_EQ(RunTool({"unzip", "-tq", s.zip.string()}).status, 0);
    EXPECT_TRUE(TempLeftovers(s.tmp.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Orders, ZipLockRace, ::testing::Range(0, static_cast<int>(std::size(kRaces))));

}  // namespace
