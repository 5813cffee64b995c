// The ARJ branch: every fixture extracts and tests as MANIFEST.tsv lists it
// and byte for byte as arj itself extracts it; garbled members with and
// without the password; members spread over volumes; names from DOS hosts;
// hostile names and lying sizes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "formats/dostime.h"
#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// A failed stat gives -1, which then fails the comparison with the expected time.
std::int64_t MtimeOf(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : -1;
}

// Low byte first, higher bits dropped. The braces build a string of exactly two characters, so a
// zero byte is kept: 0xEA60 gives 60 EA.
std::string Le16(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// Low half first: 0x12345678 gives 78 56 34 12.
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// An ARJ archive made header by header (CRCs filled in), stored members.
class ArjBuilder {
public:
    // The defaults describe an honest stored member from a Unix host; a test changes just the
    // fields it wants to be different or false.
    struct Member {
        std::string name;
        std::string data;
        // 2 is Unix. With 0, DOS, the name is read as code page 437 with backslashes, and the
        // stamp as a DOS time.
        std::uint8_t host = 2;
        std::uint8_t flags = 0;
        // 0 is stored. The builder does not compress, so any other number announces a packing that
        // the data does not have.
        std::uint8_t method = 0;
        std::uint8_t type = 0;
        std::uint32_t stamp = 1615734566;   // Unix seconds for host 2, else DOS
        std::optional<std::uint32_t> size;  // the announced original size; default the data's
        // The announced CRC of the unpacked data; when left empty, the true one is used.
        std::optional<std::uint32_t> crc;
    };
    // The archive's main header is written at once, so whatever add() appends comes behind it.
    explicit ArjBuilder(std::string prefix = {}) : bytes_(std::move(prefix)) {
        header(std::string(1, '\x1e') + "\x0b\x01\x02\x10\x00\x02" + std::string(1, '\0') + Le32(0) +
               Le32(0) + Le32(0) + Le32(0) + Le16(0) + Le16(0) + Le16(0) + "made.arj" + std::string(2, '\0'));
    }
    // Writes the member's header and then its data as it is. The packed size is the real length of
    // the data even when size or crc lie, so the reader can still step to the next header.
    ArjBuilder& add(const Member& m) {
        std::string h;
        h += '\x1e';  // 30 fixed bytes before the name
        h += '\x0b';
        h += '\x01';
        h += static_cast<char>(m.host);
        h += static_cast<char>(m.flags);
        h += static_cast<char>(m.method);
        h += static_cast<char>(m.type);
        h += '\0';
        h += Le32(m.stamp) + Le32(static_cast<std::uint32_t>(m.data.size())) +
             Le32(m.size ? *m.size : static_cast<std::uint32_t>(m.data.size())) +
             Le32(m.crc ? *m.crc : CrcOf(m.data)) + Le16(0) + Le16(0644) + Le16(0);
        h += m.name;
        // One zero ends the name, the other is an empty comment.
        h += std::string(2, '\0');
        header(h);
        bytes_ += m.data;
        return *this;
    }
    // The marker followed by a header size of 0 ends the archive. The length 4 is given because
    // the literal holds zero bytes.
    std::string finish() const { return bytes_ + std::string("\x60\xea\x00\x00", 4); }

private:
    // Frames a basic header: marker, 16-bit size, the bytes themselves, their CRC-32, and a zero
    // size for no extended header. The CRC covers only the basic bytes, not the marker or the
    // size.
    void header(const std::string& basic) {
        bytes_ += std::string("\x60\xea", 2) + Le16(static_cast<std::uint32_t>(basic.size())) + basic +
                  Le32(CrcOf(basic)) + Le16(0);
    }
    std::string bytes_;
};

ArjBuilder::Member Stored(const std::string& name, const std::string& data) {
    ArjBuilder::Member m;
    m.name = name;
    m.data = data;
    return m;
}

// A null password leaves the job's password unset, while "" sets an empty one;
// GarbledMembersNeedThePassword tries both.
engine::UnzipJob ArjJob(const fs::path& archive, const fs::path& target, const char* password = nullptr) {
    engine::UnzipJob job = ExtractJob(archive, target);
    job.kind = engine::kKindArj;
    if (password) job.password = std::string(password);
    return job;
}

int ExtractArj(const std::string& bytes, const fs::path& target, TestUnzipHost& host,
               const char* password = nullptr) {
    // The archive goes beside the target and not into it, for example out.arj next to out, so that
    // listing the target shows extracted files only.
    fs::path archive = target.parent_path() / (target.filename().string() + ".arj");
    WriteFile(archive, bytes);
    return RunJob(ArjJob(archive, target, password), host);
}

// Groups the manifest's lines by archive. Those under bad/ are left out, since the callers expect
// success.
std::map<std::string, std::vector<ManifestLine>> ArjFixtures() {
    std::map<std::string, std::vector<ManifestLine>> out;
    for (ManifestLine& m : Manifest())
        if (m.kind == "arj" && m.archive.rfind("bad/", 0) != 0) out[m.archive].push_back(m);
    return out;
}

TEST(ArjWalk, EveryFixtureExtractsAndTestsAsListed) {
    int files = 0;
    std::set<std::string> methods;
    for (const auto& [archive, members] : ArjFixtures()) {
        SCOPED_TRACE(archive);
        TempDir dir;
        fs::path target = dir.path() / "out";
        fs::create_directory(target);
        // The first member decides for the whole archive whether a password is given.
        const char* password = members.front().encrypted == "yes" ? "secret" : nullptr;
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ArjJob(DataPath(archive), target, password), host), 0) << host.transcript();
        for (const ManifestLine& m : members) {
            SCOPED_TRACE(m.member);
            // A name ending in a slash is a directory, which has no contents to compare.
            if (!m.member.empty() && m.member.back() == '/') continue;
            fs::path file = target / m.member;
            ASSERT_TRUE(fs::is_regular_file(file));
            std::string data = ReadFile(file);
            EXPECT_EQ(data.size(), m.size);
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08X", CrcOf(data));
            EXPECT_EQ(crc, m.crc);
            EXPECT_EQ(MtimeOf(file), ManifestTime(m.mtime));
            // Cut to eight characters, "method 1" for example, so that any longer wording in the
            // manifest does not count as another method.
            methods.insert(m.method.substr(0, 8));
            ++files;
        }

        // Testing has to succeed without a single warning too, and with the same password, since
        // garbled data cannot be checked without it.
        TestUnzipHost tester;
        engine::UnzipJob test = TestJob(DataPath(archive));
        test.kind = engine::kKindArj;
        if (password) test.password = std::string(password);
        EXPECT_EQ(RunJob(test, tester), 0) << tester.transcript();
        EXPECT_EQ(tester.count(Kind::Error) + tester.count(Kind::Warning), 0u);
    }
    EXPECT_GE(files, 20);
    // Fails when the fixtures stop covering one of the methods, even if each remaining archive
    // passes.
    EXPECT_EQ(methods.size(), 5u);  // "method 0" to "method 4"
}

