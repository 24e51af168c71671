/*
 * Builds and drives the barometer screen. initWithFrame marks the pressure as missing (-1) and
 * lays out buttons, a nine-patch panel, an LED screen with value and unit labels, and a square
 * dial container holding face, hand and ring. It then starts location and altimeter updates.
 * Altimeter readings go through barometerPressureHandler into mCurrentPressure, which then
 * refreshes the readout and turns the hand. The readout, hand and native pressure each read the
 * unit from the stored setting, so a tap that stores the next unit, followed by
 * updateSettingsChanged, keeps all of them in step. Location fixes only feed a reverse geocode for
 * the place label.
 */
#include "field/Barometer/BarometerView.h"

#include <cmath>

#include "Common/AngleMath.h"
#include "Common/CustomAlertView.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/NinePatchImageView.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "app/ToolRegistry.h"
#include "field/Barometer/BarometerUnits.h"
#include "platform/ui/Application.h"
#include "platform/devices/Geocoder.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"

namespace {
// Registers the barometer with the tool registry during static initialisation. The factory makes a
// fresh controller, isToolView recognises the tool's view by its dynamic type, and beforeRelease
// is left empty.
ToolRegistrar gRegistrar(kToolBarometer, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<BarometerViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<BarometerView*>(v) != nullptr; },
    .beforeRelease = {},
});

constexpr const char* kLedFont = "MyLed-Digital";
// Applied to the whole dial container on small screens. placeDial positions the container by its
// centre, so the shrunken dial stays where the full-size one would be.
constexpr double kSmallScreenScale = 0.9;

Color readoutBlue() { return Color::rgb255(109, 160, 226); }

// Sizes the view to the named image and centres it in `in`'s own coordinates, ignoring its origin
// and rounding to whole points. Example: a 200x200 image in a 320x320 rect lands at (60, 60). A
// missing image is logged and gives a zero-size view at the centre instead of failing.
std::shared_ptr<ImageView> centredImage(const char* name, const Rect& in) {
    const ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Barometer: image %s is missing", name);
    const Size s = image ? image->size() : Size(0, 0);
    auto view = make<ImageView>(Rect(std::round((in.width() - s.width) / 2), std::round((in.height() - s.height) / 2),
                                     s.width, s.height));
    view->setImage(image);
    view->setBackgroundColor(Color::clear());
    view->setOpaque(false);
    view->setUserInteractionEnabled(false);
    return view;
}
}  // namespace

// ---- Creation ----

BarometerView::~BarometerView() {
    // Stops each source that could still call into this object: the pending alert timer, altimeter
    // updates and the location manager. The manager's delegate is cleared first, so no late fix
    // arrives here.
    if (mAlertTimer) mAlertTimer->invalidate();
    if (mAltimeter) mAltimeter->stopRelativeAltitudeUpdates();
    if (mLocationManager) {
        mLocationManager->setDelegate(nullptr);
        mLocationManager->stopUpdatingLocation();
    }
}

// Notifications are registered before the subviews are built, and the subviews before
// initLocationManager, so the first reading finds the hand and labels in place. -1 is the "no
// reading" pressure.
bool BarometerView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    initNotifications();
    setTile(true);
    setTag(kToolViewTag);
    mViewOrientation = 1;
    mCurrentPressure = -1;
    initSubviews();
    initLocationManager();
    prepareBannerAd();
    return true;
}

// Makes a clear label that ignores touches, in the readout blue with a same-coloured shadow.
// masksToBounds is off so the glow may spread past the label's frame.
std::shared_ptr<Label> BarometerView::readoutLabel(const Font& font) {
    auto label = make<Label>(Rect());
    label->setFont(font);
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setTextColor(readoutBlue());
    label->setUserInteractionEnabled(false);
    // The LED glow of the other readouts.
    Layer& layer = label->layer();
    layer.setShadowColor(readoutBlue());
    layer.setShadowOffset(Size(0, 0));
    layer.setShadowRadius(4.0);
    layer.setShadowOpacity(0.7);
    layer.setMasksToBounds(false);
    return label;
}

