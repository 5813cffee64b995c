// A main window for one test: private settings, runtime and data
// directories, a scripted Ui, the program-wide state reset, the help topics
// of the build.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "settings/settings.h"
#include "platform/intl.h"
#include "platform/misc.h"
#include "platform/outlog.h"
#include "platform/qt/helpwin.h"
#include "support/reset_window.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"
#include "operations/commands.h"
#include "window/hooks.h"
#include "window/listview.h"
#include "window/win.h"

namespace orvane::testing {

namespace fs = std::filesystem;

inline std::string ProgramDirectory() { return std::string(ORVANE_BUILD_DIR) + "/src/window"; }

// Processes events until `done` holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > milliseconds) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

// Everything a window test shares, without the window.
class WindowEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        if (::getcwd(buf, sizeof buf)) startDirectory_ = buf;
        temp_ = std::make_unique<TempDir>();
        runtime_ = temp_->path() / "runtime";
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        // The date, time and number conventions the expected texts use.
        fs::create_directories(temp_->path() / "config" / "orvane");
        std::ofstream(temp_->path() / "config" / "orvane" / "win.ini")
            << "[Intl]\nsShortDate=MM/dd/yy\nsDate=/\nsTime=:\nsThousand=,\n";
        ReloadIntl();
        ResetWindowProgramState();
        SetHelpDirectory(ProgramDirectory() + "/help");
        ui_ = std::make_unique<ScriptedUi>();
    }

    void TearDown() override {
        ui_.reset();
        ResetWindowProgramState();
        if (!startDirectory_.empty() && ::chdir(startDirectory_.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }

    const fs::path& dir() const { return temp_->path(); }
    ScriptedUi& ui() { return *ui_; }

    // A copy of a fixture in the test's directory (tests that change or
    // remove the file).
    std::string copyFixture(const std::string& relative, const std::string& name = {}) {
        const fs::path target = dir() / (name.empty() ? fs::path(relative).filename().string() : name);
        fs::copy_file(DataPath(relative), target, fs::copy_options::overwrite_existing);
        return target.string();
    }

    fs::path runtime_;

private:
    std::unique_ptr<TempDir> temp_;
    std::unique_ptr<ScriptedUi> ui_;
    std::string startDirectory_;
};

class WindowTest : public WindowEnvironment {
protected:
    void SetUp() override {
        WindowEnvironment::SetUp();
        window_ = std::make_unique<MainWindow>();
        window_->resize(900, 500);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QApplication::processEvents();
    }

    void TearDown() override {
        window_.reset();
        WindowEnvironment::TearDown();
    }

    MainWindow& window() { return *window_; }
    ArchiveListView& list() { return *window_->list(); }

    // Opens an archive the way a dropped or command-line file is opened.
    bool open(const std::string& path) {
        window_->receiveDrop(0, {path});
        return Open().path == path;
    }

    // The names in display order.
    std::vector<std::string> displayNames() const {
        std::vector<std::string> names;
        for (const ArchiveEntry* e : Open().list.display) names.emplace_back(e->file_part());
        return names;
    }

    std::unique_ptr<MainWindow> window_;
};

}  // namespace orvane::testing
