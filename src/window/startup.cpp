#include "window/startup.h"
#include "window/winops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "catalogue/list.h"
#include "operations/add.h"
#include "operations/archivers/archiver.h"
#include "operations/confidence_test.h"
#include "operations/confirmrun.h"
#include "operations/programs.h"
#include "operations/extract.h"
#include "operations/runner/runner.h"
#include "operations/password.h"
#include "settings/settings.h"
#include "platform/ascii.h"
#include "platform/companions.h"
#include "platform/intl.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/outlog.h"
#include "platform/qt/dropblock.h"
#include "platform/qt/helpwin.h"
#include "platform/qt/instance.h"
#include "platform/qt/qtui.h"
#include "platform/texts.h"
#include "window/hooks.h"
#include "window/listview.h"
#include "window/shellhooks.h"
#include "window/stat.h"
#include "window/win.h"
#include "window/windlg.h"

namespace orvane {
namespace {

constexpr int kTextCompanionsMissing = 313;
constexpr int kTextReuseBusy = 528;
constexpr int kTextExpressSetup = 624;
constexpr int kDefaultWidth = 720;
constexpr int kDefaultHeight = 460;

StartupFlags g_flags;
StartupHooks g_startupHooks;

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    return text;
}

// A name from the command line, against the directory the program was
// started in (the start-up changes directory before it opens the file, and
// a window of another instance has a directory of its own).
std::string Absolute(const std::string& name) {
    if (name.empty() || name.front() == '/') return name;
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return name;
    return std::string(buf) + "/" + name;
}


}  // namespace

const StartupFlags& CurrentStartupFlags() { return g_flags; }
StartupHooks& TheStartupHooks() { return g_startupHooks; }

std::optional<std::vector<std::string>> ParseCommandLine(const std::vector<std::string>& args, StartupFlags& flags) {
    std::size_t i = 0;
    auto at = [&](std::string_view word) { return i < args.size() && EqualsNoCase(args[i], word); };
    if (at("/confirmrun")) {
        flags.confirmRun = true;
        flags.noReuse = true;
        return std::vector<std::string>(args.begin() + 1, args.end());
    }
    if (at("/extract")) {
        flags.extract = true;
        flags.noReuse = true;
        ++i;
    }
    if (at("/fmc")) {
        if (g_startupHooks.fileManagerConfiguration) g_startupHooks.fileManagerConfiguration();
        return std::nullopt;
    }
    if (at("/fmx")) {
        ++i;
    } else if (at("/fm")) {
        flags.fileManager = true;
        ++i;
    }
    if (at("/cd")) ++i;
    if (at("/add")) {
        flags.add = true;
        flags.noReuse = true;
        ++i;
        return std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    }

    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    if (rest.empty() || rest.front().empty() || rest.front().front() != '/') return rest;
    const std::string& first = rest.front();
    const bool alone = rest.size() == 1;
    if (alone && EqualsNoCase(first, "/install")) {
        flags.install = true;
    } else if (alone && (EqualsNoCase(first, "/installs") || EqualsNoCase(first, "/installr"))) {
        flags.setup = true;
    } else if (EqualsNoCase(first, "/TEST")) {
        flags.test = true;
        rest.erase(rest.begin());
    } else if (alone && EqualsNoCase(first, "/DEBUG")) {
        flags.trace = true;
    } else if (alone && EqualsNoCase(first, "/DEBUGX")) {
        flags.trace = true;
        flags.keepBatch = true;
    } else if (EqualsNoCase(first, "/NI")) {
        flags.noReuse = true;
        flags.noIntroduction = true;
        rest.erase(rest.begin());
    }
    return rest;
}

bool CheckCompanionFiles(const std::string& programDirectory) {
    SetCompanions(FindCompanions(programDirectory));
    SetHelpDirectory(Companions().help);
    if (!Companions().found) {
        ShowError(0, nullptr, kTextCompanionsMissing);
        return false;
    }
    // The command runner starts the launcher checked here, and opens the
    // window's View Last Output after a failed command.
    Runner().launcher = Companions().qv;
    Runner().viewLastOutput = [] {
        if (WindowHooksOfMain().viewLastOutput) WindowHooksOfMain().viewLastOutput();
    };
    return true;
}

