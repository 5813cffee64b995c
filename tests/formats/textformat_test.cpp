// The printf-free formatter.
#include "formats/textformat.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(FormatText, Placeholders) {
    EXPECT_EQ(FormatText("Could not open %Fs.", {std::string_view("a.zip")}), "Could not open a.zip.");
    EXPECT_EQ(FormatText("%s line %d", {std::string_view("list"), std::int64_t{42}}), "list line 42");
    EXPECT_EQ(FormatText("[%5d|%-4s|%08lx|%u%%]", {std::int64_t{7}, std::string_view("ab"), std::int64_t{0xBEEF},
                                                  std::int64_t{3}}),
              "[    7|ab  |0000beef|3%]");
    EXPECT_EQ(FormatText("%05d|%-5d|%X|%c",
                         {std::int64_t{-42}, std::int64_t{-1}, std::int64_t{255}, std::int64_t{'z'}}),
              "-0042|-1   |FF|z");
    // Missing arguments print nothing; a format from outside cannot reach printf.
    EXPECT_EQ(FormatText("%s and %n %s", {}), " and %n ");
    // A number for "%s" and a string for "%d" print as they are; a surplus
    // argument is ignored; a format ending inside a placeholder is kept.
    EXPECT_EQ(FormatText("%s/%d", {std::int64_t{5}, std::string_view("x"), std::string_view("y")}), "5/x");
    EXPECT_EQ(FormatText("100%", {std::int64_t{1}}), "100%");
}

}  // namespace
}  // namespace orvane
