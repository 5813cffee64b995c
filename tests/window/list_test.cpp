// The archive list, the column header and the status bar on real archives.
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <map>

#include "catalogue/manifest.h"
#include "catalogue/zipbuilder.h"
#include "fixture.h"
#include "platform/misc.h"
#include "window/header.h"
#include "window/stat.h"

namespace orvane::testing {
namespace {

// Most tests here open this archive. The sort and key tests rely on it listing exactly eight
// files, and the status bar tests on their sizes, so changing the archive means changing those
// numbers too.
constexpr const char* kZip = "zip/deflate-normal.zip";

// "2021-03-14 15:09:26" as the list shows it: "03/14/21" and "15:09".
std::pair<std::string, std::string> DateAndTime(const std::string& mtime) {
    // Cuts by fixed offset: month at 5, day at 8, the last two digits of the year at 2, hours and
    // minutes at 11, with the seconds dropped. The text must have the full form, as substr throws
    // when its start lies past the end.
    return {mtime.substr(5, 2) + "/" + mtime.substr(8, 2) + "/" + mtime.substr(2, 2), mtime.substr(11, 5)};
}

// Writes the decimal digits with a comma between groups of three, as the size columns and the
// status bar do.
std::string Grouped(std::uint64_t v) {
    std::string digits = std::to_string(v), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // at i = 1 (six left) and at i = 4 (three left). The i > 0 test keeps 342 from becoming
        // ",342".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Turns rows into mouse positions and reads back what is selected. Rows are positions in the
// current display order, so a number obtained before a sort may mean another member after it.
class ListTest : public WindowTest {
protected:
    // The middle of the row in viewport coordinates: with 16 pixel lines and row 2 at the top, row
    // 5 is at 3 * 16 + 8 = 56. Nothing scrolls the list, so the row has to be in view already.
    int rowY(std::size_t row) const {
        const int h = window_->list()->rowHeight();
        return static_cast<int>(row - window_->list()->firstVisible()) * h + h / 2;
    }
    // An x of 40 lies in the name column with or without icons, since the names start at 20 or at
    // 1.
    void click(std::size_t row, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(list().viewport(), button, mods, QPoint(40, rowY(row)));
    }
    // The rows come out in ascending order whatever the order of the clicks, so tests can compare
    // against plain sorted lists.
    std::vector<std::size_t> selection() const {
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < window_->list()->count(); ++i)
            if (window_->list()->isSelected(i)) rows.push_back(i);
        return rows;
    }
    // Compares the whole stored path, case included, not the name as displayed. A miss marks the
    // test as failed but does not stop it: the caller goes on with row 0.
    std::size_t positionOf(const std::string& path) const {
        const auto& d = Open().list.display;
        for (std::size_t i = 0; i < d.size(); ++i)
            if (d[i]->path == path) return i;
        ADD_FAILURE() << path << " not listed";
        return 0;
    }
};

TEST_F(ListTest, EveryMemberShowsTheColumnTextsOfTheManifest) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    // The copy outlives the temporary map it is taken from. An archive absent from the manifest
    // would give an empty list here, which the count check below then catches.
    const auto files = ManifestFilesByArchive("zip")[kZip];
    ASSERT_EQ(list().count(), files.size());
    // The option alone does not move the columns; layoutColumns applies it, so that the ratio and
    // packed columns take part.
    Options().showPackedSizes = 1;
    window().layoutColumns();
    for (const ManifestRow& row : files) {
        const std::size_t at = positionOf(row.member);
        const ArchiveListView::LineTexts t = list().lineTexts(at);
        // The path is split after its last slash, which stays with the directory:
        // "docs/manual.txt" gives "docs/" and "manual.txt". A member at the top level has an empty
        // directory text.
        const std::size_t slash = row.member.rfind('/');
        const std::string name = slash == std::string::npos ? row.member : row.member.substr(slash + 1);
        const std::string dir = slash == std::string::npos ? "" : row.member.substr(0, slash + 1);
        const auto [date, time] = DateAndTime(row.mtime);
        const std::uint64_t size = std::stoull(row.size), packed = std::stoull(row.packed);
        // Percentage saved, rounded to the nearest whole in integers: count half percents, add
        // one, halve. For 1000 bytes packed to 335, 665 * 200 / 1000 = 133, and 134 / 2 = 67. The
        // first test avoids dividing by zero, and an unsigned wrap when packing made the member
        // larger.
        const std::uint64_t ratio = size == 0 || packed >= size ? 0 : ((size - packed) * 200 / size + 1) / 2;
        EXPECT_EQ(t.name.toStdString(), name);
        EXPECT_EQ(t.date.toStdString(), date) << row.member;
        EXPECT_EQ(t.time.toStdString(), time) << row.member;
        EXPECT_EQ(t.size.toStdString(), Grouped(size)) << row.member;
        EXPECT_EQ(t.ratio.toStdString(), std::to_string(ratio) + "%") << row.member;
        EXPECT_EQ(t.packed.toStdString(), Grouped(packed)) << row.member;
        EXPECT_EQ(t.path.toStdString(), dir) << row.member;
    }
}

TEST_F(ListTest, DatesFromTheYear2000OnKeepTwoDigitYears) {
    // manual.txt is dated 2 January 2020: the list shows the date, never "bad date".
    ASSERT_TRUE(open(DataPath(kZip).string()));
    const ArchiveListView::LineTexts t = list().lineTexts(positionOf("docs/manual.txt"));
    EXPECT_EQ(t.date.toStdString(), "01/02/20");
    EXPECT_EQ(t.time.toStdString(), "03:04");
}

TEST_F(ListTest, EncryptedMembersGetAPlusAndUnknownSizesAQuestionMark) {
    ASSERT_TRUE(open(DataPath("zip/encrypted-zipcrypto.zip").string()));
    // The plus is part of the displayed name only, so it comes after the extension.
    for (std::size_t i = 0; i < list().count(); ++i) EXPECT_TRUE(list().lineTexts(i).name.endsWith('+'));

    ASSERT_TRUE(open(DataPath("gz/readme.txt.gz").string()));
    ASSERT_EQ(list().count(), 1u);
    Options().showPackedSizes = 1;
    window().layoutColumns();
    const ArchiveListView::LineTexts t = list().lineTexts(0);
    EXPECT_EQ(t.size.toStdString(), "?");
    EXPECT_EQ(t.ratio.toStdString(), "?");
    // The packed size expected for a gz file is that of the whole file on disk, its header and
    // trailer included, and it is known even though the unpacked size is not.
    EXPECT_EQ(t.packed.toStdString(), Grouped(std::filesystem::file_size(DataPath("gz/readme.txt.gz"))));
    // The totals are unknown too.
    EXPECT_EQ(window().statusBar()->rightText().toStdString(), "Total 1 file, ? bytes");
}

TEST_F(ListTest, LowercaseNamesIsADisplayOption) {
    ASSERT_TRUE(open(DataPath("arc/several.arc").string()));
    // The lookup uses the stored capitals, because positionOf searches the entries and not the
    // displayed texts.
    const std::size_t at = positionOf("README.TXT");
    EXPECT_EQ(list().lineTexts(at).name.toStdString(), "readme.txt");
    // With the option on, the title gives the archive's name in capitals although the file is
    // opened as several.arc; with it off, the title has the name in lower case.
    EXPECT_EQ(window().titleText().toStdString(), "Orvane - SEVERAL.ARC");
    Options().lowercaseNames = 0;
    // The title is a stored text and has to be rebuilt after the option changes, whereas the line
    // texts are simply asked for again.
    window().updateTitle();
    EXPECT_EQ(list().lineTexts(at).name.toStdString(), "README.TXT");
    EXPECT_EQ(window().titleText().toStdString(), "Orvane - several.arc");
    EXPECT_EQ(Open().list.display[at]->path, "README.TXT");   // the member itself is untouched
}

// Each order as the list shows it: the key of every line against the next.
TEST_F(ListTest, EverySortOrderOrdersTheLines) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    // Names and paths are compared without regard to case, so the checks need the same folding; a
    // plain byte comparison would put all capitals before the small letters.
    auto fold = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded(); };
    using Check = std::function<bool(const ArchiveEntry&, const ArchiveEntry&)>;
    // Each check accepts equal keys, since members may share a size, date or type. Name, path and
    // type run upwards; size, packed size, ratio and date run downwards, largest or newest first.
    const std::vector<std::pair<int, Check>> orders = {
        {CMD_SORT_NAME, [&](auto& a, auto& b) { return fold(a.file_part()) <= fold(b.file_part()); }},
        {CMD_SORT_PATH, [&](auto& a, auto& b) { return fold(a.dir_part()) <= fold(b.dir_part()); }},
        {CMD_SORT_SIZE, [](auto& a, auto& b) { return a.size >= b.size; }},
        {CMD_SORT_PACKED, [](auto& a, auto& b) { return a.packed_size >= b.packed_size; }},
        {CMD_SORT_RATIO, [](auto& a, auto& b) { return a.ratio >= b.ratio; }},
        {CMD_SORT_DATE, [](auto& a, auto& b) { return a.date_time >= b.date_time; }},
        {CMD_SORT_TYPE,
         [](auto& a, auto& b) {
             // The type is at most three characters after the last dot, padded with spaces: "c"
             // becomes "c" and two spaces. A name without a dot yields three spaces, which sort
             // ahead of any letter.
             auto type = [](const ArchiveEntry& e) {
                 const std::size_t dot = e.path.rfind('.');
                 std::string t = dot == std::string::npos ? "" : e.path.substr(dot + 1, 3);
                 t.resize(3, ' ');
                 return t;
             };
             return type(a) <= type(b);
         }},
    };
    for (const auto& [command, inOrder] : orders) {
        window().dispatch(command);
        // The sort option holds the command number itself, so the dispatched value can be compared
        // directly, and the matching menu action must carry the check mark.
        EXPECT_EQ(Options().sortCommand, command);
        EXPECT_TRUE(window().action(command)->isChecked()) << command;
        const auto& d = Open().list.display;
        // Fixing the count first ensures that the pairwise loop really compares seven pairs and
        // does not pass on an empty list.
        ASSERT_EQ(d.size(), 8u);
        for (std::size_t i = 0; i + 1 < d.size(); ++i)
            EXPECT_TRUE(inOrder(*d[i], *d[i + 1])) << "order " << command << " at " << d[i]->path << ", " << d[i + 1]->path;
    }
    // The archive's own order is the manifest's.
    window().dispatch(CMD_SORT_ORIGINAL);
    std::vector<std::string> expected;
    // The map is held in a variable because the loop walks a reference into it; calling at() on a
    // temporary in the loop header would leave that reference dangling.
    const auto manifest = ManifestFilesByArchive("zip");
    for (const ManifestRow& r : manifest.at(kZip)) expected.push_back(r.member);
    std::vector<std::string> shown;
    for (const ArchiveEntry* e : Open().list.display) shown.push_back(e->path);
    EXPECT_EQ(shown, expected);
}

