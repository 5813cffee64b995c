#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "catalogue/fixture.h"
#include "catalogue/formatdlg.h"
#include "catalogue/list.h"
#include "catalogue/zipbuilder.h"

namespace orvane {
namespace {

using testing::BuildZip;
using testing::CatalogueTest;
using testing::DataPath;
using testing::ZipLayout;
using testing::ZipMember;

class OpenTest : public CatalogueTest {
protected:
    ArchiveKind classify(const std::string& path) {
        FileId id;
        ParseFileId(path, id);
        return ClassifyArchive(id);
    }
};

std::string BootSector() {
    std::string s(512, '\0');
    s[0] = static_cast<char>(0xEB);
    s[11] = 0;   // 512 bytes per sector
    s[12] = 2;
    s[26] = 2;
    return s;
}

TEST_F(OpenTest, ClassifyByExtensionFirst) {
    const std::string zip = BuildZip({{.name = "a.txt", .data = "hello"}});
    struct Case {
        const char* name;
        std::string bytes;
        ArchiveKind kind;
    };
    const Case cases[] = {
        {"x.arc", zip, KIND_ARC},      // no content test for an extension
        {"x.ARC", "", KIND_ARC},
        {"x.Lzh", "", KIND_LZH},
        {"x.arj", zip, KIND_ARJ},
        {"x.ZIP", "", KIND_ZIP},
        {"x.tar", "", KIND_TAR},
        {"x.dat", zip, KIND_ZIP},      // the end record decides
        {"noext", zip, KIND_ZIP},
        {"x.exe", "MZ" + std::string(3000, 'S') + zip, KIND_ZIP},
        {"x.gz", "\x1f\x8b\x08\x00rest", KIND_GZIP},
        {"x.Z", "\x1f\x9d\x90rest", KIND_GZIP},
        {"x.z", "\x1f\x9e\x08rest", KIND_GZIP},
        {"x.tx_", std::string("SZDD\x88\xf0\x27\x33\x41t\x10\0\0\0rest", 18), KIND_MSCOMPRESS},
        {"x.kw", std::string("KWAJ\x88\xf0\x27\xd1\x02\0\x12\0\0\0rest", 18), KIND_MSCOMPRESS},
        {"x.dat", "just some text that is not any archive at all", KIND_NONE},
        {"x.dat", "", KIND_NONE},
        {"x.img", BootSector() + zip, KIND_NONE},   // a floppy image is never looked into
        {"x.bin", "MZ" + BootSector().substr(2) + zip, KIND_ZIP},  // a DOS program is no boot record
    };
    for (const Case& c : cases) {
        const std::string p = write(c.name, c.bytes);
        EXPECT_EQ(classify(p), c.kind) << c.name;
    }
    EXPECT_EQ(classify((dir_ / "absent.dat").string()), KIND_NONE) << "a file that does not exist is undecided";
}

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(OpenTest, ClassifyFindsTarByItsContent) {
    const std::string ustar = Slurp(DataPath("tar/ustar-tree.tar"));
    const std::string gnu = Slurp(DataPath("tar/gnu-tree.tar"));
    // A header without magic (as pre-POSIX writers made them): the checksum decides.
    std::string v7 = ustar;
    std::memset(&v7[257], 0, 8);
    std::memset(&v7[148], ' ', 8);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 512; ++i) sum += static_cast<std::uint8_t>(v7[i]);
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    std::memcpy(&v7[148], field, 7);
    // A TAR whose last member is a ZIP has an end record in its tail.
    const std::string zip = BuildZip({{.name = "a.txt", .data = "hello"}});
    std::string withZip(512, '\0');
    std::memcpy(&withZip[0], "inner.zip", 9);
    std::memcpy(&withZip[100], "0000644", 7);
    std::snprintf(&withZip[124], 12, "%011o", static_cast<unsigned>(zip.size()));
    std::memcpy(&withZip[136], "14023423446", 11);
    withZip[156] = '0';
    std::memset(&withZip[148], ' ', 8);
    sum = 0;
    for (char c : withZip) sum += static_cast<std::uint8_t>(c);
    std::snprintf(&withZip[148], 8, "%06o", sum);
    withZip += zip + std::string((512 - zip.size() % 512) % 512, '\0') + std::string(1024, '\0');
    std::string damaged = v7;
    damaged[3] ^= 1;
    struct Case {
        const char* name;
        std::string bytes;
        ArchiveKind kind;
    } cases[] = {
        {"x.ustar", ustar, KIND_TAR},
        {"noext", gnu, KIND_TAR},
        {"x.dat", v7, KIND_TAR},
        {"x.bin", withZip, KIND_TAR},
        {"x.bin", damaged, KIND_NONE},
        {"x.dat", std::string(10240, '\0'), KIND_NONE},
        {"x.dat", zip, KIND_ZIP},
        {"x.gz", Slurp(DataPath("gz/readme.txt.gz")), KIND_GZIP},
    };
    for (const Case& c : cases) EXPECT_EQ(classify(write(c.name, c.bytes)), c.kind) << c.name;
}

TEST_F(OpenTest, ClassifyFindsTheEndRecordBehindTheLongestComment) {
    ZipLayout layout;
    layout.comment = std::string(65535, 'c');
    EXPECT_EQ(classify(write("long.dat", BuildZip({{.name = "a", .data = "b"}}, layout))), KIND_ZIP);
    std::string tooFar = BuildZip({{.name = "a", .data = "b"}}) + std::string(65536, 'x');
    EXPECT_EQ(classify(write("far.dat", tooFar)), KIND_NONE);
}

TEST_F(OpenTest, EmptyFileWithUnknownExtensionOpensAsTheDefaultKind) {
    struct Case {
        int format;
        ArchiveKind kind;
    };
    for (const Case& c : {Case{1, KIND_ZIP}, Case{0, KIND_ZIP}, Case{2, KIND_LZH}, Case{3, KIND_ARJ}}) {
        Options().defaultFormat = static_cast<std::int16_t>(c.format);
        ui_.clear();
        const std::string p = write("empty" + std::to_string(c.format) + ".dat", "");
        const bool opened = open(p);
        if (c.kind == KIND_ZIP) {
            // An empty ZIP archive: open, with nothing in it.
            ASSERT_TRUE(opened) << ui_.transcript();
            EXPECT_EQ(Open().kind, KIND_ZIP);
            EXPECT_EQ(Open().path, p);
            EXPECT_EQ(Open().list.count(), 0u);
        } else if (opened) {
            EXPECT_EQ(Open().kind, c.kind);
        } else {
            // The reader of that kind refused it with its own message; the
            // ZIP reader would have opened it silently.
            EXPECT_FALSE(ui_.messages().empty()) << c.format;
        }
        CloseArchive();
    }
}

TEST_F(OpenTest, OpeningChangesIntoTheArchiveDirectory) {
    const std::string p = write("sub/dir/a.zip", BuildZip({{.name = "m.txt", .data = "x"}}));
    ASSERT_TRUE(open(p)) << ui_.transcript();
    char cwd[PATH_MAX];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd), (dir_ / "sub/dir").string());
    EXPECT_EQ(Open().display_path, p);
    EXPECT_EQ(Open().existence, CHECK_EXISTING);
    EXPECT_EQ(Open().traits, &TraitsOf(KIND_ZIP));
    EXPECT_TRUE(Open().candidate.empty());
}

