#pragma once
// The preset list a tap on a timer row opens over the timers screen: a bubble whose arrow points
// at the row, holding the seventeen preset durations. A choice is reported 0.1 s later (after
// the row's highlight was seen); a touch outside the table reports none. The list never closes
// itself: the row removes it when the report arrives.
#include <memory>

#include "Common/BaseView.h"
#include "Common/UIBorderView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "time/Timer/TimerPresets.h"

class TimerCell;
class TimerDurationListView;

class TimerDurationListViewDelegate {
public:
    virtual ~TimerDurationListViewDelegate() = default;
    // {"timerID": slot, "timeInterval": seconds}, or null when dismissed without a choice.
    virtual void timerDurationListViewDidChangedValue(TimerDurationListView* list, const Value& value) {}
};

// While it is open the timers' help bubbles hide, as they do over the keypad.
class TimerDurationListView : public View, public TableViewDataSource, public TableViewDelegate, public HelpOverlay {
public:
    // The presets table, shared with the settings page and the option picker.
    static double getIntervalFromIndex(int index) { return TimerPresets::getIntervalFromIndex(index); }
    static std::optional<std::string> getStringIntervalFromIndex(int index) { return TimerPresets::getStringIntervalFromIndex(index); }
    static int getStringIntervalCount() { return TimerPresets::getStringIntervalCount(); }

    ~TimerDurationListView() override;
    // frame: the timers screen's bounds; the row that opened the list (not retained).
    bool initWithFrameAndTimerCell(const Rect& frame, TimerCell* cell);
    void initSubviews();
    int getMaxYOfChildren() const;

    void setDelegate(TimerDurationListViewDelegate* delegate) { mDelegate = delegate; }
    TimerDurationListViewDelegate* delegate() const { return mDelegate; }
    int timerID() const { return mTimerID; }
    UIBorderView* borderView() const { return mBorderView.get(); }
    TableView* tableView() const { return mTableView.get(); }
    // The parent row; forgotten when the row goes, so a late choice does nothing.
    void forgetCell() { mParentCell = nullptr; mDelegate = nullptr; }

    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void didMoveToSuperview() override {
        View::didMoveToSuperview();
        HelpOverlay::arrived(this);
    }
    void willMoveToSuperview(View* newSuperview) override {
        View::willMoveToSuperview(newSuperview);
        HelpOverlay::leaving(this, newSuperview);
    }

    int numberOfSectionsInTableView(TableView& tableView) override { return 1; }
    int numberOfRowsInSection(TableView& tableView, int section) override { return getStringIntervalCount(); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override { return mRowHeight; }
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void performWhenSelectUnit(const IndexPath& indexPath);

private:
    std::shared_ptr<TableView> mTableView;
    int mTimerID = 0;
    std::shared_ptr<UIBorderView> mBorderView;
    TimerCell* mParentCell = nullptr;
    int mVisibleRowCount = 10;
    int mRowHeight = 40;
    TimerDurationListViewDelegate* mDelegate = nullptr;
    std::shared_ptr<Timer> mSelectTimer;
};