bool ReuseRunningWindow(const std::vector<std::string>& remaining, const StartupFlags& flags) {
    if (flags.noReuse || SettingString(kMainSection, "newinstance", "0") == "1") return false;
    // The switches that name no archive are this instance's own work: a
    // running window would take the switch or the directory after it for a
    // dropped file.
    if (flags.test || flags.trace || flags.install || flags.setup) return false;
    const std::vector<RunningWindow> windows = FindRunningWindows();
    if (windows.empty()) return false;
    const RunningWindow* found = &windows.back();
    for (const RunningWindow& w : windows) {
        if (w.idle()) {
            found = &w;
            break;
        }
    }
    SendInstanceRequest(found->socketPath, InstanceVerb::Foreground);
    if (found->idle()) {
        if (remaining.empty()) {
            SendInstanceRequest(found->socketPath, InstanceVerb::Restore);
            return true;
        }
        const std::optional<std::vector<std::uint8_t>> block = BuildFileDrop(Absolute(remaining.front()));
        if (!block) return false;
        // A window that went away meanwhile: this instance starts normally.
        return SendInstanceRequest(found->socketPath, InstanceVerb::Drop, *block);
    }
    return ShowMessage(1, nullptr, kTextReuseBusy, MsgIcon::Question, MsgButtons::YesNo) != MsgResult::Yes;
}

Startup::Startup(std::vector<std::string> args, std::string programDirectory)
    : args_(std::move(args)), programDirectory_(std::move(programDirectory)) {}

Startup::~Startup() = default;

bool Startup::begin() {
    g_flags = StartupFlags{};
    if (!args_.empty() && EqualsNoCase(args_.front(), "/uninstall")) {
        if (g_startupHooks.uninstall) {
            exitCode_ = g_startupHooks.uninstall();
        } else {
            std::fprintf(stderr, "orvane: uninstalling is not part of this build\n");
            exitCode_ = 0;
        }
        return false;
    }
    ReloadIntl();
    if (!CheckCompanionFiles(programDirectory_)) return false;
    std::optional<std::vector<std::string>> remaining = ParseCommandLine(args_, g_flags);
    if (!remaining) return false;
    remaining_ = std::move(*remaining);
    if (g_flags.confirmRun) {
        exitCode_ = ConfirmAndRun(remaining_);
        return false;
    }
    if (g_flags.add)
        for (std::string& name : remaining_) name = Absolute(name);
    else if (!g_flags.test && !g_flags.trace && !g_flags.setup && !g_flags.install && !remaining_.empty())
        remaining_.front() = Absolute(remaining_.front());
    if (ReuseRunningWindow(remaining_, g_flags)) return false;

    StartupContext context;
    context.debug = g_flags.trace;
    context.install = g_flags.install;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        context.screenWidth = screen->size().width();
        context.screenHeight = screen->size().height();
    }
    context.defaultWidth = kDefaultWidth;
    context.defaultHeight = kDefaultHeight;
    const bool firstRun = LoadSettings(context) == 1;
    ChooseTempDirectory(CurrentSettings().tempDirSetting);
    ApplyOptionsToServices();

    // Every run starts with the Add action: a Move chosen once never moves
    // files again unasked.
    ResetAddAction();
    window_ = std::make_unique<MainWindow>();
    RegisterViewerOperations(*window_);
    window_->startInstanceServer();
    if (!remaining_.empty()) TraceLine("cl:" + Joined(remaining_));

    window_->updateMenuStates();
    window_->applyListFont();
    SaveMissingFontKeys();

    DirectoryChoice& start = CurrentSettings().startDir;
    if (start.mode != DIR_MODE_OTHER && !start.path.empty() && ::chdir(start.path.c_str()) != 0) start.path.clear();

    const char* bench = std::getenv("ORVANE_BENCH_FIRST_PAINT");
    const bool benchFirstPaint = bench && *bench == '1';
    if (benchFirstPaint) window_->reportFirstPaint(std::chrono::steady_clock::now());

    if (g_flags.add && !remaining_.empty())
        window_->receiveDrop(kDropModeAdd, remaining_);
    else if (!remaining_.empty() && !g_flags.test && !g_flags.trace && !g_flags.setup && !g_flags.install)
        window_->receiveDrop(kDropModeCommandLine, {remaining_.front()});
    if (g_flags.extract && !Open().path.empty() && !Open().list.display.empty()) window_->post(CMD_EXTRACT);
    if (Open().path.empty() && Options().autoOpenDialog) window_->post(CMD_OPEN);

    window_->refreshStatusBar();
    if (CurrentSettings().mainWindow.maximised)
        window_->showMaximized();
    else
        window_->show();
    window_->setAcceptDrops(true);
    window_->setStartupComplete(true);
    window_->applyAlwaysOnTop();

    // "/NI" opens what it names without the first-run dialogs (another
    // window started it for a member), and so does the first-paint
    // measurement: either runs as a program without the introduction.
    static const MainWindowHooks kNoIntroduction;
    const bool introduce = !g_flags.noIntroduction && !benchFirstPaint;
    const MainWindowHooks& hooks = introduce ? WindowHooksOfMain() : kNoIntroduction;
    if (hooks.expressSetupChosen && hooks.expressSetupChosen() && hooks.runFirstTimeSetup) {
        window_->statusBar()->setStatusText(LoadText(kTextExpressSetup), std::string());
        window_->statusBar()->repaint();
        hooks.runFirstTimeSetup();
        window_->refreshStatusBar();
    } else if ((g_flags.setup || firstRun) && hooks.runFirstTimeSetup) {
        hooks.runFirstTimeSetup();   // the custom setup
    }
    // Settings of an older release (also one too old to take over, which
    // starts as a first run) get the upgrade notice in place of the hint.
    if (CurrentSettings().upgradedRelease || CurrentSettings().upgradedFromOtherRelease) {
        if (hooks.showUpgradeNotice) hooks.showUpgradeNotice();
    } else if (firstRun) {
        // The introduction ends by saving the options. Without it the first
        // run saves those it started with, so that the next start is not a
        // first run again and reads what this one stored ("Save Settings on
        // Exit" turned off, for one).
        if (hooks.showIntroduction)
            hooks.showIntroduction();
        else
            SaveOptions();
    }
    if (g_flags.test) {
        const std::string directory = Joined(remaining_);
        QTimer::singleShot(0, window_.get(), [directory] {
            if (WindowHooksOfMain().confidenceTest)
                WindowHooksOfMain().confidenceTest(directory);
            else
                TraceLine("confidence test not available: " + directory);
        });
    }
    return true;
}