TEST_F(OpenTest, RelativeNamesBecomeAbsolute) {
    write("rel/b.zip", BuildZip({{.name = "m.txt", .data = "x"}}));
    ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    ASSERT_TRUE(open("rel/./x/../b.zip")) << ui_.transcript();
    EXPECT_EQ(Open().path, (dir_ / "rel/b.zip").string());
}

TEST_F(OpenTest, MissingExeGivesTheSelfExtractorHint) {
    EXPECT_FALSE(open((dir_ / "new.EXE").string()));
    EXPECT_TRUE(ui_.shown(304)) << ui_.transcript();
    EXPECT_TRUE(Open().path.empty());
}

TEST_F(OpenTest, NewNameGetsTheDefaultExtension) {
    struct Case {
        int format;
        const char* extension;
        ArchiveKind kind;
    };
    for (const Case& c : {Case{1, "zip", KIND_ZIP}, Case{2, "lzh", KIND_LZH}, Case{3, "arj", KIND_ARJ}}) {
        Options().defaultFormat = static_cast<std::int16_t>(c.format);
        const std::string base = (dir_ / "fresh").string();
        ASSERT_TRUE(open(base)) << ui_.transcript();
        EXPECT_EQ(Open().path, base + "." + c.extension);
        EXPECT_EQ(Open().existence, CHECK_NEW);
        EXPECT_EQ(Open().kind, c.kind);
        EXPECT_EQ(Open().list.count(), 0u);
        EXPECT_TRUE(ui_.dialogs().empty());
    }
}

