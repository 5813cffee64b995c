// The archive lock: one holder at a time across processes and across the
// names of one archive, a lock file that goes with its holder, stale files
// taken over, and the wait.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "engine/archivelock.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::testing;
using State = ArchiveLock::State;

namespace {

// What another process gets when it tries once (a child of this one, with
// descriptors of its own).
State TryInOtherProcess(const fs::path& archive) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ArchiveLock lock;
        State s = lock.tryAcquire(archive.string());
        lock.release();   // _exit runs no destructor
        ::_exit(static_cast<int>(s));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<State>(WEXITSTATUS(status)) : State::Failed;
}

TEST(ArchiveLock, OneHolderAtATimeAndTheFileGoesWithIt) {
    TempDir tmp;
    WriteFile(tmp / "a.zip", "x");
    const fs::path lockFile = tmp / ".a.zip.orvane-lock";
    {
        ArchiveLock first;
        ASSERT_EQ(first.tryAcquire((tmp / "a.zip").string()), State::Held);
        EXPECT_TRUE(first.held());
        EXPECT_EQ(first.lockPath(), lockFile.string());
        EXPECT_TRUE(fs::is_regular_file(lockFile));
        // Another description in this process, and another process.
        ArchiveLock second;
        EXPECT_EQ(second.tryAcquire((tmp / "a.zip").string()), State::Busy);
        EXPECT_FALSE(second.held());
        EXPECT_EQ(TryInOtherProcess(tmp / "a.zip"), State::Busy);
        // A lock on another archive of the same directory is another lock.
        ArchiveLock other;
        EXPECT_EQ(other.tryAcquire((tmp / "b.zip").string()), State::Held);
    }
    EXPECT_FALSE(fs::exists(lockFile));
    EXPECT_FALSE(fs::exists(tmp / ".b.zip.orvane-lock"));
    EXPECT_EQ(TryInOtherProcess(tmp / "a.zip"), State::Held);
    EXPECT_FALSE(fs::exists(lockFile));
}

