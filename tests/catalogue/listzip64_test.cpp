// ZIP64 archives in the list: the archives other programs write with ZIP64
// records list their members with the sizes those programs stored, and
// sizes past 32 bits come out whole.
#include <gtest/gtest.h>

#include "catalogue/fixture.h"
#include "catalogue/list.h"
#include "catalogue/zipbuilder.h"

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

}  // namespace
}  // namespace orvane