TEST_F(ListTest, APressOnEachHeaderRegionSortsByThatColumn) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    // Both options are needed for every region to exist: the icons' strip on the left, and the
    // ratio and packed columns before the path.
    Options().showPackedSizes = 1;
    Options().assocIcons = 1;
    window().layoutColumns();
    ColumnHeader* header = window().header();
    const ColumnLayout c = header->columns();
    EXPECT_EQ(c.nameLeft, 20);
    const int y = header->height() / 2;
    // Each x is the middle between two column edges, so small changes in the measured widths do
    // not matter. Date and time share one sort order, which is why CMD_SORT_DATE appears twice.
    const std::pair<int, int> presses[] = {
        {10, CMD_SORT_TYPE},                                    // the icons' 20 pixels
        {(c.nameLeft + c.nameRight) / 2, CMD_SORT_NAME},
        {(c.nameRight + c.dateRight) / 2, CMD_SORT_DATE},
        {(c.dateRight + c.timeRight) / 2, CMD_SORT_DATE},
        {(c.timeRight + c.sizeRight) / 2, CMD_SORT_SIZE},
        {(c.sizeRight + c.ratioRight) / 2, CMD_SORT_RATIO},
        {(c.ratioRight + c.packedRight) / 2, CMD_SORT_PACKED},
        {c.pathLeft + 5, CMD_SORT_PATH},
    };
    for (const auto& [x, command] : presses) {
        // Resetting the order before each press proves that this press set it. Otherwise the press
        // on the time column would pass on the result of the date column before it.
        Options().sortCommand = SORT_ORIGINAL;
        QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        // The command is waited for instead of read at once, so the test does not depend on the
        // header acting before mouseClick returns.
        ASSERT_TRUE(WaitFor([&] { return Options().sortCommand == command; })) << "x " << x << " gave "
                                                                                 << Options().sortCommand;
    }
    // Without compressed sizes everything right of Size sorts by path.
    Options().showPackedSizes = 0;
    Options().assocIcons = 0;
    window().layoutColumns();
    const ColumnLayout narrow = header->columns();
    EXPECT_EQ(narrow.nameLeft, 1);
    EXPECT_EQ(narrow.pathLeft, narrow.sizeRight);
    Options().sortCommand = SORT_ORIGINAL;
    // With the two columns gone the path begins right at the size column's edge, so three pixels
    // further is already the path's region.
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(narrow.sizeRight + 3, y));
    EXPECT_TRUE(WaitFor([] { return Options().sortCommand == SORT_PATH; }));
}

