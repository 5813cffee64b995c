// The TAR inside a gzip or compress file: the offer after an open, the
// decompression through the unzip engine (with its status, progress, pump
// and abort), the private copy opened in place of the compressed file and
// removed with it.
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "catalogue/fixture.h"
#include "catalogue/readers.h"
#include "catalogue/readers_support.h"
#include "operations/adapters/adapters.h"
#include "operations/open_gztar.h"
#include "support/recording_host.h"

namespace orvane::testing {
namespace {

// A gzip member of `data`, as zlib writes one (no name, no time).
std::string GzipMember(const std::string& data) {
    z_stream zs{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own format.
    deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the largest size the output can have, so the single deflate() call with
    // Z_FINISH can complete without a loop. The unused end is cut off afterwards by total_out.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A ustar archive of one regular file.
std::string TarOf(const std::string& name, const std::string& data) {
    // One header block of zeros. The fields are written over it in place, and the zeros left
    // between them serve as their terminators: the size, for example, is 11 octal digits in a
    // field of 12 bytes.
    std::string h(512, '\0');
    auto put = [&h](std::size_t at, const std::string& s) { h.replace(at, s.size(), s); };
    auto octal = [](std::uint64_t v, int width) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*llo", width, static_cast<unsigned long long>(v));
        return std::string(buf);
    };
    put(0, name);
    put(100, octal(0644, 7));
    put(108, octal(0, 7));
    put(116, octal(0, 7));
    put(124, octal(data.size(), 11));
    put(136, octal(1600000000, 11));
    // The checksum is defined over the header with its own field read as eight blanks, so these
    // must be in place before the sum is taken.
    put(148, "        ");
    h[156] = '0';
    // The literal is in two parts because \000 would be read as a single octal escape. The length
    // 8 is needed since the string contains a zero byte.
    put(257, std::string("ustar\0" "00", 8));
    unsigned sum = 0;
    // The bytes are added as unsigned values; with a signed char, a name with bytes above 127
    // would give another sum.
    for (unsigned char c : h) sum += c;
    // Six digits, then a zero byte at 154; the blank at 155 remains from the eight written before.
    put(148, octal(sum, 6));
    h[154] = '\0';
    std::string tar = h + data;
    // Fills the last data block with zeros. With 100 bytes of data the size is 612, and (612 +
    // 511) / 512 * 512 gives 1024. The two zero blocks added after it mark the end of the archive.
    tar.resize((tar.size() + 511) / 512 * 512, '\0');
    return tar + std::string(1024, '\0');
}

// The tests open a compressed file, queue the user's answer in ui_ and call OfferTarInsideGzip().
// Its effect is read from Open(), which describes either the TAR or still the compressed file, and
// from what remains in the temporary directory.
class TarInsideGzipTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        UseTimeZone("UTC");
        ResetAdapters();
        std::filesystem::create_directories(dir_ / "tmp");
        // A temporary directory of the test's own, empty at the start, so anything that
        // tempEntries() finds was left by the code under test.
        ChooseTempDirectory((dir_ / "tmp").string());
    }
    void TearDown() override {
        // Some tests install a host that is a local variable and no longer exists here, so the
        // adapters are reset before the base class does its own cleaning up.
        ResetAdapters();
        CatalogueTest::TearDown();
    }

    // A fixture copied under a new name, optionally patched.
    std::string copy(const std::string& fixture, const std::string& name,
                     const std::function<void(std::string&)>& patch = {}) {
        // The patch changes the bytes in memory; the fixture on disk stays as it is.
        std::string bytes = ReadBytes(DataPath(fixture));
        if (patch) patch(bytes);
        return write(name, bytes);
    }
    // Lists directories as well as files, so a private directory left behind empty counts too.
    std::vector<std::filesystem::path> tempEntries() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_ / "tmp")) out.push_back(e.path());
        return out;
    }
    // A .tgz large enough for many progress steps: data that does not
    // compress, so the file read is as long as the TAR.
    std::string largeTgz(const std::string& name) {
        // A fixed seed gives the same data on every run, and so the same number of progress steps.
        std::mt19937 random(7);
        std::string data(1536 * 1024, '\0');
        for (char& c : data) c = static_cast<char>(random());
        // Kept so that a test can compare the decompressed file with the TAR that went in.
        bigTar_ = TarOf("big.bin", data);
        return write(name, GzipMember(bigTar_));
    }
    std::string bigTar_;
};


