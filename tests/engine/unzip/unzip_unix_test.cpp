// Members made on a Unix host: permission bits (umask applied, never
// setuid, setgid or sticky), times in UTC from the extended timestamp,
// and symbolic links made only where they stay inside the target.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/unzip/unzip_unix.h"
#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// 2021-06-15 12:34:57 UTC: an odd second, which a DOS time cannot hold.
constexpr std::int64_t kStamp = 1623760497;

// Sets the umask for one test and puts the old one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }

private:
    mode_t old_;
};

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(UnzipUnix, RestoredModeDropsSpecialBitsAndHonoursTheUmask) {
    struct Case {
        std::uint32_t stored;
        mode_t umask;
        mode_t restored;
    };
    const Case cases[] = {
        {0100644, 022, 0644}, {0100755, 022, 0755}, {0100600, 022, 0600}, {0104755, 022, 0755},
        {0102755, 022, 0755}, {0101777, 022, 0755}, {0100777, 022, 0755}, {0100777, 077, 0700},
        {0100777, 0, 0777},   {0107777, 0, 0777},   {0100444, 0, 0444},   {0, 022, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::RestoredMode(c.stored, c.umask), c.restored) << std::oct << c.stored << " " << c.umask;
}

// unix-modes.zip (Info-ZIP zip 3.0): the same content under seven modes.
TEST(UnzipUnix, PermissionBitsAreRestoredWithoutSpecialBits) {
    struct Case {
        const char* member;
        mode_t underUmask022;
        mode_t underUmask077;
    };
    const Case cases[] = {
        {"plain644.txt", 0644, 0600}, {"exec755.sh", 0755, 0700}, {"private600.txt", 0600, 0600},
        {"setuid.bin", 0755, 0700},   {"setgid.bin", 0755, 0700}, {"sticky.txt", 0755, 0700},
        {"open777.txt", 0755, 0700},
    };
    for (mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        ScopedUmask scoped(mask);
        TempDir dir;
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ExtractJob(DataPath("made/unix-modes.zip"), dir / "out"), host), 0) << host.transcript();
        for (const Case& c : cases)
            EXPECT_EQ(ModeOf(dir / "out" / c.member), mask == 022 ? c.underUmask022 : c.underUmask077) << c.member;
    }
}

// The extended timestamp holds the modification time in UTC to the second;
// the DOS time beside it is local and even. Whatever the zone, the file gets
// the timestamp's time.
TEST(UnzipUnix, TimesComeFromTheExtendedTimestampInUtc) {
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        ScopedEnv tz("TZ", zone);
        ::tzset();
        TempDir dir;
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ExtractJob(DataPath("made/unix-modes.zip"), dir / "out"), host), 0) << host.transcript();
        struct stat st {};
        ASSERT_EQ(::stat((dir / "out" / "plain644.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, kStamp);
        // The local block carries the access time too: zip's read of the
        // file, after its time was set, which is later.
        EXPECT_GT(st.st_atime, kStamp);
    }
    ::tzset();
}

TEST(UnzipUnix, LinkTargetsThatStayInside) {
    struct Case {
        const char* link;
        const char* target;
        bool inside;
    };
    const Case cases[] = {
        {"a", "b", true},
        {"a", "./b/c", true},
        {"d/a", "../b", true},
        {"d/e/a", "../../b", true},
        {"d/a", "..", true},
        {"a", ".", true},
        {"a", "../b", false},
        {"d/a", "../../b", false},
        {"a", "/etc/passwd", false},
        {"a", "", false},
        {"a", "b/../c", false},        // a climb after a descent could pass through a link
        {"d/a", "x/../../b", false},
        {"a", "b//c/", true},
        {"a", "trap/x", false},        // a link the run did not make is in the way
        {"a", "mine/x", true},         // a link the run made is held to the same rule
    };
    const auto foreign = [](const std::string& path) { return path == "trap"; };
    for (const Case& c : cases)
        EXPECT_EQ(engine::LinkStaysInside(c.link, c.target, foreign), c.inside) << c.link << " -> " << c.target;
    EXPECT_FALSE(engine::LinkStaysInside("a", std::string(engine::kMaxLinkTarget + 1, 'x'), {}));
    EXPECT_FALSE(engine::LinkStaysInside("a", std::string("b\0c", 3), {}));
}

// unix-links.zip (Info-ZIP zip -y): links within the target are made as
// links; the others are refused with a warning and leave nothing.
TEST(UnzipUnix, SymbolicLinksAreMadeOnlyInsideTheTarget) {
    struct Case {
        const char* member;
        const char* target;   // nullptr: refused
    };
    const Case cases[] = {
        {"in/same-dir", "target.txt"},    {"in/up-one", "../top.txt"},     {"in/dot", "."},
        {"via-link", "in/dot/target.txt"}, {"escape-up", nullptr},         {"absolute", nullptr},
        {"in/deep-escape", nullptr},       {"down-then-up", nullptr},      {"through-link-up", nullptr},
    };
    TempDir dir;
    TestUnzipHost host;
    EXPECT_EQ(RunJob(ExtractJob(DataPath("made/unix-links.zip"), dir / "out"), host), 2) << host.transcript();
    std::size_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const fs::path p = dir / "out" / c.member;
        if (c.target) {
            ASSERT_TRUE(fs::is_symlink(p));
            EXPECT_EQ(fs::read_symlink(p).string(), c.target);
        } else {
            ++refused;
            EXPECT_FALSE(fs::exists(fs::symlink_status(p)));
        }
    }
    EXPECT_EQ(host.count(Kind::Warning), refused) << host.transcript();
    for (const std::string& w : host.texts(Kind::Warning))
        EXPECT_NE(w.find("would lead outside the target directory"), std::string::npos) << w;
    // The links made lead where they say, inside.
    EXPECT_EQ(ReadFile(dir / "out" / "in" / "up-one"), "top\n");
    EXPECT_EQ(ReadFile(dir / "out" / "via-link"), "target\n");
    EXPECT_FALSE(fs::exists(dir / "outside.txt"));

    // Test mode decodes the links' data and makes nothing.
    TestUnzipHost tested;
    EXPECT_EQ(RunJob(TestJob(DataPath("made/unix-links.zip")), tested), 0) << tested.transcript();
}

// A link the user already has in the target is not the run's: a member
// link whose way leads through it is refused.
TEST(UnzipUnix, ALinkThatWasThereIsNotFollowedByAMemberLink) {
    TempDir dir;
    fs::create_directories(dir / "out");
    fs::create_directory_symlink("/", dir / "out" / "in");
    TestUnzipHost host;
    RunJob(ExtractJob(DataPath("made/unix-links.zip"), dir / "out"), host);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out" / "via-link"))) << host.transcript();
    EXPECT_TRUE(fs::is_symlink(dir / "out" / "in"));
    EXPECT_FALSE(fs::exists("/target.txt"));
}

}  // namespace
}  // namespace orvane::testing
