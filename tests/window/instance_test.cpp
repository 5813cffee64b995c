// Start-up and the hand-over between instances: the switches, the companion
// files, a second orvanent handing its archive to the running window, "/NI",
// the busy window's question, the dropped-files blocks that travel, and what
// the window's socket spends on clients that hold it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <QTest>

#include "fixture.h"
#include "platform/qt/dropblock.h"
#include "platform/qt/instance.h"
#include "window/startup.h"

extern char** environ;

namespace orvane::testing {
namespace {

constexpr const char* kZip = "zip/deflate-normal.zip";

// ---- The command line -----------------------------------------------------------

TEST(ParseCommandLineTest, SwitchesAreWholeArgumentsWithoutCase) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> rest;
        StartupFlags expect;
    } cases[] = {
        {{"a.zip"}, {"a.zip"}, {}},
        {{"/extract", "a.zip"}, {"a.zip"}, {.extract = true, .noReuse = true}},
        {{"/EXTRACT", "/fm", "/cd", "x.zip"}, {"x.zip"}, {.extract = true, .noReuse = true, .fileManager = true}},
        {{"/fmx", "x.zip"}, {"x.zip"}, {}},
        {{"/install"}, {"/install"}, {.install = true}},
        {{"/installs"}, {"/installs"}, {.setup = true}},
        {{"/InstallR"}, {"/InstallR"}, {.setup = true}},
        {{"/install", "x.zip"}, {"/install", "x.zip"}, {}},   // a whole-text switch, but not the whole text
        {{"/TEST", "/tmp/dir"}, {"/tmp/dir"}, {.test = true}},
        {{"/test"}, {}, {.test = true}},
        {{"/DEBUG"}, {"/DEBUG"}, {.trace = true}},
        {{"/debugx"}, {"/debugx"}, {.trace = true, .keepBatch = true}},
        {{"/NI", "a.zip"}, {"a.zip"}, {.noReuse = true, .noIntroduction = true}},
        {{"/ni", "A.ZIP"}, {"A.ZIP"}, {.noReuse = true, .noIntroduction = true}},
        {{"/cdrom/x.zip"}, {"/cdrom/x.zip"}, {}},   // a path, not "/cd" and a name
        {{"/nix.zip"}, {"/nix.zip"}, {}},
        {{"/extractor.zip"}, {"/extractor.zip"}, {}},
        {{"/cd", "/NI", "b.zip"}, {"b.zip"}, {.noReuse = true, .noIntroduction = true}},
        {{"/NI", "/extract", "b.zip"}, {"/extract", "b.zip"}, {.noReuse = true, .noIntroduction = true}},   // only in their order
        {{"a b.zip"}, {"a b.zip"}, {}},   // one argument, never split
        // "Add to Archive…": every name after it is a file, even one that looks like a switch.
        {{"/add", "a.txt", "/NI", "b c.txt"}, {"a.txt", "/NI", "b c.txt"}, {.noReuse = true, .add = true}},
        {{"/addx.txt"}, {"/addx.txt"}, {}},
        // A menu icon's command: every argument after the switch is the command's own.
        {{"/confirmrun", "/tmp/co/setup.sh", "/NI"}, {"/tmp/co/setup.sh", "/NI"}, {.noReuse = true, .confirmRun = true}},
    };
    for (const Case& c : cases) {
        StartupFlags f;
        const auto rest = ParseCommandLine(c.args, f);
        ASSERT_TRUE(rest.has_value());
        EXPECT_EQ(*rest, c.rest) << c.args.front();
        EXPECT_EQ(f.extract, c.expect.extract) << c.args.front();
        EXPECT_EQ(f.noReuse, c.expect.noReuse) << c.args.front();
        EXPECT_EQ(f.fileManager, c.expect.fileManager) << c.args.front();
        EXPECT_EQ(f.install, c.expect.install) << c.args.front();
        EXPECT_EQ(f.setup, c.expect.setup) << c.args.front();
        EXPECT_EQ(f.test, c.expect.test) << c.args.front();
        EXPECT_EQ(f.trace, c.expect.trace) << c.args.front();
        EXPECT_EQ(f.keepBatch, c.expect.keepBatch) << c.args.front();
        EXPECT_EQ(f.add, c.expect.add) << c.args.front();
        EXPECT_EQ(f.noIntroduction, c.expect.noIntroduction) << c.args.front();
        EXPECT_EQ(f.confirmRun, c.expect.confirmRun) << c.args.front();
    }
}

