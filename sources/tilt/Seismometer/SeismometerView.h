#pragma once
// The seismometer: a drum recorder on the accelerometer. Each sample is high-pass filtered
// and the deflection along the enabled axes is drawn on chart paper that scrolls under a lamp.
// The recorder can be stopped and dragged back through its history, an alarm rings above a
// threshold after a 3-2-1-0 arming countdown, and every raw sample is logged as CSV and can be
// mailed as a zip archive.
#include <array>
#include <memory>
#include <optional>

#include "Common/ActionView.h"
#include "Common/BaseView.h"
#include "Common/CustomAlertView.h"
#include "Common/DataLogMailer.h"
#include "Common/HoleScreenView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/ToolViewController.h"
#include "Common/Utilities.h"
#include "platform/devices/MotionManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tilt/Seismometer/CountDownClockView.h"
#include "tilt/Seismometer/GraphView.h"

class SeismometerView : public BaseView,
                        public CountDownDelegate,
                        public ActionViewDelegate,
                        public CustomAlertViewDelegate {
public:
    static constexpr int kWarmUpSamples = 11;
    static constexpr int ACTION_ID_SEND_DATA_TO_EMAIL = 0;
    static constexpr int ACTION_ID_CLEAR_GRAPH = 1;
    static constexpr int ACTION_ID_CLOSE = 2;

    ~SeismometerView() override;
    bool initWithFrame(const Rect& frame) override;
    void initNotifications() override;
    void initInfo() override;
    void initSubviews() override;
    void initAccelerometer();

    // ---- Sensor ----
    void startAccelerometer();
    void stopAccelerometer();
    void outputAccelerationData(const Acceleration& a);
    void updateAcceleration(AccelerationSample* sample);

    // ---- Recorder and axes ----
    void onStartStop();
    void toggleAxisX();
    void toggleAxisY();
    void toggleAxisZ();
    void updateAxisButtonState();
    bool isSeismometerWriting() const;
    void startWriting();
    void stopWriting();
    void animationStopped(const std::string& animationId, bool finished);

    // ---- Alarm ----
    void onToogleAlarm();
    void showAlarmLine(bool show);
    void startCountdown();
    void stopCountdown();
    void onAlarm();
    void showAlarmBigButton();
    void hideAlarmBigButton();
    void countDownFinished() override;
    void countDownClicked() override;
    // The threshold of the stored level and scale on this device (0: none).
    static int currentAlarmThreshold();

    // ---- Paper, panel and alerts ----
    void moveGraph(const Value& distance);
    void openActionView();
    void closeActionView();
    void actionView(ActionView* actionView, int actionId) override;
    void showClearGraphConfirmView();
    // OK on the confirmation clears the graph and the log at once; its fade-out then resumes.
    void alertViewClickedButton(CustomAlertView* alertView, int clickedButtonAtIndex) override;
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;

    // ---- Data log and export ----
    void initDataFiles();
    void sendDataViaEmail();
    // Rows could not be written to the log: the instrument pauses under an alert saying so.
    void showLogWriteFailed();
    // The log's mailer (its alerts resume the instrument), made on first use.
    DataLogMailer* mailer();

    // ---- Shell and settings ----
    void pause() override;
    void resume() override;
    void updateSettingsChanged() override;
    std::vector<HelpTip> helpTips() override;
    void layoutControls() override;
    // The view itself takes no touches; only its controls, the graph and the clocks do.
    void touchesBegan(const std::vector<Touch*>&, Event*) override {}
    void touchesMoved(const std::vector<Touch*>&, Event*) override {}
    void touchesEnded(const std::vector<Touch*>&, Event*) override {}

    // ---- Read by tests and the script driver ----
    GraphView* graphView() const { return mGraphView.get(); }
    AlarmLineView* alarmLine() const { return mAlarmLine.get(); }
    OxyzView* oxyzView() const { return mOxyzView.get(); }
    HoleScreenView* holeView() const { return mHoleView.get(); }
    View* paperView() const { return mPaperView.get(); }
    ImageView* laserLamp() const { return mLaserLamp.get(); }
    ImageView* laser() const { return mLaser.get(); }
    CountDownClockView* countdownClock() const { return mClock.get(); }
    CountDownClockView* stopButton() const { return mStopButton.get(); }
    ActionView* actionPanel() const { return mActionView.get(); }
    Button* startStopButton() const { return mStartStopButton.get(); }
    Button* alarmButton() const { return mAlarmButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    QXMultiStateButton* axisButton(int i) const { return (i >= 0 && i < 3) ? mAxisButton[i].get() : nullptr; }
    bool isMachineReady() const { return mMachineReady; }
    bool isAlarmReady() const { return mAlarmReady; }
    bool isPaused() const { return mPaused; }
    int sampleCount() const { return mSampleCount; }
    int paperRepeatLength() const { return PAPER_REPEAT_LENGTH; }
    const AccelerationSample& gravityEstimate() const { return acc; }
    const AccelerationSample& lastSample() const { return mAcceleration; }
    bool isAccelerometerActive() const { return motionManager && motionManager->isAccelerometerActive(); }
    double sampleInterval() const { return motionManager ? motionManager->accelerometerUpdateInterval() : 0; }

private:
    std::shared_ptr<Button> twoStateButton(const char* image);
    void setStartStopImage(bool locked);
    bool penShouldPlay() const;
    void updatePenSound();
    // Keeps a view that is being taken away alive until the current event is over.
    static void releaseLater(std::shared_ptr<View> view);

    int PAPER_REPEAT_LENGTH = 0;
    int PAPER_START_Y_POSITION = 0;
    std::shared_ptr<AlarmLineView> mAlarmLine;
    std::shared_ptr<OxyzView> mOxyzView;
    std::shared_ptr<ImageView> mLaserLamp;
    std::shared_ptr<ImageView> mLaser;
    ViewPtr mPaperView;
    std::shared_ptr<HoleScreenView> mHoleView;
    ViewPtr mHeaderBarView;
    std::shared_ptr<Button> mMenuButton, mInfoButton, mStartStopButton, mAlarmButton;
    std::array<std::shared_ptr<QXMultiStateButton>, 3> mAxisButton;
    std::shared_ptr<GraphView> mGraphView;
    bool mMachineReady = false;
    std::shared_ptr<CountDownClockView> mClock;
    std::shared_ptr<CountDownClockView> mStopButton;
    bool mAlarmReady = false;
    std::shared_ptr<ActionView> mActionView;
    std::weak_ptr<CustomAlertView> mAlertClearAll;
    std::shared_ptr<DataLogMailer> mMailer;
    AccelerationSample mAcceleration;
    AccelerationSample acc;  // x, y, z: the filter's running gravity estimate
    int mSampleCount = 0;
    bool mPaused = false;
    std::unique_ptr<MotionManager> motionManager;
};

class SeismometerViewController : public ToolViewControllerOf<SeismometerView> {};

// The date of the last time-stamped sample (none at start and after the view is released).
std::optional<double> seismometerLastStampDate();
