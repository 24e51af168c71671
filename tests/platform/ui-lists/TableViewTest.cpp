/*
 * Tests a table view driven by one Source object that serves as both its data source and its
 * delegate. A test fills Source's fields and then calls the fixture's table(), which wires Source
 * in, adds the table to the window and loads it; later changes to those fields only take effect
 * after another reloadData. The cases check layout rectangles, cell reuse while scrolling,
 * clamping on reload, scroll positions, tap selection through the delegate, separators, cell
 * accessories and rendered pixels. Source's counters and its selected list record what the table
 * asked for and reported.
 */
#include <array>
#include <map>
#include <string>
#include <vector>
#include "ListsTestSupport.h"
#include "platform/foundation/Log.h"
#include "platform/ui/TableView.h"
#include "support/AfreshFrame.h"

namespace {

class Source : public TableViewDataSource, public TableViewDelegate {
public:
    // One entry per section, each the row count; its size is the section count, and
    // numberOfRowsInSection indexes it unchecked.
    std::vector<int> rows;
    std::vector<std::string> texts;  // section 0's texts when given (else "sNrM")
    // A section missing from these maps answers an empty title, which the tests treat as having no
    // title: no header view and the default height.
    std::map<int, std::string> headers, footers;
    // Rows missing here answer TableViewAutomaticDimension, which comes out as 44 points in the
    // layouts checked below.
    std::map<IndexPath, double> heights;
    // cellsMade counts only cells built because the dequeue found none, so it measures reuse;
    // cellsAsked counts every call, null answers included.
    int cellsMade = 0, cellsAsked = 0;
    bool giveNull = false;
    std::vector<IndexPath> selected;
    // Refuse takes precedence over redirect in willSelectRowAtIndexPath.
    std::optional<IndexPath> redirect;
    bool refuse = false;

    int numberOfSectionsInTableView(TableView&) override { return (int)rows.size(); }
    int numberOfRowsInSection(TableView&, int s) override { return rows[s]; }
    // Dequeues first and builds a Value1 cell only when the pool under "row" is empty.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        ++cellsAsked;
        if (giveNull) return nullptr;
        auto cell = t.dequeueReusableCell<TableViewCell>("row");
        if (!cell) {
            cell = make<TableViewCell>(TableViewCellStyle::Value1, "row");
            ++cellsMade;
        }
        // The text is set on every call, so a reused cell never keeps its previous row's text.
        // Only section-0 rows below texts.size() take a given text; all others get a generated
        // one, for example "s1r3".
        const bool given = ip.section == 0 && ip.row < (int)texts.size();
        cell->textLabel()->setText(given ? texts[size_t(ip.row)] : "s" + std::to_string(ip.section) + "r" + std::to_string(ip.row));
        return cell;
    }
    // count() is checked before operator[] because operator[] would insert an empty entry for a
    // missing section.
    std::string titleForHeaderInSection(TableView&, int s) override { return headers.count(s) ? headers[s] : ""; }
    std::string titleForFooterInSection(TableView&, int s) override { return footers.count(s) ? footers[s] : ""; }
    double heightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        auto it = heights.find(ip);
        return it == heights.end() ? TableViewAutomaticDimension : it->second;
    }
    // nullopt refuses the tap. Otherwise a set redirect replaces the tapped path: with redirect
    // (0, 4), a tap on row 3 selects row 4.
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& ip) override {
        if (refuse) return std::nullopt;
        return redirect ? redirect : ip;
    }
    // Keeps every reported selection in order, so tests can check both the count and the latest
    // entry.
    void didSelectRowAtIndexPath(TableView&, const IndexPath& ip) override { selected.push_back(ip); }
};