// Lays out from top to bottom: buttons at the right of the header, the panel below, the place
// label in the header, the LED screen at the panel's inner top and the dial centred beneath it.
void BarometerView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width();
    const int s = dimenInt("GENERAL_BUTTON_SPACE"), v = dimenInt("GENERAL_BUTTON_VMARGIN");

    mMenuButton = makeMenuButton();
    Size b = mMenuButton->bounds().size;
    mMenuButton->setFrame(Rect(W - b.width - s, v, b.width, b.height));
    layout.addSubview(mMenuButton);
    mInfoButton = makeSettingsButton();
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (s + b.width), v, b.width, b.height));
    layout.addSubview(mInfoButton);

    // The header is the button height plus the top and bottom margins, and the panel takes the
    // rest. Example: 44 pt buttons with 8 pt margins give a 60 pt header.
    const double hb = b.height + 2 * v;
    mFrameView = make<NinePatchImageView>(Rect(0, hb, W, layout.bounds().height() - hb));
    mFrameView->setImageName("tile_base.png");
    mFrameView->setBackgroundColor(Color::clear());
    mFrameView->setOpaque(false);
    layout.addSubview(mFrameView);
    const NinePatchSizes fc = mFrameView->contentSizes();

    // The place name, top left beside the buttons and behind them.
    mLocationLabel = make<Label>(Rect(dimenInt("DECIBEL_SOUND_LEVEL_LABEL_LEFT_MARGIN"), v, mInfoButton->frame().x(), b.height));
    mLocationLabel->setFont(Font::named("EurostileLT", dimenInt("DECIBEL_SOUND_LEVEL_REFERENCE_FONT_SIZE")));
    mLocationLabel->setBackgroundColor(Color::clear());
    mLocationLabel->setOpaque(false);
    mLocationLabel->setAdjustsFontSizeToFitWidth(true);
    mLocationLabel->setUserInteractionEnabled(false);
    layout.addSubview(mLocationLabel);
    layout.sendSubviewToBack(mLocationLabel.get());

    // The LED screen: two thirds of the width, centred, at the panel's inner top.
    const ImagePtr hole = loadImageWithName(LedScreenView::kFrameImage);
    // The screen is 2.5 times the hole image's height, and 32 pt stands in for that height when
    // the image fails to load. Example: W 320 gives w 213, and a 24 pt image gives h 60.
    const double w = std::round(W * 2 / 3);
    const double h = 2.5 * (hole ? hole->size().height : 32);
    mLedFrameView = make<LedScreenView>(Rect(std::round((W - w) / 2), fc[kNinePatchTop], w, h));
    mFrameView->addSubview(mLedFrameView);
    const NinePatchSizes lc = mLedFrameView->getContentSizes();
    // Nothing inside the LED screen takes touches. touchesEnded tests the screen's bounds itself
    // to decide on a unit change.
    if (auto* f = mLedFrameView->frameView()) f->setUserInteractionEnabled(false);
    if (auto* e = mLedFrameView->lightEffectView()) e->setUserInteractionEnabled(false);
    for (const ViewPtr& sub : mLedFrameView->subviews()) sub->setUserInteractionEnabled(false);

    const Font valueFont = Font::named(kLedFont, dimenInt("COMPASS_ANGLE_FONT_SIZE"));
    // The unit font is half the compass unit size, truncated. The unit label's box is the measured
    // size of "mbar", rounded up.
    const Font unitFont = Font::named(kLedFont, std::trunc(dimenInt("COMPASS_UNIT_FONT_SIZE") / 2.0));
    const Size m = unitFont.measure("mbar");
    const double mw = std::ceil(m.width), mh = std::ceil(m.height);
    const double g = dimenInt("BAROMETER_SPACE_BTW_PRESSURE_AND_UNIT_LABELS");
    const double lineH = std::ceil(valueFont.lineHeight());
    mPressureLabel = readoutLabel(valueFont);
    // The value label fills the screen's inner width, less the unit label and two gaps. It is
    // right-aligned so the number ends just before the unit, and it is vertically centred by line
    // height.
    mPressureLabel->setFrame(Rect(lc[kNinePatchLeft], std::round((h - lineH) / 2),
                                  w - lc[kNinePatchLeft] - lc[kNinePatchRight] - mw - 2 * g, lineH));
    mPressureLabel->setTextAlignment(TextAlignment::Right);
    mPressureLabel->setAdjustsFontSizeToFitWidth(true);
    mPressureLabel->setText("N/A");
    mLedFrameView->addSubview(mPressureLabel);
    mUnitLabel = readoutLabel(unitFont);
    const Rect pf = mPressureLabel->frame();
    // Both texts on one baseline.
    mUnitLabel->setFrame(Rect(pf.maxX() + g, pf.y() - valueFont.descender() + unitFont.descender(), mw, mh));
    mUnitLabel->setTextAlignment(TextAlignment::Left);
    mUnitLabel->setNumberOfLines(2);
    mUnitLabel->setText("mbar");
    mLedFrameView->addSubview(mUnitLabel);

    // The dial: face, hand and ring centred in a square container.
    mBarometerContainer = make<View>(Rect(0, 0, W, W));
    mBarometerContainer->setBackgroundColor(Color::clear());
    mBarometerContainer->setOpaque(false);
    mBarometerContainer->setUserInteractionEnabled(false);
    mFrameView->addSubview(mBarometerContainer);
    const Rect cb = mBarometerContainer->bounds();
    mFaceView = make<BarometerFaceView>(Rect());
    mFaceView->setCenter(Point(cb.midX(), cb.midY()));
    mBarometerContainer->addSubview(mFaceView);
    // Records the unit the face was built for, so updateSettingsChanged redraws the face only when
    // the stored unit differs from it.
    mFaceUnit = BarometerUnits::storedUnit();
    mHandView = centredImage("barometer_hand.png", cb);
    mBarometerContainer->addSubview(mHandView);
    mRingView = centredImage("barometer_ring.png", cb);
    mBarometerContainer->addSubview(mRingView);
    if (UIDeviceHardware::isSmallScreen())
        mBarometerContainer->setTransform(AffineTransform::scale(kSmallScreenScale, kSmallScreenScale));
    placeDial();

    // The hand starts at the scale's start.
    View::performWithoutAnimation([this] { mHandView->setTransform(AffineTransform::rotation(degreesToRadians(-120.0f))); });
    updatePressureLabel();
    updateHandView();
}

