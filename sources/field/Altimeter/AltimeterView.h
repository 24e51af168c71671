#pragma once
// The altimeter: the altitude of the location fixes in metres or feet as a whole number on the
// left LED screen with its vertical accuracy and the unit's name below, a dial whose hand makes
// one turn per ten units of the multiplier a ring shows (x1 to x100000), latitude and longitude
// on the right LED screen and the place name at the top left. A tap on the altitude screen
// switches metres and feet.
#include <memory>
#include <optional>
#include <string>

#include "Common/ToolViewController.h"
#include "field/Common/FieldView.h"
#include "platform/ui/ImageView.h"

class AltimeterView : public FieldView {
public:
    static constexpr double kFeetPerMetre = 3.28083989501;

    ~AltimeterView() override;
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void initLocationManager();

    // kSettingAltimeterMeasurementSystem, 0 when the stored value is not 0 or 1.
    static int measurementSystem();
    // Whole metres in the unit (feet truncated toward zero); nothing when the feet are beyond
    // an int.
    static std::optional<int> nativeValue(int metres, int system);
    // Multiplier and ring angle (degrees) for |native altitude|.
    static int multiplierFor(int absolute);
    static float ringAngleFor(int multiplier, int absolute);
    // The hand's angle for |native altitude| and its multiplier.
    static float handAngleFor(int absolute, int multiplier);

    void locationManagerDidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) override;
    void locationManagerDidFailWithError(LocationManager& manager, int code) override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void updateSettingsChanged() override;
    bool secondHelpTip(HelpTip& tip) override;
    View* touchTarget() const override { return mAltimeterLedFrameView.get(); }
    void onTouchUp(Point location) override;
    void layoutControls() override;

    std::optional<int> getCurrentNativeAltitude() const { return nativeValue(mCurrentAltitude, mCurrentSystem); }
    void updateUnitLabel();
    void updateAltitudeLabel();
    void updateScaleView();
    void updateHandView();

    // ---- Read by tests ----
    Label* altitudeLabel() const { return mAltitudeLabel.get(); }
    Label* accuracyLabel() const { return mAccuracyLabel.get(); }
    Label* unitWordLabel() const { return mUnitWordLabel.get(); }
    LedScreenView* altitudeScreen() const { return mAltimeterLedFrameView.get(); }
    ImageView* handView() const { return mHandView.get(); }
    ImageView* scalerView() const { return mScalerView.get(); }
    int currentSystem() const { return mCurrentSystem; }
    int currentScale() const { return mCurrentScale; }
    double handAngle() const { return mHandAngle; }
    double ringAngle() const { return mRingAngle; }
    double lastHandTurn() const { return mLastTurn; }

private:
    void calcFontSizes();
    // The unit word's size for digits of `accuracySize`: its capitals half as tall as the digits.
    static double unitSizeFor(double accuracySize);

    std::shared_ptr<LedScreenView> mAltimeterLedFrameView, mLocationLedFrameView;
    std::shared_ptr<ImageView> mFaceView, mHandView, mScalerView, mRimView;
    std::shared_ptr<Label> mAltitudeLabel, mAccuracyLabel, mUnitWordLabel;
    ViewPtr mAccuracyLine;
    int mCurrentSystem = 0;
    int mCurrentAltitude = 0, mLastAltitude = 0;
    int mCurrentAccuracy = -1;
    int mCurrentScale = -1;
    bool mHasAltitude = false;   // a valid altitude arrived
    double mAccuracyFontSize = 0, mUnitFontSize = 0;
    double mHandAngle = 0, mRingAngle = 0, mLastTurn = 0;
};

class AltimeterViewController : public ToolViewControllerOf<AltimeterView> {};