TEST_F(OpenTest, NewNameWithoutDefaultTypeAsksForTheFormat) {
    Options().defaultFormat = 0;
    const std::string base = (dir_ / "fresh").string();

    // Cancel: nothing is open.
    EXPECT_FALSE(open(base));
    ASSERT_EQ(ui_.dialogs().size(), 1u);
    EXPECT_EQ(ui_.dialogs()[0].number, kDialogArchiveFormat);
    EXPECT_TRUE(Open().path.empty());
    EXPECT_EQ(Open().kind, KIND_NONE);

    // OK with LZH chosen; ZIP is offered first.
    ArchiveKind offered = KIND_NONE;
    ui_.answerDialog([&](int, DialogState& state) {
        auto& d = dynamic_cast<ArchiveFormatDialog&>(state);
        offered = d.kind;
        d.kind = KIND_LZH;
        return 1;
    });
    ASSERT_TRUE(open(base)) << ui_.transcript();
    EXPECT_EQ(offered, KIND_ZIP);
    EXPECT_EQ(Open().path, base + ".LZH");
    EXPECT_EQ(Open().kind, KIND_LZH);
}

TEST_F(OpenTest, ExistingNameWithoutExtensionIsTakenAsItIs) {
    Options().defaultFormat = 0;
    const std::string p = write("archive", BuildZip({{.name = "m.txt", .data = "x"}}));
    ASSERT_TRUE(open(p)) << ui_.transcript();
    EXPECT_TRUE(ui_.dialogs().empty());
    EXPECT_EQ(Open().path, p);
    EXPECT_EQ(Open().kind, KIND_ZIP);
    EXPECT_EQ(Open().list.count(), 1u);
}

TEST_F(OpenTest, DirectoriesAndInvalidNamesAreRefused) {
    std::filesystem::create_directories(dir_ / "folder.zip");
    EXPECT_FALSE(open((dir_ / "folder.zip").string()));
    EXPECT_TRUE(ui_.shown(306)) << ui_.transcript();
    EXPECT_TRUE(Open().path.empty());

    ui_.clear();
    EXPECT_FALSE(open((dir_ / (std::string(NAME_MAX + 5, 'n') + ".zip")).string()));
    EXPECT_TRUE(ui_.shown(305)) << ui_.transcript();
    EXPECT_TRUE(Open().path.empty());
}

TEST_F(OpenTest, EmptyDialogTextIsRefused) {
    EXPECT_EQ(CheckArchiveName(true, nullptr, ""), CHECK_FAILED);
    EXPECT_TRUE(ui_.shown(509));
    EXPECT_EQ(CheckArchiveName(true, nullptr, (dir_ / "typed.zip").string()), CHECK_NEW);
    EXPECT_EQ(Open().candidate, (dir_ / "typed.zip").string());
}

