#include "field/Barometer/BarometerView.h"

#include <cmath>

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/SettingsKeys.h"
#include "app/ToolRegistry.h"
#include "field/Barometer/BarometerUnits.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"

namespace {
ToolRegistrar gRegistrar(kToolBarometer, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<BarometerViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<BarometerView*>(v) != nullptr; },
    .beforeRelease = {},
});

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
    if (mAltimeter) mAltimeter->stopRelativeAltitudeUpdates();
}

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

void BarometerView::initSubviews() {
    buildFrame();
    buildPlaceLabel();
    const double W = mFrameView->bounds().width();

    // The LED screen: two thirds of the width, centred, at the plate's inner top.
    const ImagePtr hole = loadImageWithName(LedScreenView::kFrameImage);
    const double w = std::round(W * 2 / 3);
    const double h = 2.5 * (hole ? hole->size().height : 32);
    mLedFrameView = make<LedScreenView>(Rect(std::round((W - w) / 2), insetTop(), w, h));
    mFrameView->addSubview(mLedFrameView);
    mLedScreens.push_back(mLedFrameView);
    const NinePatchSizes lc = mLedFrameView->getContentSizes();
    if (auto* f = mLedFrameView->frameView()) f->setUserInteractionEnabled(false);
    if (auto* e = mLedFrameView->lightEffectView()) e->setUserInteractionEnabled(false);
    for (const ViewPtr& sub : mLedFrameView->subviews()) sub->setUserInteractionEnabled(false);

    const Font valueFont = Font::named(kLedFont, dimenInt("COMPASS_ANGLE_FONT_SIZE"));
    const Font unitFont = Font::named(kLedFont, std::trunc(dimenInt("COMPASS_UNIT_FONT_SIZE") / 2.0));
    const Size m = unitFont.measure("mbar");
    const double mw = std::ceil(m.width), mh = std::ceil(m.height);
    const double g = dimenInt("BAROMETER_SPACE_BTW_PRESSURE_AND_UNIT_LABELS");
    const double lineH = std::ceil(valueFont.lineHeight());
    mPressureLabel = makeLedLabel(valueFont, TextAlignment::Right);
    mPressureLabel->setFrame(Rect(lc[kNinePatchLeft], std::round((h - lineH) / 2),
                                  w - lc[kNinePatchLeft] - lc[kNinePatchRight] - mw - 2 * g, lineH));
    mPressureLabel->setText("N/A");
    mLedFrameView->addSubview(mPressureLabel);
    mUnitLabel = makeLedLabel(unitFont, TextAlignment::Left);
    mUnitLabel->setAdjustsFontSizeToFitWidth(false);
    const Rect pf = mPressureLabel->frame();
    // Both texts on one baseline.
    mUnitLabel->setFrame(Rect(pf.maxX() + g, pf.y() - valueFont.descender() + unitFont.descender(), mw, mh));
    mUnitLabel->setNumberOfLines(2);
    mUnitLabel->setText("mbar");
    mLedFrameView->addSubview(mUnitLabel);

    // The dial: face, hand and ring centred in the square container.
    placeDial(mLedFrameView.get());
    mDialContainer->setUserInteractionEnabled(false);
    const Rect cb = mDialContainer->bounds();
    mFaceView = make<BarometerFaceView>(Rect());
    mFaceView->setCenter(Point(cb.midX(), cb.midY()));
    mDialContainer->addSubview(mFaceView);
    mFaceUnit = BarometerUnits::storedUnit();
    mHandView = centredImage("barometer_hand.png", cb);
    mDialContainer->addSubview(mHandView);
    mRingView = centredImage("barometer_ring.png", cb);
    mDialContainer->addSubview(mRingView);

    // The hand starts at the scale's start.
    View::performWithoutAnimation([this] { mHandView->setTransform(AffineTransform::rotation(degreesToRadians(-120.0f))); });
    updatePressureLabel();
    updateHandView();
}

