// The printf-free formatter.
#include "formats/textformat.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "formats/utf8.h"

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

std::string Repeat(std::string_view piece, std::size_t bytes) {
    std::string out;
    while (out.size() + piece.size() <= bytes) out += piece;
    return out;
}

// What every shortened text must be: within the bound, the original's start
// and end around one ellipsis, and no character or escape cut in two.
void ExpectShortened(const std::string& in, const std::string& out, std::size_t max, const std::string& label) {
    SCOPED_TRACE(label);
    if (in.size() <= max) {
        EXPECT_EQ(out, in);
        return;
    }
    EXPECT_LE(out.size(), max);
    const std::size_t cut = out.find(kMessageEllipsis);
    ASSERT_NE(cut, std::string::npos) << out;
    const std::string head = out.substr(0, cut);
    const std::string tail = out.substr(cut + kMessageEllipsis.size());
    EXPECT_EQ(in.compare(0, head.size(), head), 0) << "the start is the original's";
    EXPECT_EQ(in.compare(in.size() - tail.size(), tail.size(), tail), 0) << "the end is the original's";
    // Nearly the whole bound is used (each cut moves by less than one
    // character), and the end, where the file name is, keeps more. A bound
    // of a few characters has room for neither rule.
    EXPECT_GE(out.size() + 6, max);
    if (max >= 32) { EXPECT_GT(tail.size(), head.size()) << "the end keeps more"; }
    if (IsValidUtf8(in)) {
        EXPECT_TRUE(IsValidUtf8(head)) << head;
        EXPECT_TRUE(IsValidUtf8(tail)) << tail;
    }
}

TEST(MessageNames, ShortenedAtTheBoundToTheStartAndTheEnd) {
    struct Case {
        const char* label;
        std::string name;
    };
    const std::string dirs = Repeat("directory/", 4090) + "file.txt";
    const Case cases[] = {
        {"empty", ""},
        {"short", "readme.txt"},
        {"one under the bound", std::string(kMessageNameMax - 1, 'a')},
        {"exactly at the bound", std::string(kMessageNameMax, 'b')},
        {"one over the bound", std::string(kMessageNameMax + 1, 'c')},
        {"899 bytes", std::string(899, 'd')},
        {"1,004 bytes", std::string(1004, 'e')},
        {"4,095 bytes of directories", dirs},
        {"two-byte characters", Repeat("\u00e9", 1004)},
        {"three-byte characters", Repeat("\u20ac", 1004)},
        {"four-byte characters", Repeat("\U0001F600", 1004)},
        {"mixed widths", Repeat("a\u00e9\u20ac\U0001F600", 1004)},
        {"not UTF-8", std::string(1004, '\x80')},
        {"backslashes before wide characters", Repeat("\\x\u20ac", 1004)},
    };
    for (const Case& c : cases) {
        const std::string out = ShortenForMessage(c.name, kMessageNameMax);
        ExpectShortened(c.name, out, kMessageNameMax, c.label);
    }
    // The end of a long path, its file name, survives.
    EXPECT_TRUE(ShortenForMessage(dirs, kMessageNameMax).ends_with("/file.txt"));
}

TEST(MessageNames, EveryBoundAndEveryCutPosition) {
    // Each bound moves the cut through the characters once.
    const std::string text = Repeat("x\u00e9\u20ac\U0001F600", 300);
    for (std::size_t max = kMessageEllipsis.size() + 1; max < 80; ++max) {
        const std::string out = ShortenForMessage(text, max);
        ExpectShortened(text, out, max, "bound " + std::to_string(max));
    }
    // Bounds too small for more than the ellipsis.
    EXPECT_EQ(ShortenForMessage("abcdefgh", 3), "...");
    EXPECT_EQ(ShortenForMessage("abcdefgh", 2), "..");
    EXPECT_EQ(ShortenForMessage("abcdefgh", 0), "");
    EXPECT_EQ(ShortenForMessage("abc", 3), "abc");
}

TEST(MessageNames, ControlCharactersAreEscapedAndNoEscapeIsCut) {
    EXPECT_EQ(MessageName("line\nbreak"), "line\\x0abreak");
    EXPECT_EQ(MessageName("evil\x1b[2J.txt"), "evil\\x1b[2J.txt");
    EXPECT_EQ(MessageName("c1\xC2\x9B"), "c1\\x9b");
    // A name of nothing but controls: four bytes each once escaped. Whatever
    // the cut, what is left of the escapes is whole ones.
    const std::regex whole(R"((\\x[0-9a-f]{2})*)");
    for (std::size_t n : {64u, 65u, 66u, 67u, 100u, 1004u}) {
        std::string name;
        for (std::size_t i = 0; i < n; ++i) name += static_cast<char>(1 + i % 31);
        const std::string out = MessageName(name);
        EXPECT_LE(out.size(), kMessageNameMax);
        for (char c : out) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << "no raw control character";
        const std::size_t cut = out.find(kMessageEllipsis);
        if (n * 4 <= kMessageNameMax) {
            EXPECT_EQ(cut, std::string::npos);
            EXPECT_TRUE(std::regex_match(out, whole)) << out;
            continue;
        }
        ASSERT_NE(cut, std::string::npos) << out;
        EXPECT_TRUE(std::regex_match(out.substr(0, cut), whole)) << out;
        EXPECT_TRUE(std::regex_match(out.substr(cut + kMessageEllipsis.size()), whole)) << out;
    }
}

TEST(MessageNames, FormattedMessagesStayBounded) {
    // The longest engine text quoting two names, with names of the longest
    // length a path may have.
    const std::string name(4095, 'n');
    const std::string text = FormatText("Skipped %s: the symbolic link %s is in its way",
                                        {MessageName(name), MessageName(name)});
    EXPECT_LT(text.size(), 2 * kMessageNameMax + 64);
    EXPECT_TRUE(text.starts_with("Skipped nnn")) << text;
    EXPECT_TRUE(text.ends_with("nnn is in its way")) << text;
}

}  // namespace
}  // namespace orvane