TEST_F(OpenTest, UnreadableFileGives307) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string p = write("locked.zip", BuildZip({{.name = "m", .data = "x"}}));
    ::chmod(p.c_str(), 0);
    EXPECT_FALSE(open(p));
    EXPECT_TRUE(ui_.shown(307));
}

TEST_F(OpenTest, FifoIsNeverRead) {
    const std::string p = (dir_ / "pipe.zip").string();
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    EXPECT_FALSE(open(p));
    EXPECT_TRUE(ui_.shown(307)) << ui_.transcript();
    EXPECT_TRUE(Open().path.empty());
}

TEST_F(OpenTest, ReadDirectoryWithoutArchiveFails) {
    EXPECT_FALSE(ReadDirectory());
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(OpenTest, CloseForgetsEverything) {
    ASSERT_TRUE(open(DataPath("zip/7z-zipcrypto.zip").string()));
    Open().password = "secret";
    EXPECT_TRUE(Open().list.any_encrypted);
    CloseArchive();
    EXPECT_TRUE(Open().path.empty());
    EXPECT_TRUE(Open().display_path.empty());
    EXPECT_TRUE(Open().password.empty());
    EXPECT_EQ(Open().kind, KIND_NONE);
    EXPECT_EQ(Open().list.count(), 0u);
    EXPECT_FALSE(Open().list.any_encrypted);
    EXPECT_TRUE(Open().list.list_empty);
    EXPECT_TRUE(Open().file_id.name.empty());
}

TEST_F(OpenTest, HooksHearOfTheOpenArchive) {
    std::vector<std::string> recent, dirs;
    int resets = 0;
    Hooks().addRecent = [&](std::string_view p) { recent.emplace_back(p); };
    Hooks().archiveDirectory = [&](std::string_view d) { dirs.emplace_back(d); };
    Hooks().resetAddAction = [&] { ++resets; };
    const std::string p = write("h.zip", BuildZip({{.name = "m", .data = "x"}}));
    Open().candidate = p;
    ASSERT_TRUE(CloseAndCheck(nullptr));
    ASSERT_TRUE(OpenArchiveFile(true));
    EXPECT_EQ(recent, std::vector<std::string>{p});
    EXPECT_EQ(dirs, std::vector<std::string>{dir_.path().string()});
    EXPECT_GE(resets, 1);

    recent.clear();
    Open().candidate = p;
    ASSERT_TRUE(CloseAndCheck(nullptr));
    ASSERT_TRUE(OpenArchiveFile(false));
    EXPECT_TRUE(recent.empty()) << "only a remembered open goes into the list";
}

// A new archive in a directory that does not exist cannot become the open
// archive: message 312, the name leaves the recent list, nothing is open.
TEST_F(OpenTest, MissingDirectoryOfANewArchive) {
    std::vector<std::string> removed;
    Hooks().removeRecent = [&](std::string_view p) { removed.emplace_back(p); };
    const std::string missing = (dir_ / "gone").string();
    Open().candidate = missing + "/new.zip";
    ASSERT_TRUE(CloseAndCheck(nullptr)) << ui_.transcript();
    EXPECT_EQ(Open().existence, CHECK_NEW);
    EXPECT_FALSE(OpenArchiveFile(true));
    ASSERT_TRUE(ui_.shown(312)) << ui_.transcript();
    EXPECT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.last()->text.rfind("Could not change to " + missing + " - closing " + missing + "/new.zip", 0), 0u)
        << ui_.last()->text;
    EXPECT_EQ(removed, std::vector<std::string>{missing + "/new.zip"});
    EXPECT_TRUE(Open().path.empty());
    EXPECT_EQ(Open().kind, KIND_NONE);
}

