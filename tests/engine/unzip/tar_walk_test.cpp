// The TAR branch: what is extracted, long names in their three forms with
// the same safeguards, the end of the archive, damaged headers, and the
// line-end conversion of text members.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "formats/dostime.h"
#include "support/testdata.h"
#include "unzip_harness.h"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using Kind = UnzipEvent::Kind;

// A TAR archive made entry by entry (ustar headers, checksums filled in).
class TarBuilder {
public:
    // Appends one whole member: a 512-byte header, the data, and zeros up to the next block
    // boundary. The size field comes from the data, so a member that should lie about its size has
    // to be patched afterwards through bytes(). Names over 100 bytes and prefixes over 155 are cut
    // without a terminator, which is how a full ustar field looks.
    TarBuilder& entry(const std::string& name, const std::string& data, char type = '0',
                      const std::string& prefix = {}, long long mtime = 1615734566) {
        char h[512] = {};
        std::memcpy(h, name.data(), std::min<std::size_t>(name.size(), 100));
        std::snprintf(h + 100, 8, "%07o", 0644);
        std::snprintf(h + 108, 8, "%07o", 1000);
        std::snprintf(h + 116, 8, "%07o", 1000);
        // Eleven octal digits and the terminating NUL fill the 12-byte field exactly.
        std::snprintf(h + 124, 12, "%011llo", static_cast<unsigned long long>(data.size()));
        std::snprintf(h + 136, 12, "%011llo", mtime);
        h[156] = type;
        // The literal is split so that the NUL and the two zeros stay three characters; written
        // together, \000 would be read as a single escape. The eight bytes copied are the magic
        // with its NUL and the version "00".
        std::memcpy(h + 257, "ustar\0" "00", 8);
        std::memcpy(h + 345, prefix.data(), std::min<std::size_t>(prefix.size(), 155));
        // The checksum is defined with its own field read as spaces, so this has to come before
        // the sum, and every other field has to be in place by now.
        std::memset(h + 148, ' ', 8);
        unsigned sum = 0;
        // Bytes are added as unsigned values. With a signed char, a name holding bytes above 127
        // would give a different sum.
        for (unsigned char c : h) sum += c;
        // Six digits and a NUL take seven bytes, and the eighth keeps the space set above.
        std::snprintf(h + 148, 8, "%06o", sum);
        bytes_.append(h, 512);
        bytes_ += data;
        // For 1000 bytes of data the remainder is 488, so 24 zeros follow. The outer modulo turns
        // a full 512 into 0, so data that ends on a boundary, or is empty, gets no extra block.
        bytes_.append((512 - data.size() % 512) % 512, '\0');
        return *this;
    }
    // Adds bytes as they are, without padding, so the caller must pass whole blocks if another
    // entry is to follow.
    TarBuilder& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    // Returns a copy with the two zero blocks that end an archive. The builder itself is
    // unchanged, so more entries can still be added to it.
    std::string finish() const { return bytes_ + std::string(1024, '\0'); }
    // Gives tests write access to finished headers. A header changed this way keeps its old
    // checksum until the test computes a new one.
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

std::string Pax(const std::string& key, const std::string& value) {
    std::string body = " " + key + "=" + value + "\n";
    // The length at the front of a pax record counts its own digits too, so the loop raises it
    // until it agrees with itself. Path "x" gives a body of 8 characters and 9 fits at once; a
    // body of 9 starts at 10, but two digits make 11, which then holds.
    std::size_t len = body.size() + 1;
    while (std::to_string(len).size() + body.size() != len) ++len;
    return std::to_string(len) + body;
}

// The archive is written next to the target as "<target>.tar", never inside it, so it does not
// show up when the target is listed. The cut-short test opens it again under that name. A
// kindValue of 1 asks for line-end conversion.
int ExtractTar(const std::string& bytes, const fs::path& target, TestUnzipHost& host, bool convert = false) {
    fs::path archive = target.parent_path() / (target.filename().string() + ".tar");
    WriteFile(archive, bytes);
    engine::UnzipJob job = ExtractJob(archive, target);
    job.kind = engine::kKindTar;
    job.kindValue = convert ? 1 : 0;
    return RunJob(job, host);
}

TEST(Untar, RegularFilesOnlyEmptyOnesToo) {
    TempDir dir;
    // Types 5, 2 and 6 are a directory, a symbolic link and a FIFO. All three have headers without
    // data, so a walk that handled them wrongly would lose its place before b.txt.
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
              (std::map<std::string, std::string>{
                  {"b.txt", "bee"}, {"docs/a.txt", std::string(1000, 'a')}, {"empty.txt", ""}}));
    // This listing includes directories, so it also shows that neither the link nor the FIFO left
    // anything behind.
    EXPECT_EQ(EntriesUnder(dir / "out"),
              (std::vector<std::string>{"b.txt", "docs", "docs/a.txt", "empty.txt"}));
    struct stat st;
    ASSERT_EQ(::stat((dir / "out" / "b.txt").c_str(), &st), 0);
    // This is the default mtime of entry(), so the time in the header has to reach the file on
    // disk.
    EXPECT_EQ(st.st_mtime, 1615734566);
}

