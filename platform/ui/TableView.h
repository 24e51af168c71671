#pragma once
// A vertical list of rows in sections, plain or grouped, fed by a data source. Only the rows
// inside the visible area have cells; cells that scroll out go to a reuse pool per identifier
// and come back from dequeueReusableCellWithIdentifier. Heights come from the delegate
// (per row, header and footer) or from the table's defaults.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

class TableView;

struct IndexPath {
    int section = 0;
    int row = 0;
    constexpr IndexPath() = default;
    constexpr IndexPath(int section_, int row_) : section(section_), row(row_) {}
    // The platform's argument order (row first).
    static constexpr IndexPath forRow(int row, int section) { return {section, row}; }
    auto operator<=>(const IndexPath&) const = default;
};

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

// Height answers meaning "the table's own default".
constexpr double TableViewAutomaticDimension = -1;

// Not retained by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView& tableView) { return 1; }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    // A null answer is logged and shown as an empty cell.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
    // Header and footer texts ("" for none).
    virtual std::string titleForHeaderInSection(TableView& tableView, int section) { return ""; }
    virtual std::string titleForFooterInSection(TableView& tableView, int section) { return ""; }
};

// Not retained by the table. Also the table's scroll-view delegate.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // TableViewAutomaticDimension: the table's rowHeight / sectionHeaderHeight / sectionFooterHeight
    // (in the plain style a header or footer without title or view is 0 high).
    virtual double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return TableViewAutomaticDimension; }
    virtual double heightForHeaderInSection(TableView& tableView, int section) { return TableViewAutomaticDimension; }
    virtual double heightForFooterInSection(TableView& tableView, int section) { return TableViewAutomaticDimension; }
    // Views shown instead of the titles (asked when the section first shows after a reload).
    virtual ViewPtr viewForHeaderInSection(TableView& tableView, int section) { return nullptr; }
    virtual ViewPtr viewForFooterInSection(TableView& tableView, int section) { return nullptr; }
    virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) {}
    // The row to select instead (nullopt: do not select).
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return indexPath; }
    virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
    virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) { return indexPath; }
    virtual void didDeselectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView& tableView, const IndexPath& indexPath) {}
};

class TableView : public ScrollView {
public:
    ~TableView() override;
    // make<TableView>(frame) is plain; make<TableView>(frame, TableViewStyle::Grouped) grouped.
    bool initWithFrame(const Rect& frame) override;
    virtual bool initWithFrame(const Rect& frame, TableViewStyle style);

    TableViewStyle style() const { return mStyle; }

    TableViewDataSource* dataSource() const { return mDataSource; }
    void setDataSource(TableViewDataSource* ds);
    TableViewDelegate* delegate() const { return mTableDelegate; }
    void setDelegate(TableViewDelegate* d);

    // ---- Defaults ----
    double rowHeight() const { return mRowHeight; }
    void setRowHeight(double h);
    double sectionHeaderHeight() const { return mHeaderHeight; }
    void setSectionHeaderHeight(double h);
    double sectionFooterHeight() const { return mFooterHeight; }
    void setSectionFooterHeight(double h);
    // Kept only (heights are always asked for exactly).
    double estimatedRowHeight() const { return mEstimatedRowHeight; }
    void setEstimatedRowHeight(double h) { mEstimatedRowHeight = h; }
    // Left and right margin of the rows in the grouped style (10 on phones, 45 on wider tables
    // unless set).
    double groupedInset() const;
    void setGroupedInset(double inset);

    TableViewCellSeparatorStyle separatorStyle() const { return mSeparatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    Color separatorColor() const { return mSeparatorColor; }
    void setSeparatorColor(const Color& c);

    ViewPtr tableHeaderView() const { return mTableHeader; }
    void setTableHeaderView(ViewPtr v);
    ViewPtr tableFooterView() const { return mTableFooter; }
    void setTableFooterView(ViewPtr v);
    // Fills the table behind the content and does not scroll (grouped tables default to a
    // striped background colour; none when set to null).
    ViewPtr backgroundView() const { return mBackgroundView; }
    void setBackgroundView(ViewPtr v);

    bool allowsSelection() const { return mAllowsSelection; }
    void setAllowsSelection(bool a) { mAllowsSelection = a; }
    bool allowsMultipleSelection() const { return mAllowsMultiple; }
    void setAllowsMultipleSelection(bool a) { mAllowsMultiple = a; }

    // ---- Data ----
    // Forgets all rows, cells (to the reuse pool), header views and the selection, then asks
    // the data source again. Keeps the content offset (clamped into the new content).
    void reloadData();
    // Rebuilds the given rows (here: the whole table, keeping the selection where it exists).
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, bool animated = false);
    void reloadSections(const std::vector<int>& sections, bool animated = false);
    int numberOfSections() const;
    int numberOfRowsInSection(int section) const;

