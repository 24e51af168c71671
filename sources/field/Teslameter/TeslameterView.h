#pragma once
// The teslameter: samples the magnetometer's raw field on a timer and shows the three
// components and the magnitude in microtesla or milligauss on green LED labels, a scale tape
// sliding under a fixed pointer, a 30-second history graph with the alarm threshold, an alarm
// (looping sound and red overlay) at or above the threshold, and a CSV log of every sample that
// it mails as a zip archive.
#include <array>
#include <memory>

#include "Common/ActionView.h"
#include "Common/BaseView.h"
#include "Common/CustomAlertView.h"
#include "Common/DataLogMailer.h"
#include "Common/HoleScreenView.h"
#include "Common/ToolViewController.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "field/Teslameter/FakeScrollView.h"
#include "field/Teslameter/TeslameterGraphView.h"
#include "platform/devices/LocationManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class TeslameterView : public BaseView,
                       public ActionViewDelegate,
                       public CustomAlertViewDelegate,
                       public LocationManagerDelegate {
public:
    static constexpr int ACTION_ID_SEND_DATA_TO_EMAIL = 0;
    static constexpr int ACTION_ID_CLEAR_GRAPH = 1;
    static constexpr int ACTION_ID_CLOSE = 2;

    ~TeslameterView() override;
    bool initWithFrame(const Rect& frame) override;
    void initNotifications() override;
    void initSubviews() override;
    void initLocationManager();
    void initDataFiles();

    // ---- Running ----
    void start();
    void pause() override;
    void resume() override;
    void onStartStop();
    void updateButtonState();
    // One sample: readouts, alarm, tape, history, log.
    void displayData();

    // ---- Readouts and alarm ----
    void updateLabels();
    void layoutLabels();
    void showAlertView();
    void hideAlertView();
    void showThresholdLine(bool show);
    // The X/Y/Z readings' text, in the graph's coordinates (the threshold line keeps off it).
    Rect xyzReadoutsRect() const;
    void moveCaroView();
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>&, Event*) override {}

    // ---- Popup, alerts, export ----
    void openActionView();
    void closeActionView();
    void actionView(ActionView* actionView, int actionId) override;
    void showClearGraphConfirmView();
    // OK on the confirmation clears the history at once; its fade-out then resumes.
    void alertViewClickedButton(CustomAlertView* alertView, int clickedButtonAtIndex) override;
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;
    void sendDataViaEmail();
    // Rows could not be written to the log (a full disk): paused behind the alert that says so,
    // recording again after its OK.
    void showLogWriteFailed();

    // ---- Shell, settings, orientation ----
    void updateSettingsChanged() override;
    void rotateViewToOrientation(int orientation, bool animated) override;
    std::vector<HelpTip> helpTips() override;
    // The tape's scale moves under the pointer: all of it is read, not only where its numbers
    // stand now.
    std::vector<Rect> helpReadingRects() override;
    void layoutControls() override;
    bool locationManagerShouldDisplayHeadingCalibration(LocationManager&) override { return false; }
    void locationManagerDidFailWithError(LocationManager& manager, int code) override;

    // ---- Read by tests and the script driver ----
    bool isRunning() const { return mIsRunning; }
    bool isUserRunning() const { return mUserRunning; }
    bool isMagnetometerAvailable() const { return mIsMagnetometerAvailable; }
    bool isAlarmShown() const { return mAlertView && !mAlertView->isHidden(); }
    double samplingPeriod() const { return mTimer ? mTimer->timeInterval() : 0; }
    LedScreenView* ledFrameView() const { return mLedFrameView.get(); }
    HoleScreenView* graphScreen() const { return mGraphLedScreen.get(); }
    TeslameterGraphView* graphView() const { return mGraphView.get(); }
    TeslameterIndexView* indexView() const { return mIndexView.get(); }
    ThresholdLineView* thresholdLine() const { return mThresholdLine.get(); }
    FakeScrollView* tape() const { return mFakeScrollView.get(); }
    View* caroView() const { return mCaroView.get(); }
    ImageView* alarmOverlay() const { return mAlertView.get(); }
    ActionView* actionPanel() const { return mActionView.get(); }
    Button* startStopButton() const { return mStartStopButton.get(); }
    Label* unsupportedLabel() const { return mUnsupportedAlertLabel.get(); }
    Label* xyzLabel(int i) const { return (i >= 0 && i < 3) ? mXYZLabels[i].get() : nullptr; }
    Label* unitLabel() const { return mLabelArray[0].get(); }
    Label* valueLabel() const { return mLabelArray[1].get(); }
    LocationManager* locationManager() const { return mLocationManager.get(); }
    DataLogMailer* mailer() const { return mMailer.get(); }
    double caroStartX() const { return mCaroStartX; }
    int openPopups() const { return mPopups.openCount(); }

private:
    std::shared_ptr<Button> twoStateButton(const char* image);
    std::shared_ptr<UILabel_VerticalAlignmentSupported> ledLabel(const Font& font);
    static void releaseLater(std::shared_ptr<View> view);
    DataLogMailer* ensureMailer();
    void placeThresholdLine();

    std::shared_ptr<LedScreenView> mLedFrameView;
    std::shared_ptr<HoleScreenView> mGraphLedScreen;
    std::shared_ptr<ThresholdLineView> mThresholdLine;
    std::shared_ptr<TeslameterGraphView> mGraphView;
    std::shared_ptr<FakeScrollView> mFakeScrollView;
    ViewPtr mCaroView, mCaroMaskView;
    std::shared_ptr<TeslameterIndexView> mIndexView;
    std::shared_ptr<DotHoleScreenView> mMeterLedScreen;
    std::shared_ptr<ImageView> mHandView;
    std::shared_ptr<NinePatchImageView> mBottomLedScreen;
    ViewPtr mBottomDotBackgroundView, mStripeView;
    ViewPtr mHeaderBarView;
    std::shared_ptr<Label> mUnsupportedAlertLabel;
    std::shared_ptr<Button> mInfoButton, mMenuButton, mStartStopButton;
    std::shared_ptr<ImageView> mAlertView;
    std::weak_ptr<CustomAlertView> mAlertClearAll;
    std::shared_ptr<ActionView> mActionView;
    std::array<std::shared_ptr<UILabel_VerticalAlignmentSupported>, 3> mXYZLabels;
    std::array<std::shared_ptr<UILabel_VerticalAlignmentSupported>, 2> mLabelArray;  // unit, magnitude
    std::shared_ptr<Timer> mTimer;
    std::unique_ptr<LocationManager> mLocationManager;
    std::shared_ptr<DataLogMailer> mMailer;
    // The action panel, the clear confirmation and the export pause it while any is open.
    PopupPause mPopups{[this] { pause(); }, [this] { resume(); }};
    bool mClearAlertOpen = false;
    double mCaroStartX = 10;
    bool mIsRunning = false;
    bool mUserRunning = true;
    bool mIsMagnetometerAvailable = false;
};

class TeslameterViewController : public ToolViewControllerOf<TeslameterView> {};
