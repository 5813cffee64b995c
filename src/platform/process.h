// Processes the program starts and waits for: the launcher of external
// archivers and the user's viewers. A process is started from an argument
// vector with posix_spawn, never through a shell, in a process group of its
// own (so that stopping it reaches whatever it started), with standard input
// empty and no descriptor of ours beyond the standard three.
//
// One waiting thread per process blocks in waitpid and then posts the
// completion message (kMsgProcessEnded with the process id) to the program's
// completion queue and wakes whoever waits on it. The queue is read on the
// window thread: a completion that names another process (one whose wait
// the user gave up) is stale and dropped. When no thread can be made, the
// waiter polls waitpid itself.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace orvane {

// The completion message: a started process has ended.
inline constexpr int kMsgProcessEnded = 0x535;

struct SpawnOptions {
    std::string directory;     // the child's working directory; empty: ours
    bool ownProcessGroup = true;
};

class ChildProcess {
public:
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a path; nothing is searched) with the rest as its
    // arguments. Null with `*error` set to the errno value when it cannot be
    // started. `*threadFailed` is set when the waiting thread could not be
    // made (the process runs; waiting polls).
    static std::unique_ptr<ChildProcess> Start(std::span<const std::string> argv, const SpawnOptions& options,
                                               int* error, bool* threadFailed);

    pid_t pid() const { return pid_; }
    bool polled() const { return polled_; }

    // Takes the completion messages that have arrived: true once this
    // process's own has been seen (or, when polling, waitpid reaped it).
    // Messages for other processes are dropped.
    bool ended();
    // Blocks until ended() (the default way of waiting: tests, the
    // command-line tool).
    void waitUntilEnded();
    // The wait status once ended (as waitpid gives it).
    int waitStatus() const { return status_; }
    std::chrono::steady_clock::duration runTime() const { return endTime_ - startTime_; }

    // Stopping: SIGTERM to the process group; after the grace period (when
    // it has not ended) SIGKILL. terminate() and kill() are the two steps
    // for a caller with its own clock (the Qt wait); stop() does both,
    // blocking for at most `grace` in between.
    void terminate();
    void kill();
    void stop(std::chrono::milliseconds grace);
    bool stopRequested() const { return stopRequested_; }

private:
    ChildProcess() = default;
    pid_t pid_ = -1;
    bool polled_ = false;
    bool ended_ = false;
    bool stopRequested_ = false;
    int status_ = 0;
    std::chrono::steady_clock::time_point startTime_{}, endTime_{};
};

// The function each completion wakes (the Qt wait posts to its event loop);
// called on the waiting thread after the message is queued. Null: none.
void SetProcessEndedWake(std::function<void()> wake);

// Tests: the next Start behaves as if no thread could be made.
void FailNextWaitingThreadForTests();

}  // namespace orvane
