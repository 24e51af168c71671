/*
 * Builds and runs the preset-list bubble. Init records the slot, the visible row count and the row
 * height, then builds the subviews. The bubble is built first and the table sized to the visible
 * rows. A tip label sits above the first row, the bubble's height is then fitted to its children,
 * and its arrow is anchored at the row. As the table's data source and delegate, the list labels
 * reused cells from the presets. A tap schedules a weakly held, one-shot report to the delegate,
 * which the destructor cancels.
 */
#include "time/Timer/TimerDurationListView.h"

#include <algorithm>
#include <cmath>

#include "Common/CellBackgroundView.h"
#include "Common/CustomCell.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "time/Timer/TimerCell.h"

TimerDurationListView::~TimerDurationListView() {
    // Cancels a report still pending, so it cannot fire after the list is destroyed.
    if (mSelectTimer) mSelectTimer->invalidate();
    // The table was handed `this` as data source and delegate; clearing both keeps it from calling
    // a destroyed list if anything still holds the table.
    if (mTableView) {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(nullptr);
    }
}

bool TimerDurationListView::initWithFrameAndTimerCell(const Rect& frame, TimerCell* cell) {
    if (!View::initWithFrame(frame)) return false;
    setHoldsTouches(true);
    mParentCell = cell;
    // Without a row the list reports slot 0.
    mTimerID = cell ? cell->slot() : 0;
    mVisibleRowCount = UIDeviceHardware::isSmallScreen() ? 8 : 10;
    // The floor of 1 keeps the table height and the tip's offset positive even if the dimension
    // reads 0.
    mRowHeight = std::max(1, dimenInt("GENERAL_TABLEVIEW_ROW_HEIGHT"));
    initSubviews();
    return true;
}

void TimerDurationListView::initSubviews() {
    const double W = bounds().width();
    setBackgroundColor(gIsIpad ? Color::clear() : Color::white(0, 0.4));
    // Half the screen's width on iPad, two thirds elsewhere, truncated: W = 320 gives w = 213.
    const double w = std::trunc(gIsIpad ? W / 2 : 2 * W / 3);
    const int last = std::max(0, gTimerCount - 2);
    // With gTimerCount 6, last is 4: slots 0 and 1 get 0.08, slots 2 and 3 get 0.5, slots 4 and 5
    // get 0.92. The max keeps last at 0 or above when there are fewer than two timers.
    const float arrow = mTimerID <= 1 ? 0.08f : mTimerID >= last ? 0.92f : 0.5f;
    // The cast picks the initWithFrame overload taking a rect, an int and a float; the height of
    // 100 is replaced once the children are laid out.
    mBorderView = makeWith<UIBorderView>(
        static_cast<bool (UIBorderView::*)(const Rect&, int, float)>(&UIBorderView::initWithFrame), Rect(0, 0, w, 100),
        static_cast<int>(UIBorderView::kAnchorLeft), arrow);
    mBorderView->setUserInteractionEnabled(true);
    addSubview(mBorderView);

    const double k = mBorderView->getCornerCapSize();
    // Inset by the corner cap on the left, right and top; 10 rows of 44 points give a 440-point
    // table.
    mTableView = make<TableView>(Rect(k, k, w - 2 * k, static_cast<double>(mVisibleRowCount) * mRowHeight));
    mTableView->setBackgroundColor(Color::clear());
    mTableView->setOpaque(false);
    mTableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mTableView->setRowHeight(mRowHeight);
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    mBorderView->addSubview(mTableView);

    // The tip shows above the first row when the list is pulled down.
    auto tip = make<Label>(Rect(0, -mRowHeight, mTableView->bounds().width(), mRowHeight));
    tip->setBackgroundColor(Color::clear());
    tip->setTextColor(Color::whiteColor());
    tip->setFont(Font::system(gIsIpad ? 15 : 11));
    tip->setTextAlignment(TextAlignment::Center);
    tip->setNumberOfLines(0);
    tip->setText(LocalizedString("Tip: drag up/down the led numbers to manually change the duration"));
    mTableView->addSubview(tip);

    Rect bf = mBorderView->frame();
    // The tip is a child of the table, so only the table counts here: k = 10 and a table ending at
    // 450 give a bubble 460 high.
    bf.size.height = k + getMaxYOfChildren();
    mBorderView->setFrame(bf);

    // The arrow points at the middle of the row, the bubble centred across the screen.
    double rowMidY = bounds().midY();
    // The row's vertical middle is converted into the list's coordinates; without a row the list's
    // own middle is used.
    if (mParentCell) rowMidY = mParentCell->convertPoint(Point(0, mParentCell->bounds().midY()), this).y;
    mBorderView->setAnchorPosition(Point(std::trunc((W - w) / 2), rowMidY));
}

