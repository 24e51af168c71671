/*
 * Drives the surface level's bull's-eye. Each sensor update turns three angles into two readouts
 * and a two-dimensional bubble offset, using per-side angle and position offsets read from the
 * settings store. onCalibrate stores the current angles and the current bubble offset before
 * position calibration as those offsets, so a later update at the same tilt puts the bubble back
 * at the centre. The face has an LED box with two labelled rows, plus a centre indicator whose
 * alpha falls as the bubble moves toward the rim.
 */
#include "tilt/SurfaceLevel/SurfaceLevelView.h"

#include <cmath>

#include "Common/AccelerometerCore.h"
#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "tilt/LevelFace/ScreenSteps.h"

namespace {
// π/4. Past this tilt on one axis, the other axis's reading is taken from the screen-plane angle
// instead.
constexpr float kQuarterPiF = 0.7853982f;

ToolRegistrar gRegistrar(kToolSurfaceLevel, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<SurfaceLevelViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<SurfaceLevelView*>(v) != nullptr; },
    .beforeRelease = {},
});

// Zero and NaN both count as positive here.
float sign(double v) { return v < 0 ? -1.0f : 1.0f; }

// A stored float that is NaN or infinite reads as 0, so a damaged setting does not reach the
// bubble position.
float storedFloat(const char* key) {
    const float v = gSettings[key].floatValue();
    return std::isfinite(v) ? v : 0.0f;
}
}  // namespace

const LevelFaceView::Keys& SurfaceLevelView::keys() const {
    static const Keys k{kSettingSurfaceLevelUnit,
                        kSettingSurfaceLevelSkin,
                        kSettingSurfaceLevelLastOrientation,
                        kSettingSurfaceLevelFilteringFactor,
                        kSettingSurfaceLevelSensitivityFactor,
                        "SURFACE_LEVEL_STRIPE_OFFSET_FROM_CENTER",
                        "surface_level_ring.png"};
    return k;
}

bool SurfaceLevelView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    buildLevel();
    return true;
}

void SurfaceLevelView::initInfo() {
    mIsLocked = false;
    mSensor.reset();
    mSensor.setFilteringFactor(gSettings[kSettingSurfaceLevelFilteringFactor].floatValue());
}

// Example: 2.0 rad is past π/2, so it folds to π − 2.0 ≈ 1.14, and −2.0 folds to −1.14.
float SurfaceLevelView::fold(float v) {
    const double a = std::fabs(static_cast<double>(v));
    if (a <= anglemath::kHalfPi) return v;
    return static_cast<float>(sign(v) * (anglemath::kPi - a));
}

// ---- Face ----

void SurfaceLevelView::bringInnerViewsToFront(View& strip) {
    // The indicator is centred on the strip and brought in front of the ring, so it ends up
    // topmost.
    const double SW = strip.bounds().width(), SH = strip.bounds().height();
    mIndicatorView = levelImageView("surface_level_indicator.png");
    const Size s = mIndicatorView->bounds().size;
    mIndicatorView->setFrame(Rect(SW / 2 - s.width / 2, SH / 2 - s.height / 2, s.width, s.height));
    strip.addSubview(mIndicatorView);
    strip.bringSubviewToFront(mRingView.get());
    strip.bringSubviewToFront(mIndicatorView.get());
}

void SurfaceLevelView::loadSkin() {
    // Does nothing until the background views exist. Skin 0 selects the hexagon images and any
    // other value selects the galaxy images; a missing image gives a zero-size frame.
    if (!mSkinBackground || !mTiledBackgroundView) return;
    const Rect sb = mTiledBackgroundView->bounds();
    const int skin = gSettings[kSettingSurfaceLevelSkin].intValue();
    const ImagePtr bg = loadImageWithName(skin == 0 ? "bubble_level_background_hexagon.png" : "bubble_level_background_galaxy.png");
    mSkinBackground->setImage(bg);
    mSkinBackground->setFrame(Rect(Point(0, 0), bg ? bg->size() : Size(0, 0)));
    mSkinBackground->setCenter(Point(sb.midX(), sb.midY()));
    const ImagePtr bubble = loadImageWithName(skin == 0 ? "bubble.png" : "bubble_level_sun.png");
    const Rect f = mBubbleView->frame();
    mBubbleView->setFrame(Rect(f.origin, bubble ? bubble->size() : Size(0, 0)));
    mBubbleView->setCenter(Point(sb.midX(), sb.midY()));
    mBubbleView->setImage(bubble);
}