TEST_F(OpenTest, BuiltInHandlesArchive) {
    EXPECT_TRUE(BuiltInHandlesArchive()) << "no archive";
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string()));
    EXPECT_TRUE(BuiltInHandlesArchive());
    // A password is the engines' business unless an external zip or unzip
    // program is configured: it then goes to that program.
    Open().password = "pw";
    EXPECT_TRUE(BuiltInHandlesArchive());
    CurrentSettings().programs.pkzip = "/opt/dos/pkzip.exe";
    EXPECT_FALSE(BuiltInHandlesArchive());
    CurrentSettings().programs.pkzip.clear();
    CurrentSettings().programs.pkunzip = "/opt/dos/pkunzip.exe";
    EXPECT_FALSE(BuiltInHandlesArchive());
    CurrentSettings().programs.pkunzip.clear();
    Open().password.clear();
    Options().internalZip = 0;
    EXPECT_FALSE(BuiltInHandlesArchive());
    Options().internalZip = 1;
    Options().internalUnzip = 0;
    EXPECT_FALSE(BuiltInHandlesArchive());
    Options().internalUnzip = 1;

    ASSERT_TRUE(open(DataPath("zip/encrypted-zipcrypto.zip").string()));
    EXPECT_TRUE(BuiltInHandlesArchive()) << "encrypted members, no external program";
    CurrentSettings().programs.pkunzip = "/opt/dos/pkunzip.exe";
    EXPECT_FALSE(BuiltInHandlesArchive()) << "encrypted members, PKUNZIP configured";
    CurrentSettings().programs.pkunzip.clear();
    ASSERT_TRUE(open(DataPath("zip/7z-bzip2.zip").string()));
    EXPECT_TRUE(BuiltInHandlesArchive()) << "method 12 is built in while no PKUNZIP is configured";
    CurrentSettings().programs.pkunzip = "/opt/pkunzip";
    EXPECT_FALSE(BuiltInHandlesArchive()) << "method 12 with PKUNZIP configured";
    CurrentSettings().programs.pkunzip.clear();
    ASSERT_TRUE(open(DataPath("zip/7z-ppmd.zip").string()));
    EXPECT_FALSE(BuiltInHandlesArchive()) << "method 98";
    ASSERT_TRUE(open(DataPath("zip/legacy-implode-f0.zip").string()));
    EXPECT_TRUE(BuiltInHandlesArchive()) << "method 6 is built in";
    EXPECT_FALSE(Open().zip.method_above_6);
}

TEST_F(OpenTest, TraitsTable) {
    struct Row {
        ArchiveKind kind;
        const char* name;
        bool update, offer, make, password, builtIn, test;
    };
    const Row rows[] = {
        {KIND_ZIP, "zip", 1, 1, 1, 1, 1, 1}, {KIND_LZH, "lzh", 1, 1, 1, 0, 0, 1}, {KIND_ARJ, "arj", 1, 1, 1, 1, 0, 1},
        {KIND_ARC, "arc", 0, 0, 0, 0, 0, 0}, {KIND_TAR, "tar", 0, 0, 0, 0, 1, 0}, {KIND_GZIP, "gz", 0, 0, 0, 0, 1, 0},
        {KIND_MSCOMPRESS, "_", 0, 0, 0, 0, 1, 0},
    };
    for (const Row& r : rows) {
        const KindTraits& t = TraitsOf(r.kind);
        EXPECT_STREQ(t.name, r.name);
        EXPECT_EQ(t.can_update, r.update) << r.name;
        EXPECT_EQ(t.offers_make_exe, r.offer) << r.name;
        EXPECT_EQ(t.supports_make_exe, r.make) << r.name;
        EXPECT_EQ(t.password_allowed, r.password) << r.name;
        EXPECT_EQ(t.built_in, r.builtIn) << r.name;
        EXPECT_EQ(t.can_test, r.test) << r.name;
    }
}

}  // namespace
}  // namespace orvane
