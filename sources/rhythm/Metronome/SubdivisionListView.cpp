/*
 * Shows the subdivision picker: a bubble with a four-row table of note glyphs, anchored beside a
 * point given at creation. Row `i` stands for subdivision `i + 1`. The table opens with the stored
 * subdivision selected and check-marked. Choosing a row writes the setting, saves the settings
 * file and tells the delegate `true`; a touch on the dimmed backdrop tells it `false`.
 */
#include "rhythm/Metronome/SubdivisionListView.h"

#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "platform/ui/Label.h"
#include "rhythm/Metronome/MetronomePanelSupport.h"
#include "rhythm/Metronome/MetronomeSettings.h"

bool SubdivisionListView::initWithFrame(const Rect& frame, Point anchorPoint) {
    if (!BaseView::initWithFrame(frame)) return false;
    setBackgroundColor(gIsIpad ? Color::clear() : Color::white(0, 0.4));
    setOpaque(false);
    setHoldsTouches(true);
    // The fields are set before the three setup calls because `initSubviews` places the bubble
    // from `mArrowPosition` and the table's size depends on `mRowHeight`.
    mDelegate = nullptr;
    mArrowPosition = anchorPoint;
    mWidth = static_cast<int>(frame.width());
    initInfo();
    initSubviews();
    initSubviewsOfBorderView();
    return true;
}

void SubdivisionListView::initInfo() {
    mVisibleRowCount = 4;
    const int h = dimenInt("GENERAL_TABLEVIEW_ROW_HEIGHT");
    // A missing or non-positive dimension falls back to 36 points.
    mRowHeight = h > 0 ? h : 36;
    // Glyphs in the MusiSync font, in subdivision order one to four.
    mSubdivisionList = {"q", "n", "T", "y"};
}

void SubdivisionListView::initSubviews() {
    // Two thirds of the picker width. The height stays 0 until the table is added.
    const int width = (2 * dimenInt("GENERAL_PICKER_WIDTH")) / 3;
    mBorderView = make<UIBorderView>(Rect(mArrowPosition.x, 0, width, 0), static_cast<int>(UIBorderView::kAnchorLeft), 0.0f);
    mBorderView->setUserInteractionEnabled(true);
    addSubview(mBorderView);
    // Raises the bubble so that the middle of its arrow lines up with the anchor's y: one corner
    // cap plus half the arrow cap above it.
    setY(*mBorderView, mArrowPosition.y - mBorderView->getCornerCapSize() - mBorderView->getArrowCapSize() / 2);
}

void SubdivisionListView::initSubviewsOfBorderView() {
    const int k = static_cast<int>(mBorderView->getCornerCapSize());
    // Tall enough for every row without scrolling: 4 × 36 = 144 points at the fallback height.
    mTableView = make<TableView>(Rect(k, k, static_cast<int>(mBorderView->bounds().width() - 2 * k), mVisibleRowCount * mRowHeight));
    mTableView->setBackgroundColor(Color::clear());
    mTableView->setOpaque(false);
    mTableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mTableView->setRowHeight(mRowHeight);
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    mBorderView->addSubview(mTableView);
    selectedRow();
    setHeight(*mBorderView, getMaxYOfChildren() + k);
}

int SubdivisionListView::getMaxYOfChildren() const {
    int maxY = 0;
    if (!mBorderView) return 0;
    // Returns 0 when there is no bubble or it has no children.
    for (const ViewPtr& child : mBorderView->subviews()) maxY = std::max(maxY, static_cast<int>(child->frame().maxY()));
    return maxY;
}

void SubdivisionListView::selectedRow() {
    if (!mTableView) return;
    // Subdivisions 1 to 4 map to rows 0 to 3.
    const IndexPath ip(0, MetronomeSettings::subdivision() - 1);
    mTableView->selectRowAtIndexPath(ip, false, TableViewScrollPosition::None);
    mTableView->scrollToRowAtIndexPath(ip, TableViewScrollPosition::Bottom, false);
}

std::shared_ptr<TableViewCell> SubdivisionListView::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    auto cell = MetronomePanels::listCell(table, mRowHeight);
    // Reused cells already carry the glyph label under `kGlyphLabelTag`, so it is created only
    // once per cell.
    auto* label = dynamic_cast<Label*>(cell->viewWithTag(kGlyphLabelTag));
    if (!label) {
        auto l = make<Label>(Rect(10, 5, 100, 25));
        l->setTag(kGlyphLabelTag);
        l->setFont(Font::named("MusiSync", 25));
        l->setTextColor(Color::whiteColor());
        l->setBackgroundColor(Color::clear());
        cell->contentView()->addSubview(l);
        label = l.get();
    }
    label->setText(mSubdivisionList[size_t(ip.row)]);
    // The check mark follows the stored setting, not the table's selection, so a reused cell is
    // always reset one way or the other.
    if (gSettings[kSettingMetronomeSubdivision].intValue() == ip.row + 1) cell->setCheckMark();
    else cell->setUnCheck();
    return cell;
}

void SubdivisionListView::didSelectRowAtIndexPath(TableView& table, const IndexPath& ip) {
    for (int i = 0; i < 4; ++i) {
        // All four rows are walked so the old check mark is cleared; rows without a live cell are
        // skipped, and they get their mark right in `cellForRowAtIndexPath` when shown.
        auto* cell = dynamic_cast<CustomCell*>(table.cellForRowAtIndexPath(IndexPath(0, i)));
        if (i == ip.row) {
            MetronomePanels::playClick();
            if (cell) cell->setCheckMark();
            // Stored as the string "1" to "4", the same value that `cellForRowAtIndexPath` reads
            // back with `intValue`.
            gSettings.set(kSettingMetronomeSubdivision, Value(std::to_string(i + 1)));
            MetronomeSettings::save();
        } else if (cell) {
            cell->setUnCheck();
        }
    }
    if (mDelegate) mDelegate->subdivisionListView(this, true);
}

void SubdivisionListView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* t : touches) {
        if (t->view() != this) continue;
        MetronomePanels::playClick();
        if (mDelegate) mDelegate->subdivisionListView(this, false);
        return;
    }
}
