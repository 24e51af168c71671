#include "field/Compass/CompassView.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/NinePatchImageView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/ToolRegistry.h"
#include "field/Common/CoordinateText.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"

namespace {
ToolRegistrar gRegistrar(kToolCompass, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<CompassViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<CompassView*>(v) != nullptr; },
    .beforeRelease = {},
});

constexpr double kPi = 3.14159265358979323846;
}  // namespace

// ---- Creation ----

bool CompassView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    initNotifications();
    setTile(true);
    setTag(kToolViewTag);
    mViewOrientation = 1;
    initSubviews();
    initLocationManager();
    prepareBannerAd();
    return true;
}

std::shared_ptr<ImageView> CompassView::pointerImage(const char* name) {
    const ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Compass: image %s is missing", name);
    const Size s = image ? image->size() : Size(0, 0);
    auto view = make<ImageView>(Rect(0, 0, s.width, s.height));
    view->setImage(image);
    view->setUserInteractionEnabled(false);
    const double panelW = mFrameView->bounds().width();
    setPos(*view, Point(std::round((panelW - s.width) / 2), -s.height / 2));
    mFrameView->addSubview(view);
    return view;
}

void CompassView::initSubviews() {
    buildFrame();
    const double l = insetLeft();

    // The pointer on the plate's top edge, its glow pulsing for ever.
    pointerImage("compass_base_heading.png");
    pointerImage("compass_heading_arrow_dim.png");
    mGlowView = pointerImage("compass_heading_arrow_glow.png");
    startGlowPulse();

    // The heading screen.
    mCompassLedFrameView = makeLedScreen(0);
    mLocationLedFrameView = makeLedScreen(1);
    const NinePatchSizes c = mCompassLedFrameView->getContentSizes();
    const double l2 = c[kNinePatchLeft], t2 = c[kNinePatchTop];
    const double w = mCompassLedFrameView->bounds().width();
    const Font angleFont = Font::named(kLedFont, dimenInt("COMPASS_ANGLE_FONT_SIZE"));
    const Size s8 = angleFont.measure("888");
    // The number and its degree sign are centred together, so the sign stays inside the hole.
    const double signW = std::ceil(Font::named(kLedFont, dimenInt("COMPASS_UNIT_FONT_SIZE")).measure("~").width);
    mAngleLabel = makeLedLabel(angleFont, TextAlignment::Right);
    mAngleLabel->setFrame(Rect(std::max(l2, std::round((w - s8.width - signW) / 2)), t2, std::ceil(s8.width), std::ceil(s8.height)));
    mAngleLabel->setText("N/A");
    mCompassLedFrameView->addSubview(mAngleLabel);

    const Font unitFont = Font::named(kLedFont, dimenInt("COMPASS_UNIT_FONT_SIZE"));
    const Size su = unitFont.measure("~");
    const Rect af = mAngleLabel->frame();
    mUnitLabel = makeLedLabel(unitFont, TextAlignment::Left);
    mUnitLabel->setFrame(Rect(af.maxX(), af.y(), std::ceil(su.width), std::ceil(su.height)));
    mCompassLedFrameView->addSubview(mUnitLabel);

    const Font nominalFont = Font::named(gDigitFontName, dimenInt("COMPASS_NOMINAL_FONT_SIZE"));
    mNominalLabel = makeLedLabel(nominalFont, TextAlignment::Center);
    mNominalLabel->setFrame(Rect(l2, af.maxY(), w - 3 * l2, std::ceil(nominalFont.lineHeight())));
    mNominalLabel->setText("N/A");
    if (!gUseLedFont) Utilities::sizeLabel(*mNominalLabel, mNominalLabel->frame(), false);
    mCompassLedFrameView->addSubview(mNominalLabel);

    buildLocationScreen(*mLocationLedFrameView);
    (void)l;

    // The dial: the face turns under the fixed ring; the map button in the middle.
    placeDial(mCompassLedFrameView.get());
    const Rect dial = mDialContainer->bounds();
    const ImagePtr ring = loadImageWithName("compass_ring.png");
    const ImagePtr face = loadImageWithName("compass_face.png");
    if (!ring || !face) TR_LOG("Compass: the dial images are missing");
    auto centred = [&](const ImagePtr& image) {
        const Size s = image ? image->size() : Size(dial.width(), dial.height());
        auto v = make<ImageView>(Rect(0, 0, s.width, s.height));
        v->setImage(image);
        v->setUserInteractionEnabled(false);
        v->setCenter(dial.center());
        return v;
    };
    mFaceView = centred(face);
    mRingView = centred(ring);
    // The face is a disc inside its square: clipped to the square, the turned face shows the
    // same pixels, and a frame of the turn composes the square alone.
    mFaceClipView = make<View>(mFaceView->frame());
    mFaceClipView->setBackgroundColor(Color::clear());
    mFaceClipView->setOpaque(false);
    mFaceClipView->setUserInteractionEnabled(false);
    mFaceClipView->setClipsToBounds(true);
    mFaceView->setCenter(Point(mFaceClipView->bounds().midX(), mFaceClipView->bounds().midY()));
    mFaceClipView->addSubview(mFaceView);
    mDialContainer->addSubview(mFaceClipView);
    mDialContainer->addSubview(mRingView);
    mMapButton = Button::buttonWithType(ButtonType::Custom);
    mMapButton->setBackgroundColor(Color::clear());
    const ImagePtr map = loadImageWithName("compass_button_map.png");
    if (!map) TR_LOG("Compass: image compass_button_map.png is missing");
    ::setBackgroundImage(*mMapButton, map);
    const Size ms = map ? Size(map->size().width, std::round(map->size().height / 2)) : Size(44, 44);
    mMapButton->setFrame(Rect(0, 0, ms.width, ms.height));
    mMapButton->setCenter(dial.center());
    std::weak_ptr<View> weak = weak_from_this();
    mMapButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<CompassView>(weak.lock())) self->onMapsApp();
    });
    mDialContainer->addSubview(mMapButton);

    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

