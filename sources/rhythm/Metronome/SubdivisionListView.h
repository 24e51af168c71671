#pragma once
// The subdivision list: four note glyphs (one to four events a beat) in a bubble beside the
// subdivision key. Choosing one stores it and saves the settings file. While it is open the help
// bubbles hide.
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/UIBorderView.h"
#include "platform/ui/TableView.h"

class SubdivisionListView;

class SubdivisionListViewDelegate {
public:
    virtual ~SubdivisionListViewDelegate() = default;
    virtual void subdivisionListView(SubdivisionListView* list, bool didChangedValue) = 0;
};

class SubdivisionListView : public BaseView, public TableViewDataSource, public TableViewDelegate, public HelpOverlay {
public:
    static constexpr int kGlyphLabelTag = 3;

    bool initWithFrame(const Rect& frame, Point anchorPoint);
    using BaseView::initWithFrame;
    void initInfo() override;
    void initSubviews() override;
    void initSubviewsOfBorderView();
    int getMaxYOfChildren() const;
    void selectedRow();

    int numberOfRowsInSection(TableView&, int) override { return 4; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override;
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return mRowHeight; }
    void didSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    // The backdrop is its colour alone, as the panels' (no background picture): nothing of its
    // own to draw.
    void drawRect(Canvas& canvas, const Rect& rect) override {}
    bool hasCustomDrawing() const override { return false; }

    SubdivisionListViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(SubdivisionListViewDelegate* d) { mDelegate = d; }
    TableView* tableView() const { return mTableView.get(); }
    UIBorderView* borderView() const { return mBorderView.get(); }

private:
    std::shared_ptr<TableView> mTableView;
    std::vector<std::string> mSubdivisionList;
    int mVisibleRowCount = 4;
    int mRowHeight = 36;
    Point mArrowPosition;
    std::shared_ptr<UIBorderView> mBorderView;
    int mWidth = 0;
    SubdivisionListViewDelegate* mDelegate = nullptr;
};