class TableViewTest : public UiFixture {
protected:
    // The data source and delegate are set before addSubview and reloadData, so the very first
    // load already asks src. src is a fixture member, so it lives as long as the test that uses
    // the table.
    std::shared_ptr<TableView> table(TableViewStyle style, Rect frame = Rect(0, 0, 320, 440)) {
        auto t = make<TableView>(frame, style);
        t->setDataSource(&src);
        t->setDelegate(&src);
        window->addSubview(t);
        t->reloadData();
        return t;
    }
    Source src;
};

// Traced layout: section 0 is header 0–36, rows 36–80 and 80–124, footer 124–134. Section 1 is
// header 134–144 and row 144–204, ending at 214. Grouped rows are inset 10 points on each side,
// giving x 10 and width 300.
TEST_F(TableViewTest, GroupedSectionsLayOutHeadersRowsAndFooters) {
    src.rows = {2, 1, 3};
    src.headers[0] = "General";
    src.footers[2] = "The end";
    src.heights[IndexPath(1, 0)] = 60;
    auto t = table(TableViewStyle::Grouped);
    t->setSectionHeaderHeight(10);
    t->setSectionFooterHeight(10);

    // Section 0: titled header (36), two rows of 44, plain footer (10).
    EXPECT_EQ(t->rectForHeaderInSection(0), Rect(0, 0, 320, 36));
    EXPECT_EQ(t->rectForRowAtIndexPath(IndexPath(0, 0)), Rect(10, 36, 300, 44));
    EXPECT_EQ(t->rectForRowAtIndexPath(IndexPath(0, 1)), Rect(10, 80, 300, 44));
    EXPECT_EQ(t->rectForFooterInSection(0), Rect(0, 124, 320, 10));
    // Section 1: untitled header 10, one 60-point row from the delegate.
    EXPECT_EQ(t->rectForRowAtIndexPath(IndexPath(1, 0)), Rect(10, 144, 300, 60));
    EXPECT_EQ(t->rectForSection(1), Rect(0, 134, 320, 80));
    // Section 2: footer with a title is at least 36.
    EXPECT_EQ(t->rectForFooterInSection(2).height(), 36);
    // Section 2 adds a 10-point header, three 44-point rows and a 36-point titled footer after y
    // 214: 214 + 10 + 132 + 36 = 392.
    EXPECT_DOUBLE_EQ(t->contentSize().height, 214 + 10 + 3 * 44 + 36);

    // y 150 lies inside row (1, 0) at 144–204. x 5 falls in the 10-point inset. y 130 lies in
    // section 0's footer at 124–134.
    EXPECT_EQ(t->indexPathForRowAtPoint(Point(100, 150)), IndexPath(1, 0));
    EXPECT_FALSE(t->indexPathForRowAtPoint(Point(5, 150)).has_value());  // in the margin
    EXPECT_FALSE(t->indexPathForRowAtPoint(Point(100, 130)).has_value());  // a footer
    ASSERT_NE(t->headerViewForSection(0), nullptr);
    EXPECT_EQ(t->headerViewForSection(1), nullptr);  // no title, no view

    // Grouped cells get the table's rounded background and keep a clear colour.
    TableViewCell* c = t->cellForRowAtIndexPath(IndexPath(0, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->backgroundView(), nullptr);
    EXPECT_FALSE(c->hasOwnBackground());
    EXPECT_EQ(c->textLabel()->text(), "s0r0");
}

// In a plain table, a section without a title has a 0-point header and a titled one gets 22.
// Section 0's three rows end at 132, so section 1's header spans 132–154 and its first row starts
// at 154.
TEST_F(TableViewTest, PlainTableHasNoHeaderWithoutTitle) {
    src.rows = {3, 2};
    src.headers[1] = "Second";
    auto t = table(TableViewStyle::Plain);
    EXPECT_EQ(t->rectForHeaderInSection(0).height(), 0);
    EXPECT_EQ(t->rectForRowAtIndexPath(IndexPath(0, 0)), Rect(0, 0, 320, 44));
    EXPECT_EQ(t->rectForHeaderInSection(1), Rect(0, 132, 320, 22));
    EXPECT_EQ(t->rectForRowAtIndexPath(IndexPath(1, 0)).y(), 154);
}

// A 440-point table holds exactly 10 rows of 44. Each 44-point step moves one row out and one in;
// after 20 steps the offset is 880, showing rows 20–29.
TEST_F(TableViewTest, ScrollingReusesCellsOfRowsThatLeft) {
    src.rows = {100};
    auto t = table(TableViewStyle::Plain);
    EXPECT_EQ(t->visibleCells().size(), 10u);
    EXPECT_EQ(src.cellsMade, 10);

    for (int step = 1; step <= 20; ++step) t->setContentOffset(Point(0, step * 44.0));
    auto rows = t->indexPathsForVisibleRows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front(), IndexPath(0, 20));
    EXPECT_EQ(rows.back(), IndexPath(0, 29));
    // Scrolling row by row needs at most one cell more than fit on screen.
    EXPECT_LE(src.cellsMade, 11);
    EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath(0, 25))->textLabel()->text(), "s0r25");
    // Row 5 is above offset 880, so the table no longer holds a cell for it.
    EXPECT_EQ(t->cellForRowAtIndexPath(IndexPath(0, 5)), nullptr);

    // Half a row down shows eleven rows.
    t->setContentOffset(Point(0, 20 * 44.0 + 22));
    EXPECT_EQ(t->visibleCells().size(), 11u);
}

