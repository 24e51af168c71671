#pragma once
// The setlist's load panel: the presets in a list with Delete (after a confirmation), Load and
// Cancel. Load and Delete are enabled only for a selected preset that can be loaded / exists.
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseActionView.h"
#include "Common/CustomAlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class LoadView;

class LoadViewDelegate {
public:
    virtual ~LoadViewDelegate() = default;
    // True when a preset was loaded into the settings.
    virtual void loadView(LoadView* panel, bool didChangedValue) = 0;
};

class LoadView : public BaseActionView, public TableViewDataSource, public TableViewDelegate, public CustomAlertViewDelegate {
public:
    enum { kDeleteTag = 1, kLoadTag = 2, kCancelTag = 3 };
    enum { kNameLabelTag = 1, kValuesLabelTag = 2, kGlyphLabelTag = 3 };
    // Room kept between a row's name and its values.
    static constexpr double kNameGap = 6;

    ~LoadView() override;
    bool initWithFrame(const Rect& frame, int leftMargin, int rightMargin, Point anchorPoint) override;
    using BaseActionView::initWithFrame;
    void initInfo() override;
    void initSubviewsOfBorderView() override;
    void initButtons();
    static int currentPresetIndex();
    void updateButtonState();

    int numberOfRowsInSection(TableView&, int) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, const IndexPath& ip) override;
    double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return mRowHeight; }
    double heightForHeaderInSection(TableView&, int) override { return 0; }
    void didSelectRowAtIndexPath(TableView& table, const IndexPath& ip) override;

    void onClick(Button* button);
    void showAlert();
    void alertView(CustomAlertView* alert, int didDismissWithButtonIndex) override;
    void delItem();
    // Stores the selected preset's fields when it can be loaded; false otherwise.
    bool loadPreset();
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;

    LoadViewDelegate* delegate() const { return mDelegate; }
    void setDelegate(LoadViewDelegate* d) { mDelegate = d; }
    int selectedRow() const { return mRowSelect; }
    TableView* tableView() const { return mTableView.get(); }
    Button* button(int tag) const;
    Label* noticeLabel() const { return mNoticeLabel.get(); }
    CustomAlertView* alert() const { return mAlertView.lock().get(); }

private:
    bool rowIsLoadable(int row) const;

    std::weak_ptr<CustomAlertView> mAlertView;
    std::shared_ptr<TableView> mTableView;
    std::vector<std::shared_ptr<Button>> mButtons;
    int mRowSelect = -1;
    std::shared_ptr<Label> mNoticeLabel;
    int mVisibleRowCount = 5;
    int mRowHeight = 36;
    LoadViewDelegate* mDelegate = nullptr;
};