// The largest bottom edge among the bubble's direct subviews, truncated; 0 with no bubble or no
// subviews.
int TimerDurationListView::getMaxYOfChildren() const {
    double maxY = 0;
    if (mBorderView)
        for (const ViewPtr& v : mBorderView->subviews()) maxY = std::max(maxY, v->frame().maxY());
    return static_cast<int>(maxY);
}

void TimerDurationListView::touchesBegan(const std::vector<Touch*>& touches, Event*) {
    // Only touches outside the table reach the list itself.
    if (mDelegate) mDelegate->timerDurationListViewDidChangedValue(this, Value());
}

std::shared_ptr<TableViewCell> TimerDurationListView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<CustomCell>(tableView.dequeueReusableCellWithIdentifier("cellID"));
    // Each new cell is set up only once; the text below is set on every reuse.
    if (!cell) {
        cell = makeWith<CustomCell>(&CustomCell::initWithStyle, TableViewCellStyle::Default, std::string("cellID"));
        cell->setBackgroundColor(Color::clear());
        cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        if (cell->cellBackground()) cell->cellBackground()->setPosition(CellBackgroundView::kSeparatorOnly);
        if (cell->selectedCellBackground()) cell->selectedCellBackground()->setPosition(CellBackgroundView::kFilled);
        if (Label* l = cell->textLabel()) {
            l->setTextColor(Color::whiteColor());
            l->setBackgroundColor(Color::clear());
            l->setFont(gIsIpad ? Font::system(24) : Font::boldSystem(16));
        }
        // A 1-point line at the row's bottom draws the separator, since the table's own separators
        // are off.
        auto line = make<View>(Rect(0, mRowHeight - 1, tableView.bounds().width(), 1));
        line->setBackgroundColor(Color::rgb255(48, 48, 48));
        line->setUserInteractionEnabled(false);
        cell->contentView()->addSubview(line);
    }
    // An index past the presets shows an empty label.
    if (Label* l = cell->textLabel()) l->setText(getStringIntervalFromIndex(indexPath.row).value_or(""));
    return cell;
}

void TimerDurationListView::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    if (gSettings[kGeneralSoundEnable].boolValue()) playClickSound(1.0f);
    // A second tap within 0.1 s replaces the first, so only the latest row is reported.
    if (mSelectTimer) mSelectTimer->invalidate();
    // Reported a moment later, so the highlight is seen; nothing happens if the list is gone by then.
    std::weak_ptr<View> weak = weak_from_this();
    mSelectTimer = Timer::scheduled(0.1, false, [weak, indexPath](Timer&) {
        if (auto self = std::static_pointer_cast<TimerDurationListView>(weak.lock())) self->performWhenSelectUnit(indexPath);
    });
}

void TimerDurationListView::performWhenSelectUnit(const IndexPath& indexPath) {
    // Deselects even when no delegate is left, for example after forgetCell; the report then stops
    // here.
    if (mTableView) mTableView->deselectRowAtIndexPath(indexPath, true);
    if (!mDelegate) return;
    Value v = Value::dictionary();
    v.set("timerID", mTimerID);
    // Row 6, for example, reports 300 seconds.
    v.set("timeInterval", getIntervalFromIndex(indexPath.row));
    mDelegate->timerDurationListViewDidChangedValue(this, v);
}
