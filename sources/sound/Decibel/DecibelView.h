#pragma once
// The sound-level meter: a needle gauge with the current level on LED digits under a caption
// naming a typical sound of that loudness, the peak and the maximum on smaller digits, a
// start/stop key and the history graph of the last 15 seconds. The view is the engine's
// delegate; a tap on the graph offers the log's e-mail export and clearing the history.
//
// The camera key at the top left opens the photo mode over the meter, which then takes the
// engine's delegate slot while it is shown (the engine keeps running).
#include <memory>
#include <string>

#include "Common/ActionView.h"
#include "Common/BaseView.h"
#include "Common/CustomAlertView.h"
#include "Common/DataLogMailer.h"
#include "Common/HoleScreenView.h"
#include "Common/ToolViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "sound/Decibel/DecibelCore.h"
#include "sound/Decibel/DecibelGraphView.h"
#include "sound/Decibel/DecibelLEDView.h"

class DecibelCameraViewController;

class DecibelView : public BaseView,
                    public DecibelDelegate,
                    public ActionViewDelegate,
                    public CustomAlertViewDelegate {
public:
    static constexpr int ACTION_ID_SEND_DATA_TO_EMAIL = 0;
    static constexpr int ACTION_ID_CLEAR_GRAPH = 1;
    static constexpr int ACTION_ID_CLOSE = 2;
    // The log's files in the sandbox's tmp folder: "DecibelData.csv" and "DecibelData.zip".
    static constexpr const char* kDataLogName = "DecibelData";
    // The needle's swing to each reading shows in steps this many a second: it swings up to
    // ten times a second, each swing lasting nine tenths of the poll interval, so at the
    // fastest poll a swing shows two steps and its end beside the readouts' own frame. Steps at
    // the display's rate would triple the frames (each one the needle's rectangle resampled)
    // for a swing that looks alike.
    static constexpr double kNeedleStepsPerSecond = 20;

    ~DecibelView() override;
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void initNotifications() override;

    // ---- Engine ----
    void onMicrophoneInitSuccessful() override;
    void onMicrophoneAccessDenied() override;
    void updateWithCurrentValue(float current, float average, float peak, float max) override;

    // ---- Shell ----
    void pause() override;
    void resume() override;

    // ---- Controls ----
    void startStopDecibel();
    void startDecibel();
    void pauseDecibel();
    void openActionView();
    void closeActionView();
    void actionView(ActionView* actionView, int actionId) override;
    void showClearGraphConfirmView();
    void showResetMaxValueConfirmView();
    // OK on either confirmation clears at once; its fade-out then resumes.
    void alertViewClickedButton(CustomAlertView* alertView, int clickedButtonAtIndex) override;
    void alertView(CustomAlertView* alertView, int didDismissWithButtonIndex) override;
    void reset();

    // ---- Readouts ----
    void updateValueDecibel();
    void displayValueDecibel();
    void decibelMeterAnalog(double level);
    void updateSoundLevel(double level);
    // The caption for a level (through the strings table).
    static std::string soundLevelReference(double level);
    // The needle's angle in radians for a level (0 dB at -0.9666, 55 dB upright).
    static double needleAngle(double level);

    // ---- Photo mode ----
    void onPhonoshot();
    void closePhonoshot();
    DecibelCameraViewController* phonoshotController() const { return mPhonoshotController.get(); }
    Button* cameraButton() const { return mCameraButton.get(); }

    // ---- Export ----
    void sendDataViaEmail();

    // ---- Failure ----
    void showAlert();

    // ---- Layout, help, touches ----
    void layoutControls() override;
    std::vector<HelpTip> helpTips() override;
    std::vector<Rect> helpReadingRects() override;
    std::vector<Rect> helpKeptReadingRects() override;
    View* touchTarget() const override { return mBottomLedScreen.get(); }
    void onTouchUp(Point location) override;

    // ---- Read by tests and the script driver ----
    DecibelGraphView* graphView() const { return mGraphView.get(); }
    DecibelLEDView* currentLabel() const { return mCurrentLabel.get(); }
    DecibelLEDView* peakLabel() const { return mPeakLabel.get(); }
    DecibelLEDView* maxLabel() const { return mMaxLabel.get(); }
    Label* soundLevelReferenceLabel() const { return mSoundLevelReferenceLabel.get(); }
    ImageView* handView() const { return mHandView.get(); }
    ImageView* gaugeView() const { return mGaugeView.get(); }
    ImageView* maxView() const { return mMaxView.get(); }
    ImageView* peakView() const { return mPeakView.get(); }
    Button* startStopButton() const { return mStartStopButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    HoleScreenView* topLedScreen() const { return mTopLedScreen.get(); }
    DotHoleScreenView* gaugeLedScreen() const { return mGaugeLedScreen.get(); }
    View* faceView() const { return mFaceView.get(); }
    DotHoleScreenView* bottomLedScreen() const { return mBottomLedScreen.get(); }
    ActionView* actionPanel() const { return mActionView.get(); }
    Label* unsupportedAlertLabel() const { return mUnsupportedAlertLabel.get(); }
    CustomAlertView* clearGraphAlert() const { return mClearGraphConfirmAlert.lock().get(); }
    CustomAlertView* clearMaxAlert() const { return mClearMaxAlert.lock().get(); }
    DataLogMailer* mailer() const { return mMailer.get(); }
    bool previousState() const { return mPreviousState; }
    double sensitiveValue() const { return mSensitiveValue; }
    double shownCurrentValue() const { return mCurrentValue; }
    double shownPeakValue() const { return mPeakValue; }
    double shownMaxValue() const { return mMaxValue; }
    // The needle's angle as last set (radians).
    double handAngle() const { return mHandAngle; }

private:
    std::shared_ptr<Button> keyButton(const char* image);
    std::shared_ptr<DecibelView> self();
    // Remembers whether the engine ran (or waits to run again after an interruption) and
    // pauses it: whoever resumes the screen restarts it.
    void rememberAndPause();
    void setHandAngle(double radians, bool animated);
    void placeHand();

    std::shared_ptr<DotHoleScreenView> mBottomLedScreen;
    std::shared_ptr<ImageView> mMaxView;
    std::shared_ptr<ImageView> mPeakView;
    std::shared_ptr<Button> mStartStopButton;
    std::shared_ptr<Button> mInfoButton, mMenuButton, mCameraButton;
    std::shared_ptr<DecibelCameraViewController> mPhonoshotController;
    std::shared_ptr<ImageView> mHandView;
    std::shared_ptr<ImageView> mHandCapView;
    std::shared_ptr<ImageView> mGaugeView;
    std::shared_ptr<DecibelLEDView> mCurrentLabel;
    std::shared_ptr<DecibelLEDView> mPeakLabel, mMaxLabel;
    std::shared_ptr<Label> mSoundLevelReferenceLabel;
    std::shared_ptr<DecibelGraphView> mGraphView;
    std::shared_ptr<HoleScreenView> mTopLedScreen;
    std::shared_ptr<DotHoleScreenView> mGaugeLedScreen;
    // What the gauge screen shows, laid out at the dial's size; shrunk on a short screen.
    std::shared_ptr<View> mFaceView;
    bool mPreviousState = false;
    // The action panel, its confirmations and the export pause the meter while any is open;
    // the last to close resumes what ran before the first.
    PopupPause mPopups{[this] { rememberAndPause(); }, [this] { resume(); }};
    std::weak_ptr<CustomAlertView> mClearGraphConfirmAlert, mClearMaxAlert;
    std::shared_ptr<ActionView> mActionView;
    std::shared_ptr<DataLogMailer> mMailer;
    std::shared_ptr<Label> mUnsupportedAlertLabel;
    double mCurrentValue = 0, mPeakValue = 0, mMaxValue = 0;
    double mSensitiveValue = 0.1;
    double mHandAngle = 0;
};

class DecibelViewController : public ToolViewControllerOf<DecibelView> {
public:
    // The engine goes with the meter, also when the shell itself goes.
    ~DecibelViewController() override;
};