// Runs a program without a shell; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& argv, const fs::path& cwd) {
    pid_t pid = ::fork();
    // The child must not return into the test program: it either becomes the other program or
    // leaves through _exit, which skips the parent's exit handlers and buffered output.
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the list by this null pointer.
        args.push_back(nullptr);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program killed by a signal counts as failed, as does one that could not be started, which
    // exits with 127.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ArjWalk, SameBytesAsArjItself) {
    if (::access("/usr/bin/arj", X_OK) != 0) GTEST_SKIP() << "arj is not installed";
    int compared = 0;
    for (const auto& [archive, members] : ArjFixtures()) {
        if (archive.find("sfx") != std::string::npos) continue;  // arj would not read its own stub's prefix
        SCOPED_TRACE(archive);
        TempDir dir;
        fs::path ours = dir.path() / "ours", theirs = dir.path() / "theirs";
        fs::create_directories(ours);
        fs::create_directories(theirs);
        // arj looks for further volumes beside the archive.
        for (const auto& e : fs::directory_iterator(DataPath("arj")))
            fs::copy_file(e.path(), dir.path() / e.path().filename());
        // The copy among its volumes is what both programs read, so both find the same neighbours.
        const fs::path copy = dir.path() / fs::path(archive).filename();
        const bool garbled = members.front().encrypted == "yes";
        // Joining an empty name adds a trailing slash, which marks the argument as a directory.
        std::vector<std::string> argv = {"arj", "x", "-y", "-v", copy.string(), (theirs / "").string()};
        // Position 3 is behind "arj x -y", so the password switch stands with the other switches,
        // before the archive's name.
        if (garbled) argv.insert(argv.begin() + 3, "-gsecret");
        ASSERT_TRUE(RunProgram(argv, dir.path()));
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ArjJob(copy, ours, garbled ? "secret" : nullptr), host), 0) << host.transcript();
        const auto a = FilesUnder(ours), b = FilesUnder(theirs);
        // Two empty results would compare equal, so something must have been written.
        EXPECT_FALSE(a.empty());
        // The maps hold names and contents, so a missing, extra or renamed file fails as well as a
        // wrong byte.
        EXPECT_EQ(a, b);
        ++compared;
    }
    EXPECT_GE(compared, 8);
}