// Twenty rows make 880 points of content, so the largest offset left is 880 − 440 = 440, and the
// offset of 3000 is pulled back to it.
TEST_F(TableViewTest, ReloadKeepsOffsetInsideTheNewContentAndDropsSelection) {
    src.rows = {100};
    auto t = table(TableViewStyle::Plain);
    t->setContentOffset(Point(0, 3000));
    t->selectRowAtIndexPath(IndexPath(0, 70), false, TableViewScrollPosition::None);
    EXPECT_EQ(t->indexPathForSelectedRow(), IndexPath(0, 70));
    src.rows = {20};  // 880 points of content in a 440-point table
    t->reloadData();
    EXPECT_DOUBLE_EQ(t->contentOffset().y, 440);
    EXPECT_FALSE(t->indexPathForSelectedRow().has_value());
    EXPECT_EQ(t->indexPathsForVisibleRows().back(), IndexPath(0, 19));
}

// Row 50 spans 2200–2244. Middle gives 2222 − 220 = 2002 and Bottom gives 2244 − 440 = 1804. Row
// 99 at Top would need 4356, but is clamped to 4400 − 440 = 3960. Row 0 at Bottom would be
// negative and is clamped to 0.
TEST_F(TableViewTest, ScrollToRowPositions) {
    src.rows = {100};
    auto t = table(TableViewStyle::Plain);
    struct Case { int row; TableViewScrollPosition pos; double y; } cases[] = {
        {50, TableViewScrollPosition::Top, 2200},
        {50, TableViewScrollPosition::Middle, 2200 + 22 - 220},
        {50, TableViewScrollPosition::Bottom, 2244 - 440},
        {99, TableViewScrollPosition::Top, 4400 - 440},  // clamped to the end
        {0, TableViewScrollPosition::Bottom, 0},
    };
    for (const Case& c : cases) {
        t->scrollToRowAtIndexPath(IndexPath(0, c.row), c.pos, false);
        EXPECT_DOUBLE_EQ(t->contentOffset().y, c.y) << "row " << c.row << " position " << int(c.pos);
    }
    // The least move: a row below the screen ends at the bottom, one on screen stays.
    t->setContentOffset(Point(0, 0));
    // Row 12 spans 528–572, below the 440-point view, so the least move brings its bottom into
    // view: 572 − 440 = 132.
    t->scrollToRowAtIndexPath(IndexPath(0, 12), TableViewScrollPosition::None, false);
    EXPECT_DOUBLE_EQ(t->contentOffset().y, 13 * 44 - 440);
    // Row 5 spans 220–264, which is already inside 132–572, so the offset stays.
    t->scrollToRowAtIndexPath(IndexPath(0, 5), TableViewScrollPosition::None, false);
    EXPECT_DOUBLE_EQ(t->contentOffset().y, 13 * 44 - 440);
    // A row that does not exist is logged, not followed.
    t->scrollToRowAtIndexPath(IndexPath(3, 0), TableViewScrollPosition::Top, false);
    EXPECT_DOUBLE_EQ(t->contentOffset().y, 13 * 44 - 440);
}