TEST_F(ListTest, ColumnsFollowTheMeasuredWidths) {
    ColumnWidths w;
    // With these widths the right edges fall at 55, 101, 137, 163, 184 and 215. The widths all
    // differ, so a column using another's width would show up.
    w.name = 50; w.date = 40; w.time = 30; w.size = 20; w.ratio = 15; w.packed = 25; w.digit = 6;
    const ColumnLayout c = ComputeColumns(w, false, true);
    EXPECT_EQ(c.nameRight, 1 + 50 + 4);
    EXPECT_EQ(c.dateRight, c.nameRight + 40 + 6);
    EXPECT_EQ(c.timeRight, c.dateRight + 30 + 6);
    EXPECT_EQ(c.sizeRight, c.timeRight + 6 + 20);
    EXPECT_EQ(c.ratioRight, c.sizeRight + 15 + 6);
    EXPECT_EQ(c.packedRight, c.ratioRight + 6 + 25);
    EXPECT_EQ(c.pathLeft, c.packedRight);
}

// The name column is capped where the others would leave the list: the
// layout keeps every column in view, and the width ends where the path's
// room begins.
TEST_F(ListTest, TheNameColumnIsCappedToLeaveTheOtherColumnsInView) {
    ColumnWidths w;
    w.date = 40; w.time = 30; w.size = 20; w.ratio = 15; w.packed = 25; w.digit = 6;
    struct Case {
        int name, listWidth;
        bool packed;
        int expectName;
    } cases[] = {
        {50, 900, true, 50},      // short names: as wide as they are
        {5000, 900, true, 900 - (1 + 4 + 40 + 6 + 30 + 6 + 6 + 20 + 15 + 6 + 6 + 25) - 8 * 6},
        {5000, 900, false, 900 - (1 + 4 + 40 + 6 + 30 + 6 + 6 + 20) - 8 * 6},
        {5000, 100, true, 12 * 6},   // a tiny window still shows a dozen digits of name
    };
    for (const Case& c : cases) {
        w.name = c.name;
        // The cap is worked out from the other widths, so they must be filled in first, and it
        // must be stored before ComputeColumns reads it.
        w.maxName = NameColumnCap(w, false, c.packed, c.listWidth);
        const ColumnLayout l = ComputeColumns(w, false, c.packed);
        // Four pixels of gap after the name belong to the column but not to the name's width.
        EXPECT_EQ(l.nameRight - l.nameLeft - 4, c.expectName) << c.name << " in " << c.listWidth;
        // The 100 pixel window is left out: the minimum name of 72 pixels plus 165 for the rest
        // already exceeds it.
        if (c.listWidth >= 900) {
            EXPECT_LE(l.pathLeft + 8 * 6, c.listWidth) << c.name;
        }
    }
}