TEST(ParseCommandLineTest, FmcRunsTheConfigurationAndEnds) {
    int runs = 0;
    TheStartupHooks().fileManagerConfiguration = [&] { ++runs; };
    StartupFlags f;
    EXPECT_FALSE(ParseCommandLine({"/FMC"}, f).has_value());
    EXPECT_FALSE(ParseCommandLine({"/extract", "/fmc", "x"}, f).has_value());
    TheStartupHooks() = StartupHooks{};
    EXPECT_EQ(runs, 2);
}

// ---- Companion files and start-up in this process -----------------------------------

class StartupTest : public WindowEnvironment {};

TEST_F(StartupTest, CompanionFilesBesideTheProgram) {
    EXPECT_TRUE(CheckCompanionFiles(ProgramDirectory()));
    EXPECT_TRUE(ui().messages().empty());
    const fs::path program = dir() / "prog";
    fs::create_directories(program / "help");
    std::ofstream(program / "help" / "index.html") << "<html></html>";
    EXPECT_FALSE(CheckCompanionFiles(program.string()));   // no qv
    EXPECT_TRUE(ui().shown(313)) << ui().transcript();
    std::ofstream(program / "qv") << "";
    fs::remove_all(program / "help");
    ui().clear();
    EXPECT_FALSE(CheckCompanionFiles(program.string()));   // no help
    EXPECT_TRUE(ui().shown(313));
    fs::create_directories(program / "help");
    std::ofstream(program / "help" / "index.html") << "<html></html>";
    EXPECT_TRUE(CheckCompanionFiles(program.string()));
}

TEST_F(StartupTest, TheArchiveOnTheCommandLineIsOpened) {
    const std::string path = DataPath(kZip).string();
    Startup s({path}, ProgramDirectory());
    ASSERT_TRUE(s.begin()) << ui().transcript();
    EXPECT_EQ(Open().path, path);
    ASSERT_NE(s.window(), nullptr);
    EXPECT_EQ(s.window()->list()->count(), 8u);
    EXPECT_EQ(s.window()->titleText().toStdString(), "Orvane - DEFLATE-NORMAL.ZIP");
    EXPECT_TRUE(s.window()->isVisible());
    EXPECT_FALSE(s.window()->instanceSocket().isEmpty());
    s.end();
    EXPECT_TRUE(Open().list.entries.empty());
}

TEST_F(StartupTest, ARelativeNameIsTakenFromTheStartingDirectory) {
    fs::copy_file(DataPath(kZip), dir() / "here.zip");
    ASSERT_EQ(::chdir(dir().c_str()), 0);
    CurrentSettings();   // the start-up directory setting defaults to $HOME: start-up changes there
    Startup s({"here.zip"}, ProgramDirectory());
    ASSERT_TRUE(s.begin()) << ui().transcript();
    EXPECT_EQ(Open().path, (dir() / "here.zip").string());
    s.end();
}

TEST_F(StartupTest, NamesThatAreNotArchivesOrDoNotExistAreLeftAlone) {
    std::ofstream(dir() / "notes.txt") << "just text\n";
    for (const std::string& name : {(dir() / "notes.txt").string(), (dir() / "missing.zip").string()}) {
        Startup s({name}, ProgramDirectory());
        ASSERT_TRUE(s.begin());
        EXPECT_TRUE(Open().path.empty()) << name;
        EXPECT_TRUE(ui().messages().empty()) << ui().transcript();
        s.end();
    }
}

TEST_F(StartupTest, TestAndDebugNeverOpenAFile) {
    std::string tested = "none";
    WindowHooksOfMain().confidenceTest = [&](const std::string& d) { tested = d; };
    const std::string path = DataPath(kZip).string();
    {
        Startup s({"/TEST", path}, ProgramDirectory());
        ASSERT_TRUE(s.begin());
        EXPECT_TRUE(Open().path.empty());
        EXPECT_TRUE(CurrentStartupFlags().test);
        EXPECT_TRUE(WaitFor([&] { return tested == path; }));   // 0x536 with the rest of the line
        s.end();
    }
    {
        Startup s({"/DEBUG"}, ProgramDirectory());
        ASSERT_TRUE(s.begin());
        EXPECT_TRUE(Open().path.empty());
        EXPECT_TRUE(Services().traceOn);
        s.end();
    }
}