void SurfaceLevelView::initLabels() {
    const Font valueFont = Font::named("MyLed-Digital", dimenInt("SURFACE_LEVEL_LED_VALUE_FONT_SIZE"));
    const Font unitFont = Font::named("MyLed-Digital", dimenInt("SURFACE_LEVEL_LED_UNIT_FONT_SIZE"));
    const NinePatchSizes insets = mLedFrameView->getContentSizes();
    Rect inner = mLedFrameView->bounds();
    // The container is inset by the left inset on both sides and by the top inset at top and
    // bottom.
    inner = Rect(inner.x() + insets[kNinePatchLeft], inner.y() + insets[kNinePatchTop],
                 inner.width() - 2 * insets[kNinePatchLeft], inner.height() - 2 * insets[kNinePatchTop]);
    mLabelContainer = make<View>(inner);
    mLabelContainer->setBackgroundColor(Color::clear());
    mLabelContainer->setOpaque(false);
    mLabelContainer->setClipsToBounds(true);
    mLedFrameView->addSubview(mLabelContainer);

    const double ledH = mLedFrameView->bounds().height();
    const double t = valueFont.measure("X:").height;
    // g splits the free height into three equal gaps around two rows of text height t. Row 0 sits
    // at g and row 1 at 2g + t. Example: a 92-point box with a 10-point top inset and t = 15 gives
    // g = 14, so the rows sit at 14 and 43.
    const double g = (ledH - 2 * insets[kNinePatchTop] - 2 * t) / 3;
    mLabelArray.clear();
    for (int row = 0; row < 2; ++row) {
        const double y = row == 0 ? g : 2 * g + t;
        auto name = make<Label>(Rect(Point(0, y), unitFont.measure("X:")));
        auto value = make<Label>(Rect(Point(0, y), valueFont.measure("X:")));
        auto unit = make<Label>(Rect(0, y, unitFont.measure("X:").width, t));
        styleLedLabel(*name, unitFont);
        styleLedLabel(*value, valueFont);
        styleLedLabel(*unit, unitFont);
        for (auto* l : {name.get(), value.get(), unit.get()}) l->setNumberOfLines(0);
        name->setText(row == 0 ? "X:" : "Y:");
        for (auto& l : {name, value, unit}) {
            mLabelContainer->addSubview(l);
            // mLabelArray holds name, value and unit for X, then for Y. So the values are at
            // indices 1 and 4 and the units at 2 and 5.
            mLabelArray.push_back(l);
        }
    }
}

void SurfaceLevelView::layoutLabels() {
    if (mLabelArray.size() < 6 || !mLedFrameView) return;
    const double gap = gIsIpad ? 5 : 3;
    const NinePatchSizes insets = mLedFrameView->getContentSizes();
    for (int row = 0; row < 2; ++row) {
        Label& name = *mLabelArray[row * 3];
        Label& value = *mLabelArray[row * 3 + 1];
        Label& unit = *mLabelArray[row * 3 + 2];
        Rect f = name.frame();
        // The name is aligned to the bottom edge of the value, adjusted by the font's descender.
        name.setFrame(Rect(insets[kNinePatchLeft], value.frame().maxY() - f.height() + name.font().descender(), f.width(), f.height()));
        f = value.frame();
        value.setFrame(Rect(f.origin, Size(500, f.height())));
        value.sizeToFit();
        f = value.frame();
        // Each label is placed gap points to the right of the one before it: 5 on iPad, 3
        // elsewhere.
        value.setFrame(Rect(name.frame().maxX() + gap, f.y(), f.width(), f.height()));
        f = unit.frame();
        unit.setFrame(Rect(f.origin, Size(500, f.height())));
        unit.sizeToFit();
        f = unit.frame();
        unit.setFrame(Rect(value.frame().maxX() + gap, f.y(), f.width(), f.height()));
    }
}

// ---- Measurement ----

double SurfaceLevelView::beeperTravel() const {
    // Travel is how far the bubble's centre can move from the background's centre: half the
    // background width less half the bubble width. Example: widths of 300 and 40 give 130.
    if (!mSkinBackground || !mBubbleView) return 0;
    return mSkinBackground->frame().width() * 0.5 - mBubbleView->frame().width() * 0.5;
}

