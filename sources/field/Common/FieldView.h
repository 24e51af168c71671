#pragma once
// What the compass, the barometer and the altimeter share: the screen frame (menu and settings
// buttons, the base plate, LED screens, the square dial container, the relayout around the
// banner), the help tips, the blue LED labels, the no-sensor alert, the location alerts, the
// latitude/longitude screen and the place name found for a location. Each instrument builds its
// own content between buildFrame() and placeDial(), and says where its second help tip points.
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseView.h"
#include "Common/HoleScreenView.h"
#include "platform/devices/LocationManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"

class FieldView : public BaseView, public LocationManagerDelegate {
public:
    static constexpr const char* kLedFont = "MyLed-Digital";
    // Seconds from creation to the alert of a missing sensor.
    static constexpr double kSensorAlertDelay = 1.5;
    static Color readoutBlue();

    ~FieldView() override;

    // ---- Frame ----
    // Layout view, the two buttons at the top right, the base plate below them.
    void buildFrame();
    // The base plate's content insets.
    double insetLeft() const;
    double insetTop() const;
    double insetBottom() const;
    // Height of the field instruments' LED screens: 2.5 times the small hole image's.
    static double ledScreenHeight();
    // The two side-by-side LED screens: (l, t, w, h) and (l + w + l, t, w, h) on the plate.
    std::shared_ptr<LedScreenView> makeLedScreen(int column);
    // A readout label: LED blue, glowing, clear; it shrinks its font to fit its width.
    static std::shared_ptr<Label> makeLedLabel(const Font& font, TextAlignment alignment, bool glow = true);
    // Latitude and longitude with their captions in `screen` (mLatLabel, mLonLabel: "N/A").
    void buildLocationScreen(LedScreenView& screen);
    // The place name at the top left beside the buttons, behind them, in the captions' blue; empty.
    void buildPlaceLabel();
    // The W x W dial container on the plate, centred between `topScreen`'s bottom and the
    // plate's inner bottom edge; 0.9 scale on small screens. The dial's images go in it.
    void placeDial(View* topScreen);
    // The plate to the layout height, every LED screen at y = t, the dial re-centred.
    void layoutControls() override;

    // ---- Help ----
    // The settings button's tip and the instrument's own (secondHelpTip).
    std::vector<HelpTip> helpTips() override;
    virtual bool secondHelpTip(HelpTip& tip) { return false; }

    // ---- Location ----
    // The standard instrument observers plus background and foreground.
    void initNotifications() override;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    // The "no such sensor" alert, kSensorAlertDelay after now, only while the view is shown.
    void scheduleSensorAlert();
    bool isSensorAlertPending() const;
    // The alert for a location error: 1 denied, 2 network, 3 heading (when `withHeading`);
    // false (no alert) for other codes.
    bool showLocationErrorAlert(int code, bool withHeading);
    // The coordinate texts of a fix into mLatLabel and mLonLabel.
    void showCoordinates(const Location& location);
    void clearCoordinates();
    // Asks the geocoder for the fix's place; its answer goes to the place label while the view
    // lives. A failed lookup leaves the label as it was.
    void lookUpPlaceName(const Location& location);

    // ---- Read by tests and the script driver ----
    View* dialContainer() const { return mDialContainer.get(); }
    Label* latitudeLabel() const { return mLatLabel.get(); }
    Label* longitudeLabel() const { return mLonLabel.get(); }
    Label* placeLabel() const { return mLocationLabel.get(); }
    Button* infoButton() const { return mInfoButton.get(); }
    Button* menuButton() const { return mMenuButton.get(); }
    LocationManager* locationManager() const { return mLocationManager.get(); }

protected:
    // The text of "no such sensor" shown after the delay (the alert itself: CustomAlertView).
    virtual void showSensorAlert();

    std::shared_ptr<Button> mMenuButton, mInfoButton;
    std::vector<std::shared_ptr<LedScreenView>> mLedScreens;
    ViewPtr mDialContainer;
    View* mDialTopScreen = nullptr;
    std::shared_ptr<Label> mLatLabel, mLonLabel, mLocationLabel;
    std::unique_ptr<LocationManager> mLocationManager;
    std::shared_ptr<Timer> mSensorAlertTimer;
};