// Two names of one file share one lock: the lock lives beside the real path.
TEST(ArchiveLock, NamesThroughLinksShareTheLock) {
    TempDir tmp;
    fs::create_directories(tmp / "real");
    WriteFile(tmp / "real/r.zip", "x");
    fs::create_symlink(tmp / "real/r.zip", tmp / "link.zip");
    fs::create_directory_symlink(tmp / "real", tmp / "dirlink");
    ArchiveLock held;
    ASSERT_EQ(held.tryAcquire((tmp / "link.zip").string()), State::Held);
    EXPECT_EQ(held.archivePath(), fs::canonical(tmp / "real/r.zip").string());
    EXPECT_TRUE(fs::exists(tmp / "real/.r.zip.orvane-lock"));
    EXPECT_FALSE(fs::exists(tmp / ".link.zip.orvane-lock"));
    for (const fs::path& name : {tmp / "real/r.zip", tmp / "dirlink/r.zip", tmp / "real/../real/r.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TryInOtherProcess(name), State::Busy);
    }
}

// An archive that does not exist yet is locked by its name all the same, so
// that two runs creating it take turns.
TEST(ArchiveLock, ANewArchiveIsLockedByItsName) {
    TempDir tmp;
    ArchiveLock held;
    ASSERT_EQ(held.tryAcquire((tmp / "new.zip").string()), State::Held);
    EXPECT_FALSE(fs::exists(tmp / "new.zip"));
    EXPECT_EQ(TryInOtherProcess(tmp / "new.zip"), State::Busy);
    ChangeDir cd(tmp.path());
    EXPECT_EQ(TryInOtherProcess("new.zip"), State::Busy);
}

// A process killed while it held the lock leaves its file behind, unlocked:
// the next run takes it and removes it at the end.
TEST(ArchiveLock, AStaleLockFileIsTakenOver) {
    TempDir tmp;
    WriteFile(tmp / ".s.zip.orvane-lock", "");
    ArchiveLock lock;
    EXPECT_EQ(lock.tryAcquire((tmp / "s.zip").string()), State::Held);
    lock.release();
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(fs::exists(tmp / ".s.zip.orvane-lock"));
}

// A holder whose file was removed and made anew by someone else no longer
// holds what the name leads to; it must not remove the new file, and the new
// file can be locked.
TEST(ArchiveLock, AReleaseRemovesOnlyItsOwnFile) {
    TempDir tmp;
    const fs::path lockFile = tmp / ".r.zip.orvane-lock";
    ArchiveLock old;
    ASSERT_EQ(old.tryAcquire((tmp / "r.zip").string()), State::Held);
    fs::remove(lockFile);
    WriteFile(lockFile, "");
    ArchiveLock fresh;
    ASSERT_EQ(fresh.tryAcquire((tmp / "r.zip").string()), State::Held);
    old.release();
    EXPECT_TRUE(fs::exists(lockFile));
    EXPECT_EQ(TryInOtherProcess(tmp / "r.zip"), State::Busy);
}

TEST(ArchiveLock, MovingKeepsTheHold) {
    TempDir tmp;
    ArchiveLock a;
    ASSERT_EQ(a.tryAcquire((tmp / "m.zip").string()), State::Held);
    ArchiveLock b(std::move(a));
    EXPECT_FALSE(a.held());
    EXPECT_TRUE(b.held());
    EXPECT_EQ(TryInOtherProcess(tmp / "m.zip"), State::Busy);
    ArchiveLock c;
    c = std::move(b);
    EXPECT_TRUE(c.held());
    EXPECT_EQ(TryInOtherProcess(tmp / "m.zip"), State::Busy);
    c.release();
    EXPECT_EQ(TryInOtherProcess(tmp / "m.zip"), State::Held);
}

// The wait: idle runs between attempts; the lock is taken as soon as the
// other holder lets go, and a false answer from idle ends the wait.
TEST(ArchiveLock, WaitEndsWhenTheHolderLetsGoOrIdleSaysStop) {
    TempDir tmp;
    const std::string zip = (tmp / "w.zip").string();
    auto other = std::make_unique<ArchiveLock>();
    ASSERT_EQ(other->tryAcquire(zip), State::Held);

    int calls = 0;
    ArchiveLock waiting;
    State s = waiting.acquire(zip, std::chrono::minutes(5), [&] {
        if (++calls == 3) other.reset();
        return true;
    });
    EXPECT_EQ(s, State::Held);
    EXPECT_EQ(calls, 3);
    waiting.release();

    ASSERT_EQ(waiting.tryAcquire(zip), State::Held);
    ArchiveLock second;
    calls = 0;
    EXPECT_EQ(second.acquire(zip, std::chrono::minutes(5), [&] { return ++calls < 2; }), State::Busy);
    EXPECT_EQ(calls, 2);
    // No wait at all: one attempt.
    calls = 0;
    EXPECT_EQ(second.acquire(zip, std::chrono::milliseconds(0), [&] { return ++calls > 0; }), State::Busy);
    EXPECT_EQ(calls, 0);
}

// Where nothing can replace the archive there is nothing to guard; a lock
// file that cannot be a lock is refused.
TEST(ArchiveLock, MissingDirectoriesNeedNoLockAndLinksAreNoLockFiles) {
    TempDir tmp;
    ArchiveLock lock;
    EXPECT_EQ(lock.tryAcquire((tmp / "nodir/x.zip").string()), State::NotNeeded);
    EXPECT_FALSE(lock.held());

    WriteFile(tmp / "target", "keep");
    fs::create_symlink(tmp / "target", tmp / ".l.zip.orvane-lock");
    EXPECT_EQ(lock.tryAcquire((tmp / "l.zip").string()), State::Failed);
    EXPECT_EQ(lock.error(), ELOOP);
    fs::create_directory(tmp / ".d.zip.orvane-lock");
    EXPECT_EQ(lock.tryAcquire((tmp / "d.zip").string()), State::Failed);
    EXPECT_EQ(ReadFile(tmp / "target"), "keep");
}

// Another user's try, from a child that gives up root (the tests run as
// root here, which may write everywhere).
State TryAsAnotherUser(const fs::path& archive) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ArchiveLock lock;
        State s = lock.tryAcquire(archive.string());
        lock.release();
        ::_exit(static_cast<int>(s));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<State>(WEXITSTATUS(status)) : State::Failed;
}

