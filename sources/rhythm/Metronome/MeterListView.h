#pragma once
// The meter list: the 30 time signatures in a bubble below the main display. Choosing one
// stores its meter and sub-beat and saves the settings file; a touch on the dimmed backdrop
// closes it without a change.
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseActionView.h"
#include "platform/ui/TableView.h"

class MeterListView;

class MeterListViewDelegate {
public:
    virtual ~MeterListViewDelegate() = default;
    virtual void meterListView(MeterListView* list, bool didChangedValue) = 0;
};

class MeterListView : public BaseActionView, public TableViewDataSource, public TableViewDelegate {
public:
    static const std::vector<std::string>& meterList();

    bool initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint) override;
    using BaseActionView::initWithFrame;
    void initInfo() override;
    void initSubviewsOfBorderView() override;
    void selectedRow();

    int numberOfRowsInSection(TableView&, int) override { return static_cast<int>(mMeterList.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override;
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return mRowHeight; }
    void didSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;

    MeterListViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(MeterListViewDelegate* d) { mDelegate = d; }
    TableView* tableView() const { return mTableView.get(); }
    // The row of the stored meter and sub-beat (the last such row), -1 when none matches.
    static int storedRow();

private:
    std::shared_ptr<TableView> mTableView;
    std::vector<std::string> mMeterList;
    int mVisibleRowCount = 8;
    int mRowHeight = 36;
    MeterListViewDelegate* mDelegate = nullptr;
};
