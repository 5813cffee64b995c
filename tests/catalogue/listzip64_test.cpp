// ZIP64 archives in the list: the archives other programs write with ZIP64
// records list their members with the sizes those programs stored, and
// sizes past 32 bits come out whole.
#include <gtest/gtest.h>

#include "catalogue/fixture.h"
#include "catalogue/list.h"
#include "catalogue/zipbuilder.h"
#include "settings/settings.h"

namespace orvane {
namespace {

using testing::BuildZip;
using testing::CatalogueTest;
using testing::DataPath;
using testing::Put16;
using testing::ZipMember;

class Zip64ListTest : public CatalogueTest {};

struct Row {
    std::string path;
    std::uint64_t size, packed;
};

TEST_F(Zip64ListTest, PeerArchivesListWhatTheyStored) {
    struct Case {
        const char* file;
        std::vector<Row> rows;   // in directory order
    };
    const Case cases[] = {
        {"zip/zip64-forced.zip",
         {{"readme.txt", 2345, 988}, {"docs/notes/todo.txt", 517, 309}, {"docs/manual.txt", 21000, 6862},
          {"empty.txt", 0, 0}}},
        {"made/zip64-pipe.zip", {{"-", 18, 18}}},
        {"zip/stdin-descriptor.zip", {{"-", 2345, 988}}},
        {"made/zip64-7zz-stdin.zip", {{"piped.txt", 15, 20}}},
        {"made/zip64-bsdtar.zip", {{"a.txt", 21, 23}, {"b.txt", 14, 16}}},
        {"made/zip64-python.zip", {{"a.txt", 240, 29}, {"dir/b.txt", 7, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ui_.clear();
        ASSERT_TRUE(open(DataPath(c.file).string())) << ui_.transcript();
        EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
        const auto& entries = Open().list.entries;
        ASSERT_EQ(entries.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(entries[i]->path, c.rows[i].path);
            EXPECT_EQ(entries[i]->size, c.rows[i].size) << c.rows[i].path;
            EXPECT_EQ(entries[i]->packed_size, c.rows[i].packed) << c.rows[i].path;
        }
    }
}

// A member of 5 GB whose sizes live in its ZIP64 block (the last member may
// run past the end of the file: that is a cut archive, which the list shows).
TEST_F(Zip64ListTest, SizesPastFourGibibytesComeOutWhole) {
    std::string block;
    Put16(block, 0x0001);
    Put16(block, 16);
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t v = 5000000000ull;
        for (int k = 0; k < 8; ++k) block += static_cast<char>(v >> (8 * k));
    }
    ASSERT_TRUE(open(write("big.zip", BuildZip({{.name = "small.txt", .data = "x"},
                                                {.name = "big.iso", .data = "y", .extra = block,
                                                 .size_override = 0xFFFFFFFF, .override_sizes = true}}))))
        << ui_.transcript();
    const EntryList& list = Open().list;
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.entries[1]->path, "big.iso");
    EXPECT_EQ(list.entries[1]->size, 5000000000ull);
    EXPECT_EQ(list.entries[1]->packed_size, 5000000000ull);
    EXPECT_EQ(list.total_size, 5000000001ull);
    EXPECT_EQ(list.largest_size, 5000000000ull);
}

// A ZIP64 archive is the built-in engines' unless the user configured
// PKZIP or PKUNZIP: then the external route stays as it was.
TEST_F(Zip64ListTest, TheEnginesTakeZip64UnlessAnExternalProgramIsConfigured) {
    ASSERT_TRUE(open(DataPath("zip/deflate-normal.zip").string())) << ui_.transcript();
    EXPECT_FALSE(Open().zip.zip64);
    CurrentSettings().programs.pkunzip = "/usr/local/bin/pkunzip";
    EXPECT_TRUE(BuiltInHandlesArchive()) << "a plain archive stays with the engines";
    CurrentSettings().programs.pkunzip.clear();

    ASSERT_TRUE(open(DataPath("zip/zip64-forced.zip").string())) << ui_.transcript();
    EXPECT_TRUE(Open().zip.zip64);
    EXPECT_TRUE(BuiltInHandlesArchive());
    EXPECT_FALSE(Zip64GoesExternal(Open(), "pkunzip"));
    for (std::string ProgramLocations::*key : {&ProgramLocations::pkzip, &ProgramLocations::pkunzip}) {
        CurrentSettings().programs.*key = "/usr/local/bin/pk";
        EXPECT_FALSE(BuiltInHandlesArchive());
        CurrentSettings().programs.*key = {};
    }
    CurrentSettings().programs.pkunzip = "/usr/local/bin/pkunzip";
    EXPECT_TRUE(Zip64GoesExternal(Open(), "pkunzip"));
    EXPECT_FALSE(Zip64GoesExternal(Open(), "pkzip"));
    CurrentSettings().programs.pkunzip.clear();

    // A ZIP64 end record alone (zip -fz from a pipe) makes one too.
    ASSERT_TRUE(open(DataPath("made/zip64-pipe.zip").string())) << ui_.transcript();
    EXPECT_TRUE(Open().zip.zip64);
}

}  // namespace
}  // namespace orvane
