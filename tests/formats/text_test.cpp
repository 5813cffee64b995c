// The UTF-8 test and the code page 437 conversions of src/formats.
#include <gtest/gtest.h>

#include <string>

#include "formats/cp437.h"
#include "formats/utf8.h"

namespace orvane {
namespace {

// Checks the UTF-8 validator against a table of good and bad sequences, then turns it on the
// converter's own output. The two code page 437 conversions are checked against each other: bytes
// 1 to 255 go to UTF-8 and must come back unchanged.
TEST(Utf8, ValidAndInvalidText) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "plain name.txt", true},
        {"two, three and four bytes", "\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", true},
        {"the last code point", "\xF4\x8F\xBF\xBF", true},
        {"past the last code point", "\xF4\x90\x80\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"overlong four bytes", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"lone continuation byte", "\x80", false},
        {"cut sequence", "\xE6\x97", false},
        {"sequence interrupted", "\xE6x\x97", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
        {"code page 437 bytes", "M\x81LLER", false},
        {"a NUL byte", std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.what;
}

TEST(Cp437, BothWaysOverTheWholeCodePage) {
    std::string all;
    // Zero is left out because IsValidUtf8 refuses a NUL byte, as the table above shows, and the
    // converted text has to pass it.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp437ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    std::string back;
    ASSERT_TRUE(Utf8ToCp437(utf8, back));
    EXPECT_EQ(back, all);

    // back still holds the 255 bytes of the round trip, so the comparison after this call also
    // shows that the result replaces old content instead of being added to it.
    EXPECT_TRUE(Utf8ToCp437("M\xC3\xBCLLER", back));
    EXPECT_EQ(back, "M\x81LLER");
    EXPECT_FALSE(Utf8ToCp437("\xE6\x97\xA5", back)) << "no place in code page 437";
    EXPECT_FALSE(Utf8ToCp437("\xF0\x9F\x98\x80", back)) << "beyond the code page's plane";
    EXPECT_FALSE(Utf8ToCp437("\xFF", back)) << "not UTF-8";
}

}  // namespace
}  // namespace orvane