CompassView::~CompassView() {
    stopGlowPulse();
    stopFaceTurn();
}

// ---- The pointer's glow ----

double CompassView::glowAlphaAt(double seconds) {
    const double d = kGlowPulseDuration;
    const double phase = std::fmod(std::max(0.0, seconds), 2 * d);
    const double p = phase < d ? phase / d : 2 - phase / d;
    return 1 - TimingFunction::easeInEaseOut().evaluate(p);
}

// The glow steps through its pulse on a timer of its own: each step changes its alpha alone,
// so a frame composes and presents the arrow's rectangle and nothing else. The alpha is the
// pulse's at the moment shown, so a step taken early is as right as one on time.
void CompassView::startGlowPulse() {
    if (!mGlowView || mGlowTimer) return;
    mGlowStart = RunLoop::main().now();
    mGlowView->setAlpha(1);
    std::weak_ptr<View> weak = weak_from_this();
    mGlowTimer = Timer::scheduled(1 / kGlowStepsPerSecond, true, [weak](Timer& t) {
        auto self = std::static_pointer_cast<CompassView>(weak.lock());
        if (!self) {
            t.invalidate();
            return;
        }
        // Under the menu (hidden) or the settings (out of the window) nobody sees a step.
        if (self->isHidden() || !self->window()) return;
        self->mGlowView->setAlpha(glowAlphaAt(RunLoop::main().now() - self->mGlowStart));
    }, RunLoopMode::Common);
    mGlowTimer->setTolerance(kGlowStepTolerance);
}

void CompassView::stopGlowPulse() {
    if (mGlowTimer) mGlowTimer->invalidate();
    mGlowTimer.reset();
}

bool CompassView::secondHelpTip(HelpTip& tip) {
    if (!mMapButton || !mLayoutView) return false;
    const Rect b = mMapButton->bounds();
    tip.message = LocalizedString("Tap to view map");
    tip.position = mMapButton->convertPoint(Point(b.midX(), b.midY() + b.height() / 4), mLayoutView.get());
    return true;
}

// ---- Location service ----

void CompassView::initLocationManager() {
    updateLocationServicesAvailability();
    if (!LocationServices::headingAvailable()) {
        mLocationManager.reset();
        scheduleSensorAlert();
        return;
    }
    mLocationManager = std::make_unique<LocationManager>();
    mLocationManager->setDelegate(this);
    mLocationManager->requestWhenInUseAuthorization();
    const int status = LocationServices::authorizationStatus();
    if (status == LocationAuthorizationNotDetermined || status == LocationAuthorizationAlways ||
        status == LocationAuthorizationWhenInUse)
        mLocationManager->startUpdatingLocation();
    if (!gLocationServicesUsable) gSettings.set(kSettingCompassHeadingType, Value(1));
    mLocationManager->startUpdatingHeading();
}

void CompassView::applicationDidEnterBackground() {
    // Nobody sees the glow meanwhile.
    stopGlowPulse();
    if (!mLocationManager) return;
    mLocationManager->stopUpdatingLocation();
    mLocationManager->stopUpdatingHeading();
}

void CompassView::applicationWillEnterForeground() {
    startGlowPulse();
    updateLocationServicesAvailability();
    if (mLocationManager) {
        if (gLocationServicesUsable) {
            mLocationManager->startUpdatingLocation();
        } else {
            clearCoordinates();
            gSettings.set(kSettingCompassHeadingType, Value(1));
        }
        mLocationManager->startUpdatingHeading();
    }
    NotificationCenter::defaultCenter().post(kNotifyUpdateCompassHeadingType);
}

int CompassView::headingType() {
    const Value& v = gSettings[kSettingCompassHeadingType];
    const int type = v.isNumber() ? v.intValue() : 0;
    return type == 1 ? 1 : 0;
}