TEST_F(StartupTest, DebugSetsTheOldSettingsAside) {
    const fs::path ini = dir() / "config" / "orvane" / "orvanent.ini";
    std::ofstream(ini) << "[Orvane]\nSaveSettings=0\n";
    Startup s({"/DEBUG"}, ProgramDirectory());
    ASSERT_TRUE(s.begin());
    EXPECT_TRUE(fs::exists(ini.string() + ".bak"));
    s.end();
}

TEST_F(StartupTest, AFirstRunStoresWhatTheNextStartReads) {
    const fs::path ini = dir() / "config" / "orvane" / "orvanent.ini";
    ASSERT_FALSE(fs::exists(ini));
    {
        Startup s({}, ProgramDirectory());
        ASSERT_TRUE(s.begin());
        EXPECT_TRUE(CurrentSettings().firstRun);
        ASSERT_TRUE(fs::exists(ini));
        EXPECT_FALSE(SettingString("Orvane", "Opts", "").empty());
        // The font keys the file lacked, as the list font was made.
        EXPECT_EQ(SettingString("Orvane", "Size", "absent"), "0");
        EXPECT_EQ(SettingString("Orvane", "FaceWeight", "absent"), "400");
        EXPECT_EQ(SettingString("Orvane", "Face", "absent"), "");
        s.window()->dispatch(CMD_SAVE_ON_EXIT);
        EXPECT_FALSE(CurrentSettings().saveOnExit);
        s.end();
    }
    ResetSettings();
    {
        Startup s({}, ProgramDirectory());
        ASSERT_TRUE(s.begin());
        EXPECT_FALSE(CurrentSettings().firstRun);
        EXPECT_FALSE(CurrentSettings().saveOnExit);
        ASSERT_NE(s.window()->action(CMD_SAVE_ON_EXIT), nullptr);
        EXPECT_FALSE(s.window()->action(CMD_SAVE_ON_EXIT)->isChecked());
        s.end();
    }
}

TEST_F(StartupTest, AFirstRunWithTheIntroductionLeavesTheSavingToIt) {
    int introductions = 0;
    WindowHooksOfMain().showIntroduction = [&] { ++introductions; };
    Startup s({}, ProgramDirectory());
    ASSERT_TRUE(s.begin());
    EXPECT_EQ(introductions, 1);
    EXPECT_TRUE(SettingString("Orvane", "Opts", "").empty());
    s.end();
}

TEST_F(StartupTest, StoredFontKeysAreNotRewritten) {
    std::ofstream(dir() / "config" / "orvane" / "orvanent.ini") << "[Orvane]\nFace=DejaVu Sans\nSize=-15\n";
    Startup s({}, ProgramDirectory());
    ASSERT_TRUE(s.begin());
    EXPECT_EQ(SettingString("Orvane", "Face", ""), "DejaVu Sans");
    EXPECT_EQ(SettingString("Orvane", "Size", ""), "-15");
    EXPECT_EQ(SettingString("Orvane", "FaceWeight", "absent"), "400");   // only the missing one
    s.end();
}

TEST_F(StartupTest, TheConfidenceTestWithoutAWorkDirectoryKeepsTheProgram) {
    // The temporary directory of the run disappears before the test makes
    // its work directory in it.
    fs::create_directories(dir() / "gone");
    ChooseTempDirectory((dir() / "gone").string());
    fs::remove_all(dir() / "gone");
    fs::create_directories(dir() / "tree");
    std::ofstream(dir() / "tree" / "a.txt") << "a";
    ui().answer(MsgResult::Yes);
    EXPECT_FALSE(RunStartupConfidenceTest((dir() / "tree").string()));
    EXPECT_TRUE(ui().shown(358)) << ui().transcript();
    ui().clear();
    ui().answer(MsgResult::No);   // declined: the program ends
    EXPECT_TRUE(RunStartupConfidenceTest((dir() / "tree").string()));
}

TEST_F(StartupTest, ExtractModePostsExtractOnlyForAnArchiveWithEntries) {
    int extracts = 0;
    RegisterOperation(CMD_EXTRACT, [&](const CommandContext&) { ++extracts; });
    {
        Startup s({"/extract", DataPath(kZip).string()}, ProgramDirectory());
        ASSERT_TRUE(s.begin());
        EXPECT_TRUE(WaitFor([&] { return extracts == 1; }));
        s.end();
    }
    std::ofstream(dir() / "plain.txt") << "x";
    {
        Startup s({"/extract", (dir() / "plain.txt").string()}, ProgramDirectory());
        ASSERT_TRUE(s.begin());
        QTest::qWait(50);
        EXPECT_EQ(extracts, 1);
        s.end();
    }
}

