#pragma once
// The screen on which the user chooses an instrument: an LED plate with the code and name of
// the instrument under the wheel's top slot, the rotary wheel covered by the iris shutter, a
// flashlight button and, on screens that are not small, the native advertising slot.
//
// One menu lives for the whole run. `show` opens it with a chain of timed animations (fade in,
// slide in, a 0.2 s pause, iris open); confirming a choice asks the shell to create the
// instrument below the menu and closes with the reverse chain (iris closed, a 0.05 s pause,
// slide out, fade out), then asks the shell to resume the instrument.
//
// One chain runs at a time. While the menu fades out, taps reach the instrument below: its
// menu key then turns the close round, from where the parts show, into the opening chain.
// OK and the flashlight button count only once the menu is open.
#include <memory>
#include <string>

#include "Common/BaseView.h"
#include "MenuView/MenuSupport.h"
#include "app/ToolRegistry.h"
#include "platform/graphics/Font.h"

class Label;
class LedScreenView;
class MenuWheel;
class ShutterView;

class MenuView : public BaseView, public MenuScreen, public MenuWheelOwner, public AnimationStopDelegate {
public:
    enum class Phase { Closed, Opening, Open, Closing };

    static constexpr double kFadeDuration = 0.3;
    static constexpr double kSlideDuration = 0.3;
    static constexpr double kPauseBeforeOpening = 0.2;
    static constexpr double kPauseAfterClosing = 0.05;

    // `frame` is the whole screen; the second rectangle is not used.
    bool initWithFrame(const Rect& frame, const Rect& bounds);
    using BaseView::initWithFrame;
    void initSubviews() override;

    // MenuScreen: starts the opening chain; while closing, turns the close round; while
    // opening or open, does nothing.
    void show() override;
    // On the stage from `show` until its close has ended: the menu resumes the instrument
    // itself then.
    bool isShown() const override { return mPhase != Phase::Closed && superview(); }
    // MenuWheelOwner: a confirmed choice (0 to 14) starts the closing chain.
    void onOK(const Value& item) override;
    void updateLabelsWithObject(const Value& item) override;
    void updateLabels(int item);
    // The flashlight button: the wheel confirms the flashlight unless it is busy.
    void onFlashlight();

    // The two steps of the chains.
    void setAlphaBackground(bool transparent, bool animated);
    void setPositionSubviews(bool closed, bool animated);
    // Upright (1) or upside down (2); other orientations change nothing.
    void rotateViewToOrientation(int orientation, bool animated) override;
    void didReceiveNativeAd();
    void updateSettingsChanged() override {}
    void animationStopped(const std::string& animationId, bool finished, void* context) override;

    // The name's localisation key on the plate for a wheel item: its instrument's ("" outside
    // the items).
    static std::string toolNameKey(int item);

    // For the shell's script and tests.
    LedScreenView* ledFrameView() const { return mLedFrameView.get(); }
    Label* codeLabel() const { return mCodeLabel.get(); }
    Label* nameLabel() const { return mNameLabel.get(); }
    MenuWheel* menuWheel() const { return mMenuWheel.get(); }
    ShutterView* shutterView() const { return mShutterView.get(); }
    Button* flashlightButton() const { return mFlashlightButton.get(); }
    LedScreenView* nativeAdFrame() const { return mNativeAdFrame.get(); }
    View* nativeAdContainer() const { return mNativeAdContainer.get(); }
    Rect codeRect() const { return mCodeRect; }
    Rect nameRect() const { return mNameRect; }

private:
    void beginMenuAnimation(const std::string& animationId, double duration);
    void moveShutter(bool open);
    // The label's font back at its size from the layout constants, then fitted when the
    // labels use the system font.
    void fitLabel(Label& label, const Rect& rect, double size);

    std::shared_ptr<LedScreenView> mLedFrameView;
    std::shared_ptr<Label> mCodeLabel;
    std::shared_ptr<Label> mNameLabel;
    std::shared_ptr<ShutterView> mShutterView;
    std::shared_ptr<MenuWheel> mMenuWheel;
    std::shared_ptr<Button> mFlashlightButton;
    Rect mCodeRect;
    Rect mNameRect;
    double mCodeFontSize = 0;
    double mNameFontSize = 0;
    // The wheel and the shutter shrunk whole to the screen's width where their plate is wider
    // (the 5.5-inch phone shows the pictures 4/3 as large on a screen only 1.29 times as wide).
    double mWheelScale = 1;
    Phase mPhase = Phase::Closed;
    // The chain's step under way, by its animation's name: only its end moves the chain on.
    // A step taken over when the chain turns round ends too, unfinished, and is let go.
    std::string mRunningStep;
};
