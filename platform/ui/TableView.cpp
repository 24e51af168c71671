/*
 * Lays out and displays the table's rows and section views. computeGeometry asks the data source
 * and delegate for counts, titles and heights, and caches each section's top and row tops in
 * mSections. ensureData rebuilds that cache whenever it is invalid or the width has changed, and
 * every geometry query reads from it. tile turns the rows that intersect the bounds into cells:
 * rows that left the area give their cells to the reuse pool before new cells are made, and each
 * fresh cell gets its grouped background, separators, selection state and willDisplayCell.
 * placeSupplementary then positions the table's header and footer and the section views, and the
 * touch hooks inherited from ScrollView drive highlighting and delegate-checked selection.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Label.h"

namespace {

// Corner radius of grouped rows, and also how far a row's background path reaches past its bounds
// on a side that must not round.
constexpr double kGroupRadius = 8;
constexpr double kGroupedTitleHeight = 36;  // least header height of a grouped section with a title
// Third argument to setSeparator for plain rows; grouped rows pass 1 and disabled separators pass
// 0.
constexpr double kPlainSeparatorInset = 15;
const Color kGroupBorder{0.67, 0.67, 0.67, 1};

// The rounded background of a grouped row: its corners follow the row's place in the section.
class GroupedCellBackground : public View {
public:
    // top and bottom say whether the row is first or last in its section; selected draws the
    // gradient instead of fill.
    bool top = true, bottom = true, selected = false;
    Color fill = Color::whiteColor();
    bool hasCustomDrawing() const override { return true; }
    void drawRect(Canvas& c, const Rect&) override {
        // The half-point horizontal inset keeps the 1-wide border stroke inside the clip on the
        // left and right.
        Rect b = bounds().insetBy(0.5, 0);
        // Rows in the middle extend past the cell so only the outer corners round.
        Rect r(b.x(), top ? b.y() + 0.5 : b.y() - kGroupRadius, b.width(),
               b.height() + (top ? -0.5 : kGroupRadius) + (bottom ? -0.5 : kGroupRadius));
        // Clipping to bounds cuts off the extended parts. A 44-high middle row draws a 60-high
        // rounded rect starting 8 above its top, so only straight sides remain; a single-row
        // section draws a 43-high rect from y 0.5 with all four corners visible.
        c.save();
        c.clipToRect(bounds());
        c.setAntialias(true);
        Path p = Path::roundedRect(r, kGroupRadius);
        // The gradient is clipped to the rounded path inside its own save/restore, so the stroke
        // below is not limited by that clip.
        if (selected) {
            c.save();
            c.clipToPath(p);
            c.fillLinearGradient(r, Color(0.02, 0.55, 0.96, 1), Color(0.0, 0.37, 0.9, 1), false);
            c.restore();
        } else {
            c.setFillColor(fill);
            c.fillPath(p);
        }
        // The border is stroked in both states after the fill, so it lies on top of it.
        c.setStrokeColor(kGroupBorder);
        c.setLineWidth(1);
        c.strokePath(p);
        c.restore();
    }
};

// A section title: plain tables show a gray bar, grouped tables a shadowed dark text.
class SectionTitleView : public View {
public:
    std::shared_ptr<Label> label;
    bool grouped = false, footer = false;
    // Builds the label for the style after storing the flags; returns false only if the base init
    // fails, and sectionView then shows nothing for the section.
    bool initWith(const std::string& text, bool grouped_, bool footer_) {
        grouped = grouped_;
        footer = footer_;
        if (!View::initWithFrame(Rect())) return false;
        // A touch on a title is not caught by this view.
        setUserInteractionEnabled(false);
        label = make<Label>(Rect());
        label->setText(text);
        label->setBackgroundColor(Color::clear());
        if (grouped) {
            label->setFont(footer ? Font::system(15) : Font::boldSystem(17));
            label->setTextColor(Color(0.3, 0.34, 0.42, 1));
            label->setShadowColor(Color::whiteColor());
            label->setShadowOffset(Size(0, 1));
            label->setNumberOfLines(0);
            if (footer) label->setTextAlignment(TextAlignment::Center);
            setBackgroundColor(Color::clear());
        } else {
            label->setFont(Font::boldSystem(18));
            label->setTextColor(Color::whiteColor());
            label->setShadowColor(Color(0, 0, 0, 0.44));
            label->setShadowOffset(Size(0, 1));
            setBackgroundColor(Color(0.6, 0.65, 0.7, 0.9));
        }
        addSubview(label);
        return true;
    }
    void layoutSubviews() override {
        Rect b = bounds();
        // Grouped example in a 320-wide, 36-high header: the label sits at x 19, y 6 (36 minus
        // 30), 282 wide and 24 high, so it hugs the bottom; a footer starts at y 6 and fills the
        // rest. Plain titles keep 12 points on each side.
        if (grouped) label->setFrame(Rect(b.x() + 19, footer ? 6 : b.maxY() - 30, std::max(0.0, b.width() - 38), footer ? b.height() - 6 : 24));
        else label->setFrame(Rect(12, 0, std::max(0.0, b.width() - 24), b.height()));
    }
};

// The grouped tables' striped backdrop, made once.
Color groupedStripes() {
    // Built on the first call and kept: a 7-by-1 tile at scale 2 whose left 4 columns use the
    // second colour, repeated as a pattern colour.
    static ImagePtr img = [] {
        ImageContext ctx(Size(7, 1), 2);
        ctx.canvas().fillRect(Rect(0, 0, 7, 1), Color(0.773, 0.8, 0.835, 1));
        ctx.canvas().fillRect(Rect(0, 0, 4, 1), Color(0.8, 0.827, 0.859, 1));
        return ctx.image();
    }();
    // Falls back to a flat colour when no image could be made.
    if (!img) return Color(0.78, 0.81, 0.84, 1);
    return Color::patternImage(img);
}

}  // namespace

// Example: header 22, two rows of 44, footer 0 gives 110. Hit tests and the section and footer
// rects use this.
double TableView::SectionInfo::height() const {
    double h = header + footer;
    for (double r : rowHeights) h += r;
    return h;
}

// Stops the highlight timer, if any, when the table is destroyed.
TableView::~TableView() {
    if (mHighlightTimer) mHighlightTimer->invalidate();
}

// The one-argument init makes a plain table.
bool TableView::initWithFrame(const Rect& frame) { return initWithFrame(frame, TableViewStyle::Plain); }

bool TableView::initWithFrame(const Rect& frame, TableViewStyle style) {
    mStyle = style;
    if (!ScrollView::initWithFrame(frame)) return false;
    setAlwaysBounceVertical(true);
    // Grouped defaults: 10-high headers and footers, separators in the group border colour, and
    // the striped backdrop.
    if (style == TableViewStyle::Grouped) {
        mHeaderHeight = 10;
        mFooterHeight = 10;
        mSeparatorColor = kGroupBorder;
        setBackgroundColor(groupedStripes());
    } else {
        setBackgroundColor(Color::whiteColor());
    }
    return true;
}

// Like the other geometry setters, this only marks the cache invalid and requests layout, so
// several changes in a row cost a single rebuild at the next layout or query.
void TableView::setDataSource(TableViewDataSource* ds) {
    mDataSource = ds;
    mDataValid = false;
    setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate* d) {
    mTableDelegate = d;
    // The same object also becomes the scroll view's delegate.
    ScrollView::setDelegate(d);
    mDataValid = false;
    setNeedsLayout();
}

void TableView::setRowHeight(double h) {
    mRowHeight = h;
    mDataValid = false;
    setNeedsLayout();
}

void TableView::setSectionHeaderHeight(double h) {
    mHeaderHeight = h;
    mDataValid = false;
    setNeedsLayout();
}

void TableView::setSectionFooterHeight(double h) {
    mFooterHeight = h;
    mDataValid = false;
    setNeedsLayout();
}

double TableView::groupedInset() const {
    if (mStyle != TableViewStyle::Grouped) return 0;
    // A negative value (the initial -1) means automatic, so setGroupedInset(-1) returns to the
    // width rule: a 320-wide table gets 10 and a 768-wide one 45.
    if (mGroupedInset >= 0) return mGroupedInset;
    return bounds().width() > 400 ? 45 : 10;
}

void TableView::setGroupedInset(double inset) {
    mGroupedInset = inset;
    mDataValid = false;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s) {
    mSeparatorStyle = s;
    // Applied to visible cells at once; cells made later get the setting in tile.
    for (auto& [ip, cell] : mVisible) updateSeparators(*cell, ip);
}

void TableView::setSeparatorColor(const Color& c) {
    mSeparatorColor = c;
    for (auto& [ip, cell] : mVisible) updateSeparators(*cell, ip);
}

void TableView::setTableHeaderView(ViewPtr v) {
    // The old view leaves the view tree. The new view's frame height pushes every section down in
    // computeGeometry, which is why the cache is invalidated.
    if (mTableHeader) mTableHeader->removeFromSuperview();
    mTableHeader = v;
    if (v) addSubview(v);
    mDataValid = false;
    setNeedsLayout();
}

void TableView::setTableFooterView(ViewPtr v) {
    if (mTableFooter) mTableFooter->removeFromSuperview();
    mTableFooter = v;
    if (v) addSubview(v);
    mDataValid = false;
    setNeedsLayout();
}

void TableView::setBackgroundView(ViewPtr v) {
    if (mBackgroundView) mBackgroundView->removeFromSuperview();
    mBackgroundView = v;
    if (v) {
        v->setFrame(bounds());
        // Inserted at index 0, behind the cells. Geometry is not affected; tile resizes it to the
        // bounds on every pass.
        insertSubview(v, 0);
    }
}

// ---------------------------------------------------------------- data and geometry

void TableView::ensureData() const {
    // A width change also rebuilds, since the content size width is taken from the bounds.
    if (mDataValid && mGeometryWidth == bounds().width()) return;
    computeGeometry();
}

double TableView::headerHeightFor(int section) const {
    // const_cast because the delegate protocol takes a non-const TableView&.
    auto* self = const_cast<TableView*>(this);
    double h = mTableDelegate ? mTableDelegate->heightForHeaderInSection(*self, section) : TableViewAutomaticDimension;
    // Any negative answer, and NaN (which fails >= 0), falls through to the defaults. Grouped
    // example with a default of 10: a titled section gets max(10, 36) = 36 and an untitled one 10.
    // Plain: a section without title or view gets 0.
    if (h >= 0) return h;
    // Relies on headerHasContent having been set for this section; computeGeometry sets it just
    // before calling.
    bool content = mSections[section].headerHasContent;
    if (mStyle == TableViewStyle::Plain) return content ? mHeaderHeight : 0;
    return content ? std::max(mHeaderHeight, kGroupedTitleHeight) : mHeaderHeight;
}

double TableView::footerHeightFor(int section) const {
    auto* self = const_cast<TableView*>(this);
    double h = mTableDelegate ? mTableDelegate->heightForFooterInSection(*self, section) : TableViewAutomaticDimension;
    // Same rules as headers, read from footerHasContent.
    if (h >= 0) return h;
    bool content = mSections[section].footerHasContent;
    if (mStyle == TableViewStyle::Plain) return content ? mFooterHeight : 0;
    return content ? std::max(mFooterHeight, kGroupedTitleHeight) : mFooterHeight;
}

void TableView::computeGeometry() const {
    auto* self = const_cast<TableView*>(this);
    // The cache is marked valid and the width recorded before any callback. A data source or
    // delegate method that queries the table then returns from ensureData instead of recursing,
    // but it sees mSections only partly filled.
    mDataValid = true;
    mGeometryWidth = bounds().width();
    mSections.clear();
    int n = 0;
    // Negative section counts become 0; with no data source the table has no sections.
    if (mDataSource) n = std::max(0, mDataSource->numberOfSectionsInTableView(*self));
    // Content starts below the table header, at that view's current frame height.
    double y = mTableHeader ? mTableHeader->frame().height() : 0;
    mSections.resize(n);
    for (int s = 0; s < n; ++s) {
        SectionInfo& info = mSections[s];
        info.top = y;
        // A section has header content when it has a non-empty title or the delegate gives a view;
        // headerViewAsked caches the delegate's answer.
        info.headerHasContent = !mDataSource->titleForHeaderInSection(*self, s).empty() || headerViewAsked(s, true);
        info.footerHasContent = !mDataSource->titleForFooterInSection(*self, s).empty() || headerViewAsked(s, false);
        info.header = headerHeightFor(s);
        y += info.header;
        int rows = std::max(0, mDataSource->numberOfRowsInSection(*self, s));
        info.rowTops.resize(rows);
        info.rowHeights.resize(rows);
        // Plain example with no table header: a titled section with two default rows gets top 0,
        // header 22, row tops 22 and 66, and footer 0, so the next section starts at 110.
        for (int r = 0; r < rows; ++r) {
            double h = mTableDelegate ? mTableDelegate->heightForRowAtIndexPath(*self, IndexPath(s, r)) : TableViewAutomaticDimension;
            // !(h >= 0) also catches NaN, which becomes rowHeight.
            if (!(h >= 0)) h = mRowHeight;
            info.rowTops[r] = y;
            info.rowHeights[r] = h;
            y += h;
        }
        info.footer = footerHeightFor(s);
        y += info.footer;
    }
    // The content width is the table width, so the content does not scroll sideways.
    mContentHeight = y + (mTableFooter ? mTableFooter->frame().height() : 0);
    self->setContentSize(Size(bounds().width(), mContentHeight));
}

bool TableView::headerViewAsked(int section, bool header) const {
    // Asks the delegate for the view once per reload and keeps the answer.
    auto* self = const_cast<TableView*>(this);
    // The header and footer caches are written through the cast, since this is called from const
    // computeGeometry.
    auto& map = header ? self->mHeaders : self->mFooters;
    auto& sup = map[section];
    // The answer is kept until reloadData clears the maps. Other invalidations, such as
    // setDelegate, recompute heights but reuse the kept view.
    if (!sup.asked) {
        sup.asked = true;
        if (mTableDelegate)
            sup.view = header ? mTableDelegate->viewForHeaderInSection(*self, section)
                              : mTableDelegate->viewForFooterInSection(*self, section);
        // isTitle false marks a delegate view; sectionView may later place a generated title view
        // in the same slot with isTitle true.
        sup.isTitle = false;
    }
    // A generated title view does not count here; computeGeometry checks the title text
    // separately.
    return sup.view != nullptr && !sup.isTitle;
}

int TableView::numberOfSections() const {
    ensureData();
    return (int)mSections.size();
}

int TableView::numberOfRowsInSection(int section) const {
    ensureData();
    // An out-of-range section reports 0 rows instead of failing.
    if (section < 0 || section >= (int)mSections.size()) return 0;
    return (int)mSections[section].rowHeights.size();
}

double TableView::rowX() const { return groupedInset(); }

// Example: a 320-wide grouped table puts its rows at x 10 with width 300; plain rows span the full
// width.
double TableView::rowWidth() const { return std::max(0.0, bounds().width() - 2 * groupedInset()); }

Rect TableView::rectForSection(int section) const {
    ensureData();
    if (section < 0 || section >= (int)mSections.size()) return Rect();
    // Section, header and footer rects span the full width even when the rows are inset; a bad
    // section gives an empty Rect.
    return Rect(0, mSections[section].top, bounds().width(), mSections[section].height());
}

Rect TableView::rectForHeaderInSection(int section) const {
    ensureData();
    if (section < 0 || section >= (int)mSections.size()) return Rect();
    return Rect(0, mSections[section].top, bounds().width(), mSections[section].header);
}

Rect TableView::rectForFooterInSection(int section) const {
    ensureData();
    if (section < 0 || section >= (int)mSections.size()) return Rect();
    const SectionInfo& s = mSections[section];
    // The footer occupies the bottom of the section: top plus height minus footer.
    return Rect(0, s.top + s.height() - s.footer, bounds().width(), s.footer);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    ensureData();
    if (ip.section < 0 || ip.section >= (int)mSections.size()) return Rect();
    const SectionInfo& s = mSections[ip.section];
    if (ip.row < 0 || ip.row >= (int)s.rowTops.size()) return Rect();
    return Rect(rowX(), s.rowTops[ip.row], rowWidth(), s.rowHeights[ip.row]);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    ensureData();
    // Points in the grouped side margins hit no row.
    if (p.x < rowX() || p.x >= rowX() + rowWidth()) return std::nullopt;
    for (int s = 0; s < (int)mSections.size(); ++s) {
        const SectionInfo& info = mSections[s];
        // Sections do not overlap, so the first section that contains y decides the result.
        if (p.y < info.top || p.y >= info.top + info.height()) continue;
        // upper_bound finds the first row whose top is below y; the row before it is the
        // candidate. Example with tops 22 and 66 and heights 44: y 70 lands past 66, giving r 1,
        // and 70 < 110 returns row 1.
        auto it = std::upper_bound(info.rowTops.begin(), info.rowTops.end(), p.y);
        // y lies above the first row, in the section header.
        if (it == info.rowTops.begin()) return std::nullopt;
        int r = int(it - info.rowTops.begin()) - 1;
        if (p.y < info.rowTops[r] + info.rowHeights[r]) return IndexPath(s, r);
        // y lies below the last row, in the footer.
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) const {
    ensureData();
    std::vector<IndexPath> out;
    for (int s = 0; s < (int)mSections.size(); ++s) {
        const SectionInfo& info = mSections[s];
        // Overlap tests are half-open, so a section that only touches the rect's edge is skipped.
        if (info.top >= rect.maxY() || info.top + info.height() <= rect.minY()) continue;
        auto it = std::upper_bound(info.rowTops.begin(), info.rowTops.end(), rect.minY());
        // Starts at the row containing minY, or at row 0 when minY lies in the header.
        int r = it == info.rowTops.begin() ? 0 : int(it - info.rowTops.begin()) - 1;
        for (; r < (int)info.rowTops.size() && info.rowTops[r] < rect.maxY(); ++r) {
            // Zero-height rows never get cells. Output is in section-then-row order, matching
            // IndexPath's ordering, which tile's binary_search depends on.
            if (info.rowTops[r] + info.rowHeights[r] > rect.minY() && info.rowHeights[r] > 0) out.emplace_back(s, r);
        }
    }
    return out;
}

// ---------------------------------------------------------------- cells

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = mReuse.find(identifier);
    if (it == mReuse.end() || it->second.empty()) return nullptr;
    // Each identifier's pool is last-in, first-out.
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& ip) {
    std::shared_ptr<TableViewCell> cell;
    if (mDataSource) cell = mDataSource->cellForRowAtIndexPath(*this, ip);
    if (!cell) {
        Log::printf("TableView: the data source gave no cell for section %d row %d", ip.section, ip.row);
        // The placeholder has an empty identifier, so enqueue never pools it.
        cell = make<TableViewCell>(TableViewCellStyle::Default, "");
    }
    // A reused cell may carry new texts: its labels are sized again for them.
    cell->setNeedsLayout();
    return cell;
}

void TableView::enqueue(std::shared_ptr<TableViewCell> cell) {
    // Cells without an identifier are not pooled; they are released once the last reference is
    // gone.
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    if (!cell->reuseIdentifier().empty()) mReuse[cell->reuseIdentifier()].push_back(std::move(cell));
}

// Example for a 3-row section: row 0 rounds its top only, row 1 neither end, row 2 its bottom
// only; a single row rounds both.
void TableView::configureGroupedBackground(TableViewCell& cell, const IndexPath& ip) {
    if (mStyle != TableViewStyle::Grouped) return;
    int rows = (int)mSections[ip.section].rowHeights.size();
    bool top = ip.row == 0, bottom = ip.row == rows - 1;
    // The existing GroupedCellBackground is reused unless the cell has its own background; any
    // other view casts to null and a new one is made.
    auto bg = std::dynamic_pointer_cast<GroupedCellBackground>(cell.hasOwnBackground() ? nullptr : cell.backgroundView());
    if (!bg) bg = make<GroupedCellBackground>(cell.bounds());
    bg->top = top;
    bg->bottom = bottom;
    Color cellColor = cell.backgroundColor();
    if (cellColor.a > 0 && !cellColor.pattern) bg->fill = cellColor;
    bg->setBackgroundColor(Color::clear());
    bg->setNeedsDisplay();
    std::shared_ptr<GroupedCellBackground> sel;
    // A selected background is made only for cells that can be selected and have none of their
    // own.
    if (cell.selectionStyle() != TableViewCellSelectionStyle::None && !cell.hasOwnSelectedBackground()) {
        sel = std::dynamic_pointer_cast<GroupedCellBackground>(cell.selectedBackgroundView());
        if (!sel) sel = make<GroupedCellBackground>(cell.bounds());
        sel->top = top;
        sel->bottom = bottom;
        sel->selected = true;
        sel->setBackgroundColor(Color::clear());
        sel->setNeedsDisplay();
    }
    cell.setTableBackground(bg, sel);
    // The cell itself stays clear so the rounded corners show the table behind.
    cell.setBackgroundColor(Color::clear());
}

void TableView::updateSeparators(TableViewCell& cell, const IndexPath& ip) {
    if (mSeparatorStyle == TableViewCellSeparatorStyle::None) {
        cell.setSeparator(false, mSeparatorColor, 0);
        return;
    }
    if (mStyle == TableViewStyle::Grouped) {
        // Between rows of a group; the group's border closes the last one.
        if (ip.section >= (int)mSections.size()) return;
        bool last = ip.row == (int)mSections[ip.section].rowHeights.size() - 1;
        cell.setSeparator(!last, mSeparatorColor, 1);
        return;
    }
    // Plain tables show a separator under every row, including the last.
    cell.setSeparator(true, mSeparatorColor, kPlainSeparatorInset);
}

ViewPtr TableView::sectionView(int section, bool header) {
    auto& map = header ? mHeaders : mFooters;
    auto& sup = map[section];
    if (!sup.asked) headerViewAsked(section, header);
    // A delegate view takes precedence over the title.
    if (sup.view) return sup.view;
    if (!mDataSource) return nullptr;
    std::string title = header ? mDataSource->titleForHeaderInSection(*this, section)
                               : mDataSource->titleForFooterInSection(*this, section);
    if (title.empty()) return nullptr;
    // A view made from the title is cached with isTitle set, so it is built once per reload and
    // only when the section first shows.
    auto v = std::make_shared<SectionTitleView>();
    if (!v->initWith(title, mStyle == TableViewStyle::Grouped, !header)) return nullptr;
    sup.view = v;
    sup.isTitle = true;
    return v;
}

// Serves as the visible area in content coordinates for tile and placeSupplementary.
Rect TableView::visibleContentRect() const { return bounds(); }

void TableView::tile() {
    ensureData();
    Rect vis = visibleContentRect();
    std::vector<IndexPath> want = indexPathsForRowsInRect(vis);

    // Cells that left the visible area go to the pool first, so the new rows can reuse them.
    for (auto it = mVisible.begin(); it != mVisible.end();) {
        // binary_search is valid because want comes back sorted from indexPathsForRowsInRect.
        if (!std::binary_search(want.begin(), want.end(), it->first)) {
            auto cell = it->second;
            // The map entry is erased before enqueue, so the pooled cell is no longer listed as
            // visible.
            it = mVisible.erase(it);
            enqueue(cell);
        } else {
            ++it;
        }
    }
    for (const IndexPath& ip : want) {
        auto found = mVisible.find(ip);
        std::shared_ptr<TableViewCell> cell;
        bool fresh = found == mVisible.end();
        if (fresh) {
            cell = makeCell(ip);
            mVisible[ip] = cell;
        } else {
            cell = found->second;
        }
        // Frames are reset on every pass, so kept cells follow geometry changes.
        cell->setFrame(rectForRowAtIndexPath(ip));
        // Only fresh cells are configured; kept cells keep their background and separators, which
        // the separator setters update directly.
        if (fresh) {
            configureGroupedBackground(*cell, ip);
            updateSeparators(*cell, ip);
            // Selection comes from mSelected because a reused cell can still carry its previous
            // row's state.
            bool sel = std::find(mSelected.begin(), mSelected.end(), ip) != mSelected.end();
            cell->setSelected(sel, false);
            if (mTableDelegate) mTableDelegate->willDisplayCell(*this, *cell, ip);
            // Cells go just above the background view, or at the back, so section headers added
            // later stay on top.
            if (mBackgroundView && mBackgroundView->superview() == this) insertSubviewAbove(cell, mBackgroundView.get());
            else insertSubview(cell, 0);
        }
        // Applies the layout requested in makeCell now, before the cell is displayed.
        cell->layoutIfNeeded();
    }
    placeSupplementary();
    if (mBackgroundView) {
        // The background view always matches the bounds, so it covers the visible area while the
        // content scrolls.
        mBackgroundView->setFrame(bounds());
        sendSubviewToBack(mBackgroundView.get());
    }
}

void TableView::placeSupplementary() {
    Rect vis = visibleContentRect();
    double w = bounds().width();
    if (mTableHeader) {
        Rect f = mTableHeader->frame();
        // The table header stays at the top of the content at full width and its own height.
        mTableHeader->setFrame(Rect(0, 0, w, f.height()));
    }
    if (mTableFooter) {
        Rect f = mTableFooter->frame();
        // The table footer sits at the very end of the content.
        mTableFooter->setFrame(Rect(0, mContentHeight - f.height(), w, f.height()));
    }
    for (int s = 0; s < (int)mSections.size(); ++s) {
        const SectionInfo& info = mSections[s];
        for (int k = 0; k < 2; ++k) {
            bool header = k == 0;
            double h = header ? info.header : info.footer;
            double y = header ? info.top : info.top + info.height() - info.footer;
            if (header && mStyle == TableViewStyle::Plain) {
                // Plain headers float at the top while their section is on screen.
                double pinned = vis.y() + contentInset().top;
                // Example: a section at top 0, 200 high, no footer, with a 22-high header and zero
                // inset. At vis.y 50 the header sits at 50; at vis.y 190 it is held at 178 (200
                // minus 22), so the next section pushes it out.
                y = std::max(y, std::min(pinned, info.top + info.height() - info.footer - h));
            }
            Rect r(0, y, w, h);
            // A view shows only when it has height, meets the visible rect, and its section
            // overlaps that rect.
            bool onScreen = h > 0 && r.intersects(vis) && (info.top < vis.maxY() && info.top + info.height() > vis.minY());
            auto& map = header ? mHeaders : mFooters;
            ViewPtr v = onScreen ? sectionView(s, header) : nullptr;
            if (!v) {
                auto it = map.find(s);
                // Off-screen views leave the view tree but stay in the map for the next time the
                // section shows.
                if (it != map.end() && it->second.view) it->second.view->removeFromSuperview();
                continue;
            }
            v->setFrame(r);
            if (v->superview() != this) addSubview(v);
            else if (header && mStyle == TableViewStyle::Plain) bringSubviewToFront(v.get());
        }
    }
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    // Looks only at cells on screen and returns a non-owning pointer.
    auto it = mVisible.find(ip);
    return it == mVisible.end() ? nullptr : it->second.get();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    // Linear search over the visible cells.
    for (auto& [ip, c] : mVisible)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    std::vector<TableViewCell*> out;
    // Results come in IndexPath order, the map's order.
    for (auto& [ip, c] : mVisible) out.push_back(c.get());
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, c] : mVisible) out.push_back(ip);
    return out;
}

View* TableView::headerViewForSection(int section) const {
    auto it = mHeaders.find(section);
    // Kept views that are not currently attached to the table report null.
    if (it == mHeaders.end() || !it->second.view || it->second.view->superview() != this) return nullptr;
    return it->second.view.get();
}

View* TableView::footerViewForSection(int section) const {
    auto it = mFooters.find(section);
    if (it == mFooters.end() || !it->second.view || it->second.view->superview() != this) return nullptr;
    return it->second.view.get();
}

// ---------------------------------------------------------------- reload

void TableView::reloadData() {
    // Cells are pooled first so the data source can dequeue them during the rebuild.
    for (auto& [ip, cell] : mVisible) enqueue(cell);
    mVisible.clear();
    for (auto* map : {&mHeaders, &mFooters})
        for (auto& [s, sup] : *map)
            if (sup.view) sup.view->removeFromSuperview();
    // Clearing the caches makes the delegate be asked again for section views.
    mHeaders.clear();
    mFooters.clear();
    mSelected.clear();
    clearHighlight();
    mDataValid = false;
    // Geometry is rebuilt before the offset is clamped, so offsetRange reflects the new content
    // size.
    computeGeometry();
    // Keep the offset, within the new content (not while the finger or a motion moves it).
    if (!isDragging() && !isDecelerating() && !isAnimatingScroll()) {
        Rect range = offsetRange();
        Point off = contentOffset();
        Point c(std::clamp(off.x, range.minX(), range.maxX()), std::clamp(off.y, range.minY(), range.maxY()));
        // Moves without animation, and only when clamping changed the offset.
        if (c != off) ScrollView::setContentOffset(c, false);
    }
    tile();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, bool animated) {
    // A copy is needed because reloadData clears mSelected.
    auto keep = mSelected;
    reloadData();
    ensureData();
    // Restored without animation and without delegate calls, only for rows still inside the new
    // counts.
    for (const IndexPath& ip : keep)
        if (ip.section < (int)mSections.size() && ip.row < (int)mSections[ip.section].rowHeights.size())
            selectInternal(ip, false);
}

// Handled as a full reload that keeps the selection.
void TableView::reloadSections(const std::vector<int>& sections, bool animated) { reloadRowsAtIndexPaths({}, animated); }

// ---------------------------------------------------------------- selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    if (mSelected.empty()) return std::nullopt;
    // Returns the lowest path, not the first one selected: with {(1,0),(0,3)} it gives (0,3).
    return *std::min_element(mSelected.begin(), mSelected.end());
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
    auto v = mSelected;
    std::sort(v.begin(), v.end());
    return v;
}

void TableView::selectInternal(const IndexPath& ip, bool animated) {
    if (!mAllowsMultiple) {
        // Iterates over a copy because deselectInternal erases from mSelected.
        for (const IndexPath& other : std::vector<IndexPath>(mSelected))
            if (other != ip) deselectInternal(other, animated);
    }
    // mSelected never holds the same path twice.
    if (std::find(mSelected.begin(), mSelected.end(), ip) == mSelected.end()) mSelected.push_back(ip);
    // Rows off screen are only recorded; tile applies the state when their cells appear.
    if (auto* c = cellForRowAtIndexPath(ip)) c->setSelected(true, animated);
}

void TableView::deselectInternal(const IndexPath& ip, bool animated) {
    mSelected.erase(std::remove(mSelected.begin(), mSelected.end(), ip), mSelected.end());
    if (auto* c = cellForRowAtIndexPath(ip)) c->setSelected(false, animated);
}

void TableView::selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition position) {
    ensureData();
    // Out-of-range paths are ignored entirely.
    if (ip.section < 0 || ip.section >= (int)mSections.size() || ip.row < 0 ||
        ip.row >= (int)mSections[ip.section].rowHeights.size())
        return;
    selectInternal(ip, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(ip, position, animated);
}

// No range check: a path that is not selected leaves mSelected unchanged.
void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) { deselectInternal(ip, animated); }

void TableView::clearHighlight() {
    if (mHighlightTimer) mHighlightTimer->invalidate();
    mHighlightTimer.reset();
    if (mHighlighted) {
        // Only a cell still on screen is unhighlighted; pooled cells were cleared in enqueue.
        if (auto* c = cellForRowAtIndexPath(*mHighlighted)) c->setHighlighted(false);
    }
    mHighlighted.reset();
}

void TableView::trackingBegan(Point p, Touch*) {
    clearHighlight();
    // p is used as a content point. Highlighting needs selection enabled, a data source, and a
    // visible cell whose selection style is not None.
    if (!mAllowsSelection || !mDataSource) return;
    auto ip = indexPathForRowAtPoint(p);
    if (!ip) return;
    auto* c = cellForRowAtIndexPath(*ip);
    if (!c || c->selectionStyle() == TableViewCellSelectionStyle::None) return;
    mHighlighted = ip;
    c->setHighlighted(true);
}

// Starting a drag or lifting the finger drops the highlight, so scrolling never leaves a row lit.
void TableView::draggingBegan() { clearHighlight(); }

void TableView::trackingEnded() { clearHighlight(); }

void TableView::tapped(Point p, Touch*) {
    clearHighlight();
    auto ip = indexPathForRowAtPoint(p);
    if (!ip) return;
    if (auto* c = cellForRowAtIndexPath(*ip)) {
        // Applies only to the built-in detail disclosure button, not to a custom accessory view.
        if (c->accessoryType() == TableViewCellAccessoryType::DetailDisclosureButton && !c->accessoryView()) {
            if (View* acc = c->accessoryFrameView()) {
                Point q = convertPoint(p, c);
                // p is converted into the cell's coordinates, and a 10-point margin around the
                // button widens the target; a hit reports the accessory and skips selection.
                if (acc->frame().insetBy(-10, -10).contains(q)) {
                    if (mTableDelegate) mTableDelegate->accessoryButtonTappedForRowWithIndexPath(*this, *ip);
                    return;
                }
            }
        }
    }
    // Checked after the accessory test, so accessory taps still work when selection is off.
    if (!mAllowsSelection) return;
    bool selected = std::find(mSelected.begin(), mSelected.end(), *ip) != mSelected.end();
    // With multiple selection, tapping a selected row deselects it; willDeselect may redirect the
    // deselection or cancel it with nullopt.
    if (mAllowsMultiple && selected) {
        auto d = mTableDelegate ? mTableDelegate->willDeselectRowAtIndexPath(*this, *ip) : std::optional<IndexPath>(*ip);
        if (!d) return;
        deselectInternal(*d, false);
        if (mTableDelegate) mTableDelegate->didDeselectRowAtIndexPath(*this, *d);
        return;
    }
    // willSelect may redirect to another row or cancel; the redirected target is not range-checked
    // here.
    auto target = mTableDelegate ? mTableDelegate->willSelectRowAtIndexPath(*this, *ip) : std::optional<IndexPath>(*ip);
    if (!target) return;
    if (!mAllowsMultiple) {
        // Each other row goes through willDeselect and didDeselect. If one is vetoed,
        // selectInternal below still removes it in single-selection mode, without a didDeselect
        // call.
        for (const IndexPath& other : std::vector<IndexPath>(mSelected)) {
            if (other == *target) continue;
            auto d = mTableDelegate ? mTableDelegate->willDeselectRowAtIndexPath(*this, other) : std::optional<IndexPath>(other);
            if (!d) continue;
            deselectInternal(*d, false);
            if (mTableDelegate) mTableDelegate->didDeselectRowAtIndexPath(*this, *d);
        }
    }
    selectInternal(*target, false);
    // didSelect comes after the state change, so the delegate sees the new selection.
    if (mTableDelegate) mTableDelegate->didSelectRowAtIndexPath(*this, *target);
}

// ---------------------------------------------------------------- scrolling and layout

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated) {
    Rect r = rectForRowAtIndexPath(ip);
    // Logs and returns only when the path is out of range; a real zero-height row still scrolls.
    if (r.isEmpty() && r.height() <= 0 && (ip.section >= numberOfSections() || ip.row >= numberOfRowsInSection(ip.section))) {
        Log::printf("TableView: cannot scroll to section %d row %d, which does not exist", ip.section, ip.row);
        return;
    }
    Rect b = bounds();
    EdgeInsets in = contentInset();
    // The height actually visible inside the content insets.
    double visible = b.height() - in.top - in.bottom;
    double y = b.y();
    switch (position) {
    case TableViewScrollPosition::Top: y = r.minY() - in.top; break;
    // Example with zero insets and a 400-high bounds: a row at 440, 44 high (middle 462), gives
    // 462 - 200 = 262.
    case TableViewScrollPosition::Middle: y = r.midY() - in.top - visible / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - in.top - visible; break;
    case TableViewScrollPosition::None:
        // None moves only when the row sticks out above or below; a fully visible row keeps y and
        // nothing scrolls.
        if (r.minY() < b.y() + in.top) y = r.minY() - in.top;
        else if (r.maxY() > b.y() + in.top + visible) y = r.maxY() - in.top - visible;
        break;
    }
    Rect range = offsetRange();
    // Clamped so the offset stays within the content.
    y = std::clamp(y, range.minY(), range.maxY());
    if (y != b.y()) setContentOffset(Point(b.x(), y), animated);
}

// Forwards to ScrollView; the using-declaration keeps its other overloads visible.
void TableView::setContentOffset(Point p, bool animated) { ScrollView::setContentOffset(p, animated); }

void TableView::contentOffsetChanged() {
    // mInLayout stops tile from running again while a layout or tile pass is already in progress.
    if (mInLayout) return;
    mInLayout = true;
    tile();
    mInLayout = false;
}

void TableView::boundsSizeChanged() {
    // The size change only invalidates; the rebuild happens at the next layout.
    mDataValid = false;
    setNeedsLayout();
}

void TableView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // Shares the mInLayout guard with contentOffsetChanged, so an offset change caused by this
    // pass does not tile twice.
    if (mInLayout) return;
    mInLayout = true;
    // Read before ensureData, which sets mDataValid, so a rebuild can be detected.
    bool hadData = mDataValid;
    ensureData();
    if (!hadData) {
        // Geometry changed (first layout, width change): cells get their new frames.
        for (auto& [ip, cell] : mVisible) cell->setNeedsLayout();
    }
    tile();
    mInLayout = false;
}
