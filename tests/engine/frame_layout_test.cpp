// The request records as C and C++ see them. The layout itself is pinned by
// static asserts in the header (checked by both compilers); this test makes
// sure the two languages agree field by field on any target.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "engine/namelist.h"

extern "C" {
std::size_t CUnzipRequestSize(void);
std::size_t CZipRequestSize(void);
std::size_t COverwriteQuerySize(void);
const std::size_t* CUnzipRequestOffsets(void);
const std::size_t* CZipRequestOffsets(void);
std::size_t CNameListTotalLength(const NameList* list);
int CHelpTopicOf(int errorClass);
}

namespace orvane {
namespace {

std::vector<std::size_t> Offsets(const std::size_t* p) {
    std::vector<std::size_t> out;
    for (; *p != static_cast<std::size_t>(-1); ++p) out.push_back(*p);
    return out;
}

TEST(Layout, CAndCppAgreeOnTheRecords) {
    EXPECT_EQ(CUnzipRequestSize(), sizeof(UnzipRequest));
    EXPECT_EQ(CZipRequestSize(), sizeof(ZipRequest));
    EXPECT_EQ(COverwriteQuerySize(), sizeof(OverwriteQuery));
    const std::vector<std::size_t> unzip = {
        offsetof(UnzipRequest, kind),        offsetof(UnzipRequest, archive),  offsetof(UnzipRequest, target),
        offsetof(UnzipRequest, names),       offsetof(UnzipRequest, usePaths), offsetof(UnzipRequest, overwrite),
        offsetof(UnzipRequest, startOffset), offsetof(UnzipRequest, host),     offsetof(UnzipRequest, meter),
        offsetof(UnzipRequest, reserved),    offsetof(UnzipRequest, icon),     offsetof(UnzipRequest, result),
        offsetof(UnzipRequest, dosAlloc),    offsetof(UnzipRequest, lowercaseNames),
        offsetof(UnzipRequest, kindValue),   offsetof(UnzipRequest, skipEmpty), offsetof(UnzipRequest, send)};
    EXPECT_EQ(Offsets(CUnzipRequestOffsets()), unzip);
    const std::vector<std::size_t> zip = {
        offsetof(ZipRequest, result),     offsetof(ZipRequest, recurse),  offsetof(ZipRequest, move),
        offsetof(ZipRequest, storePaths), offsetof(ZipRequest, method),   offsetof(ZipRequest, level),
        offsetof(ZipRequest, action),     offsetof(ZipRequest, tempDir),  offsetof(ZipRequest, archive),
        offsetof(ZipRequest, host),       offsetof(ZipRequest, meter),    offsetof(ZipRequest, names),
        offsetof(ZipRequest, dosAlloc),   offsetof(ZipRequest, exactNames), offsetof(ZipRequest, dosNames),
        offsetof(ZipRequest, send)};
    EXPECT_EQ(Offsets(CZipRequestOffsets()), zip);
    // Fields keep their order: each offset is above the previous one.
    for (std::size_t i = 1; i < unzip.size(); ++i) EXPECT_GT(unzip[i], unzip[i - 1]);
    for (std::size_t i = 1; i < zip.size(); ++i) EXPECT_GT(zip[i], zip[i - 1]);
}

TEST(Layout, ListsBuiltInCppWalkInC) {
    OwnedNameList names;
    ASSERT_TRUE(names.add("abc"));
    ASSERT_TRUE(names.add("docs/readme.txt"));
    EXPECT_EQ(CNameListTotalLength(names.get()), 18u);
}

TEST(Layout, HelpTopicsOfTheErrorClasses) {
    const int table[][2] = {{0, 107},    {7000, 62},  {7001, 110}, {7002, 105}, {7003, 106},
                            {7004, 103}, {7005, 174}, {7006, 175}, {145, 145},  {7007, 7007}};
    for (const auto& row : table) {
        EXPECT_EQ(CHelpTopicOf(row[0]), row[1]) << row[0];
        EXPECT_EQ(EngineErrorHelpTopic(row[0]), row[1]) << row[0];
    }
}

}  // namespace
}  // namespace orvane