TEST_F(StartupTest, UninstallIsTheFirstArgumentOnly) {
    int uninstalls = 0;
    TheStartupHooks().uninstall = [&] {
        ++uninstalls;
        return 7;
    };
    {
        Startup s({"/UNINSTALL"}, ProgramDirectory());
        EXPECT_FALSE(s.begin());
        EXPECT_EQ(s.exitCode(), 7);
    }
    {
        Startup s({" /uninstall"}, ProgramDirectory());   // a blank in front: not the switch
        ASSERT_TRUE(s.begin());
        s.end();
    }
    TheStartupHooks() = StartupHooks{};
    EXPECT_EQ(uninstalls, 1);
}

// ---- Dropped-files blocks ------------------------------------------------------------

std::vector<std::uint8_t> Header(std::uint32_t first, std::uint32_t wide = 0) {
    std::vector<std::uint8_t> b(20, 0);
    for (int i = 0; i < 4; ++i) {
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(first >> (8 * i));
        b[static_cast<std::size_t>(16 + i)] = static_cast<std::uint8_t>(wide >> (8 * i));
    }
    return b;
}

std::vector<std::uint8_t> With(std::vector<std::uint8_t> b, const std::string& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return b;
}

TEST(DropBlockTest, BuiltBlocksReadBack) {
    const auto block = BuildFileDrop("/home/u/my archive.zip");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), 20u + 22 + 1 + 1);
    EXPECT_EQ((*block)[0], 20);
    const auto parsed = ParseDropBlock(*block);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->names, (std::vector<std::string>{"/home/u/my archive.zip"}));

    DropBlock many;
    many.x = -5;
    many.y = 7;
    many.nonClient = true;
    many.names = {"a", "b c", "ü.zip"};
    const auto again = ParseDropBlock(*BuildDropBlock(many));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->names, many.names);
    EXPECT_EQ(again->x, -5);
    EXPECT_EQ(again->y, 7);
    EXPECT_TRUE(again->nonClient);

    // A leading quote without its closing one is dropped; a quoted name stays.
    EXPECT_EQ(ParseDropBlock(*BuildFileDrop("\"/x.zip"))->names.front(), "/x.zip");
    EXPECT_EQ(ParseDropBlock(*BuildFileDrop("\"/x.zip\""))->names.front(), "\"/x.zip\"");
}

TEST(DropBlockTest, MalformedBlocksAreRefused) {
    const std::string ok = std::string("/a.zip") + '\0' + '\0';
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"too short", std::vector<std::uint8_t>(10, 0)},
        {"first name not at 20", With(Header(24), std::string(4, 'x') + ok)},
        {"first name beyond the block", With(Header(0x7FFFFFFF), ok)},
        {"wide characters", With(Header(20, 1), ok)},
        {"a name without its NUL", With(Header(20), "/a.zip")},
        {"no final empty name", With(Header(20), std::string("/a.zip") + '\0')},
        {"invalid UTF-8", With(Header(20), std::string("\xff\xfe") + '\0' + '\0')},
    };
    for (const Case& c : cases) EXPECT_FALSE(ParseDropBlock(c.bytes).has_value()) << c.what;
    // An empty list is a valid block with no names.
    EXPECT_TRUE(ParseDropBlock(With(Header(20), std::string(1, '\0')))->names.empty());
    // Too many names.
    std::string lots;
    for (std::size_t i = 0; i <= kDropMaxNames; ++i) lots += std::string("n") + '\0';
    EXPECT_FALSE(ParseDropBlock(With(Header(20), lots + '\0')).has_value());
}

// ---- The instance channel ------------------------------------------------------------

class InstanceTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(window().startInstanceServer());
    }

    // Starts the program as a second instance; its pid.
    pid_t spawn(std::vector<std::string> args) {
        const std::string program = ProgramDirectory() + "/orvanent";
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(rc, 0);
        children_.push_back(pid);
        return pid;
    }

    // Waits (answering the child meanwhile) until it ends; its exit status.
    int waitFor(pid_t pid, int milliseconds = 15000) {
        int status = -1;
        const bool ended = WaitFor(
            [&] {
                const pid_t r = ::waitpid(pid, &status, WNOHANG);
                return r == pid;
            },
            milliseconds);
        if (!ended) return -1;
        children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

    void TearDown() override {
        for (pid_t pid : children_) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        WindowTest::TearDown();
    }

    std::size_t socketsListening() {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(InstanceDirectory()))
            if (e.path().filename().string().rfind("OrvaneWClass-", 0) == 0 && fs::is_socket(e.status())) ++n;
        return n;
    }

    std::vector<pid_t> children_;
};

TEST_F(InstanceTest, TheSocketIsPrivate) {
    const std::string d = InstanceDirectory();
    EXPECT_EQ(d, (runtime_ / "orvane").string());
    struct stat st;
    ASSERT_EQ(::stat(d.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const auto found = FindRunningWindows();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].socketPath, window().instanceSocket().toStdString());
    EXPECT_TRUE(found[0].idle());
}

TEST_F(InstanceTest, AWindowAnswersWhetherItIsBusy) {
    EnterBusy();
    auto found = FindRunningWindows();
    LeaveBusy();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].busy);
    found = FindRunningWindows();
    EXPECT_FALSE(found[0].busy);
}

TEST_F(InstanceTest, ASecondInstanceHandsItsArchiveToTheIdleWindowAndEnds) {
    ASSERT_TRUE(open(DataPath("zip/stored.zip").string()));
    const std::string other = DataPath("zip/deflate-normal.zip").string();
    const pid_t child = spawn({other});
    EXPECT_EQ(waitFor(child), 0);
    EXPECT_TRUE(WaitFor([&] { return Open().path == other; })) << Open().path;
    EXPECT_EQ(list().count(), 8u);
    EXPECT_EQ(socketsListening(), 1u);   // the second one never listened
}

TEST_F(InstanceTest, NoReuseStartsANewWindow) {
    ASSERT_TRUE(open(DataPath("zip/stored.zip").string()));
    const std::string stored = Open().path;
    const pid_t child = spawn({"/ni", DataPath("zip/deflate-normal.zip").string()});
    EXPECT_TRUE(WaitFor([&] { return socketsListening() == 2; }, 15000));
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);   // still running
    EXPECT_EQ(Open().path, stored);
}

TEST_F(InstanceTest, TheReuseSettingOffStartsANewWindow) {
    WriteSetting("Orvane", "newinstance", "1");
    StartupFlags flags;
    EXPECT_FALSE(ReuseRunningWindow({DataPath("zip/deflate-normal.zip").string()}, flags));
    EXPECT_TRUE(Open().path.empty());
}

TEST_F(InstanceTest, ABusyWindowLeadsToTheQuestion) {
    EnterBusy();
    StartupFlags flags;
    ui().answer(MsgResult::No);
    EXPECT_TRUE(ReuseRunningWindow({DataPath(kZip).string()}, flags));   // No: this instance ends
    EXPECT_TRUE(ui().shown(528)) << ui().transcript();
    ui().clear();
    // (The box left the busy state of this process, as every message box does.)
    EnterBusy();
    ui().answer(MsgResult::Yes);
    EXPECT_FALSE(ReuseRunningWindow({DataPath(kZip).string()}, flags));   // Yes: start another
    EXPECT_TRUE(ui().shown(528));
    LeaveBusy();
    QTest::qWait(20);
    EXPECT_TRUE(Open().path.empty());   // the busy window was handed nothing
}

