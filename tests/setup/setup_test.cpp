// Setup's run with scripted answers: the checks of the Welcome dialog's OK,
// the copy with SZDD expansion, and the start of the installed program.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "setup/distribution.h"
#include "setup/setup_run.h"
#include "setup/setup_texts.h"

namespace fs = std::filesystem;

namespace orvane::setup {
namespace {

struct Message {
    int number;
    std::string text;
};

// Answers the Welcome dialog with the given texts, one per OK, and then
// Cancel; records everything setup shows.
class ScriptedSetupUi final : public SetupUi {
public:
    std::deque<std::string> answers;
    std::vector<Message> messages;
    bool toldAlreadyRunning = false;
    bool managerRunning = false;
    bool cancelInStatus = false;
    std::vector<std::string> started;   // program, then its arguments, then the directory
    std::vector<std::string> installing;
    unsigned lastPosition = 0, lastRange = 0;

    void message(int number, const std::string& text, SetupIcon) override { messages.push_back({number, text}); }
    void alreadyRunning() override { toldAlreadyRunning = true; }
    bool archiveManagerRunning() override { return managerRunning; }
    bool welcome(const std::string&, const std::function<bool(const std::string&)>& accept) override {
        while (!answers.empty()) {
            const std::string text = answers.front();
            answers.pop_front();
            if (accept(text)) return true;
        }
        return false;
    }
    void showStatus() override {}
    void hideStatus() override {}
    void status(const std::string& action, const std::string& file) override {
        EXPECT_EQ(action, "Installing");
        installing.push_back(file);
    }
    void meter(unsigned position, unsigned range) override {
        lastPosition = position;
        lastRange = range;
    }
    bool pump() override { return cancelInStatus; }
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& directory) override {
        started = {program};
        started.insert(started.end(), arguments.begin(), arguments.end());
        started.push_back(directory);
        return true;
    }
    std::vector<int> numbers() const {
        std::vector<int> n;
        for (const Message& m : messages) n.push_back(m.number);
        return n;
    }
};

void Stamp(const fs::path& path, std::time_t when) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A distribution folder of small files: every row of the table, "setup"
// itself, all with one stamp. Rows stored compressed hold an SZDD file made
// by mscompress when the tool is there; plain files are copied as they are.
class SetupRunTest : public ::testing::Test {
public:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("orvane-setup-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        dist_ = root_ / "dist";
        fs::create_directories(dist_);
        for (const DistributionFile& file : DistributionTable()) {
            const fs::path path = dist_ / std::string(file.diskName);
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << "content of " << InstalledName(file) << "\n";
        }
        std::ofstream(dist_ / "setup") << "setup";
        StampAll();
        place_.program = (dist_ / "setup").string();
        place_.directory = dist_.string() + "/";
        place_.defaultInstall = (root_ / "default").string();
        place_.lockPath = (root_ / "setup.lock").string();
    }
    void TearDown() override {
        if (!mounted_.empty()) ::umount(mounted_.c_str());
        fs::remove_all(root_);
    }
    void StampAll() {
        for (const auto& entry : fs::recursive_directory_iterator(dist_)) {
            if (entry.is_regular_file()) Stamp(entry.path(), kStamp);
        }
    }
    // Replaces a row's file by its SZDD form (mscompress), keeping the stamp.
    bool Compress(const DistributionFile& file, const std::string& content) {
        const fs::path plain = root_ / "plain" / InstalledName(file);
        fs::create_directories(plain.parent_path());
        std::ofstream(plain, std::ios::binary) << content;
        const std::string command = "mscompress '" + plain.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
        fs::rename(plain.string() + "_", dist_ / std::string(file.diskName));
        Stamp(dist_ / std::string(file.diskName), kStamp);
        return true;
    }

