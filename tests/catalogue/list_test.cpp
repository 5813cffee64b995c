/*
 * Checks the list of archive members from the adding of entries to the sorted display: ratios,
 * paths, flags, totals, column widths, sort orders, selection and abandoned reads. The usual test
 * feeds made-up members through Load, which runs them inside ReadMembers, and then looks at the
 * shared state behind Open().list. There, entries keeps the order of adding, while display holds
 * the sorted order. The sort command is read from Options() as a read finishes, and the list box
 * is whatever SetListHost was given, so both are set before the read they should affect. Failed
 * reads are judged by their return value, the messages in ui_ and what is left in Open().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "catalogue/fixture.h"
#include "catalogue/list.h"
#include "settings/settings.h"

namespace orvane {
namespace {

using testing::CatalogueTest;

// A list box that remembers its selection and can be made to refuse items.
class RecordingListHost : public ListHost {
public:
    void clear() override {
        selected.clear();
        ++clears;
    }
    bool fill(std::size_t count) override {
        items = count;
        // A count equal to the capacity still fits; one more is refused. With capacity 2, two
        // items pass and three fail, and that false is what makes a read be abandoned.
        return count <= capacity;
    }
    bool isSelected(std::size_t position) const override { return selected.count(position) != 0; }
    void select(std::size_t position, bool on) override {
        if (on) selected.insert(position);
        else selected.erase(position);
    }
    void setRedraw(bool on) override { redraw = on; }
    void setCheckOutButton(int command) override { checkOutCommand = command; }

    std::set<std::size_t> selected;
    std::size_t items = 0;
    // By default no count is too large, so a test that wants a refusal lowers this before the
    // read.
    std::size_t capacity = SIZE_MAX;
    int clears = 0;
    // Starts as true, so a test that finds it true afterwards knows that any switching off during
    // the read was undone.
    bool redraw = true;
    int checkOutCommand = 0;
};

// Packs a date in the DOS layout: the date in the high 16 bits and the time in the low 16, with
// seconds left at zero. Dos(2001, 1, 1) gives 21 << 9 | 1 << 5 | 1 = 0x2A21 for the date, so
// 0x2A210000 in all. Later dates give larger numbers, which makes them sortable as plain integers.
// The year must be 1980 or later, since the subtraction is unsigned.
constexpr std::uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned h = 0, unsigned m = 0) {
    return (((year - 1980) << 9 | month << 5 | day) << 16) | (h << 11 | m << 5);
}

struct Member {
    const char* path;
    std::uint64_t size;
    std::uint64_t packed;
    std::uint32_t date;
    // The default lets a row leave the flag out; only rows about encryption give a fifth value.
    bool encrypted = false;
};

// Runs the reader frame over the members, as a reader would.
bool Load(std::initializer_list<Member> members) {
    return ReadMembers([&] {
        // AddEntry takes its arguments in another order than the rows: flag and date come before
        // the two sizes. The callback itself always reports success, so a false from Load comes
        // from the frame around it.
        for (const Member& m : members) AddEntry(m.path, m.encrypted, m.date, m.size, m.packed);
        return true;
    });
}

class ListTest : public CatalogueTest {};

TEST(EntryRatio, Cases) {
    struct Case {
        std::uint64_t size, packed;
        std::int32_t ratio;
    };
    // The ratio is the percentage saved, rounded to the nearest whole number: 1000 packed to 333
    // saves 66.7, shown as 67, and 3 packed to 2 saves 33.3, shown as 33. A size of zero gives 0
    // instead of a division by zero, and a member that grew gives 0 instead of a negative number.
    // The rows near the top of 64 bits catch a plain multiplication by 100, which would overflow
    // there.
    const Case cases[] = {
        {0, 0, 0},
        {100, 150, 0},            // packed larger than the size
        {100, 100, 0},
        {100, 33, 67},
        {1000, 333, 67},
        {1000, 0, 100},
        {3, 2, 33},
        {200, 1, 100},            // 99.5 rounds half up
        {kUnknownSize, 10, 0},    // unknown size
        {0xFFFFFFFF, 10, 100},    // a real size of 4 GiB less one byte
        {0xFFFFFFFE00ull, 0x7FFFFFFF00ull, 50},   // past 32 bits
        {5000000000ull, 1250000000ull, 75},
        {0xFFFFFFFFFFFFFFFEull, 0x7FFFFFFFFFFFFFFFull, 50},
        {0x1000000, 0x800000, 50},
        {0xFFFFFF, 0, 100},
        {0xFFFFFE00, 0x7FFFFF00, 50},
    };
    for (const Case& c : cases) EXPECT_EQ(EntryRatio(c.size, c.packed), c.ratio) << c.size << "/" << c.packed;
}

TEST_F(ListTest, DirectoryEntriesAreNeverListed) {
    // A trailing slash or backslash marks a directory, so both spellings are tried.
    ASSERT_TRUE(Load({{"docs/", 0, 0, 0}, {"docs\\notes\\", 0, 0, 0}}));
    EXPECT_EQ(Open().list.count(), 0u);
    EXPECT_TRUE(Open().list.display.empty());
    EXPECT_TRUE(Open().list.list_empty);
}

TEST_F(ListTest, PathsUseSlashesAndKnowTheirFilePart) {
    ASSERT_TRUE(Load({{"DOCS\\SUB/READ.ME", 5, 5, 0}, {"top.txt", 1, 1, 0}}));
    const ArchiveEntry& e = EntryAt(0);
    EXPECT_EQ(e.path, "DOCS/SUB/READ.ME");
    EXPECT_EQ(e.file_part(), "READ.ME");
    EXPECT_EQ(e.dir_part(), "DOCS/SUB/");
    EXPECT_EQ(EntryName(0, true), "DOCS/SUB/READ.ME");
    EXPECT_EQ(EntryName(0, false), "READ.ME");
    // A path without any separator is all file part, so its name starts at offset 0.
    EXPECT_EQ(EntryAt(1).name_offset, 0u);
    EXPECT_FALSE(Open().list.list_empty);
}

TEST_F(ListTest, InstallEntryRules) {
    struct Case {
        std::vector<const char*> members;
        const char* install;   // null: none
    };
    // Case is ignored throughout. Among partial matches the first one stays, as myinstaller.exe
    // does against setupx.exe, while a later exact name replaces an earlier choice. The .exe must
    // end the name: setup, setup.com and setup.exe.txt do not count.
    const Case cases[] = {
        {{"mysetup.exe", "setup.exe"}, "setup.exe"},     // an exact name replaces a partial one
        {{"SETUP.EXE", "mysetup.exe"}, "SETUP.EXE"},     // a partial one never replaces
        {{"setup.com", "readme.txt"}, nullptr},
        {{"disk1/Install.Exe", "setup.exe"}, "setup.exe"},  // the last exact name wins
        {{"myinstaller.exe", "setupx.exe"}, "myinstaller.exe"},
        {{"setup", "setup.exe.txt"}, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ReadMembers([&] {
            for (const char* m : c.members) AddEntry(m, false, 0, 1, 1);
            return true;
        }));
        const ArchiveEntry* chosen = Open().list.install_entry;
        if (!c.install) {
            EXPECT_EQ(chosen, nullptr) << c.members[0];
        } else {
            // Has to be an ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(chosen, nullptr) << c.members[0];
            EXPECT_EQ(chosen->path, c.install);
        }
    }
}

TEST_F(ListTest, FlagsRaisedWhileAdding) {
    ASSERT_TRUE(Load({{"README.TXT", 1, 1, 0}, {"DOCS/A.B", 1, 1, 0}}));
    EXPECT_FALSE(Open().list.long_names);
    EXPECT_FALSE(Open().list.any_encrypted);
    EXPECT_FALSE(Open().list.own_program);

    ASSERT_TRUE(Load({{"README.TXT", 1, 1, 0}, {"a long name.txt", 1, 1, 0}}));
    EXPECT_TRUE(Open().list.long_names);

    // The directory is not listed itself, so the flag must be raised before such entries are
    // dropped.
    ASSERT_TRUE(Load({{"verylongdirectory/", 0, 0, 0}}));
    EXPECT_TRUE(Open().list.long_names) << "a directory entry counts for the long-names flag";

    ASSERT_TRUE(Load({{"X", 1, 1, 0, true}}));
    EXPECT_TRUE(Open().list.any_encrypted);
    EXPECT_TRUE(EntryAt(0).encrypted);

    // The program's own name counts below a directory, in any case, and with no extension, .exe or
    // .ex_.
    for (const char* own : {"bin/orvanent", "ORVANENT.EXE", "orvanent.ex_"}) {
        ASSERT_TRUE(ReadMembers([&] {
            AddEntry(own, false, 0, 1, 1);
            return true;
        }));
        EXPECT_TRUE(Open().list.own_program) << own;
    }
    // The loop before left the flag raised, so this also shows that a new read starts with it
    // lowered. A name that merely begins like the program's does not count.
    ASSERT_TRUE(Load({{"orvanent-notes.txt", 1, 1, 0}}));
    EXPECT_FALSE(Open().list.own_program);
}

TEST_F(ListTest, FileClassByExtensionThroughTheCache) {
    // The extension is matched without regard to case. In dir.d/readme the only dot belongs to the
    // directory, so the member has no extension and falls into the other class.
    ASSERT_TRUE(Load({{"a.exe", 1, 1, 0}, {"B.COM", 1, 1, 0}, {"c.Bat", 1, 1, 0}, {"d.pif", 1, 1, 0},
                      {"noext", 1, 1, 0}, {"dir.d/readme", 1, 1, 0}}));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(EntryAt(i).file_class, CLASS_PROGRAM) << EntryAt(i).path;
    EXPECT_EQ(EntryAt(4).file_class, CLASS_OTHER);
    EXPECT_EQ(EntryAt(5).file_class, CLASS_OTHER);
    // More than 16 different extensions still get their class.
    ASSERT_TRUE(ReadMembers([] {
        // The extensions 0 to 19 are all different and take indexes 0 to 19, so last.exe lands at
        // index 20, after more extensions than the cache holds.
        for (int i = 0; i < 20; ++i) AddEntry("f." + std::to_string(i), false, 0, 1, 1);
        AddEntry("last.exe", false, 0, 1, 1);
        return true;
    }));
    EXPECT_EQ(EntryAt(20).file_class, CLASS_PROGRAM);
}

TEST_F(ListTest, SizesPastFourGibibytesAreKept) {
    // 5000000000 is above 4294967296, so a 32-bit field would keep only 705032704 of it.
    ASSERT_TRUE(Load({{"big.iso", 5000000000ull, 4900000000ull, 0}, {"edge", 0xFFFFFFFFu, 0xFFFFFFFFu, 0}}));
    const EntryList& l = Open().list;
    EXPECT_EQ(l.entries[0]->size, 5000000000ull);
    EXPECT_EQ(l.entries[0]->packed_size, 4900000000ull);
    EXPECT_EQ(l.entries[1]->size, 0xFFFFFFFFu) << "a real size, not the unknown one";
    EXPECT_EQ(l.largest_size, 5000000000ull);
    EXPECT_EQ(l.largest_packed, 4900000000ull);
    EXPECT_EQ(l.total_size, 5000000000ull + 0xFFFFFFFFu);
}

TEST_F(ListTest, TotalsAreSixtyFourBit) {
    // Each size fits 32 bits but the sum does not: the total is 8589934567, which would wrap to
    // 4294967271 in a 32-bit counter. The largest values are single sizes, not sums.
    ASSERT_TRUE(Load({{"a", 0xFFFFFFF0u, 0xF0000000u, 0}, {"b", 0xFFFFFFF0u, 0xF0000000u, 0}, {"c", 7, 3, 0}}));
    const EntryList& l = Open().list;
    EXPECT_EQ(l.total_size, 2ull * 0xFFFFFFF0u + 7);
    EXPECT_EQ(l.total_packed, 2ull * 0xF0000000u + 3);
    EXPECT_EQ(l.largest_size, 0xFFFFFFF0u);
    EXPECT_EQ(l.largest_packed, 0xF0000000u);
}

TEST_F(ListTest, UnknownSizeStaysOutOfTheSums) {
    ASSERT_TRUE(Load({{"a.tar", kUnknownSize, 500, 0}, {"b", 10, 5, 0}}));
    EXPECT_EQ(Open().list.total_size, 10u);
    // Only the unpacked size is unknown; the 500 packed bytes are real and count, giving 500 + 5.
    EXPECT_EQ(Open().list.total_packed, 505u);
    EXPECT_EQ(EntryAt(0).ratio, 0);
}

// Display order by each sort order.
TEST_F(ListTest, SortOrders) {
    const auto load = [] {
        return Load({
            {"src/main.c", 300, 100, Dos(2001, 1, 1)},
            {"README", 300, 150, Dos(1999, 5, 5)},
            {"a.bat", 50, 50, Dos(2010, 1, 1)},
            {"docs/Zeta.txt", 1000, 10, Dos(2001, 1, 1)},
            {"docs/alpha.txt", 20, 5, Dos(1985, 1, 1)},
            {"gz/data", kUnknownSize, 900, Dos(2020, 1, 1)},
        });
    };
    struct Case {
        int order;
        std::vector<std::string> expected;
    };
    // The members hold deliberate ties, settled by file name. By ratio the values are 99, 75, 67,
    // 50, 0 and 0, and a.bat comes before data in the last tie. By date the newest comes first,
    // and main.c and Zeta.txt share a day. By path, files at the top level come before those in
    // directories, so README precedes docs.
    const Case cases[] = {
        {SORT_ORIGINAL, {"src/main.c", "README", "a.bat", "docs/Zeta.txt", "docs/alpha.txt", "gz/data"}},
        {SORT_NAME, {"a.bat", "docs/alpha.txt", "gz/data", "src/main.c", "README", "docs/Zeta.txt"}},
        {SORT_PATH, {"a.bat", "README", "docs/alpha.txt", "docs/Zeta.txt", "gz/data", "src/main.c"}},
        // No extension is three blanks, before any letter.
        {SORT_TYPE, {"gz/data", "README", "a.bat", "src/main.c", "docs/alpha.txt", "docs/Zeta.txt"}},
        // Largest first; equal sizes by name; the unknown size last.
        {SORT_SIZE, {"docs/Zeta.txt", "src/main.c", "README", "a.bat", "docs/alpha.txt", "gz/data"}},
        {SORT_PACKED, {"gz/data", "README", "src/main.c", "a.bat", "docs/Zeta.txt", "docs/alpha.txt"}},
        {SORT_RATIO, {"docs/Zeta.txt", "docs/alpha.txt", "src/main.c", "README", "a.bat", "gz/data"}},
        {SORT_DATE, {"gz/data", "a.bat", "src/main.c", "docs/Zeta.txt", "README", "docs/alpha.txt"}},
    };
    for (const Case& c : cases) {
        // Set before loading, because the display is put in order when the read finishes.
        Options().sortCommand = static_cast<std::int16_t>(c.order);
        ASSERT_TRUE(load());
        EXPECT_EQ(listedPaths(), c.expected) << "order " << c.order;
    }
}

TEST_F(ListTest, TypeKeyFallsBackToNameAndPath) {
    Options().sortCommand = SORT_TYPE;
    // The two a.bat members tie on extension and on name, so the path decides and a/ comes before
    // z/. Only then does b.bat follow, and readme leads because it has no extension.
    ASSERT_TRUE(Load({{"z/a.bat", 1, 1, 0}, {"readme", 1, 1, 0}, {"a/a.bat", 1, 1, 0}, {"b.bat", 1, 1, 0}}));
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"readme", "a/a.bat", "z/a.bat", "b.bat"}));
}

TEST_F(ListTest, NamesCompareByUnicodeCaseFolding) {
    Options().sortCommand = SORT_NAME;
    ASSERT_TRUE(Load({{"ÉCOLE.txt", 1, 1, 0}, {"école.doc", 1, 1, 0}, {"Straße", 1, 1, 0}, {"STRASSE", 1, 1, 0}}));
    // Case folding makes "ÉCOLE" and "école" equal up to their extensions,
    // so the two sit side by side, ".doc" first.
    const std::vector<std::string> paths = listedPaths();
    const auto doc = std::find(paths.begin(), paths.end(), "école.doc");
    // Checked before doc + 1 is formed, since stepping past the end iterator is not allowed.
    ASSERT_NE(doc, paths.end());
    ASSERT_NE(doc + 1, paths.end());
    EXPECT_EQ(*(doc + 1), "ÉCOLE.txt");
    EXPECT_FALSE(Open().list.entries[0]->sort_name.empty()) << "a non-ASCII path has a folded sort text";
    // STRASSE is plain ASCII and carries no separate folded text. Index 3 is its place in the
    // order of adding, not in the display.
    EXPECT_TRUE(Open().list.entries[3]->sort_name.empty());
}

TEST_F(ListTest, ResortKeepsTheSelection) {
    RecordingListHost host;
    SetListHost(&host);
    ASSERT_TRUE(Load({{"c", 1, 1, 0}, {"a", 3, 1, 0}, {"d", 2, 1, 0}, {"b", 4, 1, 0}}));
    host.selected = {0, 2, 3};   // c, d, b
    // The host knows only positions; this call turns them into totals: c, d and b have sizes 1, 2
    // and 4, so 7.
    UpdateSelectionTotals();
    EXPECT_EQ(Open().list.selected_count, 3u);
    EXPECT_EQ(Open().list.selected_size, 7u);

    Options().sortCommand = SORT_NAME;
    ASSERT_TRUE(SortEntries());
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{"a", "b", "c", "d"}));
    // The same three members, now at new positions: b, c and d moved to 1, 2 and 3, and a at 0
    // stays unselected.
    EXPECT_EQ(host.selected, (std::set<std::size_t>{1, 2, 3}));
    EXPECT_EQ(Open().list.selected_count, 3u);
    EXPECT_EQ(Open().list.selected_size, 7u);
    // The marks carry the selection across the sort and must be cleared afterwards, or a later
    // sort could select members the user had not chosen.
    for (const auto& e : Open().list.entries) EXPECT_FALSE(e->selected_mark);
    EXPECT_TRUE(host.redraw);
}

TEST_F(ListTest, FullListBoxAbandonsTheReadAndClosesTheArchive) {
    RecordingListHost host;
    host.capacity = 2;
    SetListHost(&host);
    // An empty file opens as an archive without members, which gives the abandoned read an open
    // archive to close.
    ASSERT_TRUE(open(write("three.zip", "")));
    bool afterFinish = false;
    const bool ok = ReadMembers([&] {
        AddEntry("a", false, 0, 1, 1);
        AddEntry("b", false, 0, 1, 1);
        AddEntry("c", false, 0, 1, 1);
        afterFinish = true;
        return true;
    });
    EXPECT_FALSE(ok);
    // The third entry does not cut the callback short: it runs to its end and returns true, yet
    // the read as a whole fails.
    EXPECT_TRUE(afterFinish);
    EXPECT_TRUE(ui_.shown(308)) << ui_.transcript();
    EXPECT_EQ(ui_.messages().size(), 1u);
    EXPECT_TRUE(Open().path.empty());
    EXPECT_EQ(Open().list.count(), 0u);
    EXPECT_TRUE(host.redraw) << "redraw is back on after an abandoned read";
}

TEST_F(ListTest, ReaderWithoutTheMemberFrameIsCaughtToo) {
    // A reader that calls the frame's pieces itself, as ReadDirectory runs it.
    RecordingListHost host;
    host.capacity = 1;
    SetListHost(&host);
    ASSERT_TRUE(open(write("two.zip", "")));
    // The reader ignores the refusal and returns true, so RunReader has to notice it by itself.
    const bool ok = RunReader([] {
        ClearEntries();
        AddEntry("a", false, 0, 1, 1);
        AddEntry("b", false, 0, 1, 1);
        FinishEntries();
        return true;
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ui_.shown(308));
    EXPECT_TRUE(Open().path.empty());

    // The same through the whole open path of a real archive.
    ui_.clear();
    EXPECT_FALSE(open(testing::DataPath("zip/stored.zip").string()));
    EXPECT_TRUE(ui_.shown(308)) << ui_.transcript();
    EXPECT_EQ(ui_.messages().size(), 1u);
    EXPECT_TRUE(Open().path.empty());
    EXPECT_TRUE(host.redraw);
}

// Memory running out in the middle of a directory: the read is abandoned
// with one "Out of memory" box, nothing of the archive stays open, and the
// next read starts clean.
TEST_F(ListTest, OutOfMemoryAbandonsTheRead) {
    RecordingListHost host;
    SetListHost(&host);
    const std::string archive = testing::DataPath("zip/stored.zip").string();
    // The archive holds seven members, so the limit strikes partway through its directory, with
    // entries already added that must be dropped again.
    SetEntryLimitForTests(3);
    EXPECT_FALSE(open(archive));
    EXPECT_TRUE(ui_.shown(334, 62)) << ui_.transcript();
    EXPECT_EQ(ui_.messages().size(), 1u) << ui_.transcript();
    EXPECT_EQ(ui_.last()->icon, MsgIcon::Error);
    EXPECT_TRUE(Open().path.empty());
    EXPECT_EQ(Open().kind, KIND_NONE);
    EXPECT_EQ(Open().list.count(), 0u);
    EXPECT_TRUE(Open().list.display.empty());
    EXPECT_EQ(Open().list.install_entry, nullptr);
    EXPECT_TRUE(host.redraw) << "redraw is back on after an abandoned read";
    EXPECT_FALSE(Services().busy) << "the read's busy state has ended";

    // Zero lifts the limit. The same archive must now list in full, which shows that the failed
    // read left nothing behind.
    SetEntryLimitForTests(0);
    ui_.clear();
    ASSERT_TRUE(open(archive)) << ui_.transcript();
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(Open().list.count(), 7u);
}

TEST_F(ListTest, WidthsCoverTheLongestTexts) {
    ASSERT_TRUE(Load({{"dir/short", 5, 5, 0}, {"a-much-longer-name.txt", 1234567, 1000, 0, true}}));
    const EntryList& l = Open().list;
    // An encrypted member is shown with a plus sign after its name, and the width includes it: 22
    // characters and one more.
    EXPECT_EQ(l.name_width, static_cast<int>(std::string("a-much-longer-name.txt+").size()));
    EXPECT_EQ(l.size_width, static_cast<int>(FormatNumber(1234567).size()));
    // The numbers in this column are shorter than its heading, so the heading sets the width; the
    // same holds for the ratio.
    EXPECT_EQ(l.packed_width, static_cast<int>(std::string("Packed").size()));
    EXPECT_EQ(l.ratio_width, static_cast<int>(std::string("Ratio").size()));
}

TEST_F(ListTest, UnknownSortOrderIsAnInternalError) {
    Options().sortCommand = 99;
    // The bad order is met during the read itself, when the finished list is sorted, so Load is
    // the call that throws.
    EXPECT_THROW(Load({{"a", 1, 1, 0}}), testing::ProgramStopped);
    EXPECT_TRUE(ui_.shown(560));
}

TEST_F(ListTest, EntryAtOutsideTheListIsAnInternalError) {
    ASSERT_TRUE(Load({{"a", 1, 1, 0}}));
    // With one entry only index 0 is valid; 1 is the first index past the end.
    EXPECT_THROW(EntryAt(1), testing::ProgramStopped);
}

}  // namespace
}  // namespace orvane
