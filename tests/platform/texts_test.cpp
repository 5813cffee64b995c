#include "platform/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/msgbox.h"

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

// A sample from every corner of the program, with the characters that are
// easy to get wrong when a text is typed into a table: control characters,
// tabs of menu texts, quotes, leading blanks and "%%".
TEST(Texts, WellKnownTextsAreExact) {
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {307, "Could not open %Fs.  It does not appear to be a valid archive"},
        {334, "Out of memory"},
        {387, "Error %u:\r\n%s"},
        {416, "Invalid archive directory.  Running PKZIPFIX may correct this problem"},
        {429, "Packed"},
        {430, "Choose \"New\" to create or \"Open\" to open an archive"},
        {468, "&Always On Top\tCtrl+Y"},
        {505, "%s %%s &to:"},
        {519, "File %s is in use by another process.\n\rCannot delete directory %s"},
        {525, " bytes"},
        {540, "Mailing ..."},
        {572, "U&pdate"},
        {589, "Span: full format (low density)"},
        {611, " but is required for password protection"},
        {615, "Compressed file contains one file:\n\n%s\n\nShould Orvane decompress it to a "
              "temporary directory and open it?"},
        {1003, "Drive %c: contains %ldK of free disk space.\nSetup requires a minimum of "
               "%ldK.\nPlease select another drive."},
        {1021, "Orvane Setup"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadText(c.number), c.text) << "text " << c.number;
}

// Texts that would name Windows files speak of what stands in their place here.
TEST(Texts, CompanionAndLibraryTextsNameThisPlatform) {
    const std::string start = LoadText(313);
    EXPECT_NE(start.find("qv"), std::string::npos);
    EXPECT_NE(start.find("help"), std::string::npos);
    EXPECT_NE(start.find("orvanent"), std::string::npos);
    for (const char* windowsName : {"QV.COM", "QV.PIF", "QV.DLL", ".HLP", ".EXE"})
        EXPECT_EQ(start.find(windowsName), std::string::npos) << windowsName;

    const std::string expand = LoadText(616);
    EXPECT_NE(expand.find("libmspack"), std::string::npos);
    EXPECT_EQ(expand.find("LZEXPAND"), std::string::npos);

    EXPECT_EQ(LoadText(480).find("Windows"), std::string::npos);
}

// Every entry is a complete text: a "!" piece must be continued by the next
// number, nothing is empty, and no escape was left as two plain characters.
TEST(Texts, EveryEntryLoadsAsAWholeText) {
    for (const TextEntry& e : TextTable()) {
        ASSERT_NE(e.text, nullptr) << "text " << e.number;
        EXPECT_TRUE(HasText(e.number)) << "text " << e.number << " is a piece without an end";
        const std::string text = LoadText(e.number);
        EXPECT_FALSE(text.empty()) << "text " << e.number;
        for (const char* stray : {"\\n", "\\r", "\\t", "\\\""})
            EXPECT_EQ(text.find(stray), std::string::npos) << "text " << e.number;
    }
}

// A message box refuses a text of 899 characters or more; every text must
// stay below that once the "." and the help sentence are added.
TEST(Texts, NoTextTooLongForAMessageBox) {
    for (const TextEntry& e : TextTable()) {
        const std::string shown = NormaliseMessageText(LoadText(e.number));
        EXPECT_LT(shown.size(), 899u) << "text " << e.number;
    }
}

// Every placeholder is one that the formatter fills in, so no text prints a
// stray "%" or swallows an argument.
TEST(Texts, PlaceholdersAreOnesTheFormatterKnows) {
    for (const TextEntry& e : TextTable()) {
        const std::string_view t = e.text;
        for (std::size_t i = t.find('%'); i != std::string_view::npos; i = t.find('%', i)) {
            std::size_t j = i + 1;
            if (j < t.size() && t[j] == '%') { i = j + 1; continue; }
            constexpr std::string_view kFlagsAndWidth = "-0123456789";
            while (j < t.size() && kFlagsAndWidth.find(t[j]) != std::string_view::npos) ++j;
            if (j < t.size() && (t[j] == 'F' || t[j] == 'l')) ++j;
            ASSERT_LT(j, t.size()) << "text " << e.number << " ends inside a placeholder";
            EXPECT_NE(std::string_view("sducx").find(t[j]), std::string_view::npos)
                << "text " << e.number << " has the placeholder " << t.substr(i, j - i + 1);
            i = j + 1;
        }
    }
}

// Formatting a text from the table gives what the user reads.
TEST(Texts, TableTextsFormatAsShown) {
    EXPECT_EQ(FormatText(LoadText(387), {std::int64_t{5}, "Out of memory"}),
              "Error 5:\r\nOut of memory");
    EXPECT_EQ(FormatText(LoadText(505), {"Copy"}), "Copy %s &to:");
    EXPECT_EQ(NormaliseMessageText(LoadText(334)), "Out of memory.  Please press F1 for help.");
    // A text that already asks the user gets no second help sentence.
    EXPECT_EQ(NormaliseMessageText(LoadText(457)), LoadText(457));
}

TEST(Texts, KnownNumbersLoad) {
    EXPECT_EQ(LoadText(311), "Orvane");
    EXPECT_EQ(LoadText(560), "Orvane internal error in file %s line %d");
}

}  // namespace
}  // namespace orvane