// The archives made for these tests, against arj's own extraction.
TEST(ArjWalk, MadeArchivesMatchArj) {
    if (::access("/usr/bin/arj", X_OK) != 0) GTEST_SKIP() << "arj is not installed";
    struct Case {
        const char* archive;
        // Null for an archive that is not garbled; arj then gets no -g switch.
        const char* password;
    } cases[] = {{"made/garbled-m4.arj", "Orvane7"}, {"made/text-t1.arj", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        TempDir dir;
        fs::path ours = dir.path() / "ours", theirs = dir.path() / "theirs";
        fs::create_directories(ours);
        fs::create_directories(theirs);
        std::vector<std::string> argv = {"arj", "x", "-y", DataPath(c.archive).string(),
                                         (theirs / "").string()};
        if (c.password) argv.insert(argv.begin() + 3, std::string("-g") + c.password);
        ASSERT_TRUE(RunProgram(argv, dir.path()));
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ArjJob(DataPath(c.archive), ours, c.password), host), 0) << host.transcript();
        EXPECT_FALSE(FilesUnder(ours).empty());
        EXPECT_EQ(FilesUnder(ours), FilesUnder(theirs));
    }
}

TEST(ArjWalk, GarbledMembersNeedThePassword) {
    TempDir dir;
    fs::path archive = DataPath("arj/encrypted.arj");
    // The counts are what the run must report. "Secret" differs from the right password only in
    // the case of one letter.
    struct Case {
        const char* what;
        const char* password;
        std::size_t files;
        std::size_t warnings;
        std::size_t errors;
    } cases[] = {
        {"no password", nullptr, 0, 2, 1},
        {"empty password", "", 0, 2, 1},
        {"wrong password", "Secret", 0, 1, 2},
        {"right password", "secret", 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path target = dir.path() / c.what;
        fs::create_directories(target);
        // Stands where a member will want to go, so a wrong password can be seen to spare an
        // existing file.
        WriteFile(target / "readme.txt", "keep me");
        TestUnzipHost host;
        engine::UnzipJob job = ArjJob(archive, target, c.password);
        // With replacing allowed beforehand, it is the failed decoding and not a question to the
        // user that protects the file.
        job.overwrite = true;
        int rc = RunJob(job, host);
        // Success is required exactly when both members are expected, and a failure code in the
        // other cases.
        EXPECT_EQ(rc == 0, c.files == 2) << host.transcript();
        EXPECT_EQ(host.count(Kind::Warning), c.warnings) << host.transcript();
        EXPECT_EQ(host.count(Kind::Error), c.errors) << host.transcript();
        if (c.files == 2) {
            EXPECT_EQ(CrcOf(ReadFile(target / "readme.txt")), 0x3826364Au);
        } else {
            // Nothing was written, and the file that was there survives.
            EXPECT_EQ(ReadFile(target / "readme.txt"), "keep me");
            EXPECT_FALSE(fs::exists(target / "docs" / "manual.txt"));
        }
    }
}

// Archives whose header names a later cipher (GOST and the like) are not
// garbled: their members are refused even with a password.
TEST(ArjWalk, OtherCiphersAreRefused) {
    TempDir dir;
    std::string bytes = ReadFile(DataPath("arj/encrypted.arj"));
    // The basic header's size, low byte first. The casts keep bytes above 0x7F from becoming
    // negative numbers.
    const std::size_t size = static_cast<std::uint8_t>(bytes[2]) | (static_cast<std::uint8_t>(bytes[3]) << 8);
    // The basic header starts at offset 4, after the marker and the size. The check makes sure the
    // byte about to change is the one meant.
    ASSERT_EQ(bytes[4 + 28], 1);  // the old garbling
    bytes[4 + 28] = 2;
    // The header's CRC lies right behind it and must match the changed byte, or the archive would
    // be refused as damaged before its cipher was looked at.
    bytes.replace(4 + size, 4, Le32(CrcOf(bytes.substr(4, size))));
    fs::path target = dir.path() / "out";
    fs::create_directory(target);
    TestUnzipHost host;
    EXPECT_NE(ExtractArj(bytes, target, host, "secret"), 0);
    // One warning for each of the two members.
    EXPECT_EQ(host.count(Kind::Warning), 2u) << host.transcript();
    EXPECT_NE(host.transcript().find("not supported"), std::string::npos) << host.transcript();
    EXPECT_TRUE(FilesUnder(target).empty());
}

TEST(ArjWalk, VolumesJoinAndAMissingOneLosesNothing) {
    TempDir dir;
    // The walk looks for the next volume by name beside the first: set.arj is followed by set.a01.
    // Each block below puts something different in that place.
    const fs::path first = dir.path() / "set.arj", second = dir.path() / "set.a01";
    fs::copy_file(DataPath("arj/multivolume.arj"), first);
    {
        // The second volume missing: the member is dropped with a message.
        fs::path target = dir.path() / "missing";
        fs::create_directory(target);
        TestUnzipHost host;
        EXPECT_NE(RunJob(ArjJob(first, target), host), 0);
        EXPECT_NE(host.transcript().find("set.a01"), std::string::npos) << host.transcript();
        EXPECT_TRUE(FilesUnder(target).empty());
    }
    {
        // A link in its place is not followed.
        fs::create_symlink(DataPath("arj/multivolume.a01"), second);
        fs::path target = dir.path() / "linked";
        fs::create_directory(target);
        TestUnzipHost host;
        // The link leads to the right volume, so being a link is the only reason for the failure.
        EXPECT_NE(RunJob(ArjJob(first, target), host), 0);
        EXPECT_TRUE(FilesUnder(target).empty());
        // Clears the name for the next block, whose copy_file would fail on an existing file.
        fs::remove(second);
    }
    {
        // A volume that belongs to another archive does not continue the member.
        fs::copy_file(DataPath("arj/normal.arj"), second);
        fs::path target = dir.path() / "foreign";
        fs::create_directory(target);
        TestUnzipHost host;
        EXPECT_NE(RunJob(ArjJob(first, target), host), 0);
        EXPECT_TRUE(FilesUnder(target).empty());
        fs::remove(second);
    }
    {
        // The true second volume stays in place for the remaining blocks.
        fs::copy_file(DataPath("arj/multivolume.a01"), second);
        fs::path target = dir.path() / "whole";
        fs::create_directory(target);
        TestUnzipHost host;
        ASSERT_EQ(RunJob(ArjJob(first, target), host), 0) << host.transcript();
        const std::string data = ReadFile(target / "big" / "corpus.txt");
        // Size and CRC are those of the joined member, so a piece lost or taken twice at the seam
        // would show.
        EXPECT_EQ(data.size(), 300000u);
        EXPECT_EQ(CrcOf(data), 0xFEC81350u);
    }
    {
        // A member left out of the selection is stepped over in every
        // volume it spans, without a message.
        fs::path target = dir.path() / "unselected";
        fs::create_directory(target);
        TestUnzipHost host;
        engine::UnzipJob job = ArjJob(first, target);
        // Names no member of the set, so nothing is written and that alone is no error.
        job.names = {"other.txt"};
        EXPECT_EQ(RunJob(job, host), 0) << host.transcript();
        EXPECT_EQ(host.count(Kind::Warning) + host.count(Kind::Error), 0u) << host.transcript();
        EXPECT_TRUE(FilesUnder(target).empty());
    }
    {
        // Opened at the second volume, the piece that began before is skipped.
        fs::path target = dir.path() / "second";
        fs::create_directory(target);
        TestUnzipHost host;
        EXPECT_NE(RunJob(ArjJob(second, target), host), 0);
        // A single warning for the piece whose beginning lies in the first volume; the run also
        // returns a failure.
        EXPECT_EQ(host.count(Kind::Warning), 1u) << host.transcript();
        EXPECT_TRUE(FilesUnder(target).empty());
    }
}

// Three volumes: a stored member in three pieces, then a member after its
// last piece in the third volume.
TEST(ArjWalk, AMemberOverThreeVolumesAndOneAfterIt) {
    TempDir dir;
    // The pieces keep their names, because the walk finds each volume by the name of the one
    // before.
    for (const char* v : {"span.arj", "span.a01", "span.a02"})
        fs::copy_file(DataPath(std::string("made/") + v), dir.path() / v);
    const fs::path archive = dir.path() / "span.arj";
    fs::path target = dir.path() / "all";
    fs::create_directory(target);
    TestUnzipHost host;
    ASSERT_EQ(RunJob(ArjJob(archive, target), host), 0) << host.transcript();
    auto files = FilesUnder(target);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files["big.bin"].size(), 40000u);
    EXPECT_EQ(CrcOf(files["big.bin"]), 0xCEE0AFEEu);
    EXPECT_EQ(CrcOf(files["manual.txt"]), 0x7A5D96CCu);

    // An extra comparison where arj is installed; the sizes and CRCs above hold without it.
    if (::access("/usr/bin/arj", X_OK) == 0) {
        fs::path theirs = dir.path() / "theirs";
        fs::create_directory(theirs);
        ASSERT_TRUE(
            RunProgram({"arj", "x", "-y", "-v", archive.string(), (theirs / "").string()}, dir.path()));
        EXPECT_EQ(files, FilesUnder(theirs));
    }

    // Only the member after the pieces: the walk steps through them.
    fs::path one = dir.path() / "one";
    fs::create_directory(one);
    TestUnzipHost host2;
    engine::UnzipJob job = ArjJob(archive, one);
    // The wanted member lies behind the last piece, so the walk must open all three volumes
    // although it writes nothing from the first two.
    job.names = {"manual.txt"};
    ASSERT_EQ(RunJob(job, host2), 0) << host2.transcript();
    files = FilesUnder(one);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(CrcOf(files["manual.txt"]), 0x7A5D96CCu);

    TestUnzipHost tester;
    engine::UnzipJob test = TestJob(archive);
    test.kind = engine::kKindArj;
    EXPECT_EQ(RunJob(test, tester), 0) << tester.transcript();
    // A member in three pieces is reported once, not once for each volume.
    EXPECT_EQ(tester.count(Kind::Status), 2u) << tester.transcript();
}

