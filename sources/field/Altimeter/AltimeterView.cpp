/*
 * Runs the altimeter tool. Location fixes arrive through the location manager's delegate calls,
 * are cut to whole metres plus a vertical accuracy, and are stored in the view. The four update
 * methods then convert the stored metres to the chosen unit and redraw the LED readouts, the
 * multiplier ring and the hand. A tap or a settings change switches the unit and reruns the same
 * four updates, so every readout follows from mCurrentAltitude, mCurrentAccuracy, mHasAltitude and
 * mCurrentSystem. updateScaleView must run before updateHandView, because the hand's angle uses
 * the multiplier stored in mCurrentScale. Location updates stop in the background and start again
 * in the foreground.
 */
#include "field/Altimeter/AltimeterView.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "app/ToolRegistry.h"
#include "field/Common/HandTurn.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"

namespace {
// Registers the tool with a controller factory, a test that recognises an AltimeterView among
// other views, and no release hook.
ToolRegistrar gRegistrar(kToolAltimeter, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<AltimeterViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<AltimeterView*>(v) != nullptr; },
    .beforeRelease = {},
});

// Degrees-to-radians factor, used for the ring angle and for reading back the hand's rotation.
constexpr double kRadians = 3.14159265358979323846 / 180.0;

// A reading as whole units, or nothing when it is not a number or beyond an int (its
// magnitude too, so it can always be taken without sign).
std::optional<int> wholeOrNone(double v) {
    // Both bounds are excluded, so -2147483648 is rejected: its magnitude would not fit an int,
    // and callers take std::abs of the result. For example, NaN or 1e10 give nothing, and -12.7
    // gives -12.
    if (!std::isfinite(v) || v >= 2147483648.0 || v <= -2147483648.0) return std::nullopt;
    return static_cast<int>(v);  // toward zero
}

// Only ASCII letters change case; any other bytes, including multibyte UTF-8 letters, pass through
// unchanged.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
}  // namespace

// ---- Creation ----

AltimeterView::~AltimeterView() = default;

// Subviews are built before the location manager starts, because the delegate calls write into
// those labels and views.
bool AltimeterView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    initNotifications();
    setTile(true);
    setTag(kToolViewTag);
    mViewOrientation = 1;
    mCurrentSystem = measurementSystem();
    mCurrentAltitude = mLastAltitude = 0;
    // -1 never equals a multiplier (multipliers are always 1 or more), so the first valid altitude
    // always sets the ring.
    mCurrentScale = -1;
    // -1 means no accuracy is known; updateAltitudeLabel shows "N/A" while it holds.
    mCurrentAccuracy = -1;
    initSubviews();
    initLocationManager();
    prepareBannerAd();
    return true;
}

// Anything other than the number 1 reads as metres, for example a missing value, a string or a
// stored 2.
int AltimeterView::measurementSystem() {
    const Value& v = gSettings[kSettingAltimeterMeasurementSystem];
    return v.isNumber() && v.intValue() == 1 ? 1 : 0;
}