TEST_F(InstanceTest, AnIdleWindowTakesTheFileInProcessToo) {
    StartupFlags flags;
    const std::string path = DataPath(kZip).string();
    EXPECT_TRUE(ReuseRunningWindow({path}, flags));
    EXPECT_TRUE(WaitFor([&] { return Open().path == path; }));
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(InstanceTest, SwitchesThatNameNoArchiveStayInThisInstance) {
    // With an idle window up, none of these may reach it as a dropped file.
    const std::string archive = DataPath(kZip).string();
    struct Case {
        const char* what;
        StartupFlags flags;
        std::vector<std::string> rest;
    } cases[] = {
        {"/TEST DIR", {.test = true}, {dir().string()}},
        {"/TEST on an archive", {.test = true}, {archive}},
        {"/DEBUG", {.trace = true}, {"/DEBUG"}},
        {"/install", {.install = true}, {"/install"}},
        {"/installs", {.setup = true}, {"/installs"}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ReuseRunningWindow(c.rest, c.flags)) << c.what;
        QTest::qWait(20);
        EXPECT_TRUE(Open().path.empty()) << c.what << ": " << Open().path;
    }
    // The same names without a switch are handed over.
    EXPECT_TRUE(ReuseRunningWindow({archive}, StartupFlags{}));
    EXPECT_TRUE(WaitFor([&] { return Open().path == archive; }));
}

TEST_F(InstanceTest, ASecondInstanceWithTestKeepsItsDirectory) {
    // The whole program: "/TEST DIR" with a window up starts a window of its
    // own (which then asks whether to test) instead of handing the directory
    // over as a dropped file.
    fs::create_directories(dir() / "tested");
    const pid_t child = spawn({"/TEST", (dir() / "tested").string()});
    EXPECT_TRUE(WaitFor([&] { return socketsListening() == 2; }, 15000));
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);   // still running, at its question
    EXPECT_TRUE(Open().path.empty()) << Open().path;
}

TEST_F(InstanceTest, AMalformedBlockIsRefusedAndChangesNothing) {
    const std::string socket = window().instanceSocket().toStdString();
    std::vector<std::uint8_t> bad = Header(40);
    const std::string name = DataPath(kZip).string();
    bad.insert(bad.end(), name.begin(), name.end());
    bad.push_back(0);
    bad.push_back(0);
    EXPECT_FALSE(SendInstanceRequest(socket, InstanceVerb::Drop, bad));
    QTest::qWait(20);
    EXPECT_TRUE(Open().path.empty());
    // A good one is taken.
    EXPECT_TRUE(SendInstanceRequest(socket, InstanceVerb::OpenDropped, *BuildFileDrop(name)));
    EXPECT_TRUE(WaitFor([&] { return Open().path == name; }));
}

TEST_F(InstanceTest, ASocketNobodyListensOnIsRemoved) {
    const std::string stale = InstanceDirectory() + "/OrvaneWClass-999999999";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);   // bound, never listening
    ASSERT_TRUE(fs::exists(stale));
    EXPECT_EQ(FindRunningWindows().size(), 1u);
    EXPECT_FALSE(fs::exists(stale));
}

TEST_F(InstanceTest, CloseIfIdleClosesOnlyAWindowWithoutArchive) {
    const std::string socket = window().instanceSocket().toStdString();
    ASSERT_TRUE(open(DataPath(kZip).string()));
    EXPECT_TRUE(SendInstanceRequest(socket, InstanceVerb::CloseIfIdle));
    QTest::qWait(30);
    EXPECT_TRUE(window().isVisible());
    window().dispatch(CMD_CLOSE_ARCHIVE);
    EXPECT_TRUE(SendInstanceRequest(socket, InstanceVerb::CloseIfIdle));
    EXPECT_TRUE(WaitFor([&] { return !window().isVisible(); }));
}

// ---- The socket's limits -----------------------------------------------------------

// A client that speaks the frame format by hand and can stop half-way.
class RawClient {
public:
    explicit RawClient(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }

    // A frame header announcing `length` payload bytes, then `sent` of them.
    void announce(InstanceVerb verb, std::uint32_t length, std::size_t sent = 0) {
        std::vector<std::uint8_t> bytes(5 + sent, 'x');
        bytes[0] = static_cast<std::uint8_t>(verb);
        for (std::size_t i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        send(bytes);
    }
    void send(std::span<const std::uint8_t> bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0) break;   // the socket buffer is full, or the window closed it
            done += static_cast<std::size_t>(n);
        }
    }
    // The window ended this connection (an answer waiting counts as open).
    bool closedByWindow() const {
        char c;
        const ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT | MSG_PEEK);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    // The bytes of one answer, once there.
    std::vector<std::uint8_t> answer() const {
        std::vector<std::uint8_t> bytes(16);
        const ssize_t n = ::recv(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT);
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }

private:
    int fd_;
    bool connected_ = false;
};

std::size_t ClosedCount(const std::vector<std::unique_ptr<RawClient>>& clients) {
    return static_cast<std::size_t>(
        std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->closedByWindow(); }));
}

