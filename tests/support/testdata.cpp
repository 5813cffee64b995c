#include "support/testdata.h"

#include <cstdlib>
#include <stdexcept>

namespace orvane::testing {

std::filesystem::path DataPath(const std::string& relative) {
    return std::filesystem::path(ORVANE_TEST_DATA) / relative;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::filesystem::create_directories(path_ / "config");
    std::filesystem::create_directories(path_ / "data");
    setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (path_ / "data").c_str(), 1);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace orvane::testing