void AltimeterView::initSubviews() {
    buildFrame();
    buildPlaceLabel();
    // The altitude screen and the location screen; the labels are placed inside the altitude
    // screen's nine-patch content insets.
    mAltimeterLedFrameView = makeLedScreen(0);
    mLocationLedFrameView = makeLedScreen(1);
    const NinePatchSizes c = mAltimeterLedFrameView->getContentSizes();
    const double l2 = c[kNinePatchLeft], t2 = c[kNinePatchTop];
    const double w = mAltimeterLedFrameView->bounds().width();

    const Font altitudeFont = Font::named(kLedFont, dimenInt("ALTIMETER_ALTITUDE_FONT_SIZE"));
    mAltitudeLabel = makeLedLabel(altitudeFont, TextAlignment::Center);
    // The altitude label spans the inner width minus both side insets and is one line of its font
    // tall.
    mAltitudeLabel->setFrame(Rect(l2, t2, w - 2 * l2, std::ceil(altitudeFont.lineHeight())));
    mAltitudeLabel->setText("N/A");
    mAltimeterLedFrameView->addSubview(mAltitudeLabel);

    // The accuracy line: the LED digits and the unit word on one cap line, centred together.
    const Font accuracyFont = Font::named(kLedFont, dimenInt("ALTIMETER_ACCURACY_FONT_SIZE"));
    // The y position and height are provisional: updateUnitLabel resizes the line and moves it to
    // the screen's inner bottom edge.
    mAccuracyLine = make<View>(Rect(l2, mAltitudeLabel->frame().maxY(), w - 3 * l2, std::ceil(accuracyFont.lineHeight())));
    mAccuracyLine->setBackgroundColor(Color::clear());
    mAccuracyLine->setOpaque(false);
    mAccuracyLine->setUserInteractionEnabled(false);
    mAltimeterLedFrameView->addSubview(mAccuracyLine);
    mAccuracyLabel = makeLedLabel(accuracyFont, TextAlignment::Left);
    // Automatic shrinking is off because updateUnitLabel chooses the font sizes itself to fit the
    // line's width.
    mAccuracyLabel->setAdjustsFontSizeToFitWidth(false);
    mUnitWordLabel = makeLedLabel(Font::named(gDigitFontName, 10), TextAlignment::Left);
    mUnitWordLabel->setAdjustsFontSizeToFitWidth(false);
    mAccuracyLine->addSubview(mAccuracyLabel);
    mAccuracyLine->addSubview(mUnitWordLabel);
    // Must follow the creation of mAccuracyLine, whose height limits the digit size.
    calcFontSizes();

    buildLocationScreen(*mLocationLedFrameView);

    // The dial, from the bottom: multiplier ring, markings, hand, rim.
    placeDial(mAltimeterLedFrameView.get());
    const Rect dial = mDialContainer->bounds();
    // A missing image is logged and gets an empty, dial-sized view, so the member is still set and
    // layout carries on.
    auto centred = [&](const char* name) {
        const ImagePtr image = loadImageWithName(name);
        if (!image) TR_LOG("Altimeter: image %s is missing", name);
        const Size s = image ? image->size() : Size(dial.width(), dial.height());
        auto v = make<ImageView>(Rect(0, 0, s.width, s.height));
        v->setImage(image);
        v->setUserInteractionEnabled(false);
        v->setCenter(dial.center());
        mDialContainer->addSubview(v);
        return v;
    };
    // Adding order is stacking order: the ring is lowest and the rim sits on top of the hand.
    mScalerView = centred("altimeter_face_scaler.png");
    mFaceView = centred("altimeter_face_markings.png");
    mHandView = centred("altimeter_hand.png");
    mRimView = centred("altimeter_rim.png");

    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
    // Shows "N/A" and places the accuracy line before any fix arrives.
    updateUnitLabel();
}

void AltimeterView::calcFontSizes() {
    double size = dimenInt("ALTIMETER_ACCURACY_FONT_SIZE");
    // Before the line exists, the nominal size stands in for the height.
    const double lineH = mAccuracyLine ? mAccuracyLine->bounds().height() : size;
    while (size > 0 && Font::named(kLedFont, size).capHeight() > lineH) size -= 1;
    mAccuracyFontSize = std::max(1.0, size);
    mUnitFontSize = unitSizeFor(mAccuracyFontSize);
}

double AltimeterView::unitSizeFor(double accuracySize) {
    // Starts at the digits' own size and steps down by one, with a floor of 1.
    const double half = Font::named(kLedFont, accuracySize).capHeight() / 2;
    double unit = accuracySize;
    while (unit > 0 && Font::named(gDigitFontName, unit).capHeight() > half) unit -= 1;
    return std::max(1.0, unit);
}