// A member with a very long name: it is cut short in the middle, its whole
// name is the tooltip, and the date, time and size stay in the window.
TEST_F(ListTest, ALongNameIsCutShortWithTheWholeNameInTheTooltip) {
    const std::string path = (dir() / "long.zip").string();
    const std::string longName = std::string(300, 'n') + "-end.txt";
    {
        ZipMember a, b;
        a.name = longName;
        a.data = "long";
        b.name = "short.txt";
        b.data = "short";
        // The stream is a temporary, destroyed at the end of the statement, so the archive is
        // flushed and closed before it is opened below.
        std::ofstream(path, std::ios::binary) << BuildZip({a, b});
    }
    ASSERT_TRUE(open(path));
    ASSERT_EQ(list().count(), 2u);
    // This is bound by reference and may follow a later layout, so nameRight is copied to an int
    // before the window is resized.
    const ColumnLayout& c = list().columns();
    const int width = list().viewport()->width();
    EXPECT_LT(c.sizeRight, width) << "the size column is pushed out";
    // The header and the list must agree on the edge, or the headings would stand over the wrong
    // columns.
    EXPECT_EQ(window().header()->columns().nameRight, c.nameRight);

    const std::size_t at = positionOf(longName), other = positionOf("short.txt");
    const QString shown = list().nameShown(at);
    EXPECT_LT(shown.size(), static_cast<qsizetype>(longName.size()));
    EXPECT_TRUE(shown.endsWith("-end.txt")) << shown.toStdString();
    // The cut is marked with the single ellipsis character, not with three dots.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(list().nameShown(other).toStdString(), "short.txt");
    // The tooltip appears only where a name was cut: the short name has none, and neither does a
    // point two pixels past the name column.
    EXPECT_EQ(list().toolTipAt(QPoint(c.nameLeft + 10, rowY(at))).toStdString(), longName);
    EXPECT_TRUE(list().toolTipAt(QPoint(c.nameLeft + 10, rowY(other))).isEmpty());
    EXPECT_TRUE(list().toolTipAt(QPoint(c.nameRight + 2, rowY(at))).isEmpty()) << "over the date";

    // A wider window gives the name more room.
    const int before = c.nameRight;
    window().resize(1400, 500);
    // Lets the pending resize and layout events run, so that the columns read next belong to the
    // new width.
    QApplication::processEvents();
    EXPECT_GT(list().columns().nameRight, before);
    EXPECT_LT(list().columns().sizeRight, list().viewport()->width());
}