    // A cell from the reuse pool (its prepareForReuse has run), or null.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    template <class T>
    std::shared_ptr<T> dequeueReusableCell(const std::string& identifier) {
        return std::dynamic_pointer_cast<T>(dequeueReusableCellWithIdentifier(identifier));
    }

    // ---- Geometry (content coordinates) ----
    Rect rectForSection(int section) const;          // header + rows + footer
    Rect rectForHeaderInSection(int section) const;
    Rect rectForFooterInSection(int section) const;
    Rect rectForRowAtIndexPath(const IndexPath& ip) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& r) const;

    // ---- Cells on screen ----
    // The cell of a visible row (null when the row is not on screen).
    TableViewCell* cellForRowAtIndexPath(const IndexPath& ip) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::vector<TableViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The header / footer view shown for a section (null when none or not on screen).
    View* headerViewForSection(int section) const;
    View* footerViewForSection(int section) const;

    // ---- Selection (programmatic changes do not call the delegate) ----
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    void selectRowAtIndexPath(const IndexPath& ip, bool animated, TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);

    // Scrolls so the row is at the top, middle or bottom (None: the least move that shows it),
    // within the content.
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position, bool animated);

    void layoutSubviews() override;
    void setContentOffset(Point p, bool animated) override;
    using ScrollView::setContentOffset;

protected:
    void trackingBegan(Point p, Touch* touch) override;
    void draggingBegan() override;
    void tapped(Point p, Touch* touch) override;
    void trackingEnded() override;
    void contentOffsetChanged() override;
    void boundsSizeChanged() override;

private:
    struct SectionInfo {
        double top = 0;          // y of the header
        double header = 0, footer = 0;
        std::vector<double> rowTops, rowHeights;
        double height() const;
        bool headerHasContent = false, footerHasContent = false;
    };
    void ensureData() const;
    void computeGeometry() const;
    void tile();
    double rowX() const;
    double rowWidth() const;
    double headerHeightFor(int section) const;
    double footerHeightFor(int section) const;
    std::shared_ptr<TableViewCell> makeCell(const IndexPath& ip);
    void enqueue(std::shared_ptr<TableViewCell> cell);
    void configureGroupedBackground(TableViewCell& cell, const IndexPath& ip);
    void updateSeparators(TableViewCell& cell, const IndexPath& ip);
    ViewPtr sectionView(int section, bool header);
    bool headerViewAsked(int section, bool header) const;
    void placeSupplementary();
    void selectInternal(const IndexPath& ip, bool animated);
    void deselectInternal(const IndexPath& ip, bool animated);
    void clearHighlight();
    Rect visibleContentRect() const;

    TableViewStyle mStyle = TableViewStyle::Plain;
    TableViewDataSource* mDataSource = nullptr;
    TableViewDelegate* mTableDelegate = nullptr;
    double mRowHeight = 44, mHeaderHeight = 22, mFooterHeight = 22, mEstimatedRowHeight = 0;
    double mGroupedInset = -1;
    TableViewCellSeparatorStyle mSeparatorStyle = TableViewCellSeparatorStyle::SingleLine;
    Color mSeparatorColor{0.88, 0.88, 0.88, 1};
    ViewPtr mTableHeader, mTableFooter, mBackgroundView;
    bool mAllowsSelection = true, mAllowsMultiple = false;

    mutable bool mDataValid = false;
    mutable std::vector<SectionInfo> mSections;
    mutable double mContentHeight = 0;
    mutable double mGeometryWidth = -1;

    std::map<IndexPath, std::shared_ptr<TableViewCell>> mVisible;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> mReuse;
    struct Supplementary { ViewPtr view; bool asked = false; bool isTitle = false; };
    std::map<int, Supplementary> mHeaders, mFooters;
    std::vector<IndexPath> mSelected;
    std::optional<IndexPath> mHighlighted;
    std::shared_ptr<Timer> mHighlightTimer;
    bool mInLayout = false;
};