// Where the user may not write, nothing can replace the archive: there is
// nothing to guard, and the run fails later with its own message. A lock
// file the user cannot open in a directory the user may write is another
// matter: it may be held, so that is no lock.
TEST(ArchiveLock, PermissionsDecideBetweenNoLockNeededAndNoLock) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir tmp;
    fs::permissions(tmp.path(), fs::perms(0755));
    fs::create_directories(tmp / "ro");
    WriteFile(tmp / "ro/x.zip", "x");
    fs::permissions(tmp / "ro", fs::perms(0755));
    EXPECT_EQ(TryAsAnotherUser(tmp / "ro/x.zip"), State::NotNeeded);
    EXPECT_FALSE(fs::exists(tmp / "ro/.x.zip.orvane-lock"));

    fs::create_directories(tmp / "shared");
    fs::permissions(tmp / "shared", fs::perms(0777));
    WriteFile(tmp / "shared/.y.zip.orvane-lock", "");
    fs::permissions(tmp / "shared/.y.zip.orvane-lock", fs::perms(0600));
    EXPECT_EQ(TryAsAnotherUser(tmp / "shared/y.zip"), State::Failed);
    // With the archive's permissions it can.
    fs::remove(tmp / "shared/.y.zip.orvane-lock");
    WriteFile(tmp / "shared/y.zip", "y");
    fs::permissions(tmp / "shared/y.zip", fs::perms(0666));
    {
        ArchiveLock mine;
        ASSERT_EQ(mine.tryAcquire((tmp / "shared/y.zip").string()), State::Held);
        EXPECT_EQ(TryAsAnotherUser(tmp / "shared/y.zip"), State::Busy);
    }
    EXPECT_EQ(TryAsAnotherUser(tmp / "shared/y.zip"), State::Held);
}

// The lock file may be opened by whoever may change the archive.
TEST(ArchiveLock, TheLockFileHasTheArchivesPermissions) {
    TempDir tmp;
    WriteFile(tmp / "g.zip", "x");
    fs::permissions(tmp / "g.zip", fs::perms(0664));
    mode_t old = ::umask(077);
    ArchiveLock lock;
    ASSERT_EQ(lock.tryAcquire((tmp / "g.zip").string()), State::Held);
    ::umask(old);
    EXPECT_EQ(fs::status(tmp / ".g.zip.orvane-lock").permissions() & fs::perms::all, fs::perms(0664));
}

TEST(ArchiveLock, LockFileNames) {
    EXPECT_EQ(ArchiveLockPath("/d/t.zip"), "/d/.t.zip.orvane-lock");
    EXPECT_EQ(ArchiveLockPath("/t.zip"), "/.t.zip.orvane-lock");
    const std::string longName(250, 'n');
    const std::string hashed = ArchiveLockPath("/d/" + longName);
    const std::string base = fs::path(hashed).filename().string();
    EXPECT_LE(base.size(), static_cast<std::size_t>(NAME_MAX));
    EXPECT_EQ(hashed, ArchiveLockPath("/d/" + longName));
    EXPECT_NE(hashed, ArchiveLockPath("/d/" + std::string(250, 'm')));
    EXPECT_TRUE(IsArchiveLockName(base));

    struct Case {
        const char* name;
        bool lock;
    };
    for (const Case& c : {Case{".t.zip.orvane-lock", true}, Case{".0123456789abcdef.orvane-lock", true},
                          Case{"t.zip.orvane-lock", false}, Case{".orvane-lock", false},
                          Case{"..orvane-lock", false}, Case{".t.zip.orvane-lock~", false},
                          Case{".t.zip", false}}) {
        EXPECT_EQ(IsArchiveLockName(c.name), c.lock) << c.name;
    }

    // A long name gets a lock all the same.
    TempDir tmp;
    ArchiveLock lock;
    EXPECT_EQ(lock.tryAcquire((tmp / longName).string()), State::Held);
    EXPECT_TRUE(fs::exists(fs::path(lock.lockPath())));
}

}  // namespace