// A member stored without a date (0) lists the first valid date.
TEST_F(ListTest, AMemberWithoutADateShowsTheFirstValidDate) {
    const std::string path = (dir() / "nodate.zip").string();
    {
        ZipMember m;
        m.name = "undated.txt";
        m.data = "x";
        // In the DOS format a zero date means year 1980 with month 0 and day 0, neither of which
        // exists, so the list has to raise both to 1.
        m.dos_date = 0;
        m.dos_time = 0;
        std::ofstream(path, std::ios::binary) << BuildZip({m});
    }
    ASSERT_TRUE(open(path));
    ASSERT_EQ(list().count(), 1u);
    EXPECT_EQ(list().lineTexts(0).date.toStdString(), "01/01/80");
    EXPECT_EQ(list().lineTexts(0).time.toStdString(), "00:00");
}

TEST_F(ListTest, ReSortingKeepsTheSameEntriesSelected) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    window().dispatch(CMD_SORT_NAME);
    const std::vector<std::string> chosen = {"data/zeros.bin", "readme.txt", "big/corpus.txt"};
    // Each position is looked up in the name order, just before it is used; the sort by size then
    // moves the entries to other rows.
    for (const std::string& p : chosen) list().select(positionOf(p), true);
    window().dispatch(CMD_SORT_SIZE);
    std::vector<std::string> after;
    for (std::size_t i : selection()) after.push_back(Open().list.display[i]->path);
    // The selected rows now come in size order, so both lists are sorted to compare which members
    // are selected and not where they stand.
    std::sort(after.begin(), after.end());
    std::vector<std::string> sorted = chosen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(after, sorted);
    EXPECT_EQ(window().statusBar()->leftText().toStdString(), "Selected 3 files, 304KB");
}