TEST(ArjWalk, DosHostNamesAndTimes) {
    TempDir dir;
    ArjBuilder b;
    ArjBuilder::Member m;
    // The literal is split because a hex escape takes every hex digit that follows: joined, B and
    // E would be read as part of \x81.
    m.name =
        "DIR\\\x81"
        "BER.TXT";  // code page 437: u with diaeresis
    m.data = "dos data";
    m.host = 0;
    // The high half is the date and the low half the time: 0x5A6B is 2025-03-11 and 0x3C21 is
    // 07:33:02.
    m.stamp = 0x5A6B3C21;
    b.add(m);
    fs::path target = dir.path() / "out";
    fs::create_directory(target);
    TestUnzipHost host;
    ASSERT_EQ(ExtractArj(b.finish(), target, host), 0) << host.transcript();
    // The backslash has become a directory and the one-byte letter its two-byte UTF-8 form.
    const fs::path file = target / "DIR" /
                          "\xC3\xBC"
                          "BER.TXT";
    EXPECT_EQ(ReadFile(file), "dos data");
    EXPECT_EQ(MtimeOf(file), DosTimeToUnix(0x5A6B3C21));
}

TEST(ArjWalk, HostileNamesStayInsideTheTarget) {
    TempDir dir;
    ArjBuilder b;
    for (const char* name : {"../escape.txt", "/abs/root.txt", "a/../../up.txt", "ok.txt"}) {
        ArjBuilder::Member m;
        m.name = name;
        // The contents tell which name a file came from, so the checks at the end show where each
        // one landed.
        m.data = std::string("from ") + name;
        b.add(m);
    }
    // A level around the target: a name that climbs out by one directory lands in the box, where
    // the loop below sees it.
    const fs::path box = dir.path() / "box";
    fs::path target = box / "out";
    fs::create_directories(target);
    TestUnzipHost host;
    ExtractArj(b.finish(), target, host);
    for (const auto& e : fs::recursive_directory_iterator(box)) {
        const std::string rel = fs::relative(e.path(), box).string();
        EXPECT_TRUE(rel == "out" || rel == "out.arj" || rel.rfind("out/", 0) == 0) << rel;
    }
    // The dropped ".." and "/" leave each file inside, under what is left.
    EXPECT_EQ(ReadFile(target / "escape.txt"), "from ../escape.txt");
    EXPECT_EQ(ReadFile(target / "abs" / "root.txt"), "from /abs/root.txt");
    // The ".." parts are left out, not resolved: a/../../up.txt becomes a/up.txt and not up.txt.
    EXPECT_EQ(ReadFile(target / "a" / "up.txt"), "from a/../../up.txt");
    EXPECT_EQ(ReadFile(target / "ok.txt"), "from ok.txt");
}