void BarometerView::initLocationManager() {
    mLocationManager = std::make_unique<LocationManager>();
    mLocationManager->setDistanceFilter(kLocationAccuracyHundredMeters);
    mLocationManager->setDesiredAccuracy(kLocationAccuracyHundredMeters);
    mLocationManager->setDelegate(this);
    mLocationManager->requestWhenInUseAuthorization();
    const int status = LocationServices::authorizationStatus();
    if (status == LocationAuthorizationNotDetermined || status == LocationAuthorizationAlways ||
        status == LocationAuthorizationWhenInUse)
        mLocationManager->startUpdatingLocation();

    mAltimeter.reset();
    if (Altimeter::isRelativeAltitudeAvailable()) {
        mAltimeter = std::make_unique<Altimeter>();
        std::weak_ptr<View> weak = weak_from_this();
        mAltimeter->startRelativeAltitudeUpdates([weak](const AltitudeData* data) {
            if (auto self = std::static_pointer_cast<BarometerView>(weak.lock())) self->barometerPressureHandler(data);
        });
        return;
    }
    scheduleSensorAlert();
}

// ---- Location ----

void BarometerView::locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) {
    if (!locations.empty()) lookUpPlaceName(locations.back());
}

void BarometerView::locationManagerDidFailWithError(LocationManager& manager, int code) {
    if (code != kLocationErrorDenied && code != kLocationErrorNetwork) return;
    manager.stopUpdatingLocation();
    showLocationErrorAlert(code, false);
}

void BarometerView::applicationDidEnterBackground() {
    if (mLocationManager) mLocationManager->stopUpdatingLocation();
}

void BarometerView::applicationWillEnterForeground() {
    if (mLocationManager) mLocationManager->startUpdatingLocation();
}

// ---- Readings ----

void BarometerView::barometerPressureHandler(const AltitudeData* data) {
    if (!data) {
        if (mCurrentPressure == -1) return;
        mCurrentPressure = -1;
    } else {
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
    if (mUnitLabel) mUnitLabel->setText(LocalizedString(BarometerUnits::name(unit)));
}

float BarometerView::handAngle() const {
    if (!mHandView) return -120;
    return radiansToDegrees(static_cast<float>(mHandView->layer().valueForKeyPath("transform.rotation.z")));
}

void BarometerView::updateHandView() {
    if (!mHandView) return;
    const float a = BarometerUnits::handAngle(getCurrentNativePressure(), BarometerUnits::storedUnit());
    rotateView(mHandView.get(), handAngle(), a);
}

void BarometerView::rotateView(View* view, float from, float to) {
    if (!view) return;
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
    if (!mLedFrameView || touches.empty() || !touches.front()) return;
    const Point p = touches.front()->locationInView(mLedFrameView.get());
    if (mLedFrameView->bounds().contains(p)) onTouchUp(p);
}

void BarometerView::onTouchUp(Point) {
    const int unit = BarometerUnits::nextUnit(BarometerUnits::storedUnit());
    gSettings.set(kSettingBarometerUnit, Value(unit));
    updateSettingsChanged();
}

void BarometerView::updateSettingsChanged() {
    const int unit = BarometerUnits::storedUnit();
    if (mFaceView && unit != mFaceUnit) {
        mFaceUnit = unit;
        mFaceView->setNeedsDisplay();
    }
    updatePressureLabel();
    updateHandView();
}

bool BarometerView::secondHelpTip(HelpTip& tip) {
    if (!mLedFrameView || !mLayoutView) return false;
    const Rect led = mLedFrameView->convertRect(mLedFrameView->bounds(), mLayoutView.get());
    const double inset = mLedFrameView->getContentSizes()[kNinePatchBottom];
    tip.message = LocalizedString("Tap to change unit");
    tip.position = Point(led.midX(), led.maxY() - inset);
    return true;
}