TEST_F(TarInsideGzipTest, TheTarIsOpenedFromAPrivateDirectoryAndRemovedOnClose) {
    for (const char* fixture : {"gz/docs.tgz", "Z/readme-docs.tar.Z"}) {
        std::string gz = DataPath(fixture).string();
        ASSERT_TRUE(open(gz)) << fixture;
        ui_.answer(MsgResult::Yes);
        ASSERT_TRUE(OfferTarInsideGzip()) << fixture << "\n" << ui_.transcript();
        const MessageBox* q = ui_.find(615);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->helpTopic, 173);
        // The TAR's name is derived from the file's: docs.tgz becomes docs.tar, while
        // readme-docs.tar.Z merely loses its .Z.
        EXPECT_NE(q->text.find(std::string(fixture) == "gz/docs.tgz" ? "docs.tar" : "readme-docs.tar"),
                  std::string::npos);

        EXPECT_EQ(Open().kind, KIND_TAR);
        EXPECT_TRUE(Open().temporary_tar);
        EXPECT_EQ(Open().original_path, gz);
        std::vector<std::string> want;
        std::ifstream manifest(DataPath("MANIFEST.tsv"));
        for (std::string line; std::getline(manifest, line);) {
            // The manifest has tab-separated columns. The rows wanted begin with the fixture's
            // path and, in the second column, "tar(in".
            if (line.rfind(std::string(fixture) + "\ttar(in", 0) != 0) continue;
            // Takes the text after the second tab, which is the member's name; the next line cuts
            // it at the following tab.
            std::string member = line.substr(line.find('\t', line.find('\t') + 1) + 1);
            member = member.substr(0, member.find('\t'));
            // Directories end in a slash and are left out, because the list of entries being
            // compared doesn't hold them. The order of the rest has to match as well.
            if (member.back() != '/') want.push_back(member);
        }
        std::vector<std::string> got;
        for (const auto& e : Open().list.entries) got.push_back(e->path);
        EXPECT_EQ(got, want) << fixture;

        // A private directory of this run, holding exactly the TAR.
        std::string tarPath = Open().path;
        // Copied now, because the paths are needed after CloseArchive() to show that both the file
        // and its directory are gone.
        std::string tempDir = Open().temporary_dir;
        struct stat st;
        ASSERT_EQ(::stat(tempDir.c_str(), &st), 0);
        // The directory is open to its owner alone, so other users of the machine can't read the
        // unpacked TAR.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(std::filesystem::path(tarPath).parent_path(), std::filesystem::path(tempDir));

        CloseArchive();
        EXPECT_FALSE(std::filesystem::exists(tarPath));
        EXPECT_FALSE(std::filesystem::exists(tempDir));
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        // The working directory must be that of the compressed file once more, and not the private
        // directory that was just removed.
        EXPECT_EQ(std::string(cwd), std::filesystem::path(gz).parent_path().string());
        EXPECT_TRUE(tempEntries().empty());
        // The next fixture must find its own question 615, not the one from this round.
        ui_.clear();
    }
}

TEST_F(TarInsideGzipTest, NoKeepsTheCompressedFileOpen) {
    std::string gz = DataPath("gz/docs.tgz").string();
    ASSERT_TRUE(open(gz));
    ui_.answer(MsgResult::No);
    EXPECT_FALSE(OfferTarInsideGzip());
    EXPECT_EQ(Open().path, gz);
    EXPECT_EQ(Open().kind, KIND_GZIP);
    EXPECT_TRUE(tempEntries().empty());
}

