// The readers inside the catalogue's frame: archives opened the way the
// Open command opens them, the messages a user sees for damaged ones, the
// name question (the TAR kept inside a gzip or compress file is opened by
// an operation: tests/operations/open_gztar_test.cpp).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "catalogue/fileid.h"
#include "catalogue/readers.h"
#include "fixture.h"
#include "readers_support.h"

namespace orvane::testing {
namespace {

class ReadersFrameTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        UseTimeZone("UTC");
        ChooseTempDirectory((dir_ / "tmp").string());
    }

    // A fixture copied under a new name, optionally patched.
    std::string copy(const std::string& fixture, const std::string& name,
                     const std::function<void(std::string&)>& patch = {}) {
        std::string bytes = ReadBytes(DataPath(fixture));
        if (patch) patch(bytes);
        return write(name, bytes);
    }

    // Answers the next name question with `answer` (empty: Cancel) and
    // records what it proposed.
    void answerName(const std::string& answer, std::string* proposed = nullptr) {
        ui_.answerDialog([answer, proposed](int number, DialogState& state) {
            EXPECT_EQ(number, kDialogNameQuestion);
            auto& q = dynamic_cast<NameQuestionState&>(state);
            if (proposed) *proposed = q.name;
            if (answer.empty()) return 2;
            q.name = answer;
            return 1;
        });
    }

    // The only message shown, by number (0 when it had none or there was not exactly one).
    int onlyMessage() const { return ui_.messages().size() == 1 ? ui_.messages()[0].textNumber : 0; }
};

TEST_F(ReadersFrameTest, EachKindOpensAndLists) {
    struct Case {
        const char* fixture;
        ArchiveKind kind;
        std::size_t entries;
    } cases[] = {
        {"arj/normal.arj", KIND_ARJ, 3},
        {"arj/recursive.arj", KIND_ARJ, 5},   // directory records are not listed
        {"arj/sfx.exe", KIND_ARJ, 2},         // found by content behind the ELF stub
        {"lzh/jlha-h1-lh6.lzh", KIND_LZH, 5},
        {"lzh/unix114i-h1-subdir.lzh", KIND_LZH, 1},
        {"arc/several.arc", KIND_ARC, 6},
        {"tar/gnu-tree.tar", KIND_TAR, 8},   // the symbolic link is not listed
        {"tar/empty-archive.tar", KIND_TAR, 0},
        {"gz/readme.txt.gz", KIND_GZIP, 1},
        {"Z/corpus.txt.Z", KIND_GZIP, 1},
        {"szdd/readme.tx_", KIND_MSCOMPRESS, 1},
        {"kwaj/corpus-mszip.kwj", KIND_MSCOMPRESS, 1},
    };
    for (const Case& c : cases) {
        ui_.clear();
        EXPECT_TRUE(open(DataPath(c.fixture).string())) << c.fixture << "\n" << ui_.transcript();
        EXPECT_EQ(Open().kind, c.kind) << c.fixture;
        EXPECT_EQ(Open().list.count(), c.entries) << c.fixture;
        EXPECT_TRUE(ui_.messages().empty()) << c.fixture << "\n" << ui_.transcript();
        CloseArchive();
    }
}

TEST_F(ReadersFrameTest, EntriesCarryTheirFields) {
    ASSERT_TRUE(open(DataPath("arj/encrypted.arj").string()));
    EXPECT_TRUE(Open().list.any_encrypted);
    ASSERT_EQ(Open().list.count(), 2u);
    const ArchiveEntry& e = *Open().list.entries[1];
    EXPECT_EQ(e.path, "docs/manual.txt");
    EXPECT_EQ(e.file_part(), "manual.txt");
    EXPECT_EQ(e.size, 21000u);
    EXPECT_EQ(e.packed_size, 6886u);
    EXPECT_EQ(DosText(e.date_time), "2020-01-02 03:04:06");
    EXPECT_TRUE(e.encrypted);
    CloseArchive();

    ASSERT_TRUE(open(DataPath("szdd/readme.tx_").string()));
    ASSERT_EQ(Open().list.count(), 1u);
    EXPECT_EQ(Open().list.entries[0]->path, "readme.txt");
    EXPECT_EQ(Open().list.entries[0]->size, 2345u);
    EXPECT_EQ(Open().list.entries[0]->packed_size, 1237u);   // the file's own size
}

TEST_F(ReadersFrameTest, GzipMembersTakeTheStoredNameOrOneMadeFromTheFileName) {
    ASSERT_TRUE(open(DataPath("gz/readme.txt.gz").string()));
    ASSERT_EQ(Open().list.count(), 1u);
    const ArchiveEntry& e = *Open().list.entries[0];
    EXPECT_EQ(e.path, "readme.txt");
    EXPECT_EQ(e.size, kUnknownSize);
    EXPECT_EQ(e.packed_size, 1017u);
    EXPECT_EQ(DosText(e.date_time), "2021-03-14 15:09:26");
    EXPECT_EQ(Open().data_offset, 21u);
    CloseArchive();

    // x.tgz holds x.tar; a.tar.Z holds a.tar, its size shown as unknown.
    ASSERT_TRUE(open(copy("gz/docs.tgz", "x.tgz")));
    EXPECT_EQ(listedPaths(), std::vector<std::string>{"x.tar"});
    CloseArchive();
    ASSERT_TRUE(open(copy("Z/readme-docs.tar.Z", "a.tar.Z")));
    EXPECT_EQ(listedPaths(), std::vector<std::string>{"a.tar"});
    EXPECT_EQ(Open().list.entries[0]->size, kUnknownSize);
    EXPECT_TRUE(ui_.dialogs().empty());
}