float CompassView::shownHeading(const Heading& heading, int type) {
    double h = type == 1 ? heading.magneticHeading : heading.trueHeading;
    // No true north (no fix, no variation): the magnetic heading stands in rather than a
    // meaningless negative number.
    if (!(h >= 0) && type != 1) h = heading.magneticHeading;
    if (!(h >= 0) || !std::isfinite(h)) return -1;
    return std::round(static_cast<float>(h));
}

std::string CompassView::pointName(float h) {
    if (h > 23 && h <= 68) return "NORTH EAST";
    if (h > 68 && h <= 113) return "EAST";
    if (h > 113 && h <= 158) return "SOUTH EAST";
    if (h > 158 && h <= 203) return "SOUTH";
    if (h > 203 && h <= 248) return "SOUTH WEST";
    if (h > 248 && h <= 293) return "WEST";
    if (h > 293 && h <= 338) return "NORTH WEST";
    return "NORTH";
}

void CompassView::locationManagerDidUpdateHeading(LocationManager&, const Heading& heading) {
    const float h = shownHeading(heading, headingType());
    if (h < 0) {
        // Unknown: no number, no name, the face stays where it was.
        mAngleLabel->setText("N/A");
        mUnitLabel->setText("");
        mNominalLabel->setText("N/A");
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(h));
    mAngleLabel->setText(text);
    mUnitLabel->setText("~");
    const std::string name = LocalizedString(pointName(h));
    if (!gUseLedFont && name != mNominalLabel->text()) {
        mNominalLabel->setText(name);
        Utilities::sizeLabel(*mNominalLabel, mNominalLabel->frame(), false);
    } else {
        mNominalLabel->setText(name);
    }
    // The turn under way shows where it is now, in this sample's frame; a new one starts here.
    const double now = RunLoop::main().now();
    showFaceTurn(now);
    if (mFaceAngle != -h) {
        mFaceAngle = -h;
        mTurnFrom = std::fmod(faceTurnAt(now), 360.0);
        mTurnTo = mTurnFrom + std::remainder(mFaceAngle - mTurnFrom, 360.0);
        mTurnStart = now;
        if (!mTurnTimer) {
            std::weak_ptr<View> weak = weak_from_this();
            mTurnTimer = Timer::scheduled(1 / kFaceTurnStepsPerSecond, true, [weak](Timer& t) {
                auto self = std::static_pointer_cast<CompassView>(weak.lock());
                if (!self) {
                    t.invalidate();
                    return;
                }
                self->showFaceTurn(RunLoop::main().now());
            }, RunLoopMode::Common);
            mTurnTimer->setTolerance(kFaceTurnStepTolerance);
        }
    }
    // This sample was a step. The next is due just after the next sample, within the step's
    // tolerance: a sample that comes shows it and puts it off again; one that changes nothing
    // carries it in its wake-up; with no samples the turn ends on its own steps.
    if (mTurnTimer) mTurnTimer->setFireDate(now + 1 / kFaceTurnStepsPerSecond + kFaceTurnStepTolerance / 2);
}

// ---- The face's turn ----

double CompassView::faceTurnAt(double time) const {
    // A step taken up to its tolerance before the end shows the end.
    if (time + kFaceTurnStepTolerance >= mTurnStart + kFaceTurnDuration) return mTurnTo;
    return mTurnFrom + (mTurnTo - mTurnFrom) * std::max(0.0, (time - mTurnStart) / kFaceTurnDuration);
}

// The face is turned by compositing its own drawing: a step sets the turn, nothing is drawn
// again. Steps come from the heading samples while they keep turning the face, else from the
// turn's own timer, which stops once the turn is over.
void CompassView::showFaceTurn(double time) {
    if (!mFaceView || !mTurnTimer) return;  // no turn under way: the face shows its end
    const double angle = faceTurnAt(time);
    mFaceView->setTransform(AffineTransform::rotation(angle * kPi / 180.0));
    // On the move the face is sampled from its nearest pixels, at well under half the cost;
    // where it comes to rest it is sampled smoothly again.
    const bool rests = angle == mTurnTo;
    mFaceView->layer().setMagnificationFilter(rests ? Layer::Filter::Linear : Layer::Filter::Nearest);
    if (rests) stopFaceTurn();
}

void CompassView::stopFaceTurn() {
    if (mTurnTimer) mTurnTimer->invalidate();
    mTurnTimer.reset();
}

void CompassView::locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) {
    if (locations.empty()) return;
    showCoordinates(locations.back());
}

void CompassView::locationManagerDidFailWithError(LocationManager& manager, int code) {
    if (!showLocationErrorAlert(code, true)) return;
    if (code == kLocationErrorDenied || code == kLocationErrorNetwork) {
        gLocationServicesUsable = false;
        manager.stopUpdatingLocation();
    }
}

// ---- Map hand-off ----

std::string CompassView::mapsAddress() const {
    const Location* l = mLocationManager ? mLocationManager->location() : nullptr;
    return FieldText::mapsAddress(l ? l->latitude : 0, l ? l->longitude : 0);
}

void CompassView::onMapsApp() { Application::shared().openURL(mapsAddress()); }
