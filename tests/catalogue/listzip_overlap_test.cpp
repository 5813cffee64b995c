// The directory reader and members that overlap: what the central
// directory alone shows (two members at one place, a member whose data
// covers the next one's header or runs into the directory) keeps the
// archive from opening, with its own message; an archive whose members
// only touch opens as before.
#include <gtest/gtest.h>

#include "catalogue/fixture.h"
#include "catalogue/list.h"
#include "support/zip_builder.h"

namespace orvane {
namespace {

using testing::CatalogueTest;

constexpr int kTextOverlapping = 654;
constexpr int kHelpOverlapping = 177;

class ZipOverlapTest : public CatalogueTest {};

TEST_F(ZipOverlapTest, ArchivesWhoseDirectoryShowsAnOverlapAreNotOpened) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
    };
    const Case cases[] = {
        {"fifty central headers for one local header", testing::BuildOverlappedBomb(50, 1 << 20), "a.zip"},
        {"each member's data quotes the next local header", testing::BuildQuotedBomb(50, 1 << 20), "b.zip"},
        {"the quoted bomb behind a self-extractor's program",
         "MZ" + std::string(3000, 'x') + testing::BuildQuotedBomb(50, 1 << 20), "c.exe"},
        {"a member's data runs into the central directory", testing::BuildIntoTheDirectory(), "d.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui_.clear();
        const std::string path = write(c.name, c.bytes);
        EXPECT_FALSE(open(path));
        EXPECT_TRUE(ui_.shown(kTextOverlapping, kHelpOverlapping)) << ui_.transcript();
        ASSERT_EQ(ui_.messages().size(), 1u) << ui_.transcript();
        // The message names the archive.
        EXPECT_NE(ui_.transcript().find(c.name), std::string::npos) << ui_.transcript();
        EXPECT_TRUE(Open().path.empty());
        EXPECT_EQ(Open().kind, KIND_NONE);
        EXPECT_EQ(Open().list.count(), 0u);
    }
}

// Local headers are not read here, so a local extra field that lengthens a
// member past its neighbour is for the engines to find; the list shows the
// two members as the directory gives them.
TEST_F(ZipOverlapTest, WhatOnlyALocalHeaderShowsIsLeftToTheEngines) {
    ASSERT_TRUE(open(write("local.zip", testing::BuildLongerLocalHeader()))) << ui_.transcript();
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ZipOverlapTest, MembersThatTouchOpen) {
    // Members end to end, data descriptors between them, the last one's data
    // ending where the directory begins, all behind a prefix.
    const std::string zip = testing::BuildZip(
        {{.name = "a", .data = std::string(100, 'a')},
         {.name = "b", .data = std::string(5000, 'b'), .method = 8,
          .descriptor = testing::BuildMember::Descriptor::Signed},
         {.name = "c", .data = "", .descriptor = testing::BuildMember::Descriptor::Unsigned},
         {.name = "d", .data = std::string(10, 'd')}},
        "MZ" + std::string(500, 'x'));
    ASSERT_TRUE(open(write("touch.exe", zip))) << ui_.transcript();
    EXPECT_TRUE(ui_.messages().empty()) << ui_.transcript();
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Open().data_offset, 502u);
}

}  // namespace
}  // namespace orvane
