#pragma once
// The barometer: the air pressure from the barometric sensor on a dial with a hand and on an
// LED screen, in one of seven units (a tap on the screen steps them), and the place name above.
// The face is drawn only at creation and when the unit changes; a reading changes two labels and
// turns the hand by compositing. Without a sensor an alert says so 1.5 s after opening.
#include <memory>

#include "Common/BaseView.h"
#include "Common/HoleScreenView.h"
#include "Common/ToolViewController.h"
#include "field/Barometer/BarometerFaceView.h"
#include "platform/devices/Altimeter.h"
#include "platform/devices/LocationManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class BarometerView : public BaseView, public LocationManagerDelegate {
public:
    static constexpr double kAlertDelay = 1.5;
    static constexpr double kSecondsPerTurn = 0.75;

    ~BarometerView() override;
    bool initWithFrame(const Rect& frame) override;
    void initSubviews() override;
    void initLocationManager();
    // Fixes within 100 m, only for the place name.
    void startLocationUpdates();
    void showAlert();

    // A reading (null: missing or failed).
    void barometerPressureHandler(const AltitudeData* data);
    // The pressure in the stored unit (negative while there is none).
    float getCurrentNativePressure() const;
    void updatePressureLabel();
    void updateHandView();
    // Turns the view to `to` degrees at 0.75 s a turn; half a turn or more goes in two halves
    // the way the difference says.
    void rotateView(View* view, float fromAngle, float toAngle);

    void onTouchUp(Point location) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void updateSettingsChanged() override;
    std::vector<HelpTip> helpTips() override;
    void layoutControls() override;
    void initNotifications() override;

    void locationManagerDidUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) override;
    void locationManagerDidFailWithError(LocationManager& manager, int code) override;

    // Read by tests, benchmarks and the script driver.
    float currentPressure() const { return mCurrentPressure; }
    // The hand's angle last set (degrees), whether or not its turn has ended.
    float handAngle() const;
    BarometerFaceView* faceView() const { return mFaceView.get(); }
    LedScreenView* ledFrameView() const { return mLedFrameView.get(); }
    ImageView* handView() const { return mHandView.get(); }
    Label* pressureLabel() const { return mPressureLabel.get(); }
    Label* unitLabel() const { return mUnitLabel.get(); }
    Label* locationLabel() const { return mLocationLabel.get(); }
    View* container() const { return mBarometerContainer.get(); }
    Altimeter* altimeter() const { return mAltimeter.get(); }
    LocationManager* locationManager() const { return mLocationManager.get(); }

private:
    std::shared_ptr<Label> readoutLabel(const Font& font);
    void placeDial();

    ViewPtr mBarometerContainer;
    std::shared_ptr<Button> mMenuButton, mInfoButton;
    std::shared_ptr<BarometerFaceView> mFaceView;
    std::shared_ptr<LedScreenView> mLedFrameView;
    std::shared_ptr<ImageView> mHandView, mRingView;
    std::shared_ptr<Label> mLocationLabel, mPressureLabel, mUnitLabel;
    float mCurrentPressure = -1;
    int mFaceUnit = -1;  // the unit the face was last asked to draw
    std::unique_ptr<Altimeter> mAltimeter;
    std::unique_ptr<LocationManager> mLocationManager;
    std::shared_ptr<Timer> mAlertTimer;
};

class BarometerViewController : public ToolViewControllerOf<BarometerView> {};
