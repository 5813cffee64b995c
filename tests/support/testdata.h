// Paths of the test data and a private temporary directory per test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::testing {

// tests/data/<relative>
std::filesystem::path DataPath(const std::string& relative);

// A whole file as bytes, and a file made (with its missing parents) holding
// exactly `text`.
std::string ReadTextFile(const std::filesystem::path& path);
void WriteTextFile(const std::filesystem::path& path, std::string_view text);

// Sets (or, with a null value, unsets) an environment variable and puts the
// old value back when it goes, so that one test's setting never reaches the
// next test run in the same process.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    explicit ScopedEnv(const char* name);   // leaves the value, puts it back later
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// A fresh directory for one test, removed by the destructor. It also points
// XDG_CONFIG_HOME and XDG_DATA_HOME into itself, so settings and desktop
// files written by the code under test stay inside.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Process ids for tests of what a dead or a live process left: one that no
// process has (a reaped child), and a live child ended with the object.
pid_t DeadPid();
class LiveProcess {
public:
    LiveProcess();
    ~LiveProcess();
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

}  // namespace orvane::testing