class QuietHandler : public InstanceHandler {
public:
    bool instanceBusy() const override { return false; }
    bool instanceHasActiveDialog() const override { return false; }
    void instanceForeground() override {}
    void instanceRestore() override {}
    void instanceDrop(int, const DropBlock& block) override { dropped.push_back(block.names); }
    void instanceCloseIfIdle() override {}
    std::vector<std::vector<std::string>> dropped;
};

class InstanceLimitsTest : public WindowEnvironment {
protected:
    // A server of its own with the given limits; frames are given a minute
    // unless a test says otherwise, so that nothing ends by the clock alone.
    InstanceServer& serve(InstanceLimits limits) {
        server_ = std::make_unique<InstanceServer>(handler_, limits);
        EXPECT_TRUE(server_->listen());
        path_ = server_->socketPath().toStdString();
        return *server_;
    }
    std::unique_ptr<RawClient> connect() {
        auto c = std::make_unique<RawClient>(path_);
        EXPECT_TRUE(c->connected());
        return c;
    }
    // Whether a fresh Query is answered "idle, no dialog".
    bool answersQuery() {
        std::vector<std::uint8_t> reply;
        return SendInstanceRequest(path_, InstanceVerb::Query, {}, &reply) &&
               reply == std::vector<std::uint8_t>{2, 0};
    }

    void TearDown() override {
        server_.reset();
        WindowEnvironment::TearDown();
    }

    static InstanceLimits Patient() {
        InstanceLimits l;
        l.frameMilliseconds = 60000;
        return l;
    }

    QuietHandler handler_;
    std::unique_ptr<InstanceServer> server_;
    std::string path_;
};

TEST_F(InstanceLimitsTest, HeldConnectionsAreCappedAndTheOldestGoFirst) {
    InstanceLimits limits = Patient();
    limits.connections = 4;
    InstanceServer& server = serve(limits);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 10; ++i) {
        held.push_back(connect());
        held.back()->announce(InstanceVerb::Drop, 100, 3);
    }
    std::size_t most = 0;
    EXPECT_TRUE(WaitFor([&] {
        most = std::max(most, server.connectionCount());
        return ClosedCount(held) == 6;
    }));
    EXPECT_LE(most, 4u);
    EXPECT_EQ(server.connectionCount(), 4u);
    for (std::size_t i = 0; i < held.size(); ++i) EXPECT_EQ(held[i]->closedByWindow(), i < 6) << i;
    // A genuine request still gets through while the slots are held.
    EXPECT_TRUE(answersQuery());
    EXPECT_LE(server.connectionCount(), 4u);
}

TEST_F(InstanceLimitsTest, AFrameThatDoesNotArriveInTimeEndsItsConnection) {
    InstanceLimits limits;
    limits.frameMilliseconds = 100;
    InstanceServer& server = serve(limits);
    auto silent = connect();                 // never says anything
    auto slow = connect();                   // starts a frame and stalls
    slow->announce(InstanceVerb::Drop, 1000, 10);
    auto prompt = connect();                 // says what it wants at once
    prompt->announce(InstanceVerb::Query, 0);
    EXPECT_TRUE(WaitFor([&] { return silent->closedByWindow() && slow->closedByWindow(); }));
    EXPECT_EQ(server.bufferedBytes(), 0u);
    // The prompt one was answered before its time ran out.
    EXPECT_EQ(prompt->answer(), (std::vector<std::uint8_t>{1, 2, 0, 0, 0, 2, 0}));
    EXPECT_TRUE(WaitFor([&] { return server.connectionCount() == 0; }));
}

TEST_F(InstanceLimitsTest, ALengthBeyondTheLimitEndsTheConnectionAtOnce) {
    InstanceServer& server = serve(Patient());
    struct Case {
        const char* what;
        std::uint32_t length;
        bool refused;
    } cases[] = {
        {"one byte over", (1u << 20) + 1, true},
        {"the largest 32-bit length", 0xFFFFFFFFu, true},
        {"exactly the limit", 1u << 20, false},
    };
    for (const Case& c : cases) {
        auto client = connect();
        client->announce(InstanceVerb::Drop, c.length, 16);
        auto probe = connect();   // answered only after the window read the first
        probe->announce(InstanceVerb::Query, 0);
        ASSERT_TRUE(WaitFor([&] { return !probe->answer().empty(); })) << c.what;
        EXPECT_EQ(client->closedByWindow(), c.refused) << c.what;
        EXPECT_EQ(server.bufferedBytes(), c.refused ? 0u : 21u) << c.what;
    }
}