TEST_F(ListTest, SelectionGestures) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    click(2);
    EXPECT_EQ(selection(), (std::vector<std::size_t>{2}));
    click(4, Qt::ControlModifier);
    EXPECT_EQ(selection(), (std::vector<std::size_t>{2, 4}));
    // Shift replaces the selection with the range from the anchor, so row 2 drops out although it
    // was selected before.
    click(6, Qt::ShiftModifier);   // from the anchor, the last Ctrl+click
    EXPECT_EQ(selection(), (std::vector<std::size_t>{4, 5, 6}));
    // A plain click on a member of the selection: held back while a drag may
    // follow, then just that member.
    QTest::mousePress(list().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, rowY(5)));
    // If the press alone reduced the selection, dragging several members at once would be
    // impossible; the release without movement does it.
    EXPECT_EQ(selection(), (std::vector<std::size_t>{4, 5, 6}));
    QTest::mouseRelease(list().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, rowY(5)));
    EXPECT_EQ(selection(), (std::vector<std::size_t>{5}));
    // Ctrl+click on a selected member takes it out.
    click(1, Qt::ControlModifier);
    // The previous click added row 1, making {1, 5}, so removing row 5 leaves just row 1.
    click(5, Qt::ControlModifier);
    EXPECT_EQ(selection(), (std::vector<std::size_t>{1}));
}

TEST_F(ListTest, TheRightButtonTogglesWithoutThePopupOption) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    Options().rightPopup = 0;
    click(1);
    // Unlike a plain left click, this keeps row 1 selected: without the popup the right button
    // acts like Ctrl+click.
    click(3, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(selection(), (std::vector<std::size_t>{1, 3}));
    click(1, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(selection(), (std::vector<std::size_t>{3}));
}

TEST_F(ListTest, TheRightButtonShowsTheActionsMenu) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    Options().rightPopup = 1;
    click(1);
    // Only a press is sent, because the menu has to open without waiting for the button's release.
    QTest::mousePress(list().viewport(), Qt::RightButton, Qt::NoModifier, QPoint(40, rowY(3)));
    QMenu* actions = window().menu("actionsMenu");
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == actions; }));
    // Its states were brought up to date for the open archive.
    EXPECT_TRUE(window().action(CMD_SELECT_ALL)->isEnabled());
    actions->close();
    // With the popup on, pressing on row 3 neither selects it nor disturbs row 1.
    EXPECT_EQ(selection(), (std::vector<std::size_t>{1}));
}