// y 98 falls in row 2 (88–132) and y 10 in row 0. Later taps at y 142 hit row 3.
TEST_F(TableViewTest, TapSelectsTheRowAndTellsTheDelegate) {
    src.rows = {5};
    auto t = table(TableViewStyle::Plain);
    tap(Point(100, 44 * 2 + 10));
    ASSERT_EQ(src.selected.size(), 1u);
    EXPECT_EQ(src.selected[0], IndexPath(0, 2));
    EXPECT_TRUE(t->cellForRowAtIndexPath(IndexPath(0, 2))->isSelected());

    // Another row: the first one is deselected.
    tap(Point(100, 10));
    EXPECT_EQ(src.selected.back(), IndexPath(0, 0));
    EXPECT_FALSE(t->cellForRowAtIndexPath(IndexPath(0, 2))->isSelected());

    // The delegate may refuse or redirect.
    src.refuse = true;
    tap(Point(100, 44 * 3 + 10));
    // With refuse set, the row-3 tap adds no entry, so the count stays at the two earlier taps.
    EXPECT_EQ(src.selected.size(), 2u);
    src.refuse = false;
    src.redirect = IndexPath(0, 4);
    tap(Point(100, 44 * 3 + 10));
    EXPECT_EQ(src.selected.back(), IndexPath(0, 4));

    // A drag is not a selection.
    size_t before = src.selected.size();
    drag(Point(100, 100), Point(100, 30), 0.2);
    EXPECT_EQ(src.selected.size(), before);
}

