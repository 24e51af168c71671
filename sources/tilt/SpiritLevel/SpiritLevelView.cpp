/*
 * Shows the spirit level: it registers the tool, builds the tube, indicator, bubble and LED
 * readout on the shared level face, and turns three sensor angles into a bubble position and a
 * reading. updateBubbleWithAngles picks a calibration slot from the view orientation and angle2,
 * takes the tube angle, adds the stored offset, maps the result through bubbleOffset within the
 * travel from beeperTravel, then updates the bubble image, the labels and the bubble's position.
 * initInfo loads the offsets from settings. onCalibrate reuses the angles and display angle kept
 * by the last update, so it depends on at least one update having run.
 */
#include "tilt/SpiritLevel/SpiritLevelView.h"

#include <cmath>

#include "Common/AccelerometerCore.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/UILabel_VerticalAlignmentSupported.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"

namespace {
// Threshold of 45 degrees: an angle2 whose magnitude is below this counts as the flat posture.
constexpr double kQuarterPi = 0.7853981633974483;

// The registry entry holds a controller factory and a check that picks this view out among tool
// views; it has no release hook.
ToolRegistrar gRegistrar(kToolSpiritLevel, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<SpiritLevelViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<SpiritLevelView*>(v) != nullptr; },
    .beforeRelease = {},
});
}  // namespace

// Index order here defines the slot numbers. calibrationSlot only returns 2 to 5, so only those
// slots drive the bubble or get calibrated here, although all eight are loaded and reset.
const std::array<const char*, SpiritLevelView::kCalibrationSlots>& SpiritLevelView::calibrationKeys() {
    static const std::array<const char*, kCalibrationSlots> keys = {
        kSpiritLevelCalibrationPortrait,      kSpiritLevelCalibrationPortraitDown,
        kSpiritLevelCalibrationLandscapeLeft, kSpiritLevelCalibrationLandscapeRight,
        kSpiritLevelCalibrationVerticalLeft,  kSpiritLevelCalibrationVerticalRight,
        kSpiritLevelCalibrationHorizontalUp,  kSpiritLevelCalibrationHorizontalDown};
    return keys;
}

// Keys the level face base uses for unit, skin, last orientation, filtering, sensitivity, the
// stripe offset dimension and the ring image.
const LevelFaceView::Keys& SpiritLevelView::keys() const {
    static const Keys k{kSettingSpiritLevelUnit,
                        kSettingSpiritLevelSkin,
                        kSettingSpiritLevelLastOrientation,
                        kSettingSpiritLevelFilteringFactor,
                        kSettingSpiritLevelSensitivityFactor,
                        "SPIRIT_LEVEL_STRIPE_OFFSET_FROM_CENTER",
                        "spirit_level_ring.png"};
    return k;
}

bool SpiritLevelView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    buildLevel();
    return true;
}

// Zeroes every slot before loading, so any slot that loading leaves alone still holds 0. The
// sensor is reset and its filtering factor is taken from settings.
void SpiritLevelView::initInfo() {
    mIsLocked = false;
    mCalibration.fill(0);
    getCalibrationSettings();
    mRotating = false;
    mDisplayAngle = 0;
    mSensor.reset();
    mAngles = {0, 0, 0};
    mSensor.setFilteringFactor(gSettings[kSettingSpiritLevelFilteringFactor].floatValue());
}

void SpiritLevelView::getCalibrationSettings() {
    for (int i = 0; i < kCalibrationSlots; ++i) {
        const float v = gSettings[calibrationKeys()[i]].floatValue();
        // A stored NaN or infinity becomes 0, so it cannot spread into theta and the readout.
        mCalibration[i] = std::isfinite(v) ? v : 0.0f;
    }
}

// ---- Face ----

void SpiritLevelView::addInnerViews(View& strip) {
    const double SW = strip.bounds().width(), SH = strip.bounds().height();
    mTubeView = levelImageView("spirit_level_tube.png");
    Size s = mTubeView->bounds().size;
    // Centres the image in the strip, rounded to whole points. For example, a strip 320 wide with
    // a tube 101 wide gives (320-101)/2 = 109.5, which rounds to 110.
    mTubeView->setFrame(Rect(std::round((SW - s.width) / 2), std::round((SH - s.height) / 2), s.width, s.height));
    strip.addSubview(mTubeView);
    mIndicatorView = levelImageView("spirit_level_indicator.png");
    s = mIndicatorView->bounds().size;
    mIndicatorView->setFrame(Rect(std::round((SW - s.width) / 2), std::round((SH - s.height) / 2), s.width, s.height));
    strip.addSubview(mIndicatorView);
}

void SpiritLevelView::bringInnerViewsToFront(View& strip) {
    // The order sets the stacking: bubble, then ring, then indicator, which ends up on top.
    strip.bringSubviewToFront(mBubbleView.get());
    strip.bringSubviewToFront(mRingView.get());
    strip.bringSubviewToFront(mIndicatorView.get());
}