TEST(Untar, LongNamesInEveryFormAndTheirSafeguards) {
    TempDir dir;
    // At 124 characters the name does not fit the 100-byte field, so it has to come from an L
    // entry or a pax record. Each of those applies to the next real member and replaces the name
    // in its header.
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
    // Names from long-name entries go through the same cleaning as short ones: "../../escape.txt"
    // loses its climbing parts and "/etc/evil" its leading slash, so both land under the target.
    // The ustar prefix is joined to the name with a slash.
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
    // A zero block in front of whole headers hides them: damage, as the
    // list says too, not an empty archive.
    engine::UnzipJob job = ExtractJob(DataPath("bad/tar-zero-block-first.tar"), dir / "out");
    job.kind = engine::kKindTar;
    EXPECT_EQ(RunJob(job, host), 2);
    EXPECT_EQ(host.texts(Kind::Error), std::vector<std::string>{"Invalid archive directory"});
    EXPECT_TRUE(EntriesUnder(dir / "out").empty());

    // finish() puts two zero blocks after "first", so the second archive lies beyond the end mark.
    // It is ignored without an error, because a valid member came before the zeros.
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
        // An intact member precedes the bad header, which shows that the walk keeps what it has
        // already extracted and stops at the damage.
        std::string tar = TarBuilder().entry("ok.txt", "fine").raw(bad).finish();
        EXPECT_EQ(ExtractTar(tar, dir / "out", host), 2);
        EXPECT_EQ(host.texts(Kind::Error), std::vector<std::string>{"Invalid archive directory"});
        EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{{"ok.txt", "fine"}}));
        // Both rounds use the same target, so it is emptied to keep the file from the first round
        // out of the second listing.
        fs::remove_all(dir / "out");
    }
    // Data cut short is a read error; the member is not left behind.
    std::string cut = TarBuilder().entry("long.bin", std::string(5000, 'x')).bytes().substr(0, 512 + 3000);
    TestUnzipHost host;
    EXPECT_EQ(ExtractTar(cut, dir / "cut", host), 2);
    // Only the number of errors is fixed here, not the wording.
    EXPECT_EQ(host.count(Kind::Error), 1u);
    EXPECT_TRUE(EntriesUnder(dir / "cut").empty());
}

TEST(Untar, LineEndConversionOfTextMembers) {
    struct Case {
        std::string in, out;
    };
    // An LF without a CR before it gains one, and a CR followed by anything but LF gains an LF,
    // while a CR that is the last byte stays alone: "\r\r" becomes CR LF CR. A NUL at index 3 or a
    // byte sequence that is not UTF-8 leaves the member as it is, but a NUL after 80 plain bytes
    // no longer stops the conversion. Strings holding a NUL need an explicit length, or they would
    // end there.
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
        // The same member without the conversion has to come out unchanged, so any difference
        // above is due to the kindValue alone.
        ASSERT_EQ(ExtractTar(TarBuilder().entry("t", c.in).finish(), out.string() + "-plain", plain), 0);
        EXPECT_EQ(ReadFile(out.string() + "-plain/t"), c.in);
    }
}

