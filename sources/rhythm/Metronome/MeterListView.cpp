/*
 * Shows a fixed list of time signatures and writes the chosen one into the metronome settings.
 * initInfo copies the list and row size before the base view builds the bubble.
 * initSubviewsOfBorderView then adds the table, selects the stored row and fits the bubble to it.
 * Each entry is split at its slash into a meter and a sub-beat, and storedRow joins those settings
 * the same way to find the checked row.
 */
#include "rhythm/Metronome/MeterListView.h"

#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "rhythm/Metronome/MetronomePanelSupport.h"
#include "rhythm/Metronome/MetronomeSettings.h"

const std::vector<std::string>& MeterListView::meterList() {
    // Every entry holds exactly one slash, since selection splits it there.
    static const std::vector<std::string> list = {"1/2",  "2/2",  "3/2",  "4/2",  "5/2",  "6/2",  "7/2",  "8/2",
                                                  "9/2",  "10/2", "11/2", "12/2", "13/2", "1/4",  "2/4",  "3/4",
                                                  "4/4",  "5/4",  "6/4",  "7/4",  "8/4",  "9/4",  "10/4", "11/4",
                                                  "12/4", "13/4", "3/8",  "6/8",  "9/8",  "12/8"};
    return list;
}

bool MeterListView::initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint) {
    initInfo();
    return BaseActionView::initWithFrame(frame, leftMargin, rightMargin, anchorPoint);
}

void MeterListView::initInfo() {
    mVisibleRowCount = 8;
    const int h = dimenInt("GENERAL_TABLEVIEW_ROW_HEIGHT");
    mRowHeight = h > 0 ? h : 36;
    mMeterList = meterList();
}

void MeterListView::initSubviewsOfBorderView() {
    const int k = static_cast<int>(mBorderView->getCornerCapSize());
    mTableView = make<TableView>(Rect(k, k, mWidth - 2 * k - mLeftMargin - mRightMargin, mVisibleRowCount * mRowHeight));
    mTableView->setBackgroundColor(Color::clear());
    mTableView->setOpaque(false);
    mTableView->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mTableView->setRowHeight(mRowHeight);
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    mBorderView->addSubview(mTableView);
    // This must come after the table is created, since selectedRow does nothing without a table.
    selectedRow();
    setHeight(*mBorderView, getMaxYOfChildren() + k);
}

int MeterListView::storedRow() {
    // e.g. meter 6 and sub-beat 8 give "6/8", which is row 27.
    const std::string stored = gSettings[kSettingMetronomeMeter].stringValue() + "/" + gSettings[kSettingMetronomeSubBeat].stringValue();
    int row = -1;
    const auto& list = meterList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == stored) row = static_cast<int>(i);
    return row;
}

void MeterListView::selectedRow() {
    if (!mTableView) return;
    const int row = storedRow();
    // A stored meter not in the list falls back to row 0, so a row is still selected.
    const IndexPath ip(0, row < 0 ? 0 : row);
    mTableView->selectRowAtIndexPath(ip, false, TableViewScrollPosition::None);
    mTableView->scrollToRowAtIndexPath(ip, TableViewScrollPosition::Bottom, false);
}

std::shared_ptr<TableViewCell> MeterListView::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    auto cell = MetronomePanels::listCell(table, mRowHeight);
    const std::string& text = mMeterList[size_t(ip.row)];
    cell->textLabel()->setText(text);
    // The mark is worked out from the settings for every cell, so a reused cell gets its mark set
    // again.
    if (ip.row == storedRow()) cell->setCheckMark();
    else cell->setUnCheck();
    return cell;
}

void MeterListView::didSelectRowAtIndexPath(TableView& table, const IndexPath& ip) {
    for (int i = 0; i < static_cast<int>(mMeterList.size()); ++i) {
        // Rows with no cell are skipped here and take their mark from cellForRowAtIndexPath, which
        // reads the settings just saved.
        auto* cell = dynamic_cast<CustomCell*>(table.cellForRowAtIndexPath(IndexPath(0, i)));
        if (i == ip.row) {
            MetronomePanels::playClick();
            if (cell) cell->setCheckMark();
            const std::string& text = mMeterList[size_t(i)];
            const size_t slash = text.find('/');
            // e.g. "12/8" stores meter "12" and sub-beat "8" as strings.
            gSettings.set(kSettingMetronomeMeter, Value(text.substr(0, slash)));
            gSettings.set(kSettingMetronomeSubBeat, Value(text.substr(slash + 1)));
            MetronomeSettings::save();
        } else if (cell) {
            cell->setUnCheck();
        }
    }
    // The delegate hears true even when the chosen row was already stored.
    if (mDelegate) mDelegate->meterListView(this, true);
}

void MeterListView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* t : touches) {
        if (t->view() != this) continue;
        MetronomePanels::playClick();
        // A touch on the panel itself reports no change.
        if (mDelegate) mDelegate->meterListView(this, false);
        return;
    }
}
