#pragma once
// The face both levels share: a landscape screen with a metal base strip across the middle,
// the ring with the bubble, pipes to the edges, rows of holes, an LED readout with glowing
// labels, four buttons in the right corners, help tooltips and room for the banner at the top.
// It also carries what both levels do alike: the accelerometer at 0.05 s through the shared
// filter, the one-shot beeper chain, lock, pause and resume, the unit cycle on a tap on the
// readout and the re-reading of settings. The two levels fill in the bubble, the readout and
// the calibration.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/BaseView.h"
#include "Common/HoleScreenView.h"
#include "app/ToolRegistry.h"
#include "platform/devices/MotionManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tilt/LevelFace/LevelSensor.h"

// LED text colour and glow of every level label.
Color levelLedColor();
// Text of the unit label for a level unit; units outside 0..3 read as degrees.
std::string levelUnitText(int unit);
// The readout of an angle in a level unit; units outside 0..3 read as degrees.
std::string levelValueText(float radians, int unit);
// A stored unit as the levels use it: 0..3, anything else 0.
int levelUnit(const Value& stored);

class LevelFaceView : public BaseView, public ToolTimerStopping {
public:
    ~LevelFaceView() override;

    // ---- Face ----
    void initSubviews() override;
    virtual void loadSkin() = 0;
    virtual void layoutLabels() = 0;
    void updateFontSize();
    std::vector<HelpTip> helpTips() override;
    void onToogleLock();
    virtual void onCalibrate() = 0;
    void rotateViewToOrientation(int orientation, bool animated) override;
    void layoutControls() override;
    bool usesLandscapeBanner() const override { return true; }
    View* touchTarget() const override { return mLayoutView.get(); }

    // ---- Measurement ----
    void initAccelerometer();
    void startAccelerometer();
    void stopAccelerometer();
    bool isAccelerometerActive() const { return motionManager && motionManager->isAccelerometerActive(); }
    // One sample through the filter, then the level's update.
    void outputAccelerationData(const Acceleration& acceleration);
    virtual void updateBubbleWithAngles(float angle1, float angle2, float angle3) = 0;

    // ---- Beeper and lifecycle ----
    void timerFired();
    void stopTimer() override;
    void pause() override;
    void resume() override;
    // A tap on the readout cycles the unit.
    void onTouchUp(Point location) override;
    void updateSettingsChanged() override;

    // ---- Read by tests and the script driver ----
    ImageView* bubbleView() const { return mBubbleView.get(); }
    ImageView* skinBackgroundView() const { return mSkinBackground.get(); }
    ImageView* indicatorView() const { return mIndicatorView.get(); }
    View* tiledBackgroundView() const { return mTiledBackgroundView.get(); }
    LedScreenView* ledFrameView() const { return mLedFrameView.get(); }
    Button* lockButton() const { return mLockButton.get(); }
    Button* calibrateButton() const { return mCalibrateButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    const std::vector<std::shared_ptr<Label>>& labels() const { return mLabelArray; }
    Timer* soundTimer() const { return mSoundTimer.get(); }
    const LevelSensor& sensor() const { return mSensor; }
    float filteringFactor() const { return mSensor.filteringFactor; }
    // Distance of the bubble from the centre used by the beeper, and the travel it is measured by.
    float bubbleDistance() const { return mR; }
    virtual double beeperTravel() const = 0;
    // Seconds until the next beep and the volume of a beep at the present distance.
    double beepInterval() const;
    float beepVolume() const;

protected:
    struct Keys {
        const char* unit;
        const char* skin;
        const char* lastOrientation;
        const char* filteringFactor;
        const char* sensitivity;
        const char* stripeOffset;
        const char* ring;
    };
    virtual const Keys& keys() const = 0;
    virtual bool isSpiritLevel() const = 0;
    // The level's LED labels inside mLedFrameView.
    virtual void initLabels() = 0;
    // Spirit level: images over the skin background; surface level: the centre marks.
    virtual void addInnerViews(View& strip) {}
    virtual void bringInnerViewsToFront(View& strip) = 0;
    virtual void onRotationStopped() {}
    virtual void reloadCalibration() {}
    // Shared creation steps after the base initialiser.
    void buildLevel();
    // Sensitivity angle from the store, guarded against values the arithmetic cannot take.
    float sensitivityAngle() const;
    int currentUnit() const;
    // The LED frame at its place on the strip (spirit level).
    void placeLedFrame();
    // Moves the bubble (a 0.1 s slide) unless it is at or heading to that device pixel already.
    void moveBubbleTo(Point center);
    // Writes the readout's texts; the labels are laid out again only when one of them changed.
    // Returns whether one did.
    bool showReadout(std::initializer_list<std::pair<Label*, std::string>> texts);
    void styleLedLabel(Label& label, const Font& font);
    void updateLockButton();
    void scheduleBeep(double delay);

    std::shared_ptr<ImageView> mBubbleView;
    std::shared_ptr<ImageView> mSkinBackground;  // mBubbleBackground / mSurfaceBackground
    ViewPtr mTiledBackgroundView;
    ViewPtr mDitchView;
    ViewPtr mUpperStripeHolesView;
    ViewPtr mLowerStripeHolesView;
    std::array<ViewPtr, 2> mPipeView;
    std::shared_ptr<ImageView> mBaseRimView;
    std::shared_ptr<ImageView> mRingView;
    std::shared_ptr<ImageView> mIndicatorView;
    std::shared_ptr<LedScreenView> mLedFrameView;
    std::vector<std::shared_ptr<Label>> mLabelArray;
    std::shared_ptr<Button> mMenuButton, mInfoButton, mLockButton, mCalibrateButton;

    std::shared_ptr<Timer> mSoundTimer;  // pending one-shot beep; it holds the view weakly
    float mR = 0;
    bool mRotating = false;
    bool mHasSample = false;  // no readout before the first sample
    LevelSensor mSensor;
    std::unique_ptr<MotionManager> motionManager;
};

// An image view of a bundle image, its frame (0, 0, image size); empty when the image is missing.
std::shared_ptr<ImageView> levelImageView(const std::string& name);
// A view filled with a bundle image as a repeating pattern (clear when missing).
ViewPtr levelPatternView(const ImagePtr& image, const Rect& frame);