TEST_F(ListTest, KeysMoveSelectAndTypeAhead) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    window().dispatch(CMD_SORT_NAME);   // corpus empty manual random readme thousand todo zeros
    list().setFocus();
    // Puts the caret and the anchor on the first row, from which the arrow keys count.
    click(0);
    QTest::keyClick(&list(), Qt::Key_Down);
    EXPECT_EQ(selection(), (std::vector<std::size_t>{1}));
    QTest::keyClick(&list(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&list(), Qt::Key_Down, Qt::ShiftModifier);
    // The plain Down set the anchor on row 1, and the two Shift+Down steps stretch the range to
    // row 3.
    EXPECT_EQ(selection(), (std::vector<std::size_t>{1, 2, 3}));
    QTest::keyClick(&list(), Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(selection().size(), 8u);
    EXPECT_EQ(window().statusBar()->leftText().toStdString(), "Selected 8 files, 342KB");
    QTest::keyClick(&list(), Qt::Key_Backslash, Qt::ControlModifier);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(window().statusBar()->leftText().toStdString(), "Selected 0 files, 0 bytes");
    QTest::keyClick(&list(), Qt::Key_Z);
    ASSERT_EQ(selection().size(), 1u);
    // Typing a letter matches the file name and not the whole path, which starts with "data/".
    EXPECT_EQ(Open().list.display[selection()[0]]->path, "data/zeros.bin");
    QTest::keyClick(&list(), Qt::Key_End);
    EXPECT_EQ(list().caretIndex(), 7u);
}

TEST_F(ListTest, EnterAndDoubleClickOpenTheMemberAtTheCaret) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    std::vector<std::size_t> opened;
    // The hook records positions in place of opening anything. It refers to a local vector, so it
    // must not be called after this test ends.
    WindowHooksOfMain().openMember = [&](std::size_t p) { opened.push_back(p); };
    click(3);
    QTest::keyClick(&list(), Qt::Key_Return);
    QTest::mouseDClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, rowY(5)));
    EXPECT_EQ(opened, (std::vector<std::size_t>{3, 5}));
}

TEST_F(ListTest, LinesAreAtLeastSixteenPixelsWithIcons) {
    ListFontKeys tiny;
    tiny.size = -6;
    CurrentSettings().font = tiny;
    Options().assocIcons = 1;
    window().applyListFont();
    EXPECT_EQ(list().rowHeight(), 16);
    // The font is not applied again: rowHeight must follow the option by itself, falling back to
    // the font's own height.
    Options().assocIcons = 0;
    EXPECT_LT(list().rowHeight(), 16);
}

// ---- The status bar -------------------------------------------------------------

TEST_F(ListTest, StatusTextsCountTheSelection) {
    EXPECT_EQ(window().statusBar()->leftText().toStdString(),
              "Choose \"New\" to create or \"Open\" to open an archive");
    EXPECT_EQ(window().statusBar()->rightText().toStdString(), "");
    ASSERT_TRUE(open(DataPath(kZip).string()));
    click(positionOf("thousand.txt"));
    EXPECT_EQ(window().statusBar()->leftText().toStdString(), "Selected 1 file, 1,000 bytes");
    EXPECT_EQ(window().statusBar()->rightText().toStdString(), "Total 8 files, 342KB");
}

TEST_F(ListTest, SizeTextsRoundUpToKilobytes) {
    struct Case {
        // The order is: archive open, files selected, files in total, bytes selected, bytes in
        // total, then whether each of the two byte counts is unknown. Sizes below 1024 are given
        // in bytes, and larger ones round up: 1025 gives 2KB, and 5000000000 / 1024 = 4882812.5
        // gives 4,882,813KB.
        SelectionSummary s;
        std::string left, right;
    } cases[] = {
        {{true, 1, 1, 1000, 1000}, "Selected 1 file, 1,000 bytes", "Total 1 file, 1,000 bytes"},
        {{true, 1, 2, 1025, 1023}, "Selected 1 file, 2KB", "Total 2 files, 1,023 bytes"},
        {{true, 0, 3, 0, 1024}, "Selected 0 files, 0 bytes", "Total 3 files, 1KB"},
        {{true, 2, 2, 5000000000ull, 5000000000ull}, "Selected 2 files, 4,882,813KB", "Total 2 files, 4,882,813KB"},
        {{true, 1, 1, 0, 0, true, true}, "Selected 1 file, ? bytes", "Total 1 file, ? bytes"},
        {{false}, "Choose \"New\" to create or \"Open\" to open an archive", ""},
    };
    for (const Case& c : cases) {
        const CountTexts t = MakeCountTexts(c.s);
        EXPECT_EQ(t.left, c.left);
        EXPECT_EQ(t.right, c.right);
    }
}