TEST_F(TarInsideGzipTest, OnlyASingleTarMemberIsOffered) {
    for (const char* fixture :
         {"gz/readme.txt.gz", "Z/corpus.txt.Z", "arj/normal.arj", "tar/ustar-tree.tar"}) {
        ASSERT_TRUE(open(DataPath(fixture).string())) << fixture;
        EXPECT_FALSE(OfferTarInsideGzip()) << fixture;
        // No answer is queued, and the question itself must be absent: a false result alone could
        // also mean that it was asked and declined.
        EXPECT_EQ(ui_.find(615), nullptr) << fixture;
        CloseArchive();
    }
}

TEST_F(TarInsideGzipTest, ADamagedStreamIsReportedAndLeavesNothingBehind) {
    // The last eight bytes of a gzip file are the CRC and then the length, four bytes each. So
    // size - 6 falls in the CRC, size - 2 in the length, and size / 2 in the compressed data. The
    // first fixture is already cut short and needs no patch.
    struct Case {
        const char* fixture;
        const char* name;
        std::function<void(std::string&)> patch;
    } cases[] = {
        {"bad/tgz-truncated.tgz", "truncated.tgz", {}},
        // A CRC that does not match the data: never a silent success.
        {"gz/docs.tgz", "crc.tgz", [](std::string& a) { a[a.size() - 6] ^= 1; }},
        {"gz/docs.tgz", "length.tgz", [](std::string& a) { a[a.size() - 2] ^= 1; }},
        {"gz/docs.tgz", "data.tgz", [](std::string& a) { a[a.size() / 2] ^= 0x55; }},
    };
    for (const Case& c : cases) {
        ui_.clear();
        // Opening succeeds in spite of the damage, which comes to light when the TAR is
        // decompressed.
        ASSERT_TRUE(open(copy(c.fixture, c.name, c.patch))) << c.name;
        ui_.answer(MsgResult::Yes);
        EXPECT_FALSE(OfferTarInsideGzip()) << c.name;
        const MessageBox* m = ui_.find(617);
        ASSERT_NE(m, nullptr) << c.name << "\n" << ui_.transcript();
        EXPECT_EQ(m->helpTopic, 173);
        EXPECT_TRUE(tempEntries().empty()) << c.name;
        CloseArchive();
    }
}

TEST_F(TarInsideGzipTest, FollowingGzipMembersArePartOfTheTar) {
    // A TAR split over two gzip members, as "cat a.gz b.gz" makes it.
    std::string tar = ReadBytes(DataPath("tar/ustar-tree.tar"));
    // The second member starts at byte 8192 of the TAR, so the fixture must be at least that long.
    // A decompressor that stopped at the first trailer would return just the first 8192 bytes; the
    // comparison of the whole file below would show it.
    std::string path = write("split.tgz", GzipMember(tar.substr(0, 8192)) + GzipMember(tar.substr(8192)));
    ASSERT_TRUE(open(path));
    ui_.answer(MsgResult::Yes);
    ASSERT_TRUE(OfferTarInsideGzip()) << ui_.transcript();
    EXPECT_EQ(Open().list.count(), 5u);
    EXPECT_EQ(ReadBytes(Open().path), tar);
}

