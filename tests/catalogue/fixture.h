// A test of the catalogue: a scripted Ui, a private directory, the built-in
// settings, no archive open, and the current directory put back afterwards
// (opening an archive changes into its directory).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue/list.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"

namespace orvane::testing {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf)) savedCwd_ = buf;
        ResetProgramState();
        // The built-in record as it is, without the start-up's changes.
        Options() = DefaultOptions();
    }
    void TearDown() override {
        // A test's own list host is gone by now.
        SetListHost(nullptr);
        CloseArchive();
        if (!savedCwd_.empty() && ::chdir(savedCwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << savedCwd_;
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path p = dir_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    // Opens a file the way the Open command does; true when it is open.
    bool open(const std::string& path) {
        Open().candidate = path;
        return CloseAndCheck(nullptr) && OpenArchiveFile(false);
    }

    std::vector<std::string> listedPaths() const {
        std::vector<std::string> out;
        for (const ArchiveEntry* e : Open().list.display) out.push_back(e->path);
        return out;
    }

    ScriptedUi ui_;
    TempDir dir_;

private:
    std::string savedCwd_;
};

}  // namespace orvane::testing