TEST(Untar, ConversionAcrossReadBlocks) {
    // CR at the very end of one read block, its LF (or not) at the start of
    // the next one.
    TempDir dir;
    std::size_t block = engine::kInputBufferSize;
    // With block - 1 letters in front, the CR is byte number `block` of the data and the next
    // character opens the following read.
    std::string pair(block - 1, 'a'), lone(block - 1, 'b');
    pair += "\r\nz";
    lone += "\rz";
    TestUnzipHost host;
    ASSERT_EQ(ExtractTar(TarBuilder().entry("pair", pair).entry("lone", lone).finish(), dir / "out", host, true), 0);
    // Already correct line ends must stay untouched. A converter that forgot the CR between reads
    // would take the LF for a bare one and add a second CR.
    EXPECT_EQ(ReadFile(dir / "out" / "pair"), pair);
    // Here the missing LF can be added only once the next block shows that "z" follows the CR.
    EXPECT_EQ(ReadFile(dir / "out" / "lone"), std::string(block - 1, 'b') + "\r\nz");
}

// The bytes of a file with holes: zeros, with `parts` written at their offsets.
std::string WithHoles(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& parts) {
    std::string out(size, '\0');
    // Each part replaces as many bytes as it has, so the size stays the same as long as offset
    // plus length does not pass the end. The last parts end exactly there: 45052 + 4 is 45056 and
    // 19996 + 4 is 20000.
    for (const auto& [at, text] : parts) out.replace(at, text.size(), text);
    return out;
}