void Startup::end() {
    if (WindowHooksOfMain().deleteCapturedOutput) WindowHooksOfMain().deleteCapturedOutput();
    window_.reset();
    ClearEntries();
    Settings& s = CurrentSettings();
    s.viewerRecent.clear();
    s.extractRecent.clear();
    s.fileMenuRecent.clear();
    s.selectRecent.clear();
    ClearOutputLog();
}

bool RunStartupConfidenceTest(const std::string& directory) {
    ConfidenceTestHooks().shiftHeld = [] {
        return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
    };
    return !RunConfidenceTest(directory, nullptr).noWorkDirectory;
}

int RunOrvane(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Orvane");
    QApplication::setApplicationVersion(ORVANE_VERSION);
    QApplication::setDesktopFileName("orvane");
    // Until start-up is complete, a closed window does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QtUi qtUi;
    RegisterProgramDialogs(qtUi);
    SetUi(&qtUi);
    RegisterProgramOperations();
    WindowHooksOfMain().virusScannerConfigured = VirusScannerConfigured;
    InstallShellHooks();
    RegisterPasswordOperation();
    RegisterStandardArchivers();
    RegisterAddOperation();
    RegisterExtractOperation([] { return CurrentStartupFlags().extract; }, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = dynamic_cast<MainWindow*>(w)) main->close();
    });

    // "/TEST DIR": the confidence test runs once the window is up, reads
    // Shift from the keyboard to end a directory's listing early, and the
    // program ends when it returns (it stays, with its message shown, when
    // the test had no work directory).
    WindowHooksOfMain().confidenceTest = [](const std::string& directory) {
        if (RunStartupConfidenceTest(directory)) QApplication::quit();
    };

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    Startup startup(std::move(args), ProgramDirectoryOfThisProcess());
    if (!startup.begin()) {
        SetUi(nullptr);
        return startup.exitCode();
    }
    const int code = QApplication::exec();
    startup.end();
    SetUi(nullptr);
    return code;
}

}  // namespace orvane