// With every cell refused, the table still shows three visible cells, and it must leave a log line
// containing "gave no cell".
TEST_F(TableViewTest, MissingCellIsLoggedAndShownEmpty) {
    src.rows = {3};
    src.giveNull = true;
    auto t = table(TableViewStyle::Plain);
    EXPECT_EQ(t->visibleCells().size(), 3u);
    bool logged = false;
    for (const auto& l : Log::lines()) logged = logged || l.find("gave no cell") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(TableViewTest, SeparatorsFollowTheStyle) {
    src.rows = {3};
    auto t = table(TableViewStyle::Plain);
    // Counts visible subviews of the visible cells that are thinner than a point and wider than
    // 100 points, the shape of a separator line.
    auto sepCount = [&] {
        int n = 0;
        for (TableViewCell* c : t->visibleCells())
            for (auto& v : c->subviews())
                if (v->frame().height() < 1 && !v->isHidden() && v->frame().width() > 100) ++n;
        return n;
    };
    // The table and each cell are laid out first so that separators exist and have frames before
    // they are counted.
    t->layoutIfNeeded();
    for (TableViewCell* c : t->visibleCells()) c->layoutIfNeeded();
    EXPECT_EQ(sepCount(), 3);
    // The count is taken again without another layout pass, so the style change alone must hide
    // the separators.
    t->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    EXPECT_EQ(sepCount(), 0);
}

TEST(TableViewCellTest, AccessoriesAndStyles) {
    auto cell = make<TableViewCell>(TableViewCellStyle::Default, "id");
    EXPECT_EQ(cell->detailTextLabel(), nullptr);  // the default style has none
    cell->setFrame(Rect(0, 0, 320, 44));
    cell->textLabel()->setText("Units");
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    cell->layoutIfNeeded();
    ASSERT_NE(cell->accessoryFrameView(), nullptr);
    Rect acc = cell->accessoryFrameView()->frame();
    EXPECT_DOUBLE_EQ(acc.maxX(), 320 - TableViewCell::kMargin);
    EXPECT_LE(cell->textLabel()->frame().maxX(), acc.minX());

    // The custom accessory's frame is expected 10 points in from the right edge and keeps its own
    // 51×31 size.
    auto custom = make<View>(Rect(0, 0, 51, 31));
    cell->setAccessoryView(custom);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->accessoryFrameView(), custom.get());
    EXPECT_EQ(custom->frame(), Rect(320 - 10 - 51, 7, 51, 31));

    auto v1 = make<TableViewCell>(TableViewCellStyle::Value1, "v1");
    v1->setFrame(Rect(0, 0, 300, 44));
    v1->textLabel()->setText("Sound");
    v1->detailTextLabel()->setText("On");
    v1->layoutIfNeeded();
    EXPECT_NEAR(v1->detailTextLabel()->frame().maxX(), 300 - TableViewCell::kMargin, 0.01);
    EXPECT_LT(v1->textLabel()->frame().maxX(), v1->detailTextLabel()->frame().minX());
    // A detail too long for the row gives way to the title, which keeps its width.
    v1->textLabel()->setText("Timer 2");
    v1->detailTextLabel()->setText("Boiled eggs for the whole family, twice over");
    v1->setNeedsLayout();
    v1->layoutIfNeeded();
    // The title must keep at least the width it needs on its own, while the long detail still ends
    // at the margin with a nonzero width.
    const double titleWidth = v1->textLabel()->sizeThatFits(Size(300, 44)).width;
    EXPECT_GE(v1->textLabel()->frame().width(), titleWidth);
    EXPECT_LE(v1->textLabel()->frame().maxX(), v1->detailTextLabel()->frame().minX());
    EXPECT_NEAR(v1->detailTextLabel()->frame().maxX(), 300 - TableViewCell::kMargin, 0.01);
    EXPECT_GT(v1->detailTextLabel()->frame().width(), 0);
    // The short texts are restored and laid out so the selection checks below run on the normal
    // layout.
    v1->textLabel()->setText("Sound");
    v1->detailTextLabel()->setText("On");
    v1->setNeedsLayout();
    v1->layoutIfNeeded();

    // Selection shows a selected background unless the style is none.
    v1->setSelected(true);
    bool shown = false;
    // The selected background is found as a visible subview, other than contentView, whose frame
    // equals the cell bounds.
    for (auto& s : v1->subviews()) shown = shown || (s.get() != v1->contentView() && !s->isHidden() && s->frame() == v1->bounds());
    EXPECT_TRUE(shown);
    v1->setSelected(false);
    // Selection is cleared before the style changes, so the next setSelected(true) is drawn under
    // the None style.
    v1->setSelectionStyle(TableViewCellSelectionStyle::None);
    v1->setSelected(true);
    for (auto& s : v1->subviews()) EXPECT_TRUE(s.get() == v1->contentView() || s->isHidden() || s->frame() != v1->bounds());
}

}  // namespace

namespace {

TEST_F(TableViewTest, GroupedTableDrawsRowsOverItsBackdrop) {
    src.rows = {2, 1};
    src.headers[0] = "General";
    auto t = table(TableViewStyle::Grouped, Rect(0, 0, 320, 480));
    t->cellForRowAtIndexPath(IndexPath(0, 0))->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    t->selectRowAtIndexPath(IndexPath(1, 0), false, TableViewScrollPosition::None);
    ImagePtr frame = window->render();
    ASSERT_NE(frame, nullptr);
    auto px = frame->rgba();
    // s is pixels per point. at() reads the four RGBA bytes at row y·s and column x·s of the
    // row-major buffer.
    double s = frame->pixelWidth() / frame->size().width;
    auto at = [&](double x, double y) {
        size_t i = (size_t(y * s) * frame->pixelWidth() + size_t(x * s)) * 4;
        return std::array<int, 4>{px[i], px[i + 1], px[i + 2], px[i + 3]};
    };
    // Both points lie in areas traced in the grouped test above: x 5 is in the 10-point inset, and
    // y 40 is inside row (0, 0), which starts at 36 under a titled header.
    auto backdrop = at(5, 60);   // left of the rows
    auto row = at(160, 40);      // inside the first row, away from the text
    auto selected = at(300, t->rectForRowAtIndexPath(IndexPath(1, 0)).midY());
    EXPECT_EQ(backdrop[3], 255);
    EXPECT_LT(backdrop[0], 230);        // the gray-blue stripes
    EXPECT_GT(row[0] + row[1] + row[2], 3 * 245);  // a white row
    EXPECT_GT(selected[2], selected[0] + 100);     // the blue selection
}

}  // namespace

