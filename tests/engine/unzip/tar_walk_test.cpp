// The TAR branch: what is extracted, long names in their three forms with
// the same safeguards, the end of the archive, damaged headers, and the
// line-end conversion of text members.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// A TAR archive made entry by entry (ustar headers, checksums filled in).
class TarBuilder {
public:
    TarBuilder& entry(const std::string& name, const std::string& data, char type = '0',
                      const std::string& prefix = {}, long long mtime = 1615734566) {
        char h[512] = {};
        std::memcpy(h, name.data(), std::min<std::size_t>(name.size(), 100));
        std::snprintf(h + 100, 8, "%07o", 0644);
        std::snprintf(h + 108, 8, "%07o", 1000);
        std::snprintf(h + 116, 8, "%07o", 1000);
        std::snprintf(h + 124, 12, "%011llo", static_cast<unsigned long long>(data.size()));
        std::snprintf(h + 136, 12, "%011llo", mtime);
        h[156] = type;
        std::memcpy(h + 257, "ustar\0" "00", 8);
        std::memcpy(h + 345, prefix.data(), std::min<std::size_t>(prefix.size(), 155));
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : h) sum += c;
        std::snprintf(h + 148, 8, "%06o", sum);
        bytes_.append(h, 512);
        bytes_ += data;
        bytes_.append((512 - data.size() % 512) % 512, '\0');
        return *this;
    }
    TarBuilder& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    std::string finish() const { return bytes_ + std::string(1024, '\0'); }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

std::string Pax(const std::string& key, const std::string& value) {
    std::string body = " " + key + "=" + value + "\n";
    std::size_t len = body.size() + 1;
    while (std::to_string(len).size() + body.size() != len) ++len;
    return std::to_string(len) + body;
}

int ExtractTar(const std::string& bytes, const fs::path& target, TestUnzipHost& host, bool convert = false) {
    fs::path archive = target.parent_path() / (target.filename().string() + ".tar");
    WriteFile(archive, bytes);
    engine::UnzipJob job = ExtractJob(archive, target);
    job.kind = engine::kKindTar;
    job.kindValue = convert ? 1 : 0;
    return RunJob(job, host);
}

TEST(Untar, RegularFilesWithDataOnly) {
    TempDir dir;
    std::string tar = TarBuilder()
                          .entry("docs/", "", '5')
                          .entry("docs/a.txt", std::string(1000, 'a'))
                          .entry("link", "", '2')
                          .entry("empty.txt", "")
                          .entry("b.txt", "bee")
                          .entry("fifo", "", '6')
                          .finish();
    TestUnzipHost host;
    ASSERT_EQ(ExtractTar(tar, dir / "out", host), 0) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"),
              (std::map<std::string, std::string>{{"b.txt", "bee"}, {"docs/a.txt", std::string(1000, 'a')}}));
    EXPECT_EQ(EntriesUnder(dir / "out"), (std::vector<std::string>{"b.txt", "docs", "docs/a.txt"}));
    struct stat st;
    ASSERT_EQ(::stat((dir / "out" / "b.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1615734566);
}

TEST(Untar, LongNamesInEveryFormAndTheirSafeguards) {
    TempDir dir;
    std::string longName = std::string(120, 'n') + ".txt";
    std::string tar = TarBuilder()
                          .entry("file.txt", "prefixed", '0', "some/prefix")
                          .entry("././@LongLink", longName + std::string(1, '\0'), 'L')
                          .entry(longName.substr(0, 100), "gnu long")
                          .entry("PaxHeaders/x", Pax("path", "pax/" + longName), 'x')
                          .entry("short", "pax long")
                          .entry("PaxHeaders/y", Pax("path", "../../escape.txt"), 'x')
                          .entry("harmless", "climbed")
                          .entry("././@LongLink", std::string("/etc/evil") + '\0', 'L')
                          .entry("x", "absolute")
                          .finish();
    TestUnzipHost host;
    ASSERT_EQ(ExtractTar(tar, dir / "out", host), 0) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{
                                           {"some/prefix/file.txt", "prefixed"},
                                           {longName, "gnu long"},
                                           {"pax/" + longName, "pax long"},
                                           {"escape.txt", "climbed"},
                                           {"etc/evil", "absolute"}}));
}