    static constexpr std::time_t kStamp = 1767182400;   // 2025-12-31 12:00:00 UTC, an even second
    fs::path root_, dist_;
    std::string mounted_;
    SetupPlace place_;
    ScriptedSetupUi ui_;
};

TEST_F(SetupRunTest, InstallsEveryFileUnderItsInstalledNameAndStartsTheProgram) {
    // One compressed row is real SZDD: expanded to its size, and stamped as
    // the file on the disk.
    const DistributionFile* compressed = nullptr;
    for (const DistributionFile& f : DistributionTable()) {
        if (f.lastChar != 0) compressed = &f;
    }
    ASSERT_NE(compressed, nullptr);
    const std::string big(100000, 'q');
    if (!Compress(*compressed, big)) GTEST_SKIP() << "mscompress is not installed";
    ASSERT_LT(fs::file_size(dist_ / std::string(compressed->diskName)), 20000u);

    const fs::path target = root_ / "installed";
    ui_.answers = {target.string()};
    EXPECT_EQ(RunSetup(ui_, place_), 0);
    EXPECT_TRUE(ui_.messages.empty()) << ui_.messages.front().text;

    std::size_t rows = 0;
    for (const DistributionFile& file : DistributionTable()) {
        ++rows;
        const fs::path installed = target / InstalledName(file);
        ASSERT_TRUE(fs::is_regular_file(installed)) << installed;
        EXPECT_EQ(fs::last_write_time(installed), fs::last_write_time(dist_ / std::string(file.diskName)));
        if (&file == compressed) {
            EXPECT_EQ(ReadAll(installed), big);
        } else {
            EXPECT_EQ(ReadAll(installed), "content of " + InstalledName(file) + "\n");
        }
    }
    EXPECT_EQ(ui_.installing.size(), rows);
    EXPECT_TRUE(fs::is_regular_file(target / "orvanent"));
    EXPECT_TRUE(fs::is_regular_file(target / "qv"));
    EXPECT_TRUE(fs::is_regular_file(target / "help/index.html"));
    EXPECT_FALSE(fs::exists(target / "orvanen$"));
    // The meter ends full, its range the total kilobytes over ten.
    EXPECT_EQ(ui_.lastPosition, ui_.lastRange);
    const std::string dir = target.string() + "/";
    EXPECT_EQ(ui_.started, (std::vector<std::string>{dir + "orvanent", "/installs", dir}));
}

// Each stop of the Welcome dialog's OK: its message, naming what it names,
// and nothing installed; the dialog stays (the next answer is Cancel here).
TEST_F(SetupRunTest, EachCheckStopsTheInstallWithItsMessage) {
    const DistributionFile& third = DistributionTable()[2];
    struct Case {
        const char* what;
        std::function<void(SetupRunTest&)> spoil;
        std::function<std::string(SetupRunTest&)> answer;
        int number;
        std::string names;
    };
    const std::string thirdName(third.diskName);
    const std::vector<Case> cases = {
        {"a file with another stamp",
         [&](SetupRunTest& t) { Stamp(t.dist_ / thirdName, kStamp + 2); },
         [](SetupRunTest& t) { return (t.root_ / "to").string(); }, kTextStampMismatch, thirdName},
        {"a missing file",
         [&](SetupRunTest& t) { fs::remove(t.dist_ / thirdName); },
         [](SetupRunTest& t) { return (t.root_ / "to").string(); }, kTextMissingFile, thirdName},
        {"the setup directory itself",
         [](SetupRunTest&) {},
         [](SetupRunTest& t) { return t.dist_.string() + "/./"; }, kTextSameDirectory, ""},
        {"a directory that cannot be made",
         [](SetupRunTest& t) { std::ofstream(t.root_ / "file") << "x"; },
         [](SetupRunTest& t) { return (t.root_ / "file" / "sub").string(); }, kTextCannotCreateDirectory, "file/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        ui_ = ScriptedSetupUi{};
        SetUp();
        c.spoil(*this);
        ui_.answers = {c.answer(*this)};
        EXPECT_EQ(RunSetup(ui_, place_), 1);
        ASSERT_EQ(ui_.numbers(), (std::vector<int>{c.number, kTextNotInstalled}));
        EXPECT_NE(ui_.messages[0].text.find(c.names), std::string::npos) << ui_.messages[0].text;
        EXPECT_FALSE(fs::exists(root_ / "to"));
        EXPECT_TRUE(ui_.started.empty());
    }
}

TEST_F(SetupRunTest, TooLittleFreeSpaceQuotesTheTotalWithoutTheMargin) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const fs::path small = root_ / "small";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs mount here";
    mounted_ = small.string();
    // 40 KB of files needs 60 KB free with the margin; the tmpfs has 64 KB
    // less what it keeps for itself, so grow the files past it.
    const DistributionFile& last = DistributionTable().back();
    std::ofstream(dist_ / std::string(last.diskName), std::ios::binary) << std::string(70 * 1024, 'x');
    StampAll();
    std::uint64_t total = 0;
    for (const DistributionFile& f : DistributionTable()) total += fs::file_size(dist_ / std::string(f.diskName));
    const std::uint64_t free = FreeBytes(small.string()).value() / 1024;

    ui_.answers = {(small / "orvane").string()};
    EXPECT_EQ(RunSetup(ui_, place_), 1);
    ASSERT_EQ(ui_.numbers(), (std::vector<int>{kTextTooLittleSpace, kTextNotInstalled}));
    EXPECT_EQ(ui_.messages[0].text, FormatSetupText(kTextTooLittleSpace, {(small / "orvane").string(), std::to_string(free),
                                                                          std::to_string(total / 1024)}));
    EXPECT_FALSE(fs::exists(small / "orvane"));
}

TEST(SetupSpaceRule, TheTotalPlusTwentyKilobytesIsEnough) {
    EXPECT_TRUE(EnoughSpace(120, 100));
    EXPECT_FALSE(EnoughSpace(119, 100));
    EXPECT_TRUE(EnoughSpace(20, 0));
}

TEST_F(SetupRunTest, ASecondSetupIsRefusedWhileTheFirstRuns) {
    const int held = ::open(place_.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    ui_.answers = {(root_ / "to").string()};
    // flock belongs to the open file: a second open in this process is
    // refused as another process would be.
    EXPECT_EQ(RunSetup(ui_, place_), 1);
    EXPECT_TRUE(ui_.toldAlreadyRunning);
    EXPECT_FALSE(fs::exists(root_ / "to"));
    ::close(held);

    ui_ = ScriptedSetupUi{};
    ui_.managerRunning = true;
    ui_.answers = {(root_ / "to").string()};
    EXPECT_EQ(RunSetup(ui_, place_), 1);
    EXPECT_EQ(ui_.numbers(), (std::vector<int>{kTextManagerRunning}));
    EXPECT_FALSE(fs::exists(root_ / "to"));
}

TEST_F(SetupRunTest, CancelInstallsNothing) {
    // Cancel in the Welcome dialog.
    EXPECT_EQ(RunSetup(ui_, place_), 1);
    EXPECT_EQ(ui_.numbers(), (std::vector<int>{kTextNotInstalled}));
    EXPECT_FALSE(fs::exists(place_.defaultInstall));

    // Cancel confirmed in the status dialog stops before the first file.
    ui_ = ScriptedSetupUi{};
    ui_.cancelInStatus = true;
    ui_.answers = {(root_ / "to").string()};
    EXPECT_EQ(RunSetup(ui_, place_), 1);
    EXPECT_EQ(ui_.numbers(), (std::vector<int>{kTextNotInstalled}));
    EXPECT_TRUE(fs::is_empty(root_ / "to"));
    EXPECT_TRUE(ui_.started.empty());
}

TEST(SetupTable, NamesAndTexts) {
    EXPECT_EQ(InstalledName({"ORVANE.HL$", 'P'}), "ORVANE.HLP");
    EXPECT_EQ(InstalledName({"README.TXT", 0}), "README.TXT");
    EXPECT_EQ(FormatSetupText(kTextMissingFile, {"q$"}),
              "Cannot find required file q$.  Please verify that the file exists on the installation disk.");
    EXPECT_EQ(SetupTextOf(kTextCaption), "Orvane Setup");
    // Every row's installed name is unique and no compressed row keeps "$".
    std::set<std::string> names;
    for (const DistributionFile& f : DistributionTable()) {
        EXPECT_TRUE(names.insert(InstalledName(f)).second) << f.diskName;
        if (f.lastChar != 0) {
            EXPECT_EQ(f.diskName.back(), '$') << f.diskName;
        }
    }
}

}  // namespace
}  // namespace orvane::setup