TEST_F(ListTest, AFileOf1025BytesShowsTwoKilobytes) {
    const std::string path = (dir() / "odd.zip").string();
    {
        ZipMember m;
        m.name = "odd.bin";
        m.data = std::string(1025, 'x');
        std::ofstream(path, std::ios::binary) << BuildZip({m});
    }
    ASSERT_TRUE(open(path));
    click(0);
    EXPECT_EQ(window().statusBar()->leftText().toStdString(), "Selected 1 file, 2KB");
}

// grab() paints the widget afresh, so the colour reflects its present state without waiting for a
// paint event. The coordinates match the image's pixels at a device pixel ratio of 1.
QColor Pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

TEST_F(ListTest, TheLightsShowIdleAndBusy) {
    StatusBar* bar = window().statusBar();
    // The lights are 13 pixels high and centred in the bar, so adding 6 reaches their middle row.
    // They stand 15 pixels apart, counted from the right edge.
    const int w = bar->width(), y = (bar->height() - 13) / 2 + 1 + 6;
    const QColor idleFirst = Pixel(bar, w - 30 + 6, y);
    EXPECT_GT(idleFirst.green(), idleFirst.red() + 40);   // green
    EnterBusy();
    // Both colours must be read before LeaveBusy, which returns the lights to idle. The checks
    // compare channels with a margin, so the exact shades may vary.
    const QColor busySecond = Pixel(bar, w - 15 + 6, y);
    const QColor busyFirst = Pixel(bar, w - 30 + 6, y);
    LeaveBusy();
    EXPECT_GT(busySecond.red(), busySecond.green() + 40);   // red
    EXPECT_LT(std::abs(busyFirst.red() - busyFirst.green()), 30);   // dark grey
}

TEST_F(ListTest, PressesOnTheStatusBar) {
    StatusBar* bar = window().statusBar();
    // With an empty list only the lights answer, with their explanation.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() - 20, bar->height() / 2));
    EXPECT_TRUE(ui().shown(442, 1)) << ui().transcript();
    // Forgets the lights' message, so that the next checks see only what the press on the text
    // causes.
    ui().clear();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, bar->height() / 2));
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_TRUE(ui().dialogs().empty());
    // With entries a press on the text opens the archive information.
    ASSERT_TRUE(open(DataPath(kZip).string()));
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, bar->height() / 2));
    ASSERT_EQ(ui().dialogs().size(), 1u);
    EXPECT_EQ(ui().dialogs()[0].number, 100);
}

TEST_F(ListTest, TheMeterTakesTheRightPanel) {
    ASSERT_TRUE(open(DataPath(kZip).string()));
    StatusBar* bar = window().statusBar();
    // A copy, since showing the meter moves the panel and the old place is needed for comparison.
    const QRect before = bar->rightPanel();
    bar->showMeter(true);
    EXPECT_TRUE(bar->meter()->isVisible());
    // The panel gives up 10 pixels on its left and the meter sits one pixel inside it, hence 11.
    EXPECT_EQ(bar->meter()->geometry().left(), before.left() + 11);
    // QRect::right() is the last pixel inside the rectangle, so a difference of 4 means three free
    // pixels between the panels.
    EXPECT_EQ(bar->leftPanel().right(), bar->rightPanel().left() - 4);
    EXPECT_EQ(bar->rightPanel().width(), before.width() - 10);
    bar->showMeter(false);
    EXPECT_FALSE(bar->meter()->isVisible());
}

}  // namespace
}  // namespace orvane::testing