// Points at the bottom middle of the altitude screen, converted into the layout view's
// coordinates; no tip is given until both views exist.
bool AltimeterView::secondHelpTip(HelpTip& tip) {
    if (!mAltimeterLedFrameView || !mLayoutView) return false;
    const Rect b = mAltimeterLedFrameView->bounds();
    tip.message = LocalizedString("Tap to change unit");
    tip.position = mAltimeterLedFrameView->convertPoint(Point(b.midX(), b.maxY()), mLayoutView.get());
    return true;
}

void AltimeterView::layoutControls() {
    FieldView::layoutControls();
}

// ---- Location ----

void AltimeterView::initLocationManager() {
    // No distance filter and best accuracy: every reported position change reaches the delegate.
    mLocationManager = std::make_unique<LocationManager>();
    mLocationManager->setDistanceFilter(kDistanceFilterNone);
    mLocationManager->setDesiredAccuracy(kLocationAccuracyBest);
    mLocationManager->setDelegate(this);
    mLocationManager->requestWhenInUseAuthorization();
    // Updates start while permission is undecided or granted; denied or restricted status leaves
    // them off.
    const int status = LocationServices::authorizationStatus();
    if (status == LocationAuthorizationNotDetermined || status == LocationAuthorizationAlways ||
        status == LocationAuthorizationWhenInUse)
        mLocationManager->startUpdatingLocation();
}

void AltimeterView::applicationDidEnterBackground() {
    if (mLocationManager) mLocationManager->stopUpdatingLocation();
}

void AltimeterView::applicationWillEnterForeground() {
    // Restarts unconditionally, including after an error in locationManagerDidFailWithError
    // stopped updates.
    if (mLocationManager) mLocationManager->startUpdatingLocation();
}

void AltimeterView::locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>& locations) {
    if (locations.empty()) return;
    // Only the newest fix in the batch is used.
    const Location& fix = locations.back();
    showCoordinates(fix);
    // Every fix writes both readouts; the dial moves only when the whole metres change.
    const std::optional<int> accuracy = wholeOrNone(fix.verticalAccuracy);
    const std::optional<int> altitude = wholeOrNone(fix.altitude);
    // An accuracy that is NaN or out of range reads as unknown (-1).
    mCurrentAccuracy = accuracy ? *accuracy : -1;
    const bool had = mHasAltitude;
    mHasAltitude = altitude.has_value();
    // Moves on the first valid altitude after none, or when the whole metres change. For example,
    // fixes of 120.4 and 120.9 both truncate to 120, so the dial stays put.
    const bool moved = altitude && (!had || *altitude != mCurrentAltitude);
    if (moved) {
        // The previous altitude decides which way the hand turns in updateHandView.
        mLastAltitude = mCurrentAltitude;
        mCurrentAltitude = *altitude;
    }
    // The labels are rewritten on every fix, because the accuracy can change while the altitude
    // does not.
    updateUnitLabel();
    updateAltitudeLabel();
    if (moved) {
        updateScaleView();
        updateHandView();
    }
    lookUpPlaceName(fix);
}

void AltimeterView::locationManagerDidFailWithError(LocationManager& manager, int code) {
    // Only denial and network errors stop updates and raise an alert; any other code is ignored
    // and updates go on.
    if (code != kLocationErrorDenied && code != kLocationErrorNetwork) return;
    manager.stopUpdatingLocation();
    showLocationErrorAlert(code, false);
}

// ---- Readouts ----

std::optional<int> AltimeterView::nativeValue(int metres, int system) {
    // Any system other than 1 passes the metres through. For feet, 1000 m gives 3280.84, truncated
    // to 3280; a product beyond an int gives nothing.
    if (system != 1) return metres;
    return wholeOrNone(static_cast<double>(metres) * kFeetPerMetre);
}

void AltimeterView::updateAltitudeLabel() {
    if (!mAltitudeLabel) return;
    const std::optional<int> native = getCurrentNativeAltitude();
    // Shows "N/A" when the accuracy is unknown, no valid altitude has arrived, or the value in
    // feet overflows.
    if (mCurrentAccuracy == -1 || !mHasAltitude || !native)
        mAltitudeLabel->setText("N/A");
    else
        mAltitudeLabel->setText(NumberFormat::integer(*native));
}

