#pragma once
// The stopwatch: a large LED of the total running time and a small one of the current lap (its
// digits dark in split mode), a label naming the mode, the table of recorded laps or splits
// (newest first, never fewer than nine rows) and four keys in two trays: Start/Pause, E-mail,
// Lap/Split/Reset and the mode switch.
//
// The time runs on the wall clock: the menu, the settings screen, the background and quitting
// leave the engine alone. The session is saved after every start, pause, resume, lap, split and
// reset, when the shell says so and when the view goes; it is taken up at creation when
// "Keep Running When App Closed" is on.
#include <memory>
#include <string>

#include "Common/BaseView.h"
#include "Common/CustomAlertView.h"
#include "Common/HoleScreenView.h"
#include "Common/ToolViewController.h"
#include "app/ToolRegistry.h"
#include "platform/services/MailComposer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "time/Common/LEDView.h"
#include "time/StopWatch/CStopWatch.h"

class StopWatchView : public BaseView,
                      public CStopWatchDelegate,
                      public TableViewDataSource,
                      public TableViewDelegate,
                      public CustomAlertViewDelegate,
                      public ToolSessionSaving {
public:
    static constexpr int kFooterViewTag = 1982;
    static constexpr int kRowLabelTag = 1999;
    static constexpr int kMinimumRows = 9;
    static constexpr double kSmallLEDScale = 0.43;

    ~StopWatchView() override;
    bool initWithFrame(const Rect& frame) override;
    void initInfo() override;
    void initSubviews() override;

    // ---- Engine ----
    void stopWatch(CStopWatch* engine, double elapsedSeconds) override;
    CStopWatch* engine() const { return mStopWatch.get(); }

    // ---- Keys ----
    void onStartStop();
    void onLapSplitReset();
    void onSwitchMode();
    void modeLabelClicked();
    void updateButtonsState();
    void updateStartStopButtonState();
    void updateLapSplitButtonState();
    void updateSwitchModeButton();

    // ---- Table ----
    void updateFooterViewPosition();
    int numberOfSectionsInTableView(TableView& tableView) override { return 1; }
    int numberOfRowsInSection(TableView& tableView, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override;
    void willDisplayCell(TableView& tableView, TableViewCell& cell, const IndexPath& indexPath) override;
    // The text of row r as the table shows it ("" below the last entry).
    std::string rowText(int row) const;

    // ---- Report by e-mail ----
    void onMail();
    void formatMail();
    void showMailComposer();
    void displayComposerSheet();
    void mailComposeControllerDidFinish(MailComposeViewController* controller, MailComposeResult result,
                                        const std::string& error);
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;
    const std::string& mailSubject() const { return mMailSubject; }
    const std::string& mailBody() const { return mMailBody; }

    // ---- Help, orientation, banner, shell ----
    std::vector<HelpTip> helpTips() override;
    std::vector<Rect> helpKeptReadingRects() override;
    // The table come to rest: the help is placed again off the rows it shows now.
    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) override;
    void rotateViewToOrientation(int orientation, bool animated) override;
    void onOrientationChanged(const Notification& notification) override;
    void layoutControls() override;
    void saveSession() override;
    // The shell sends this instrument neither; the engine keeps running whatever covers it.
    void pause() override {}
    void resume() override {}
    void updateSettingsChanged() override {}

    // ---- Read by tests and the script driver ----
    LEDView* mainLED() const { return mLEDView.get(); }
    LEDView* smallLED() const { return mSmallLEDView.get(); }
    Button* startStopButton() const { return mStartStopButton.get(); }
    Button* mailButton() const { return mMailButton.get(); }
    Button* lapSplitButton() const { return mLapSplitButton.get(); }
    Button* switchModeButton() const { return mSwitchModeButton.get(); }
    Button* modeLabel() const { return mSwitchModeTitleButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    TableView* table() const { return mLapSplitTable.get(); }
    ImageView* leftDitch() const { return mLeftDitchView.get(); }
    ImageView* rightDitch() const { return mRightDitchView.get(); }
    View* ledScreen() const { return mLedFrameView.get(); }
    View* tableScreen() const { return mHoleView.get(); }
    MailComposeViewController* composer() const { return mComposer.lock().get(); }
    CustomAlertView* mailAccountAlert() const { return mConfigMailAccountAlert.lock().get(); }
    CustomAlertView* mailFailedAlert() const { return mMailFailedAlert.lock().get(); }
    static bool isSplitMode();

private:
    std::shared_ptr<Button> keyButton(const std::string& image);
    void setKeyImage(Button& button, const std::string& image);
    void playIfAudible(void (*sound)(float));
    void reloadTable();
    Rect paperAboveRect() const;
    void showMailFailedAlert(const std::string& reason);

    std::shared_ptr<CStopWatch> mStopWatch;
    std::shared_ptr<LEDView> mLEDView;
    std::shared_ptr<LEDView> mSmallLEDView;
    std::shared_ptr<Button> mStartStopButton;
    std::shared_ptr<Button> mMailButton;
    std::shared_ptr<Button> mLapSplitButton;
    std::shared_ptr<Button> mSwitchModeButton;
    std::shared_ptr<TableView> mLapSplitTable;
    std::shared_ptr<ImageView> mLeftDitchView, mRightDitchView;
    std::shared_ptr<DotHoleScreenView> mLedFrameView;
    std::shared_ptr<HoleScreenView> mHoleView;
    std::shared_ptr<Button> mInfoButton, mMenuButton;
    std::shared_ptr<Button> mSwitchModeTitleButton;
    ViewPtr mModeDotsView;
    ViewPtr mTopPatternView;
    std::string mMailBody, mMailSubject;
    std::weak_ptr<CustomAlertView> mConfigMailAccountAlert;
    std::weak_ptr<CustomAlertView> mMailFailedAlert;
    std::weak_ptr<MailComposeViewController> mComposer;
    double mRowHeight = 30;
};

class StopWatchViewController : public ToolViewControllerOf<StopWatchView> {
protected:
    ToolViewFrame toolViewFrame() const override { return ToolViewFrame::ScreenWidthByHeight; }
};