void SpiritLevelView::loadBubbles() {
    const bool bubble = gSettings[kSettingSpiritLevelSkin].intValue() == 0;
    // Skin 0 has separate full and half bubbles. Every other skin uses the same sun image for
    // both, so the upright swap shows no visible change.
    mBubbleImages[0] = loadImageWithName(bubble ? "bubble.png" : "bubble_level_sun.png");
    mBubbleImages[1] = loadImageWithName(bubble ? "bubble_half.png" : "bubble_level_sun.png");
}

void SpiritLevelView::loadSkin() {
    // Needs both views. The background and the bubble are sized to their images, or to zero size
    // if an image is missing, and centred on the tiled background.
    if (!mSkinBackground || !mTiledBackgroundView) return;
    const Rect sb = mTiledBackgroundView->bounds();
    const int skin = gSettings[kSettingSpiritLevelSkin].intValue();
    const ImagePtr bg = loadImageWithName(skin == 0 ? "bubble_level_background_hexagon.png" : "bubble_level_background_galaxy.png");
    mSkinBackground->setImage(bg);
    mSkinBackground->setFrame(Rect(Point(0, 0), bg ? bg->size() : Size(0, 0)));
    mSkinBackground->setCenter(Point(sb.midX(), sb.midY()));
    mBubbleImages = {};
    loadBubbles();
    mBubbleView->setFrame(Rect(Point(0, 0), mBubbleImages[0] ? mBubbleImages[0]->size() : Size(0, 0)));
    mBubbleView->setCenter(Point(sb.midX(), sb.midY()));
    mBubbleView->setImage(mBubbleImages[0]);
}

void SpiritLevelView::initLabels() {
    const Font valueFont = Font::named("MyLed-Digital", dimenInt("SURFACE_LEVEL_LED_VALUE_FONT_SIZE"));
    const Font unitFont = Font::named("MyLed-Digital", dimenInt("SURFACE_LEVEL_LED_UNIT_FONT_SIZE"));
    const NinePatchSizes insets = mLedFrameView->getContentSizes();
    const double ledH = mLedFrameView->bounds().height();
    const Size xValue = valueFont.measure("X"), xUnit = unitFont.measure("X");
    // Centres a line of value text inside the content area, with the top inset taken on both
    // sides. For example, LED height 60, top inset 10 and text height 20 give (60-20-20)/2+10 =
    // 20.
    const double y = (ledH - 2 * insets[kNinePatchTop] - xValue.height) / 2 + insets[kNinePatchTop];

    auto value = make<UILabel_VerticalAlignmentSupported>(Rect(Point(0, y), xValue));
    styleLedLabel(*value, valueFont);
    value->setTextAlignment(TextAlignment::Right);
    value->setVerticalAlignment(UILabel_VerticalAlignmentSupported::kVerticalAlignmentMiddle);
    value->setAdjustsFontSizeToFitWidth(true);
    // Lets the text shrink down to 10 points. A 40-point font gives a scale factor of 0.25.
    value->setMinimumScaleFactor(10.0 / valueFont.pointSize());
    auto unit = make<UILabel_VerticalAlignmentSupported>(Rect(Point(0, y + 2), xUnit));
    styleLedLabel(*unit, unitFont);
    unit->setMinimumScaleFactor(10.0 / unitFont.pointSize());
    mLedFrameView->addSubview(value);
    mLedFrameView->addSubview(unit);
    mLabelArray = {value, unit};
}

void SpiritLevelView::layoutLabels() {
    if (mLabelArray.size() < 2 || !mLedFrameView) return;
    Label& value = *mLabelArray[0];
    Label& unit = *mLabelArray[1];
    const NinePatchSizes insets = mLedFrameView->getContentSizes();
    Rect f = unit.frame();
    // The width is widened to 500 before sizeToFit so that the fitted size is not limited by the
    // old width. The unit is then right-aligned against the right inset.
    unit.setFrame(Rect(f.origin, Size(500, f.height())));
    unit.sizeToFit();
    f = unit.frame();
    unit.setFrame(Rect(mLedFrameView->bounds().width() - insets[kNinePatchRight] - f.width(), f.y(), f.width(), f.height()));
    f = value.frame();
    value.setFrame(Rect(f.origin, Size(500, f.height())));
    value.sizeToFit();
    f = value.frame();
    // The value sits 2 points to the left of the unit.
    value.setFrame(Rect(unit.frame().minX() - 2 - f.width(), f.y(), f.width(), f.height()));
}

// ---- Measurement ----

