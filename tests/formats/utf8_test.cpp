// UTF-8 checks and the way back to code page 437.
#include "formats/utf8.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "formats/cp437.h"

namespace orvane {
namespace {

// Checks the code page 437 conversions and the UTF-8 validator. The conversions are compared with
// known characters and then run as a round trip, whose middle text must pass the validator. The
// validator itself faces a table of edge cases and then glib's own check as a second opinion.
TEST(Utf8, CodePage437RoundTrip) {
    EXPECT_EQ(Cp437ToUtf8("M\x81LLER.TXT"), "MüLLER.TXT");
    EXPECT_EQ(Cp437ToUtf8("\x94L\xE1\xFF"), "öLß\u00A0");
    EXPECT_EQ(Cp437ToUtf8("\xB0\xDB\xF8"), "░█°");
    // Every byte maps to a character, and back again.
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string utf8 = Cp437ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    std::string back;
    ASSERT_TRUE(Utf8ToCp437(utf8, back));
    EXPECT_EQ(back, all);
    EXPECT_FALSE(Utf8ToCp437("日本", back)) << "no place in code page 437";
    EXPECT_FALSE(Utf8ToCp437("\xFF", back)) << "not UTF-8";
    EXPECT_FALSE(Utf8ToCp437("\xC3", back)) << "cut sequence";
    // The explicit length keeps the NUL inside the view; built from the bare literal, it would end
    // after "a" and be valid.
    EXPECT_FALSE(Utf8ToCp437(std::string_view("a\0b", 3), back)) << "a NUL byte";
}

TEST(Utf8, Validation) {
    struct Case {
        std::string_view bytes;
        bool valid;
        const char* why;
    };
    // The literal in the row broken by ASCII is split because "a" is a hex digit and would
    // otherwise be read as part of the \x97 escape.
    const Case cases[] = {
        {"", true, "empty"},
        {"plain", true, "ASCII"},
        {"résumé-ü 日本語", true, "two- and three-byte characters"},
        {"\xF0\x9F\x98\x80", true, "four bytes (U+1F600)"},
        {"\xF4\x8F\xBF\xBF", true, "U+10FFFF, the last code point"},
        {"\xEF\xBF\xBF", true, "U+FFFF, a noncharacter, is still UTF-8"},
        {"M\x81LLER", false, "a continuation byte alone"},
        {"\xC0\xAF", false, "overlong (two bytes)"},
        {"\xE0\x80\xAF", false, "overlong (three bytes)"},
        {"\xF0\x80\x80\xAF", false, "overlong (four bytes)"},
        {"\xED\xA0\x80", false, "surrogate"},
        {"\xF4\x90\x80\x80", false, "past U+10FFFF"},
        {"\xF8\x88\x80\x80\x80", false, "five-byte form"},
        {"\xE6\x97", false, "cut sequence"},
        {"\xE6\x97" "a", false, "sequence broken by ASCII"},
        {std::string_view("a\0b", 3), false, "a NUL byte"},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.why;
}

// The check replaced glib's g_utf8_validate; every short sequence must get
// the same answer from both (glib refuses a NUL byte too).
TEST(Utf8, AgreesWithGlibOnEveryShortSequence) {
    // Both checks get the length, so a NUL byte inside the sequence is judged as content and does
    // not end the text early.
    auto same = [](const std::string& s) {
        const bool glib = g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr) != 0;
        return IsValidUtf8(s) == glib;
    };
    // Mismatches are counted and reported once, since the loops make 342,272 comparisons and a
    // broken validator could fail a great many of them.
    int disagreements = 0;
    std::string s;
    for (int a = 0; a < 256; ++a) {
        s.assign(1, static_cast<char>(a));
        if (!same(s)) ++disagreements;
        for (int b = 0; b < 256; ++b) {
            s.assign({static_cast<char>(a), static_cast<char>(b)});
            if (!same(s)) ++disagreements;
            // Only the leads 0xE0 to 0xF7 are followed by a third and fourth byte, which keeps the
            // run short; pairs have been tried for all leads by now.
            if (a < 0xE0 || a > 0xF7) continue;
            // The second byte takes all 256 values because it decides overlong forms, surrogates
            // and the upper limit. Later bytes are sampled around the edges of the continuation
            // range 0x80 to 0xBF.
            for (int c : {0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF}) {
                s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                if (!same(s)) ++disagreements;
                for (int d : {0x41, 0x80, 0xBF, 0xC0}) {
                    s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                              static_cast<char>(d)});
                    if (!same(s)) ++disagreements;
                }
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace orvane
