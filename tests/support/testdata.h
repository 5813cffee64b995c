// Paths of the test data and a private temporary directory per test.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::testing {

// tests/data/<relative>
std::filesystem::path DataPath(const std::string& relative);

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

}  // namespace orvane::testing