TEST(Untar, SparseFilesAreWrittenWholeAndNothingAfterThemIsLost) {
    // GNU tar 1.34 wrote these (old GNU with an extension block, pax 0.0,
    // 0.1 and 1.0); GNU tar itself extracts the same bytes.
    std::string many = WithHoles(45056, {{0, "seg0"}, {8192, "seg1"}, {16384, "seg2"}, {24576, "seg3"},
                                         {32768, "seg4"}, {40960, "seg5"}, {45052, "end!"}});
    std::string sparse = WithHoles(20000, {{0, "HEAD"}, {9000, "middle-data"}, {19996, "tail"}});
    struct Case {
        const char* file;
        const char* name;
        // A reference, so `many` and `sparse` have to outlive the table; both are locals declared
        // before it.
        const std::string& data;
    } cases[] = {
        {"made/sparse-gnu.tar", "many.bin", many},
        {"made/sparse-pax00.tar", "sparse.bin", sparse},
        {"made/sparse-pax01.tar", "sparse.bin", sparse},
        {"made/sparse-pax10.tar", "sparse.bin", sparse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        TestUnzipHost host;
        engine::UnzipJob job = ExtractJob(DataPath(c.file), dir / "out");
        job.kind = engine::kKindTar;
        ASSERT_EQ(RunJob(job, host), 0) << host.transcript();
        // The member after the sparse one proves that the walk skipped exactly the stored bytes
        // and map blocks. Using the expanded size to find the next header would miss it.
        std::map<std::string, std::string> want{{c.name, c.data}, {"after.txt", "after the sparse member\n"}};
        EXPECT_EQ(FilesUnder(dir / "out"), want);
        struct stat st;
        ASSERT_EQ(::stat((dir / "out" / c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1615734566);

        // tar does not create the directory given to -C, so it has to exist first.
        fs::create_directories(dir / "gnu");
        // The installed tar extracts the same archive, so the expected bytes are confirmed by a
        // second program. The test needs tar on the PATH, and the single quotes hold only for
        // paths without a quote in them.
        std::string cmd = "tar -xf '" + DataPath(c.file).string() + "' -C '" + (dir / "gnu").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        EXPECT_EQ(FilesUnder(dir / "gnu"), want);

        // A test run reads every member and passes.
        TestUnzipHost tester;
        engine::UnzipJob test = TestJob(DataPath(c.file));
        test.kind = engine::kKindTar;
        EXPECT_EQ(RunJob(test, tester), 0) << tester.transcript();
        // One status for each of the two files: the extra headers that describe the sparse map are
        // not counted as members.
        EXPECT_EQ(tester.count(Kind::Status), 2u) << tester.transcript();
    }
}

TEST(Untar, HolesOfSparseFilesTakeNoSpace) {
    // 1 TiB that holds five bytes: written as GNU tar writes it, a file
    // with a hole, not a terabyte of zeros.
    const std::uint64_t tib = std::uint64_t(1) << 40;
    // The map lists pairs of offset and length: five bytes at 0, then an empty piece at 1 TiB that
    // marks the end of the file. The header's own size covers only the five stored bytes, and
    // GNU.sparse.name replaces the made-up path in the header.
    std::string tar = TarBuilder()
                          .entry("PaxHeaders/big", Pax("GNU.sparse.size", std::to_string(tib)) +
                                                       Pax("GNU.sparse.map", "0,5," + std::to_string(tib) + ",0") +
                                                       Pax("GNU.sparse.name", "big.img"),
                                 'x')
                          .entry("GNUSparseFile.1/big.img", "hello")
                          .entry("after.txt", "after")
                          .finish();
    TempDir dir;
    TestUnzipHost host;
    ASSERT_EQ(ExtractTar(tar, dir / "out", host), 0) << host.transcript();
    struct stat st;
    ASSERT_EQ(::stat((dir / "out" / "big.img").c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), tib);
    // st_blocks counts units of 512 bytes, so the limit is 512 KiB. The file system under the
    // temporary directory has to support holes for this to pass.
    EXPECT_LT(st.st_blocks, 1024);
    std::ifstream in(dir / "out" / "big.img", std::ios::binary);
    char head[8] = {};
    // Only eight bytes are read, five of data and three from the hole; loading the whole file
    // would mean a terabyte in memory.
    in.read(head, 8);
    EXPECT_EQ(std::string(head, 8), std::string("hello\0\0\0", 8));
    EXPECT_EQ(ReadFile(dir / "out" / "after.txt"), "after");
}

TEST(Untar, SizeAndTimeFieldsReadAsTheListReadsThem) {
    TempDir dir;
    TarBuilder b;
    b.entry("nul-size.txt", "");
    std::memset(&b.bytes()[124], 0, 12);   // a size field of NULs is 0
    b.entry("b256.txt", "hello");
    // A first byte with its top bit set marks a binary big-endian number instead of octal digits.
    // The value here is 5, the length of "hello". The header starts at 512 because the empty
    // member before it takes a single block.
    std::memcpy(&b.bytes()[512 + 124], "\x80\0\0\0\0\0\0\0\0\0\0\x05", 12);
    // A negative time has no octal form that fits the field, so what entry() writes there is
    // replaced by the binary form below. This header is at 1536: two blocks belong to b256.txt and
    // one to the empty member.
    b.entry("old.txt", "old", '0', {}, -144676800);   // 1965: before the DOS range
    // The same binary form for a negative number, in two's complement: the low four bytes F7606840
    // are 2^32 - 144676800, and the leading FF bytes carry the sign.
    std::memcpy(&b.bytes()[1536 + 136], "\xff\xff\xff\xff\xff\xff\xff\xff\xf7\x60\x68\x40", 12);
    for (std::size_t at : {std::size_t(0), std::size_t(512), std::size_t(1536)}) {
        // The fields were changed after entry() had summed the headers, so each checksum is made
        // again, with its field set to spaces first. Without this the walk would stop at the first
        // header as damaged.
        std::memset(&b.bytes()[at + 148], ' ', 8);
        unsigned sum = 0;
        for (std::size_t i = 0; i < 512; ++i) sum += static_cast<std::uint8_t>(b.bytes()[at + i]);
        std::snprintf(&b.bytes()[at + 148], 8, "%06o", sum);
    }
    TestUnzipHost host;
    ASSERT_EQ(ExtractTar(b.entry("after.txt", "x").finish(), dir / "out", host), 0) << host.transcript();
    EXPECT_EQ(FilesUnder(dir / "out"), (std::map<std::string, std::string>{
                                           {"nul-size.txt", ""}, {"b256.txt", "hello"}, {"old.txt", "old"},
                                           {"after.txt", "x"}}));
    // A time before 1980 is stamped as the earliest DOS time, as for ZIP.
    struct stat st;
    ASSERT_EQ(::stat((dir / "out" / "old.txt").c_str(), &st), 0);
    // In a packed DOS date the month starts at bit 21 and the day at bit 16, with the year counted
    // from 1980 above them, so this value is 1 January 1980, midnight.
    EXPECT_EQ(st.st_mtime, DosTimeToUnix((1u << 21) | (1u << 16)));

    // GNU tar's own archive of a file from 1965.
    TestUnzipHost gnu;
    engine::UnzipJob job = ExtractJob(DataPath("made/gnu-1965.tar"), dir / "gnu");
    job.kind = engine::kKindTar;
    ASSERT_EQ(RunJob(job, gnu), 0) << gnu.transcript();
    EXPECT_EQ(FilesUnder(dir / "gnu"),
              (std::map<std::string, std::string>{{"old.txt", "old\n"}, {"new.txt", ""}}));
    ASSERT_EQ(::stat((dir / "gnu" / "old.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, DosTimeToUnix((1u << 21) | (1u << 16)));
}

TEST(Untar, EmptyFilesFollowTheSkipEmptyRequest) {
    TempDir dir;
    std::string tar = TarBuilder().entry("pkg/__init__.py", "").entry(".keep", "").entry("a", "1").finish();
    TestUnzipHost host;
    ASSERT_EQ(ExtractTar(tar, dir / "all", host), 0);
    EXPECT_EQ(FilesUnder(dir / "all"),
              (std::map<std::string, std::string>{{"pkg/__init__.py", ""}, {".keep", ""}, {"a", "1"}}));
    WriteFile(dir / "skip.tar", tar);
    // The job is built by hand because ExtractTar has no way to pass skipEmpty.
    engine::UnzipJob job = ExtractJob(dir / "skip.tar", dir / "skip");
    job.kind = engine::kKindTar;
    job.skipEmpty = true;
    TestUnzipHost skipper;
    ASSERT_EQ(RunJob(job, skipper), 0);
    EXPECT_EQ(FilesUnder(dir / "skip"), (std::map<std::string, std::string>{{"a", "1"}}));
}

TEST(Untar, AnArchiveCutShortIsAnErrorInExtractionAndTest) {
    TempDir dir;
    // Offsets for the cuts below: a.txt takes a header and one data block, so the header of b.bin
    // starts at 1024 and its data at 1536. Its 3000 bytes are padded to 3072, and the last 1024
    // bytes are the end blocks.
    const std::string whole =
        TarBuilder().entry("a.txt", "first").entry("b.bin", std::string(3000, 'b')).finish();
    // The last case does have its end blocks. It fails because a long name was announced and no
    // member followed to carry it. In the first case both members are complete, yet the missing
    // end mark alone makes the result 2.
    struct Case {
        const char* what;
        std::string bytes;
        bool secondWhole;   // the second member is all there
    } cases[] = {
        {"no end blocks", whole.substr(0, whole.size() - 1024), true},
        {"cut inside the last header", whole.substr(0, 1024 + 100), false},
        {"cut inside the last member", whole.substr(0, 1024 + 512 + 1000), false},
        {"a long name and then nothing",
         TarBuilder().entry("a.txt", "first").entry("././@LongLink", std::string("name") + '\0', 'L').finish(),
         false},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path out = dir / ("out" + std::to_string(i++));
        TestUnzipHost host;
        EXPECT_EQ(ExtractTar(c.bytes, out, host), 2);
        EXPECT_EQ(host.texts(Kind::Error), std::vector<std::string>{"Invalid archive directory"});
        // The members before the damage are there, whole; nothing partial.
        std::map<std::string, std::string> want{{"a.txt", "first"}};
        if (c.secondWhole) want["b.bin"] = std::string(3000, 'b');
        EXPECT_EQ(FilesUnder(out), want);

        TestUnzipHost tester;
        // Reads the archive that ExtractTar left beside the target. A test run has to reach the
        // same verdict as the extraction.
        engine::UnzipJob test = TestJob(out.string() + ".tar");
        test.kind = engine::kKindTar;
        EXPECT_EQ(RunJob(test, tester), 2);
    }
}

}  // namespace
}  // namespace orvane::testing