void AltimeterView::updateUnitLabel() {
    if (!mAccuracyLabel || !mUnitWordLabel || !mAccuracyLine) return;
    std::string accuracy = "N/A";
    const std::optional<int> native = mCurrentAccuracy != -1 ? nativeValue(mCurrentAccuracy, mCurrentSystem) : std::nullopt;
    // The sign is dropped, so only the magnitude is shown.
    if (native) accuracy = "`" + NumberFormat::integer(std::abs(*native));
    const bool plural = mCurrentAltitude >= 2;
    const char* word = mCurrentSystem == 1 ? (plural ? "Feet" : "Foot") : (plural ? "Meters" : "Meter");
    const std::string unitWord = upper(LocalizedString(word));
    const double width = mAccuracyLine->bounds().width();
    // Both on one line; a long accuracy makes both smaller, so the word stays on the screen.
    Font accFont = Font::named(kLedFont, mAccuracyFontSize);
    Font unitFont = Font::named(gDigitFontName, mUnitFontSize);
    // The line's width is the ceiled accuracy width, one space in the unit font, the ceiled word
    // width, and one spare point.
    auto lineWidth = [&] {
        return std::ceil(accFont.measure(accuracy).width) + unitFont.measure(" ").width +
               std::ceil(unitFont.measure(unitWord).width) + 1;
    };
    // If the line fits at the base sizes, the loop never runs. Otherwise both fonts shrink one
    // step at a time, the word's size following unitSizeFor, until the line fits or the digit size
    // reaches 1.
    for (double size = mAccuracyFontSize - 1; size >= 1 && lineWidth() > width; size -= 1) {
        accFont = Font::named(kLedFont, size);
        unitFont = Font::named(gDigitFontName, unitSizeFor(size));
    }
    mAccuracyLabel->setFont(accFont);
    mUnitWordLabel->setFont(unitFont);
    mAccuracyLabel->setText(accuracy);
    mUnitWordLabel->setText(unitWord);
    // The tops of the unit's capitals level with the tops of the digits.
    const Size as = accFont.measure(accuracy);
    const Size us = unitFont.measure(unitWord);
    const double space = unitFont.measure(" ").width;
    const double lineH = std::ceil(std::max(as.height, us.height));
    const double total = std::ceil(as.width) + space + std::ceil(us.width);
    // Centres the pair, but clamps to 0 so an over-wide line starts at the left edge.
    const double x0 = std::max(0.0, std::round((width - total) / 2));
    mAccuracyLabel->setFrame(Rect(x0, 0, std::ceil(as.width), lineH));
    // Ascender minus cap height is the gap from the label's top to the top of the capitals.
    // Shifting the word down by the difference levels the two; for example, gaps of 4 and 2 put
    // the word at y = 2.
    const double accCapTop = accFont.ascender() - accFont.capHeight();
    const double unitCapTop = unitFont.ascender() - unitFont.capHeight();
    mUnitWordLabel->setFrame(Rect(x0 + std::ceil(as.width) + space, std::round(accCapTop - unitCapTop),
                                  std::ceil(us.width) + 1, std::ceil(us.height)));
    // The line sits on the screen's inner bottom edge.
    const NinePatchSizes c = mAltimeterLedFrameView->getContentSizes();
    const Rect f = mAccuracyLine->frame();
    mAccuracyLine->setFrame(Rect(f.x(), mAltimeterLedFrameView->bounds().height() - lineH - c[kNinePatchBottom], f.width(), lineH));
}

// The power of ten of the leading digit, up to 100000; for example, 4321 gives 1000. A million or
// more falls back to 1.
int AltimeterView::multiplierFor(int a) {
    if (a < 10) return 1;
    if (a < 100) return 10;
    if (a < 1000) return 100;
    if (a < 10000) return 1000;
    if (a < 100000) return 10000;
    if (a < 1000000) return 100000;
    return 1;
}