TEST_F(ReadersFrameTest, EveryGzipAndCompressFixtureListsItsManifestMember) {
    // The manifest names the member as the verifiers wrote it out; where the
    // file stores no name it is made from the file's name, and confirmed by
    // the user where that is a guess (manual-noname has no extension left).
    // A file of several gzip members is one member: gzip writes them out as
    // one file, so the first member's name stands for the whole.
    for (const char* fixture : {"gz/corpus.txt.gz", "gz/docs.tgz", "gz/manual-noname.gz", "gz/readme.txt.gz",
                                "gz/two-members.gz", "Z/corpus.txt.Z", "Z/manual-b12.txt.Z", "Z/manual-b16.txt.Z",
                                "Z/readme-docs.tar.Z"}) {
        std::vector<ManifestMember> want = ManifestOf(fixture);
        ASSERT_FALSE(want.empty()) << fixture;
        std::string proposed;
        if (std::string(fixture) == "gz/manual-noname.gz") answerName("manual-noname", &proposed);
        ASSERT_TRUE(open(DataPath(fixture).string())) << fixture << "\n" << ui_.transcript();
        ASSERT_EQ(Open().list.count(), 1u) << fixture;
        const ArchiveEntry& e = *Open().list.entries[0];
        EXPECT_EQ(e.path, want[0].path) << fixture;
        EXPECT_EQ(e.size, kUnknownSize) << fixture;
        EXPECT_EQ(e.packed_size, std::filesystem::file_size(DataPath(fixture))) << fixture;
        if (want[0].mtime != "-") { EXPECT_EQ(DosText(e.date_time), EvenSeconds(want[0].mtime)) << fixture; }
        if (!proposed.empty()) { EXPECT_EQ(proposed, "manual-noname."); }
        CloseArchive();
    }
}

TEST_F(ReadersFrameTest, AGuessedNameIsConfirmedByTheUser) {
    struct Case {
        const char* name;
        const char* proposal;
    } cases[] = {{"notes.gz", "notes."}, {"data.txz", "data.tx."}, {"data.xgz", "data.x."}};
    for (const Case& c : cases) {
        std::string path = copy("gz/manual-noname.gz", c.name);
        std::string proposed;
        answerName("chosen.txt", &proposed);
        ASSERT_TRUE(open(path)) << c.name;
        EXPECT_EQ(proposed, c.proposal);
        EXPECT_EQ(listedPaths(), std::vector<std::string>{"chosen.txt"});
        // No time stored: the file's own time.
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(Open().list.entries[0]->date_time, UnixToDosTime(st.st_mtime));
        CloseArchive();
    }
    // Cancel: nothing opens and nothing more is said.
    answerName("");
    EXPECT_FALSE(open(copy("gz/manual-noname.gz", "notes.gz")));
    EXPECT_TRUE(Open().path.empty());
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();

    // An SZDD file that lost its last character asks too.
    std::string proposed;
    answerName("zeros.bin", &proposed);
    ASSERT_TRUE(open(DataPath("szdd/zeros.bin_").string()));
    EXPECT_EQ(proposed, "zeros.bin");
    EXPECT_EQ(listedPaths(), std::vector<std::string>{"zeros.bin"});
    CloseArchive();
    answerName("");
    EXPECT_FALSE(open(DataPath("szdd/zeros.bin_").string()));
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
}