// ---------------------------------------------------------------- frames between reloads

namespace {

// A list of entries, newest first, in at least `least` rows (the rest empty), as a lap list.
std::vector<std::string> entries(int count, int least) {
    std::vector<std::string> out;
    // Counts down so the newest entry comes first, then pads with empty strings: entries(3, 5)
    // gives "Entry 3", "Entry 2", "Entry 1", "", "".
    for (int k = count; k >= 1; --k) out.push_back("Entry " + std::to_string(k));
    while ((int)out.size() < least) out.push_back("");
    return out;
}

}  // namespace

// Every reload hands the cells back out for other rows, some of them emptied; with a frame after
// each, as the window draws, nothing of the rows they showed before stays.
TEST_F(TableViewTest, ReusedRowsShowAsDrawnAfreshAfterEachReload) {
    // The list starts as eight empty rows. From count 9 on, the row count grows past eight, which
    // is more than the 300-point table shows.
    src.rows = {8};
    src.texts = entries(0, 8);
    auto t = table(TableViewStyle::Plain, Rect(0, 20, 320, 300));
    window->setBackgroundColor(Color::whiteColor());
    // A first frame is drawn before the loop, so every checked frame is drawn over an earlier one.
    window->render();
    for (int count = 1; count <= 10; ++count) {
        SCOPED_TRACE(count);
        src.texts = entries(count, 8);
        src.rows = {(int)src.texts.size()};
        t->reloadData();
        window->render();
        EXPECT_EQ(testsupport::differenceFromAfresh(*window), "");
    }
}

// Rows taken away one by one, and the list scrolled between: the place of each row that went is
// bare again.
TEST_F(TableViewTest, RowsTakenAwayLeaveNothingBehind) {
    // The table starts scrolled 100 points down, so the reloads shrink the list while it is
    // offset.
    src.texts = entries(12, 0);
    src.rows = {12};
    auto t = table(TableViewStyle::Plain, Rect(0, 20, 320, 300));
    window->setBackgroundColor(Color::whiteColor());
    t->setContentOffset(Point(0, 100));
    window->render();
    for (int count = 11; count >= 1; --count) {
        SCOPED_TRACE(count);
        src.texts = entries(count, 0);
        src.rows = {count};
        t->reloadData();
        window->render();
        EXPECT_EQ(testsupport::differenceFromAfresh(*window), "");
        // Six rows make 264 points, less than the 300-point table, so the drag here scrolls
        // content that no longer fills the view.
        if (count == 6) {
            drag(Point(160, 250), Point(160, 150), 0.3);
            wait(2);
            window->render();
            EXPECT_EQ(testsupport::differenceFromAfresh(*window), "");
        }
    }
    ImagePtr f = window->render();
    const double scale = f->pixelWidth() / f->size().width;
    // Reads the point 20 + 132 down from the window top, past the only row left, and expects the
    // white window background.
    const auto px = f->pixel(int(160 * scale), int((20 + 44 * 3) * scale));
    EXPECT_EQ(px, (Image::Pixel{255, 255, 255, 255})) << "below the one row left";
}
