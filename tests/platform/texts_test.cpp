#include "platform/texts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvane {
namespace {

TEST(Texts, TableIsSortedWithoutDuplicates) {
    auto table = TextTable();
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].number, table[i].number) << "at text " << table[i].number;
}

TEST(Texts, PiecesAreJoinedUntilATextWithoutMark) {
    const TextEntry pieces[] = {
        {10, "!first "}, {11, "!second "}, {12, "last"}, {13, "alone"}, {20, "!dangling"},
    };
    bool found = false;
    EXPECT_EQ(LoadTextFrom(pieces, 10, &found), "first second last");
    EXPECT_TRUE(found);
    EXPECT_EQ(LoadTextFrom(pieces, 12, &found), "last");
    EXPECT_EQ(LoadTextFrom(pieces, 13, &found), "alone");
    // A chain that runs off the table is not a text.
    LoadTextFrom(pieces, 20, &found);
    EXPECT_FALSE(found);
    LoadTextFrom(pieces, 99, &found);
    EXPECT_FALSE(found);
}

TEST(Texts, KnownNumbersLoad) {
    EXPECT_EQ(LoadText(311), "Orvane");
    EXPECT_EQ(LoadText(560), "Orvane internal error in file %s line %d");
}

}  // namespace
}  // namespace orvane