int SpiritLevelView::calibrationSlot(int orientation, float angle2) {
    // Orientation 3 maps to slot 4 when flat and slot 2 otherwise; orientation 4 maps to slot 5
    // when flat and slot 3 otherwise. Any other orientation returns -1, meaning no slot. For
    // example, angle2 = 0.5 is below 0.785, so it counts as flat.
    const bool flat = std::fabs(static_cast<double>(angle2)) < kQuarterPi;
    if (orientation == 3) return flat ? 4 : 2;
    if (orientation == 4) return flat ? 5 : 3;
    return -1;
}

float SpiritLevelView::tubeAngle(int orientation, float angle1, float angle2, float angle3) {
    // In the flat posture the angle is angle1, negated for orientation 4. Otherwise it is angle3
    // passed through rotateAngle for the orientation. Other orientations read 0.
    const bool flat = std::fabs(static_cast<double>(angle2)) < kQuarterPi;
    if (orientation == 3) return flat ? angle1 : AccelerometerCore::rotateAngle(angle3, 3);
    if (orientation == 4) return flat ? -angle1 : AccelerometerCore::rotateAngle(angle3, 4);
    return 0;
}

float SpiritLevelView::bubbleOffset(float T, float s, float theta) {
    // k is chosen so that a tilt equal to the sensitivity angle s reaches full travel T. For
    // example, T=100 and s=0.1 give k≈1002; theta 0.05 gives x≈50, while theta 0.2 gives about
    // 199, which is clamped to 100.
    const float k = static_cast<float>(static_cast<double>(T) / std::sin(static_cast<double>(s)));
    float x = static_cast<float>(k * std::sin(static_cast<double>(theta)));
    if (std::fabs(x) > T) x = x < 0 ? -T : T;
    return x;
}

float SpiritLevelView::getCalibrationWithAngle1(float angle1, float angle2, float angle3) const {
    // The result depends only on the orientation and angle2. Outside orientations 3 and 4 it is 0.
    const int slot = calibrationSlot(mViewOrientation, angle2);
    return slot < 0 ? 0.0f : mCalibration[slot];
}

double SpiritLevelView::beeperTravel() const {
    if (!mSkinBackground || !mBubbleView) return 0;
    // Half the background width minus a quarter of the bubble width. For example, 300 and 40 give
    // 150-10 = 140. It is 0 if either view is missing.
    return mSkinBackground->frame().width() * 0.5 - mBubbleView->frame().width() * 0.25;
}

void SpiritLevelView::updateBubbleWithAngles(float angle1, float angle2, float angle3) {
    // Updates are ignored while the view rotates. The raw angles are kept for onCalibrate.
    if (mRotating) return;
    mAngles = {angle1, angle2, angle3};
    const float s = sensitivityAngle();
    const int slot = calibrationSlot(mViewOrientation, angle2);
    float theta = tubeAngle(mViewOrientation, angle1, angle2, angle3);
    // The display angle is stored before calibration is added, so calibrating captures the
    // uncorrected reading. The readout shows the corrected theta.
    mDisplayAngle = theta;
    theta += getCalibrationWithAngle1(angle1, angle2, angle3);

    const float T = static_cast<float>(beeperTravel());
    const float x = bubbleOffset(T, s, theta);
    mOffsetX = x;
    // The upright posture shows the half bubble; outside 3 and 4 there is no posture.
    const bool upright = slot == 2 || slot == 3;
    // The image is changed only when it differs, and the old centre is applied again afterwards so
    // the bubble stays in place.
    if (mBubbleView->image() != mBubbleImages[upright ? 1 : 0]) {
        const Point oldCenter = mBubbleView->center();
        mBubbleView->setImage(mBubbleImages[upright ? 1 : 0]);
        mBubbleView->setCenter(oldCenter);
    }

    const int unit = currentUnit();
    if (mLabelArray.size() >= 2)
        showReadout({{mLabelArray[0].get(), levelValueText(theta, unit)}, {mLabelArray[1].get(), levelUnitText(unit)}});

    const Rect sb = mTiledBackgroundView->bounds();
    moveBubbleTo(Point(sb.midX() + x, sb.midY()));
    // The strip spans the layout view, so the distance from the screen's middle is |x|.
    mR = std::fabs(x);
}

void SpiritLevelView::onCalibrate() {
    // The tick plays only when sound is enabled and the output volume is above zero.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playTickSound(1.0f);
    onCalibrateWithAngle1(mAngles[0], mAngles[1], mAngles[2]);
}

void SpiritLevelView::onCalibrateWithAngle1(float angle1, float angle2, float angle3) {
    const int slot = calibrationSlot(mViewOrientation, angle2);
    if (slot < 0) return;
    // Stores the negated display angle, so that at the same pose theta becomes 0. For example, a
    // display angle of 0.03 stores -0.03, and the next update gives 0.03 + (-0.03) = 0. The value
    // is also saved to settings. Nothing happens outside orientations 3 and 4.
    mCalibration[slot] = -mDisplayAngle;
    gSettings.set(calibrationKeys()[slot], Value(-mDisplayAngle));
}