// Does nothing until all three views exist. The centre y example: with a panel height of 400, an
// LED bottom of 80 and a bottom inset of 20, y is (400 + 80 - 20) / 2 = 230.
void BarometerView::placeDial() {
    if (!mFrameView || !mLedFrameView || !mBarometerContainer) return;
    const NinePatchSizes fc = mFrameView->contentSizes();
    const double panelH = mFrameView->bounds().height();
    // Midway between the LED screen and the panel's inner bottom edge.
    mBarometerContainer->setCenter(Point(mFrameView->bounds().width() / 2,
                                         (panelH + mLedFrameView->frame().maxY() - fc[kNinePatchBottom]) / 2));
}

// Refits the panel under the header after a size change and keeps the LED screen at the panel's
// inner top. The header height is recomputed from the settings button, as in initSubviews, and
// then the dial is re-centred.
void BarometerView::layoutControls() {
    if (!mLayoutView || !mFrameView || !mInfoButton || !mLedFrameView) return;
    const int v = dimenInt("GENERAL_BUTTON_VMARGIN");
    const double hb = mInfoButton->frame().height() + 2 * v;
    mFrameView->setFrame(Rect(0, hb, mLayoutView->bounds().width(), mLayoutView->bounds().height() - hb));
    setY(*mLedFrameView, mFrameView->contentSizes()[kNinePatchTop]);
    placeDial();
}

// Location updates stop when the app enters the background and start again when it returns to the
// foreground.
void BarometerView::initNotifications() {
    registerInstrumentObservers();
    observe(kApplicationDidEnterBackgroundNotification, [this](const Notification&) {
        if (mLocationManager) mLocationManager->stopUpdatingLocation();
    });
    observe(kApplicationWillEnterForegroundNotification, [this](const Notification&) {
        if (mLocationManager) mLocationManager->startUpdatingLocation();
    });
}

// The distance filter and the desired accuracy both use the hundred-metre constant. Updates start
// when permission is granted or not yet decided; any other status leaves the manager created but
// idle.
void BarometerView::startLocationUpdates() {
    mLocationManager = std::make_unique<LocationManager>();
    mLocationManager->setDistanceFilter(kLocationAccuracyHundredMeters);
    mLocationManager->setDesiredAccuracy(kLocationAccuracyHundredMeters);
    mLocationManager->setDelegate(this);
    mLocationManager->requestWhenInUseAuthorization();
    const int status = LocationServices::authorizationStatus();
    if (status == LocationAuthorizationNotDetermined || status == LocationAuthorizationAlways ||
        status == LocationAuthorizationWhenInUse)
        mLocationManager->startUpdatingLocation();
}