void SurfaceLevelView::updateBubbleWithAngles(float angle1, float angle2, float angle3) {
    mAngleX = angle1;
    mAngleY = angle2;
    mAngleZ = angle3;
    float A1 = angle1, A2 = angle2, A3 = angle3;
    if (mViewOrientation == 3) {
        A3 = AccelerometerCore::rotateAngle(angle3, 3);
    } else if (mViewOrientation == 4) {
        A1 = AccelerometerCore::flipAngle(angle1);
        A2 = AccelerometerCore::flipAngle(angle2);
        A3 = AccelerometerCore::rotateAngle(angle3, 4);
    }
    const float s = sensitivityAngle();
    const float T = static_cast<float>(beeperTravel());
    // K turns the sine of a tilt into points, so that a tilt equal to the sensitivity angle
    // reaches the rim (K·sin(s) = T). Example: T = 130 and s = 0.2 give K ≈ 654.
    const float K = static_cast<float>(static_cast<double>(T) / std::sin(static_cast<double>(s)));
    // Orientation 3 uses the left offsets; every other orientation uses the right ones.
    const bool left = mViewOrientation == 3;
    const float offX = storedFloat(left ? kSurfaceLevelOffsetLeftX : kSurfaceLevelOffsetRightX);
    const float offY = storedFloat(left ? kSurfaceLevelOffsetLeftY : kSurfaceLevelOffsetRightY);
    const float px = storedFloat(left ? kSurfaceLevelLeftX : kSurfaceLevelRightX);
    const float py = storedFloat(left ? kSurfaceLevelLeftY : kSurfaceLevelRightY);

    float dx, dy, angleX, angleY;
    if (std::fabs(A1) > kQuarterPiF) {
        // Standing on a short edge: Y falls back to the rotation in the screen plane.
        const float R = AccelerometerCore::rotateAngle(A3, 3);
        dy = static_cast<float>(-K * std::sin(static_cast<double>(R)));
        angleY = -fold(R);
    } else {
        angleY = A2 + offY;
        dy = static_cast<float>(K * std::sin(static_cast<double>(A2)));
    }
    // Likewise, past 45° on A2, X is taken from the screen-plane angle rotated for orientation 1.
    // In both fallback branches no angle offset is added.
    if (std::fabs(A2) > kQuarterPiF) {
        const float I = AccelerometerCore::rotateAngle(A3, 1);
        dx = static_cast<float>(K * std::sin(static_cast<double>(I)));
        angleX = fold(I);
    } else {
        angleX = A1 + offX;
        dx = static_cast<float>(K * std::sin(static_cast<double>(A1)));
    }
    // mFx and mFy keep the bubble offset before the position offsets are added; onCalibrate stores
    // this value negated.
    mFx = dx;
    mFy = dy;
    dx += px;
    dy += py;
    const float J = std::sqrt(dx * dx + dy * dy);
    // Beyond the travel, the bubble is put on the rim in the same direction. phi = atan2(dx, dy)
    // is measured from the Y axis, so |cos| scales dy and |sin| scales dx. Example: T = 100 and
    // (dx, dy) = (120, 160) give J = 200, phi ≈ 0.6435, and a result of (60, 80).
    if (J > T) {
        const double phi = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
        dy = static_cast<float>(T * sign(dy) * std::fabs(std::cos(phi)));
        dx = static_cast<float>(T * sign(dx) * std::fabs(std::sin(phi)));
    }
    mR = J;
    // glow is 1 at the centre and falls linearly to 0 at the rim and beyond. The alpha is set only
    // when sameAlphaStep reports that the new value lies in a different step.
    const double glow = T > 0 ? std::max(0.0, 1.0 - J / T) : 0.0;
    if (!screensteps::sameAlphaStep(mIndicatorView->alpha(), glow)) mIndicatorView->setAlpha(glow);
    mShownX = angleX;
    mShownY = angleY;
    mOffset = Point(dx, dy);

    const int unit = currentUnit();
    if (mLabelArray.size() >= 6)
        showReadout({{mLabelArray[1].get(), levelValueText(angleX, unit)},
                     {mLabelArray[4].get(), levelValueText(angleY, unit)},
                     {mLabelArray[2].get(), levelUnitText(unit)},
                     {mLabelArray[5].get(), levelUnitText(unit)}});
    const Rect sb = mTiledBackgroundView->bounds();
    // dy counts upward while screen y grows downward, hence the minus sign.
    moveBubbleTo(Point(sb.midX() + dx, sb.midY() - dy));
}

void SurfaceLevelView::onCalibrate() {
    // The tick plays only when sound is enabled in the settings and the output volume is above
    // zero.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playTickSound(1.0f);
    if (mViewOrientation == 3) {
        // The left side stores the negated angles and the right side the raw ones. Both sides
        // store the negated bubble offset from before position calibration, which cancels it on
        // the next update at the same tilt.
        gSettings.set(kSurfaceLevelOffsetLeftX, Value(-mAngleX));
        gSettings.set(kSurfaceLevelOffsetLeftY, Value(-mAngleY));
        gSettings.set(kSurfaceLevelOffsetLeftZ, Value(-mAngleZ));
        gSettings.set(kSurfaceLevelLeftX, Value(-mFx));
        gSettings.set(kSurfaceLevelLeftY, Value(-mFy));
    } else {
        gSettings.set(kSurfaceLevelOffsetRightX, Value(mAngleX));
        gSettings.set(kSurfaceLevelOffsetRightY, Value(mAngleY));
        gSettings.set(kSurfaceLevelOffsetRightZ, Value(mAngleZ));
        gSettings.set(kSurfaceLevelRightX, Value(-mFx));
        gSettings.set(kSurfaceLevelRightY, Value(-mFy));
    }
}