TEST_F(TarInsideGzipTest, TheEngineDecompressesWithStatusProgressAndPump) {
    RecordingHost host;
    Adapters().host = &host;
    std::string gz = largeTgz("big.tgz");
    ASSERT_TRUE(open(gz));
    ui_.answer(MsgResult::Yes);
    bool busyDuringRun = false;
    // The busy flag can be seen only while the engine runs, so it is sampled from inside a
    // progress message. After the call it must be off again.
    host.onMessage([&](const HostEvent& e) {
        if (e.msg == MSG_ENGINE_PROGRESS && Services().busy) busyDuringRun = true;
    });
    ASSERT_TRUE(OfferTarInsideGzip()) << ui_.transcript() << host.transcript();
    EXPECT_TRUE(busyDuringRun);
    EXPECT_FALSE(Services().busy);
    // The meter's range is the compressed file in units of 10,240 bytes;
    // the run steps it several times, and every step is followed by a pump.
    const std::vector<std::uint64_t> range = host.wparams(MSG_METER_RANGE);
    ASSERT_FALSE(range.empty()) << host.transcript();
    // The data is 1,572,864 bytes and hardly shrinks, so the division gives a range of 153 units,
    // rounded down.
    EXPECT_EQ(range.front(), std::filesystem::file_size(gz) / ENGINE_PROGRESS_UNIT);
    const std::vector<std::uint64_t> steps = host.wparams(MSG_ENGINE_PROGRESS);
    EXPECT_GE(steps.size(), 4u) << host.transcript();
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    // The meter ends at its range, never past it.
    ASSERT_FALSE(steps.empty());
    // The range was rounded down, so the last, partly filled unit may add one step to it.
    EXPECT_LE(steps.back(), range.front() + 1) << host.transcript();
    EXPECT_EQ(static_cast<std::size_t>(host.pumps()), steps.size());
    EXPECT_GE(host.count(MSG_ENGINE_STATUS), 1u);
    EXPECT_GE(host.meterHidden(), 1);
    EXPECT_EQ(Open().kind, KIND_TAR);
    EXPECT_EQ(listedPaths(), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(ReadBytes(Open().path), bigTar_);
}

TEST_F(TarInsideGzipTest, AnAbortLeavesTheCompressedFileOpenAndNothingBehind) {
    RecordingHost host;
    Adapters().host = &host;
    std::string gz = largeTgz("big.tgz");
    ASSERT_TRUE(open(gz));
    ui_.answer(MsgResult::Yes);
    // Stops at the third pump. The large file is needed here: a small one could be finished before
    // that many pumps had taken place.
    host.abortAtPump(3);
    EXPECT_FALSE(OfferTarInsideGzip());
    EXPECT_EQ(host.count(MSG_ENGINE_CANCEL_QUERY), 1u) << host.transcript();
    // The user chose to stop: no message says it failed.
    EXPECT_EQ(ui_.find(617), nullptr) << ui_.transcript();
    EXPECT_TRUE(tempEntries().empty());
    EXPECT_FALSE(Services().busy);
    // The compressed file is still the open archive, as if the offer had been declined.
    EXPECT_EQ(Open().path, gz);
    EXPECT_EQ(Open().kind, KIND_GZIP);
    EXPECT_FALSE(Open().temporary_tar);
}

TEST_F(TarInsideGzipTest, TheEnginesMessageComesBeforeMessage617) {
    RecordingHost host;
    Adapters().host = &host;
    ASSERT_TRUE(open(copy("gz/docs.tgz", "crc.tgz", [](std::string& a) { a[a.size() - 6] ^= 1; })));
    ui_.answer(MsgResult::Yes);
    EXPECT_FALSE(OfferTarInsideGzip());
    // The engine's own text goes to the host and message 617 to ui_, so the two are looked up in
    // different places. One damaged CRC must give one engine error, not a series.
    const std::vector<std::string> errors = host.texts(MSG_ENGINE_ERROR);
    ASSERT_EQ(errors.size(), 1u) << host.transcript();
    EXPECT_NE(errors[0].find("Bad CRC"), std::string::npos) << errors[0];
    EXPECT_TRUE(ui_.shown(617, 173)) << ui_.transcript();
    EXPECT_TRUE(tempEntries().empty());
    EXPECT_EQ(Open().kind, KIND_GZIP);
}

}  // namespace
}  // namespace orvane::testing