TEST_F(InstanceLimitsTest, TheBytesHeldAcrossConnectionsAreBounded) {
    InstanceLimits limits = Patient();
    limits.bufferedBytes = 200 * 1024;
    InstanceServer& server = serve(limits);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 6; ++i) {
        held.push_back(connect());
        held.back()->announce(InstanceVerb::Drop, 1u << 20, 100 * 1024 - 5);
    }
    // 600 KiB offered, 200 KiB kept: the window ends connections to stay
    // within the bound and never holds more; two stay, filling it.
    std::size_t most = 0;
    EXPECT_TRUE(WaitFor([&] {
        most = std::max(most, server.bufferedBytes());
        return ClosedCount(held) == 4 && server.bufferedBytes() == limits.bufferedBytes;
    })) << server.bufferedBytes();
    EXPECT_LE(most, limits.bufferedBytes);
    EXPECT_EQ(server.connectionCount(), 2u);
    // A small genuine request is served from the room of the largest holder.
    EXPECT_TRUE(answersQuery());
    const auto block = BuildFileDrop("/tmp/a.zip");
    ASSERT_TRUE(block);
    EXPECT_TRUE(SendInstanceRequest(path_, InstanceVerb::OpenDropped, *block));
    EXPECT_TRUE(WaitFor([&] { return handler_.dropped.size() == 1; }));
    EXPECT_LE(server.bufferedBytes(), limits.bufferedBytes);
}

TEST_F(InstanceLimitsTest, ListeningOutlastsRunningOutOfDescriptors) {
    serve(Patient());
    const std::string socketFile = path_;
    // Connections queued before the process runs out of descriptors.
    std::vector<std::unique_ptr<RawClient>> queued;
    for (int i = 0; i < 3; ++i) queued.push_back(connect());

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(e.path().filename()));
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(highest + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    const int openError = errno;

    // With no descriptor to spare the window cannot serve them, but it
    // ends them rather than spin on them, and keeps listening.
    const bool shed = WaitFor([&] { return ClosedCount(queued) == queued.size(); });
    const bool fileKept = fs::is_socket(socketFile);
    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(openError, EMFILE);
    EXPECT_TRUE(shed);
    EXPECT_TRUE(fileKept);
    EXPECT_TRUE(answersQuery());
}

TEST_F(InstanceLimitsTest, AWindowWithAFullQueueIsNotTakenForAGoneOne) {
    // A window that does not get to its socket for a while (a long
    // operation) while connections pile up refuses new ones for the moment;
    // a second instance must not remove its socket as a stale one.
    serve(Patient());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit roomy = saved;
    roomy.rlim_cur = std::max<rlim_t>(saved.rlim_cur, std::min<rlim_t>(saved.rlim_max, 16384));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &roomy), 0);
    std::vector<int> queued;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
    bool full = false;
    while (!full && queued.size() < 16000) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            queued.push_back(fd);
        } else {
            full = errno == EAGAIN;
            ::close(fd);
        }
    }
    const bool fileKept = [&] {
        FindRunningWindows();
        return fs::is_socket(path_);
    }();
    for (int fd : queued) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    if (!full)
        GTEST_SKIP() << "the descriptor limit ran out after " << queued.size()
                     << " connections, before the queue";
    EXPECT_TRUE(fileKept);
    EXPECT_TRUE(WaitFor([&] { return FindRunningWindows().size() == 1; }));
}

TEST_F(InstanceTest, AFloodedWindowStillTakesAHandOver) {
    // More held connections, with more held bytes, than the window keeps.
    std::vector<std::unique_ptr<RawClient>> held;
    const std::string socket = window().instanceSocket().toStdString();
    for (int i = 0; i < 100; ++i) {
        held.push_back(std::make_unique<RawClient>(socket));
        ASSERT_TRUE(held.back()->connected());
        held.back()->announce(InstanceVerb::Drop, 1u << 20, 64 * 1024);
    }
    ASSERT_TRUE(WaitFor([&] { return ClosedCount(held) >= 68; }));
    const std::string path = DataPath(kZip).string();
    EXPECT_TRUE(ReuseRunningWindow({path}, StartupFlags{}));
    EXPECT_TRUE(WaitFor([&] { return Open().path == path; }));
    EXPECT_EQ(list().count(), 8u);
    EXPECT_TRUE(ui().messages().empty()) << ui().transcript();
}

}  // namespace
}  // namespace orvane::testing