// Only the newest fix is geocoded. The weak reference drops a reply that arrives after the view is
// gone, and a geocoding error keeps the previous name.
void BarometerView::locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) {
    if (locations.empty()) return;
    std::weak_ptr<View> weak = weak_from_this();
    Geocoder().reverseGeocodeLocation(locations.back(), [weak](const std::vector<Placemark>& placemarks, int error) {
        auto self = std::static_pointer_cast<BarometerView>(weak.lock());
        if (!self || error != kGeocodeErrorNone || !self->mLocationLabel) return;
        // The last placemark wins; one without a locality empties the label.
        for (const Placemark& p : placemarks)
            self->mLocationLabel->setText(p.locality.empty() ? std::string() : LocalizedString(p.locality));
    });
}

// Only denial and network errors are reported, and any other code is ignored while updates
// continue. After one of these two, updates stop, so the alert does not repeat until a return to
// the foreground restarts them.
void BarometerView::locationManagerDidFailWithError(LocationManager& manager, int code) {
    if (code != kLocationErrorDenied && code != kLocationErrorNetwork) return;
    manager.stopUpdatingLocation();
    const std::string message = code == kLocationErrorDenied
        ? LocalizedString("Access to the location service was denied by the user.")
        : LocalizedString("Your location could not be determined.\nThe network was unavailable or a network error occurred.");
    if (auto alert = CustomAlertView::alertWith(message, {LocalizedString("Close")})) alert->show();
}

// Starts location first, then the sensor. When relative altitude is available, readings reach
// barometerPressureHandler through a weak reference and this path sets no alert timer. Otherwise a
// one-shot timer fires after kAlertDelay.
void BarometerView::initLocationManager() {
    startLocationUpdates();
    // Drops any previous altimeter before deciding whether a new one can be made.
    mAltimeter.reset();
    if (Altimeter::isRelativeAltitudeAvailable()) {
        mAltimeter = std::make_unique<Altimeter>();
        std::weak_ptr<View> weak = weak_from_this();
        mAltimeter->startRelativeAltitudeUpdates([weak](const AltitudeData* data) {
            if (auto self = std::static_pointer_cast<BarometerView>(weak.lock())) self->barometerPressureHandler(data);
        });
        return;
    }
    // No sensor: say so once the screen is up, unless it has gone by then.
    std::weak_ptr<View> weak = weak_from_this();
    mAlertTimer = Timer::scheduled(kAlertDelay, false, [weak](Timer&) {
        if (auto self = std::static_pointer_cast<BarometerView>(weak.lock())) self->showAlert();
    });
}

// Drops the timer reference first. A view no longer in a window shows no alert, since its screen
// has been left.
void BarometerView::showAlert() {
    mAlertTimer.reset();
    if (!window()) return;
    if (auto alert = CustomAlertView::alertWith(LocalizedString("Your device does not have this sensor!"),
                                                {LocalizedString("Close")}))
        alert->show();
}

// ---- Readings ----

void BarometerView::barometerPressureHandler(const AltitudeData* data) {
    // A null reading sets the missing value -1. The early returns skip redraws when nothing
    // changed, such as a second null in a row or the same pressure reported twice.
    if (!data) {
        if (mCurrentPressure == -1) return;
        mCurrentPressure = -1;
    } else {
        // Narrowed to float so the comparison and the stored value share mCurrentPressure's
        // precision.
        const float p = static_cast<float>(data->pressure);
        if (p == mCurrentPressure) return;
        mCurrentPressure = p;
    }
    updateHandView();
    updatePressureLabel();
}

float BarometerView::getCurrentNativePressure() const {
    return BarometerUnits::nativePressure(mCurrentPressure, BarometerUnits::storedUnit());
}

void BarometerView::updatePressureLabel() {
    const int unit = BarometerUnits::storedUnit();
    if (mPressureLabel) mPressureLabel->setText(BarometerUnits::readout(mCurrentPressure, unit));
    // The unit name goes through localisation like the other texts.
    if (mUnitLabel) mUnitLabel->setText(LocalizedString(BarometerUnits::name(unit)));
}