TEST_F(ReadersFrameTest, DamagedArchivesGiveOneMessageAndCloseTheArchive) {
    auto byte = [](std::size_t at, char value) { return [at, value](std::string& a) { a[at] = value; }; };
    auto cut = [](std::size_t n) { return [n](std::string& a) { a.resize(n); }; };
    struct Case {
        const char* fixture;
        const char* name;
        std::function<void(std::string&)> patch;
        std::vector<int> messages;
    } cases[] = {
        {"arj/normal.arj", "garbage.arj", [](std::string& a) { a.assign(3000, 'g'); }, {335}},
        {"arj/normal.arj", "crc.arj", byte(0x50, 'X'), {409}},
        {"arj/normal.arj", "cut.arj", cut(900), {408}},
        {"arc/stored.arc", "marker.arc", byte(0, 'X'), {599}},
        {"arc/stored.arc", "cut.arc", cut(40), {598}},
        {"arc/subdirs-arc6.arc", "subdirs.arc", {}, {600}},
        {"bad/tar-zero-block-first.tar", "zero.tar", {}, {502}},
        {"tar/ustar-tree.tar", "checksum.tar", byte(20, 'X'), {502}},
        {"tar/ustar-tree.tar", "cut.tar", cut(700), {502}},
        {"lzh/jlha-h0-lh5.lzh", "garbage.lzh", [](std::string& a) { a.assign(500, 'g'); }, {307}},
        {"gz/readme.txt.gz", "method.gz", byte(2, 7), {618, 502}},
        {"gz/readme.txt.gz", "crypt.gz", byte(3, 0x28), {619, 502}},
        {"gz/readme.txt.gz", "reserved.gz", byte(3, 0x48), {621, 502}},
        {"gz/readme.txt.gz", "cutname.gz", cut(14), {502}},
        {"gz/readme.txt.gz", "longname.gz",
         [](std::string& a) { a.insert(10, std::string(400, 'n')); },
         {0, 502}},   // the unnumbered "corrupted input -- file name too large"
        {"kwaj/readme-stored.kwj", "bad.kwj",
         [](std::string& a) {
             a.resize(14);
             a[12] = 0x08;   // a name follows...
             a += "abcdefghijkl";   // ...and never ends within the eight characters allowed
         },
         {616, 502}},
    };
    for (const Case& c : cases) {
        ui_.clear();
        EXPECT_FALSE(open(copy(c.fixture, c.name, c.patch))) << c.name;
        std::vector<int> shown;
        for (const MessageBox& m : ui_.messages()) shown.push_back(m.textNumber);
        EXPECT_EQ(shown, c.messages) << c.name << "\n" << ui_.transcript();
        EXPECT_TRUE(Open().path.empty()) << c.name;
        EXPECT_EQ(Open().list.count(), 0u) << c.name;
    }
}

TEST_F(ReadersFrameTest, TheNameTooLargeTextIsShownAsItStands) {
    std::string path = copy("gz/readme.txt.gz", "long.gz", [](std::string& a) { a.insert(10, std::string(400, 'n')); });
    EXPECT_FALSE(open(path));
    ASSERT_EQ(ui_.messages().size(), 2u);
    EXPECT_NE(ui_.messages()[0].text.find("corrupted input -- file name too large"), std::string::npos);
    EXPECT_EQ(ui_.messages()[1].textNumber, 502);
    EXPECT_EQ(ui_.messages()[1].helpTopic, kReaderHelpTopic);
}

TEST_F(ReadersFrameTest, HostileNamesAreKeptAndShownEscaped) {
    // A level-0 LZH header whose name holds a terminal escape.
    std::string name = std::string("x\x1b[2Jy.txt", 10);
    std::string h(22, '\0');
    h += name + std::string(2, '\0');
    h.replace(2, 5, "-lh0-");
    h[20] = 0;
    h[21] = static_cast<char>(name.size());
    PutLe32(h, 15, 0x3C210000);
    h[0] = static_cast<char>(h.size() - 2);
    unsigned sum = 0;
    for (std::size_t i = 2; i < h.size(); ++i) sum += static_cast<std::uint8_t>(h[i]);
    h[1] = static_cast<char>(sum);
    ASSERT_TRUE(open(write("escape.lzh", h + std::string(1, '\0'))));
    ASSERT_EQ(Open().list.count(), 1u);
    EXPECT_EQ(Open().list.entries[0]->path, name);
    EXPECT_EQ(EscapeControls(Open().list.entries[0]->path).find('\x1b'), std::string::npos);
}

TEST_F(ReadersFrameTest, AFullListAbandonsTheReadCleanly) {
    class FullHost : public ListHost {
    public:
        bool fill(std::size_t) override { return false; }
    } host;
    SetListHost(&host);
    for (const char* f : {"arj/normal.arj", "lzh/jlha-h2-lh7.lzh", "arc/several.arc", "tar/ustar-tree.tar",
                          "gz/readme.txt.gz", "szdd/readme.tx_"}) {
        ui_.clear();
        EXPECT_FALSE(open(DataPath(f).string())) << f;
        EXPECT_EQ(onlyMessage(), 308) << f << "\n" << ui_.transcript();
        EXPECT_TRUE(Open().path.empty()) << f;
    }
}

TEST_F(ReadersFrameTest, EveryPrefixOfAnArchiveIsRefusedWithOneMessage) {
    struct Case {
        const char* fixture;
        const char* name;
        std::size_t step;
    } cases[] = {{"arj/normal.arj", "p.arj", 7}, {"arc/stored.arc", "p.arc", 11}, {"tar/ustar-tree.tar", "p.tar", 97}};
    for (const Case& c : cases) {
        std::string good = ReadBytes(DataPath(c.fixture));
        for (std::size_t n = 0; n < good.size(); n += c.step) {
            ui_.clear();
            std::string path = write(c.name, good.substr(0, n));
            if (open(path)) {
                // Only a TAR cut right after its end block is whole.
                EXPECT_EQ(std::string(c.name), "p.tar") << n;
                CloseArchive();
                continue;
            }
            EXPECT_EQ(ui_.messages().size(), 1u) << c.name << " " << n << "\n" << ui_.transcript();
            EXPECT_TRUE(Open().path.empty());
        }
    }
}

}  // namespace
}  // namespace orvane::testing
