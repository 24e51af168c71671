#pragma once
// The flashlight: a torch drawn as a device face. The head carries the strip of modes (steady
// "0", strobe "1" to "8", "SOS", "MORSE"); the body the brightness knob round the SOS button,
// the slide switch with its LED, the menu and settings buttons; pulling the body down opens the
// Morse drawer between them: the message, its code and the transmit button.
//
// Every control that changes the light ends in toggleSwitch(on). The torch is the platform's
// (Torch::shared()): steady light at the stored brightness, strobe s flipping it every 1/s
// seconds, SOS and typed text sent by the Morse engine, whose events light it.
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/ToolViewController.h"
#include "app/ToolRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "rhythm/Flashlight/MorseCode.h"

class LedScreenView;
class MorseTextView;
class EdgeShadeView;
class StretchedImageView;
class StrobeConfigurationPageView;
class Timer;

class FlashlightView : public BaseView,
                       public MorseCodeDelegate,
                       public TextViewDelegate,
                       public ToolSwitchToggling {
public:
    // Modes (mStrobe): 0 steady, 1..8 strobe, -1 Morse, -2 SOS.
    static constexpr int kModeSteady = 0;
    static constexpr int kModeMorse = -1;
    static constexpr int kModeSOS = -2;
    static constexpr float kMinimumTorchLevel = 0.01f;

    ~FlashlightView() override;
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void initNotifications() override;
    bool hasCustomDrawing() const override { return false; }

    // ---- Torch ----
    bool checkTorchSupported();
    bool isTorchOn();
    void toggleTorch();
    void toggleTorch(bool on);
    // Only while lit: at most 0 becomes 0.01, at least 1 (or not a number) the maximum.
    void setTorchToLevel(float level);
    // Steady light: on at the stored brightness (0 lights at 0.01).
    void lightSteady();

    // ---- The mode switch and its controls ----
    void toggleSwitch(bool on) override;
    void onToggleTorch();
    void onBlink();
    void onToggleSOS();
    void updateSwitchButtonState();
    void updateStatusLed(bool on);
    void setTorchOn(bool on) { mTorchOn = on; }

    // ---- Shell ----
    void pause() override;
    void resume() override;
    void showAlert();

    // ---- Strobe strip ----
    void setStrobeConfig(int value, bool animated);

    // ---- Morse drawer ----
    void openMorseMode(bool open, double duration);
    void relayoutComponents();
    void onToggleTransmit();
    void updateTextViewState();
    void updateTransmitButtonState();
    void updateTransmittingMorseView();
    void updateTransmittingTextView();
    bool isMorseDrawerOpen() const;

    // TextViewDelegate
    bool shouldChangeTextInRange(TextView& textView, TextRange range, const std::string& replacement) override;
    void textViewDidChange(TextView& textView) override;
    void textViewDidBeginEditing(TextView& textView) override;
    void textViewDidEndEditing(TextView& textView) override;

    // MorseCodeDelegate
    void morseEventLightOn(bool lightOn, bool newMorseCode, bool newCharacter) override;
    void morseTransmissionFinished() override;

    // ---- Brightness knob ----
    // Clockwise from straight up, in [0, 2pi); NaN at the knob's centre, which has no direction.
    float getAngleFromPoint(Point point) const;
    int getMoveType(Point current, Point previous);
    // Brightness of a knob angle in degrees [0, 360): 300 -> 0, 0 -> 0.5, 60 -> 1.
    static float brightnessOfAngle(double degrees);
    // The knob angle (radians, [0, 2pi)) of a brightness limited to 0..1.
    static float angleOfBrightness(float brightness);
    // The stored brightness: not a number reads 1.0, outside 0..1 is limited (both logged).
    static float storedBrightness();
    // The stored speed limited to 1..30 words per minute.
    static int storedMorseSpeed();
    bool shouldBodyReceiveTouch(Touch* touch) const;

    // ---- Layout and help ----
    void relayoutSubviews() override;
    void didReceiveAd() override;
    void layoutControls() override;
    std::vector<HelpTip> helpTips() override;
    void showHelp() override;
    void relayoutHelp();

    View* touchTarget() const override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void onTouchDown(Point location) override;
    void touchesMoved(const std::vector<Touch*>& touches, Event* event) override;

    // ---- Read by tests ----
    int strobe() const { return mStrobe; }
    bool torchOn() const { return mTorchOn; }
    bool torchSupported() const { return mTorchSupported; }
    float knobAngle() const { return mAllAngle; }
    int morseOffset() const { return mMorseOffset; }
    View* headView() const { return mHeadView.get(); }
    View* bodyView() const;
    ImageView* knobBackgroundView() const { return mWheelBkgrView.get(); }
    ImageView* knobView() const { return mWheelView.get(); }
    Button* sosButton() const { return mSOSButton.get(); }
    ImageView* switchBackgroundView() const { return mSwitchBackgroundView.get(); }
    Button* switchButton() const { return mSwitchButton.get(); }
    ImageView* statusLed() const { return mStatusLed.get(); }
    bool statusLedOn() const { return mStatusLedOn; }
    Button* transmitButton() const { return mTransmitButton.get(); }
    MorseTextView* messageView() const { return mMorseTextTextView.get(); }
    MorseTextView* codeView() const { return mMorseCodeTextView.get(); }
    TextView* placeholderView() const { return mMorseTextHolderTextView.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    StrobeConfigurationPageView* stripPage() const;
    bool retryPending() const;
    bool strobeRunning() const;
    // The code display's lit length and the text highlight position.
    static int morseLitLength();
    static int textHighlightPosition();

private:
    std::shared_ptr<FlashlightView> self();
    void buildHead();
    void buildDrawer();
    void buildBody();
    void layoutDrawer();
    static void resetMorseProgress();
    void cancelRetry();
    void cancelStrobe();
    void stopMorse();
    void panningHead(PanGestureRecognizer& pan);
    void panningBody(PanGestureRecognizer& pan);
    void panningSwitchButton(PanGestureRecognizer& pan);
    void setBodyTop(double y);
    void placeKnob();
    void rotateKnob();
    double switchOnY() const;
    double switchOffY() const;
    void moveSwitchButton(bool on, double duration);
    // A switch-on by the user (SOS button, strip): false, with the alert, when it cannot light.
    bool userMayLight();
    void showUnavailableAlert();
    void playClick();
    void paintTexts(bool transmitting);

    std::shared_ptr<MorseCode> mMorse;

    bool mTorchOn = false;
    int mStrobe = kModeSteady;
    bool mTorchSupported = false;
    std::shared_ptr<Timer> mTimer;                   // strobe
    std::shared_ptr<Timer> mTryToTurnTorchOnTimer;   // resume retry
    std::shared_ptr<Timer> mAlertTimer;              // the no-torch alert after creation
    double mStartPos = 0;
    double mHelpBodyTop = 0;  // the body's top the help bubbles were placed for
    int mPanningStrobe = 0;
    int mMorseOffset = 0;

    ViewPtr mHeadView;
    std::shared_ptr<StrobeConfigurationPageView> mPages[2];
    std::shared_ptr<ImageView> mStrobePointerView;
    std::shared_ptr<StretchedImageView> mBodyView;
    std::shared_ptr<ImageView> mBodyShadowView, mHeadShadowView, mLeftShadowView, mRightShadowView;
    std::shared_ptr<StretchedImageView> mDrawerView, mTextScreenView;
    std::shared_ptr<LedScreenView> mCodeScreenView;
    std::shared_ptr<MorseTextView> mMorseTextTextView, mMorseCodeTextView;
    std::shared_ptr<TextView> mMorseTextHolderTextView;
    std::shared_ptr<Button> mTransmitButton;
    std::shared_ptr<ImageView> mArrowView;
    std::shared_ptr<ImageView> mHandleViews[2];
    ViewPtr mHandleStrips[2];
    std::shared_ptr<ImageView> mWheelBkgrView, mWheelView;
    std::shared_ptr<Button> mSOSButton;
    std::shared_ptr<ImageView> mSwitchBackgroundView;
    std::shared_ptr<Button> mSwitchButton;
    std::shared_ptr<ImageView> mStatusLed;
    bool mStatusLedOn = false;
    std::shared_ptr<EdgeShadeView> mEdgeShadeView;
    std::shared_ptr<Button> mMenuButton, mInfoButton;

    float mDownAngle = 0, mMoveAngle = 0, mAllAngle = 0;
    int mRotatedCircle = 0;
    Point mKnobCenter;
};

class FlashlightViewController : public ToolViewControllerOf<FlashlightView> {};
