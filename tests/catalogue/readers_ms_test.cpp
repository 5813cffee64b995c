// Names and sizes of Microsoft-compress files: SZDD files from COMPRESS.EXE
// and mscompress, KWAJ files decoded by libmspack.
#include <gtest/gtest.h>

#include "catalogue/fileid.h"
#include "catalogue/list.h"
#include "catalogue/readers.h"
#include "readers_support.h"
#include "support/scripted_ui.h"

namespace orvane::testing {
namespace {

TEST(MsCompress, NamesAndSizesComeFromTheHeaders) {
    struct Case {
        const char* file;
        const char* name;
        std::uint64_t size;
    } cases[] = {
        {"szdd/DEFAULT.PA_", "DEFAULT.PAl", 2912},
        {"szdd/MUANGELO.CN_", "MUANGELO.CNt", 1343},
        {"szdd/corpus.tx_", "corpus.txt", 300000},
        {"szdd/readme.tx_", "readme.txt", 2345},
        {"szdd/thousand.da_", "thousand.dat", 1000},
        {"kwaj/corpus-mszip.kwj", "corpus.txt", 300000},
        {"kwaj/manual-lzh.kwj", "manual.txt", 21000},
        {"kwaj/manual-lzss.kwj", "manual.txt", 21000},
        {"kwaj/mspack-hdr-f13.kwj", "1.123", 3},
        {"kwaj/readme-stored.kwj", "readme.txt", 2345},
        {"kwaj/readme-xor.kwj", "readme-xor", 2345},
        {"kwaj/zeros-lzh.kwj", "zeros.bin", kUnknownSize},   // LZH data and no length field
    };
    ScriptedUi ui;
    for (const Case& c : cases) {
        std::string path = DataPath(c.file).string();
        FileId id;
        ParseFileId(path, id);
        EXPECT_EQ(ClassifyArchive(id), KIND_MSCOMPRESS) << c.file;
        File f = File::Open(path);
        std::string name;
        std::uint64_t size = 0;
        ASSERT_TRUE(ReadMsCompressHeader(f, path, name, &size)) << c.file;
        EXPECT_EQ(name, c.name) << c.file;
        EXPECT_EQ(size, c.size) << c.file;
        // The manifest agrees on every size the header records.
        std::vector<ManifestMember> m = ManifestOf(c.file);
        ASSERT_EQ(m.size(), 1u) << c.file;
        if (c.size != kUnknownSize) { EXPECT_EQ(m[0].size, c.size) << c.file; }
    }
    EXPECT_TRUE(ui.dialogs().empty());
    EXPECT_TRUE(ui.messages().empty()) << ui.transcript();
}

TEST(MsCompress, AnSzddFileWithoutItsLastCharacterAsksForTheName) {
    std::string path = DataPath("szdd/zeros.bin_").string();
    ScriptedUi ui;
    std::string proposed;
    ui.answerDialog([&](int number, DialogState& state) {
        EXPECT_EQ(number, kDialogNameQuestion);
        auto& q = dynamic_cast<NameQuestionState&>(state);
        proposed = q.name;
        q.name = "zeros.bin";
        return 1;
    });
    File f = File::Open(path);
    std::string name;
    std::uint64_t size = 0;
    ASSERT_TRUE(ReadMsCompressHeader(f, path, name, &size));
    EXPECT_EQ(proposed, "zeros.bin");
    EXPECT_EQ(name, "zeros.bin");
    EXPECT_EQ(size, 8192u);

    // Cancel gives up; without a size asked for, nothing is asked at all.
    File g = File::Open(path);
    EXPECT_FALSE(ReadMsCompressHeader(g, path, name, &size));
    EXPECT_EQ(ui.dialogs().size(), 2u);
    File h = File::Open(path);
    EXPECT_TRUE(ReadMsCompressHeader(h, path, name, nullptr));
    EXPECT_EQ(name, "zeros.bin_");
    EXPECT_EQ(ui.dialogs().size(), 2u);
}

TEST(MsCompress, OtherFilesAreNotTakenForOne) {
    TempDir dir;
    ScriptedUi ui;
    for (const std::string& bytes :
         {std::string("SZDD"), std::string("KWAJ\x88\xf0\x27\xd1", 8) + std::string(6, '\0'), std::string(40, 'x'),
          ReadBytes(DataPath("gz/readme.txt.gz"))}) {
        File f = OpenBytes(dir, bytes, "file_");
        std::string name;
        EXPECT_FALSE(ReadMsCompressHeader(f, (dir / "file_").string(), name, nullptr));
    }
    EXPECT_TRUE(ui.messages().empty());
    // A KWAJ header libmspack cannot read is reported, when a size is asked for.
    // A stored name longer than the eight characters KWAJ allows.
    File f = OpenBytes(dir, std::string("KWAJ\x88\xf0\x27\xd1\x00\x00\x20\x00\x08\x00", 14) + "abcdefghijkl", "bad.kwj");
    std::string name;
    std::uint64_t size = 0;
    EXPECT_FALSE(ReadMsCompressHeader(f, (dir / "bad.kwj").string(), name, &size));
    EXPECT_TRUE(ui.shown(616, 174)) << ui.transcript();
}

}  // namespace
}  // namespace orvane::testing