// Steps back 18.72 degrees per decade, so 1 gives 74.88 and 100 gives 37.44. Multipliers of 10000
// and 100000, and any value of a million or more, leave the ring at 0.
float AltimeterView::ringAngleFor(int multiplier, int a) {
    if (a >= 1000000) return 0;
    switch (multiplier) {
    case 1: return 4 * 18.72f;
    case 10: return 3 * 18.72f;
    case 100: return 2 * 18.72f;
    case 1000: return 18.72f;
    default: return 0;
    }
}

float AltimeterView::handAngleFor(int a, int multiplier) {
    // Ten multipliers make one turn, so 4321 at 1000 gives 155.556 degrees. fmod matters only for
    // values of a million or more at multiplier 1: 1234567 gives 252.
    return std::fmod(static_cast<float>(a) / static_cast<float>(multiplier) * 36.0f, 360.0f);
}

void AltimeterView::updateScaleView() {
    // Until the first altitude the ring and the hand stand unturned.
    if (!mHasAltitude) return;
    const std::optional<int> native = getCurrentNativeAltitude();
    if (!native) return;  // beyond what the unit holds: the dial stays
    const int a = std::abs(*native);
    const int multiplier = multiplierFor(a);
    // When the multiplier is unchanged the ring is left alone, so a fix does not restart its
    // animation.
    if (multiplier == mCurrentScale) return;
    mCurrentScale = multiplier;
    mRingAngle = ringAngleFor(multiplier, a);
    // The closure holds its own shared pointer, so the ring stays alive for the whole 0.2 s
    // animation.
    std::shared_ptr<ImageView> ring = mScalerView;
    const double radians = mRingAngle * kRadians;
    View::animate(0.2, [ring, radians] { ring->setTransform(AffineTransform::rotation(radians)); });
}

void AltimeterView::updateHandView() {
    // Needs a multiplier from updateScaleView; mCurrentScale stays -1 until that has run.
    if (!mHandView || mCurrentScale <= 0 || !mHasAltitude) return;
    const std::optional<int> native = getCurrentNativeAltitude();
    if (!native) return;
    const int a = std::abs(*native);
    const float target = handAngleFor(a, mCurrentScale);
    // Reads the hand's present rotation back from its layer, in degrees, brought into [0, 360);
    // for example, -90 becomes 270.
    double from = mHandView->layer().valueForKeyPath("transform.rotation.z") / kRadians;
    if (from < 0) from += 360;
    from = std::fmod(from, 360.0);
    // The direction compares metres from the last two moving fixes, so a unit switch alone reuses
    // the last fix's direction.
    const bool clockwise = std::abs(mCurrentAltitude) > std::abs(mLastAltitude);
    // The signed turn from HandTurn is kept for tests; mHandAngle records the target.
    mLastTurn = HandTurn::signedTurn(from, target, clockwise);
    HandTurn::turn(*mHandView, from, mLastTurn);
    mHandAngle = target;
}

// ---- Unit ----

void AltimeterView::onTouchUp(Point) {
    // The click plays only when sounds are enabled and the output volume is above zero.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playClickSound(1.0f);
    // Switches between 0 and 1; mCurrentSystem only ever holds these two values.
    mCurrentSystem = 1 - mCurrentSystem;
    // Stored first, so the updateSettingsChanged call that follows finds the same system and
    // returns early.
    gSettings.set(kSettingAltimeterMeasurementSystem, Value(mCurrentSystem));
    updateUnitLabel();
    updateAltitudeLabel();
    // The scale must update before the hand, since the hand's angle uses the new multiplier.
    updateScaleView();
    updateHandView();
}

void AltimeterView::updateSettingsChanged() {
    const int system = measurementSystem();
    // Nothing to redo when the stored unit already matches, for example after this view's own tap
    // stored it.
    if (system == mCurrentSystem) return;
    mCurrentSystem = system;
    updateUnitLabel();
    updateAltitudeLabel();
    updateScaleView();
    updateHandView();
}