float BarometerView::handAngle() const {
    // Before the hand exists, this reports -120, the scale's start. Otherwise the angle is read
    // back from the layer's z rotation rather than from a stored value.
    if (!mHandView) return -120;
    return radiansToDegrees(static_cast<float>(mHandView->layer().valueForKeyPath("transform.rotation.z")));
}

void BarometerView::updateHandView() {
    if (!mHandView) return;
    // The target angle comes from the stored unit, and rotateView chooses the direction from the
    // signed difference. Example: -120 to +120 gives d = 240, turned as two 120-degree halves
    // through 0. The hand therefore passes over the top and not across the bottom, which the scale
    // leaves out.
    const float a = BarometerUnits::handAngle(getCurrentNativePressure(), BarometerUnits::storedUnit());
    rotateView(mHandView.get(), handAngle(), a);
}

void BarometerView::rotateView(View* view, float from, float to) {
    if (!view) return;
    // Duration scales with the angle at kSecondsPerTurn per full turn. Example: d = 60 takes
    // 60/360 x 0.75 = 0.125 s. BeginFromCurrentState retargets a turn that is still running.
    const float d = to - from;
    const unsigned linear = AnimationOption::CurveLinear;
    // Exactly half a turn has no short way: it goes in halves too, over the top.
    if (std::fabs(d) < 180) {
        View::animate(std::fabs(d) / 360 * kSecondsPerTurn, 0, linear | AnimationOption::BeginFromCurrentState,
                      [view, to] { view->setTransform(AffineTransform::rotation(degreesToRadians(to))); });
        return;
    }
    // Half a turn or more: two halves, so it turns the way d says and not the short way.
    const double half = std::fabs(d / 2) / 360 * kSecondsPerTurn;
    std::weak_ptr<View> weak = view->weak_from_this();
    // The first half ends at from + d/2, which lies on the side d points to. The second half
    // continues from there to `to` only once the first has finished.
    View::animate(
        half, 0, linear, [view, from, d] { view->setTransform(AffineTransform::rotation(degreesToRadians(from + d / 2))); },
        [weak, to, half](bool finished) {
            // A later turn took over (or the view is gone): it decides where the hand goes.
            auto v = weak.lock();
            if (!finished || !v) return;
            View::animate(half, 0, AnimationOption::CurveLinear,
                          [raw = v.get(), to] { raw->setTransform(AffineTransform::rotation(degreesToRadians(to))); });
        });
}

// ---- Touches and settings ----

void BarometerView::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    // Only the first touch counts, and only when it lifts inside the LED screen's bounds. A touch
    // anywhere else on the tool changes nothing.
    if (!mLedFrameView || touches.empty() || !touches.front()) return;
    const Point p = touches.front()->locationInView(mLedFrameView.get());
    if (mLedFrameView->bounds().contains(p)) onTouchUp(p);
}

void BarometerView::onTouchUp(Point) {
    const int unit = BarometerUnits::nextUnit(BarometerUnits::storedUnit());
    // The unit is saved before the refresh because updateSettingsChanged and everything it calls
    // read the stored setting.
    gSettings.set(kSettingBarometerUnit, Value(unit));
    updateSettingsChanged();
}

// The face is redrawn only when the unit differs from the one it last drew; the labels and the
// hand are refreshed on every call.
void BarometerView::updateSettingsChanged() {
    const int unit = BarometerUnits::storedUnit();
    if (mFaceView && unit != mFaceUnit) {
        mFaceUnit = unit;
        mFaceView->setNeedsDisplay();
    }
    updatePressureLabel();
    updateHandView();
}

std::vector<BaseView::HelpTip> BarometerView::helpTips() {
    std::vector<HelpTip> tips;
    if (!mLayoutView || !mInfoButton || !mLedFrameView) return tips;
    View* layout = mLayoutView.get();
    const Rect info = mInfoButton->frame();
    // The screen's rect is converted into the layout view so both tips share coordinates.
    // Subtracting its bottom content inset puts the second tip's point inside the screen's frame.
    const Rect led = mLedFrameView->convertRect(mLedFrameView->bounds(), layout);
    const double inset = mLedFrameView->getContentSizes()[kNinePatchBottom];
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    tips.push_back({LocalizedString("Tap to change unit"), 2, 0.5f, Point(led.midX(), led.maxY() - inset)});
    return tips;
}