TEST(Untar, TheArchiveEndsAtTheFirstZeroBlock) {
    TempDir dir;
    TestUnzipHost host;
    engine::UnzipJob job = ExtractJob(DataPath("bad/tar-zero-block-first.tar"), dir / "out");
    job.kind = engine::kKindTar;
    EXPECT_EQ(RunJob(job, host), 0);
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());

    std::string tar = TarBuilder().entry("first", "1").finish() + TarBuilder().entry("after", "2").finish();
    TestUnzipHost second;
    EXPECT_EQ(ExtractTar(tar, dir / "two", second), 0);
    EXPECT_EQ(FilesUnder(dir / "two"), (std::map<std::string, std::string>{{"first", "1"}}));
}

TEST(Untar, DamagedHeadersStopTheWalk) {
    TempDir dir;
    TarBuilder good;
    good.entry("ok.txt", "fine");
    std::string badSum = TarBuilder().entry("bad.txt", "data").bytes();
    badSum[0] = 'B';   // the checksum no longer matches
    std::string badSize = TarBuilder().entry("size.txt", "data").bytes();
    std::memcpy(&badSize[124], "12x45678901", 11);
    for (const std::string& bad : {badSum, badSize}) {
        TestUnzipHost host;
        std::string tar = TarBuilder().entry("ok.txt", "fine").raw(bad).finish();
        EXPECT_EQ(ExtractTar(tar, dir / "out", host), 2);
        EXPECT_EQ(host.texts(Kind::Error), std::vector<std::string>{"Invalid archive directory"});
        EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"ok.txt", "fine"}}));
        fs::remove_all(dir / "out");
    }
    // Data cut short is a read error; the member is not left behind.
    std::string cut = TarBuilder().entry("long.bin", std::string(5000, 'x')).bytes().substr(0, 512 + 3000);
    TestUnzipHost host;
    EXPECT_EQ(ExtractTar(cut, dir / "cut", host), 2);
    EXPECT_EQ(host.count(Kind::Error), 1u);
    EXPECT_TRUE(EntriesUnder(dir / "cut").empty());
}

TEST(Untar, LineEndConversionOfTextMembers) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {std::string("a\nb\r\nc\r"), std::string("a\r\nb\r\nc\r")},
        {"\n\n", "\r\n\r\n"},
        {"\r\r", "\r\n\r"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"no line end", "no line end"},
        {"tab\tand form\f feed\n", "tab\tand form\f feed\r\n"},
        {"UTF-8 r\xc3\xa9sum\xc3\xa9\n", "UTF-8 r\xc3\xa9sum\xc3\xa9\r\n"},
        // Binary members are copied as they are.
        {std::string("bin\0ary\n", 8), std::string("bin\0ary\n", 8)},
        {"latin-1 r\xe9sum\xe9\n", "latin-1 r\xe9sum\xe9\n"},
        {std::string(80, 'x') + std::string("\0\n", 2), std::string(80, 'x') + std::string("\0\r\n", 3)},
    };
    TempDir dir;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        fs::path out = dir / ("out" + std::to_string(i++));
        TestUnzipHost host;
        ASSERT_EQ(ExtractTar(TarBuilder().entry("t", c.in).finish(), out, host, true), 0) << host.transcript();
        EXPECT_EQ(ReadFile(out / "t"), c.out);
        TestUnzipHost plain;
        ASSERT_EQ(ExtractTar(TarBuilder().entry("t", c.in).finish(), out.string() + "-plain", plain), 0);
        EXPECT_EQ(ReadFile(out.string() + "-plain/t"), c.in);
    }
}

TEST(Untar, ConversionAcrossReadBlocks) {
    // CR at the very end of one read block, its LF (or not) at the start of
    // the next one.
    TempDir dir;
    std::size_t block = engine::kInputBufferSize;
    std::string pair(block - 1, 'a'), lone(block - 1, 'b');
    pair += "\r\nz";
    lone += "\rz";
    TestUnzipHost host;
    ASSERT_EQ(ExtractTar(TarBuilder().entry("pair", pair).entry("lone", lone).finish(), dir / "out", host, true), 0);
    EXPECT_EQ(ReadFile(dir / "out" / "pair"), pair);
    EXPECT_EQ(ReadFile(dir / "out" / "lone"), std::string(block - 1, 'b') + "\r\nz");
}

}  // namespace
}  // namespace orvane::testing
