// Started processes: the completion of each reaches its own waiter, stale
// completions are dropped, stopping reaches the whole process group.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace orvane {
namespace {

std::unique_ptr<ChildProcess> StartShell(const std::string& script, bool* threadFailed = nullptr) {
    const std::vector<std::string> argv = {"/bin/sh", "-c", script};
    int error = 0;
    bool failed = false;
    auto child = ChildProcess::Start(argv, SpawnOptions{}, &error, &failed);
    if (threadFailed) *threadFailed = failed;
    return child;
}

TEST(ChildProcess, ACompletionOfAnotherProcessIsStale) {
    // The wake runs on a waiting thread, which may still be calling it after
    // the test has moved on: what it touches is owned by the wake itself.
    struct Posted {
        std::mutex lock;
        std::condition_variable posted;
        int completions = 0;
    };
    const auto state = std::make_shared<Posted>();
    SetProcessEndedWake([state] {
        std::lock_guard<std::mutex> hold(state->lock);
        ++state->completions;
        state->posted.notify_all();
    });
    auto first = StartShell("exit 0");
    ASSERT_NE(first, nullptr);
    {
        std::unique_lock<std::mutex> hold(state->lock);
        state->posted.wait(hold, [&] { return state->completions == 1; });
    }
    // The first one's wait was given up; its completion is still queued
    // when the second one is waited for.
    auto second = StartShell("exit 7");
    ASSERT_NE(second, nullptr);
    second->waitUntilEnded();
    SetProcessEndedWake(nullptr);
    EXPECT_TRUE(WIFEXITED(second->waitStatus()));
    EXPECT_EQ(WEXITSTATUS(second->waitStatus()), 7);
    EXPECT_FALSE(first->ended());
}

TEST(ChildProcess, WithoutAWaitingThreadTheWaitPolls) {
    FailNextWaitingThreadForTests();
    bool threadFailed = false;
    auto child = StartShell("exit 3", &threadFailed);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(threadFailed);
    EXPECT_TRUE(child->polled());
    child->waitUntilEnded();
    EXPECT_TRUE(child->ended());
    EXPECT_EQ(WEXITSTATUS(child->waitStatus()), 3);
}

TEST(ChildProcess, StoppingReachesTheProcessGroup) {
    // The shell starts a child of its own and waits: both are in the group.
    auto child = StartShell("sleep 30; exit 0");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(::getpgid(child->pid()), child->pid());
    child->stop(std::chrono::seconds(5));
    EXPECT_TRUE(child->ended());
    EXPECT_TRUE(child->stopRequested());
    EXPECT_TRUE(WIFSIGNALED(child->waitStatus()));
    EXPECT_EQ(WTERMSIG(child->waitStatus()), SIGTERM);
}

TEST(ChildProcess, AProgramThatIgnoresTheRequestIsKilled) {
    // It says through a FIFO when it ignores the request, so the request
    // cannot come first.
    char dir[] = "/tmp/orvane-stopXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/ready";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto child = StartShell("trap '' TERM; echo ready > " + fifo + "; while :; do sleep 1; done");
    ASSERT_NE(child, nullptr);
    {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char c;
        while (::read(fd, &c, 1) > 0) {
        }
        ::close(fd);
    }
    ::unlink(fifo.c_str());
    ::rmdir(dir);
    child->stop(std::chrono::milliseconds(300));
    EXPECT_TRUE(WIFSIGNALED(child->waitStatus()));
    EXPECT_EQ(WTERMSIG(child->waitStatus()), SIGKILL);
}

TEST(ChildProcess, AMissingProgramIsAnError) {
    const std::vector<std::string> argv = {"/no/such/program"};
    int error = 0;
    EXPECT_EQ(ChildProcess::Start(argv, SpawnOptions{}, &error, nullptr), nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST(ChildProcess, OnlyTheStandardStreamsAreInherited) {
    const int fd = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
    ASSERT_GE(fd, 3);
    auto child =
        StartShell("[ -e /proc/self/fd/" + std::to_string(fd) + " ] && exit 1; read x && exit 2; exit 0");
    ASSERT_NE(child, nullptr);
    child->waitUntilEnded();
    ::close(fd);
    EXPECT_EQ(WEXITSTATUS(child->waitStatus()), 0);
}

}  // namespace
}  // namespace orvane
