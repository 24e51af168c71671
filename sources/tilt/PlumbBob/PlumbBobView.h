#pragma once
// The plumb bob: a portrait scene of a wall, a floor band with a board and a lamp, a dock with an
// oval indicator, and a bob on a string hung from the top centre. The calibrated tilt swings the
// bob and a red dot on the oval (the string stretches so it always points at the dot), moves a
// second red dot on the wall indicator in the lamp's light, and is read out as X and Y angles on
// an LED screen. A beeper ticks faster and louder near the centre. Calibrate, lock, lamp, unit
// cycle on the LED screen, menu and settings.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/ToolViewController.h"
#include "Common/Utilities.h"
#include "app/ToolRegistry.h"
#include "platform/devices/MotionManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tilt/PlumbBob/Matrix.h"
#include "tilt/PlumbBob/PlumbBobCalibration.h"

class LedScreenView;
class NinePatchImageView;
class CustomAlertView;

// The readout of an angle in a plumb-bob unit and the unit's text; units outside 0..3 read as
// degrees (the LED font draws "~" as a degree sign).
std::string plumbBobValueText(float radians, int unit);
std::string plumbBobUnitText(int unit);
// A stored unit as the plumb bob uses it: 0..3, anything else 0.
int plumbBobUnit(const Value& stored);
// The localised message shown when the calibration file cannot be written.
std::string plumbBobSaveFailedMessage();

class PlumbBobView : public BaseView, public ToolTimerStopping {
public:
    ~PlumbBobView() override;
    bool initWithFrame(const Rect& frame) override;
    void initInfo() override;
    void initSubviews() override;
    void layoutControls() override;  // the re-layout after the banner changed
    void layoutLabels();
    void updateFontSize();
    void updateSettingsChanged() override { updateFontSize(); }
    std::vector<HelpTip> helpTips() override;
    View* touchTarget() const override { return mLayoutView.get(); }
    // Content stays portrait; only the orientation for the next calibration is noted.
    void rotateViewToOrientation(int orientation, bool animated) override {}
    void onOrientationChanged(const Notification& notification) override;

    // ---- Sensor ----
    void initAccelerometer();
    void startAccelerometer();
    void stopAccelerometer();
    bool isAccelerometerActive() const { return motionManager && motionManager->isAccelerometerActive(); }
    // One raw sample through the low-pass filter, then the update step.
    void outputAccelerationData(const Acceleration& raw);
    // Marks, swing and readout for a (filtered) sample.
    void updateAcceleration(AccelerationSample sample);
    // Single-precision plane angle: axis 0 atan2(y, x), 1 atan2(z, x), 2 atan2(z, y).
    static float getAngleWithAcceleration(const AccelerationSample& a, int axis);
    // The validated plane angles of a sample (Oxy, Ozy turned by a quarter, Ozx), radians.
    static std::array<float, 3> planeAngles(const AccelerationSample& s);
    // X and Y (radians) of plane angles against a calibration; zero for an unknown orientation.
    static void readoutAngles(const std::array<float, 3>& angles, const PlumbBobCalibration& calibration, float& x,
                              float& y);

    // ---- Calibration ----
    void onCalibrate();
    bool saveCalibInfo();
    void loadCalibInfo();
    void resetCalibration();
    PlumbBobCalibration calibration() const;

    // ---- Controls and lifecycle ----
    void onToogleLock();
    void toggleLight();
    void onTouchUp(Point location) override;
    void timerFired();
    void stopTimer() override;
    void pause() override;
    void resume() override;

    // ---- Read by tests ----
    const std::vector<std::shared_ptr<Label>>& labels() const { return mLabelArray; }
    std::string xText() const;
    std::string yText() const;
    Button* lockButton() const { return mLockButton.get(); }
    Button* calibrateButton() const { return mCalibrateButton.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    Button* lampSwitch() const { return mLampSwitch.get(); }
    ImageView* lampLightView() const { return mLampLightView.get(); }
    ImageView* wallIndicatorView() const { return mWallIndicatorView.get(); }
    ImageView* wallRedDotView() const { return mWallRedDotView.get(); }
    ImageView* dockIndicatorView() const { return mDockIndicatorView.get(); }
    ImageView* dockRedDotView() const { return mDockRedDotView.get(); }
    View* redDotContainer() const { return mRedDotContainer.get(); }
    View* bobContainer() const { return mBobContainer.get(); }
    ImageView* bobView() const { return mBobView.get(); }
    ImageView* bobStringView() const { return mBobStringView.get(); }
    LedScreenView* ledFrameView() const { return mLedFrameView.get(); }
    Timer* soundTimer() const { return mSoundTimer.get(); }
    const AccelerationSample& lastSample() const { return mAcc; }
    float filteringFactor() const { return mFilteringFactor; }
    int currentOrientation() const { return mCurrentOrientation; }
    float wallDistance() const { return mR; }
    float readoutX() const { return mX; }
    float readoutY() const { return mY; }
    // The beeper at the present wall distance.
    double beepInterval() const;
    float beepVolume() const;
    // The alert shown when a calibration could not be saved (null when none is up).
    CustomAlertView* saveFailedAlert() const;

private:
    float sensitivityAngle() const;
    int currentUnit() const;
    float beeperRatio() const;
    void scheduleBeep(double delay);
    void updateLockButton();
    void initLabels();
    void applyCalibration(const PlumbBobCalibration& c);
    void swingTo(const Transform3D& t);
    void raiseButtons();

    std::shared_ptr<NinePatchImageView> mFloorView;
    std::shared_ptr<ImageView> mBoardView, mDockView;
    std::shared_ptr<Button> mLampSwitch;
    std::shared_ptr<ImageView> mLampLightView;
    std::shared_ptr<ImageView> mWallIndicatorView, mWallRedDotView;
    std::shared_ptr<ImageView> mDockIndicatorView, mDockRedDotView;
    ViewPtr mRedDotContainer, mBobContainer;
    std::shared_ptr<ImageView> mBobView, mBobStringView;
    std::shared_ptr<LedScreenView> mLedFrameView;
    ViewPtr mLabelContainer;
    std::vector<std::shared_ptr<Label>> mLabelArray;  // X caption, value, unit; Y caption, value, unit
    std::shared_ptr<Button> mMenuButton, mInfoButton, mLockButton, mCalibrateButton;

    std::shared_ptr<Timer> mSoundTimer;  // pending one-shot beep; it holds the view weakly
    float mR = 0;
    AccelerationSample mAcc;
    AccelerationSample mAcceleration;
    float mFilteringFactor = 0.1f;
    float mAngleOxy = 0, mAngleOzy = 0, mAngleOzx = 0;
    float mCalibAngleOxy = 0, mCalibAngleOzy = 0, mCalibAngleOzx = 0;
    int mCalibOrientation = 1;
    int mCurrentOrientation = 1;
    float mX = 0, mY = 0;
    std::shared_ptr<Matrix> mCurrentQ;
    std::unique_ptr<MotionManager> motionManager;
    std::weak_ptr<CustomAlertView> mSaveFailedAlert;
};

class PlumbBobViewController : public ToolViewControllerOf<PlumbBobView> {
protected:
    ToolViewFrame toolViewFrame() const override { return ToolViewFrame::MainScreenBounds; }
    BannerSetup bannerSetup() const override { return BannerSetup::OnWillAppear; }
};