TEST(ArjWalk, LyingHeadersCostOnlyTheirMember) {
    struct Case {
        // lie changes an honest member of 500 bytes after it is made. The packed size stays true,
        // so good.txt behind it can be reached.
        const char* what;
        std::function<void(ArjBuilder::Member&)> lie;
    } cases[] = {
        {"size above the data", [](ArjBuilder::Member& m) { m.size = 100000; }},
        {"size below the data", [](ArjBuilder::Member& m) { m.size = 3; }},
        {"wrong CRC", [](ArjBuilder::Member& m) { m.crc = 1; }},
        {"compressed data that is none", [](ArjBuilder::Member& m) { m.method = 1; }},
        {"fast mode data that is none", [](ArjBuilder::Member& m) { m.method = 4; }},
        {"unknown method", [](ArjBuilder::Member& m) { m.method = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ArjBuilder b;
        ArjBuilder::Member bad = Stored("bad.txt", std::string(500, 'x'));
        c.lie(bad);
        b.add(bad).add(Stored("good.txt", "fine"));
        fs::path target = dir.path() / "out";
        fs::create_directory(target);
        // The old file must outlast the failed member although the job may overwrite, so it can
        // only be replaced once the new data has proved good.
        WriteFile(target / "bad.txt", "old");
        TestUnzipHost host;
        engine::UnzipJob job = ArjJob(dir.path() / "x.arj", target);
        WriteFile(dir.path() / "x.arj", b.finish());
        job.overwrite = true;
        EXPECT_NE(RunJob(job, host), 0);
        EXPECT_EQ(ReadFile(target / "bad.txt"), "old");
        EXPECT_EQ(ReadFile(target / "good.txt"), "fine");
    }
}

TEST(ArjWalk, DamagedArchivesStopWithAMessage) {
    // The last cut tried drops the four-byte end record and the final letter of "beta"; cuts
    // inside the end record itself are not tried. The first cut is an empty file.
    const std::string good = ArjBuilder().add(Stored("a.txt", "alpha")).add(Stored("b.txt", "beta")).finish();
    TempDir dir;
    // Every cut of the archive ends with a message, never a crash or a
    // success with fewer files, and never writes a partial member.
    for (std::size_t n = 0; n + 4 < good.size(); ++n) {
        // A directory for each cut, so files from an earlier one cannot be mistaken for this
        // one's.
        fs::path target = dir.path() / ("cut" + std::to_string(n));
        fs::create_directory(target);
        TestUnzipHost host;
        EXPECT_NE(ExtractArj(good.substr(0, n), target, host), 0) << n;
        EXPECT_GE(host.count(Kind::Error), 1u) << n;
        // A file may be missing, but one that is there must be whole: "alph" would fail.
        for (const auto& [name, data] : FilesUnder(target))
            EXPECT_TRUE(data == (name == "a.txt" ? "alpha" : "beta")) << n << " " << name;
    }
}

TEST(ArjWalk, SelfExtractorAndSelection) {
    TempDir dir;
    fs::path target = dir.path() / "out";
    fs::create_directory(target);
    TestUnzipHost host;
    // The program file itself is given to the job, so the walk has to find the archive behind the
    // extractor's code.
    engine::UnzipJob job = ArjJob(DataPath("arj/sfx.exe"), target);
    job.names = {"thousand.txt"};
    ASSERT_EQ(RunJob(job, host), 0) << host.transcript();
    const auto files = FilesUnder(target);
    // Only the selected member was written, though the archive is read from its start.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(CrcOf(files.at("thousand.txt")), 0x9DA8B807u);
}

}  // namespace
}  // namespace orvane::testing
