#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace orvane {
namespace {

struct Completion {
    int message;
    pid_t pid;
    int status;
};

// The completion queue: written by the waiting threads, read on the window
// thread. The lock covers only the queue and the wake function.
struct CompletionQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<Completion> messages;
    std::function<void()> wake;
};

CompletionQueue& Queue() {
    static CompletionQueue* queue = new CompletionQueue;  // outlives detached waiting threads
    return *queue;
}

bool g_failNextThread = false;

void PostCompletion(pid_t pid, int status) {
    CompletionQueue& q = Queue();
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> hold(q.lock);
        q.messages.push_back({kMsgProcessEnded, pid, status});
        wake = q.wake;
    }
    q.arrived.notify_all();
    if (wake) wake();
}

}  // namespace

void SetProcessEndedWake(std::function<void()> wake) {
    CompletionQueue& q = Queue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.wake = std::move(wake);
}

void FailNextWaitingThreadForTests() { g_failNextThread = true; }

std::unique_ptr<ChildProcess> ChildProcess::Start(std::span<const std::string> argv,
                                                  const SpawnOptions& options, int* error,
                                                  bool* threadFailed) {
    if (threadFailed) *threadFailed = false;
    if (argv.empty()) {
        if (error) *error = ENOENT;
        return nullptr;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Nothing of ours beyond the standard streams reaches the child, even a
    // descriptor some library opened without O_CLOEXEC.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!options.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    posix_spawnattr_setflags(&attributes, flags);
    sigset_t none, defaults;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Signals the program ignores (a broken pipe) must not stay ignored in
    // the child.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        if (error) *error = rc;
        return nullptr;
    }

    std::unique_ptr<ChildProcess> child(new ChildProcess);
    child->pid_ = pid;
    child->startTime_ = std::chrono::steady_clock::now();
    try {
        if (g_failNextThread) {
            g_failNextThread = false;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        // The thread shares nothing with the window thread but the process
        // id and the queue: it reaps the process and posts its status.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0) {
                if (errno != EINTR) {
                    status = 0;
                    break;
                }
            }
            PostCompletion(pid, status);
        }).detach();
    } catch (const std::system_error&) {
        child->polled_ = true;
        if (threadFailed) *threadFailed = true;
    }
    return child;
}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::ended() {
    if (ended_) return true;
    if (polled_) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            status_ = r == pid_ ? status : 0;
            ended_ = true;
            endTime_ = std::chrono::steady_clock::now();
        }
        return ended_;
    }
    CompletionQueue& q = Queue();
    std::lock_guard<std::mutex> hold(q.lock);
    while (!q.messages.empty()) {
        const Completion c = q.messages.front();
        q.messages.pop_front();
        if (c.message != kMsgProcessEnded || c.pid != pid_) continue;  // stale: a wait given up
        status_ = c.status;
        ended_ = true;
        endTime_ = std::chrono::steady_clock::now();
        break;
    }
    return ended_;
}

void ChildProcess::waitUntilEnded() {
    if (polled_) {
        while (!ended()) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, 0);
            if (r == pid_) {
                status_ = status;
                ended_ = true;
                endTime_ = std::chrono::steady_clock::now();
            } else if (r < 0 && errno != EINTR) {
                ended_ = true;
                endTime_ = std::chrono::steady_clock::now();
            }
        }
        return;
    }
    CompletionQueue& q = Queue();
    while (!ended()) {
        std::unique_lock<std::mutex> hold(q.lock);
        bool mine = false;
        q.arrived.wait(hold, [&] {
            for (const Completion& c : q.messages)
                if (c.pid == pid_) mine = true;
            return mine;
        });
    }
}

void ChildProcess::terminate() {
    if (ended()) return;
    stopRequested_ = true;
    ::kill(-pid_, SIGTERM);
}

void ChildProcess::kill() {
    // Only while the leader has not been reaped: until then its process
    // group id cannot belong to anyone else.
    if (ended()) return;
    ::kill(-pid_, SIGKILL);
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
    terminate();
    const auto until = std::chrono::steady_clock::now() + grace;
    while (!ended() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended()) {
        kill();
        waitUntilEnded();
    }
}

}  // namespace orvane
