/*
 * Builds and runs the level tool's face. buildLevel registers observers, lays out the four
 * buttons, the tiled strip with ring, pipes and bubble, and the LED readout, then restores the
 * stored orientation and starts the accelerometer, the beeper and the banner. Each sample goes
 * through mSensor into updateBubbleWithAngles, and mHasSample lets a later settings change redraw
 * from the last angles. Locking stops the sensor and silences beeps; pause and resume stop and
 * restart the sensor and the self-rescheduling beep timer. Tapping the LED cycles the stored unit
 * through four values.
 */
#include "tilt/LevelFace/LevelFaceView.h"

#include <cmath>

#include "Common/AngleMath.h"
#include "Common/Converter.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Window.h"
#include "tilt/LevelFace/ScreenSteps.h"

namespace {
// 0.05 s, twenty samples a second.
constexpr double kSampleInterval = 0.05;
// The first beep comes almost at once after building or resuming.
constexpr double kFirstBeepDelay = 0.01;
constexpr const char* kLedFont = "MyLed-Digital";

bool soundOn() { return gSettings[kGeneralSoundEnable].boolValue(); }
// Clicks and the lock sound need this; beeps check only soundOn, with a volume of their own.
bool soundAudible() { return soundOn() && AudioSession::shared().outputVolume() > 0; }

// std::round takes halves away from zero: 2.5 gives 3, -2.5 gives -3.
double roundHalfAway(double v) { return std::round(v); }

// Two-state background; the halves keep the bundle name, so dumps and scripts can find them.
ImagePtr setLevelButtonImage(Button& button, const char* image) {
    const ImagePtr img = loadImageWithName(image);
    if (!img) {
        TR_LOG("Level: image %s is missing", image);
        return nullptr;
    }
    setBackgroundImage(button, img);
    for (unsigned state : {ControlState::Normal, ControlState::Highlighted})
        if (ImagePtr half = button.backgroundImageForState(state)) half->setName(image);
    return img;
}

std::shared_ptr<Button> levelButton(const char* image) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr img = setLevelButtonImage(*button, image);
    const Size s = img ? img->size() : Size(40, 80);
    // The frame is half the image's height: the fallback 40x80 gives a 40x40 button.
    button->setFrame(Rect(0, 0, s.width, s.height * 0.5));
    return button;
}
}  // namespace

Color levelLedColor() { return Color::rgb255(109, 160, 226); }

int levelUnit(const Value& stored) {
    const int unit = stored.intValue();
    // Any stored value outside 0 to 3 reads as 0.
    return (unit >= 0 && unit <= 3) ? unit : 0;
}

std::string levelUnitText(int unit) {
    switch (unit) {
    case 1: return "rad";
    case 2: return "grad";
    case 3: return "%";
    default: return "~";  // the LED font draws it as a degree sign
    }
}

std::string levelValueText(float radians, int unit) {
    switch (unit) {
    case 1: return Converter::getRadianFromRadian(radians);
    case 2: return Converter::getGradFromRadian(radians);
    case 3: return Converter::getSlopeFromRadian(radians);
    default: return Converter::getDegreeFromRadian(radians);
    }
}

std::shared_ptr<ImageView> levelImageView(const std::string& name) {
    const ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Level: image %s is missing", name.c_str());
    // A missing image still yields a view, of zero size, after logging.
    auto view = make<ImageView>(Rect(Point(0, 0), image ? image->size() : Size(0, 0)));
    view->setImage(image);
    view->setBackgroundColor(Color::clear());
    view->setOpaque(false);
    return view;
}

ViewPtr levelPatternView(const ImagePtr& image, const Rect& frame) {
    auto view = make<View>(frame);
    // The pattern colour tiles the image over the whole frame; a missing image leaves it clear.
    view->setBackgroundColor(image ? Color::patternImage(image) : Color::clear());
    view->setOpaque(false);
    view->setUserInteractionEnabled(false);
    return view;
}

// Stops the sensor and the beep timer so neither calls back after the view goes.
LevelFaceView::~LevelFaceView() {
    stopAccelerometer();
    if (mSoundTimer) mSoundTimer->invalidate();
}

// ---- Creation ----

void LevelFaceView::buildLevel() {
    // The order counts: subviews exist before the rotation sets their places, and the sensor and
    // beeper start only once the bubble and readout exist.
    registerInstrumentObservers();
    // A reset or a new filter made on the settings page counts as soon as it is made.
    observe(kNotifyUpdateSettingsChanged, [this](const Notification&) { updateSettingsChanged(); });
    setTile(true);
    setTag(kToolViewTag);
    initInfo();
    initSubviews();
    // Restores the stored orientation without animating; only 3 and 4 change the layout.
    rotateViewToOrientation(static_cast<int>(gSettings[keys().lastOrientation].longLongValue()), false);
    initAccelerometer();
    scheduleBeep(kFirstBeepDelay);
    prepareBannerAd();
}

void LevelFaceView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), H = layout.bounds().height();
    const int space = dimenInt("GENERAL_BUTTON_SPACE"), vmargin = dimenInt("GENERAL_BUTTON_VMARGIN");
    std::weak_ptr<View> weak = weak_from_this();
    // Turns a member function into a button handler that holds the view weakly and does nothing
    // once it is gone.
    auto action = [weak](void (LevelFaceView::*fn)()) {
        return [weak, fn](Control*) {
            if (auto self = std::dynamic_pointer_cast<LevelFaceView>(weak.lock())) ((*self).*fn)();
        };
    };

    mMenuButton = levelButton("button_menu.png");
    Size b = mMenuButton->bounds().size;
    // Menu top right, info left of it: W = 480, width 40, space 10 gives x 430 and 380.
    mMenuButton->setFrame(Rect(W - (b.width + space), vmargin, b.width, b.height));
    mMenuButton->addTarget(ControlEvent::TouchUpInside, action(&LevelFaceView::onMenu));
    layout.addSubview(mMenuButton);

    mInfoButton = levelButton("button_info.png");
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (space + b.width), vmargin, b.width, b.height));
    mInfoButton->setTag(kSettingsButtonTag);
    mInfoButton->addTarget(ControlEvent::TouchUpInside, action(&LevelFaceView::onInfo));
    layout.addSubview(mInfoButton);

    mCalibrateButton = levelButton("button_calibration.png");
    b = mCalibrateButton->bounds().size;
    // Calibrate at the bottom right, lock left of it, both vmargin above the bottom.
    mCalibrateButton->setFrame(Rect(W - b.width - space, H - b.height - vmargin, b.width, b.height));
    mCalibrateButton->addTarget(ControlEvent::TouchUpInside, action(&LevelFaceView::onCalibrate));
    layout.addSubview(mCalibrateButton);

    mLockButton = levelButton(mIsLocked ? "button_lock.png" : "button_unlock.png");
    b = mLockButton->bounds().size;
    mLockButton->setFrame(Rect(W - 2 * (space + b.width), H - b.height - vmargin, b.width, b.height));
    mLockButton->addTarget(ControlEvent::TouchUpInside, action(&LevelFaceView::onToogleLock));
    layout.addSubview(mLockButton);

    // The strip and what sits on it.
    const ImagePtr base = loadImageWithName("bubble_level_base.png");
    const double stripH = base ? base->size().height : 200;
    // The strip is gScreenHeight wide, the width the view has in the landscape bounds set on
    // rotating, and sits centred vertically.
    mTiledBackgroundView = levelPatternView(base, Rect(0, roundHalfAway((H - stripH) / 2), gScreenHeight, stripH));
    View& strip = *mTiledBackgroundView;
    const double SW = strip.bounds().width(), SH = strip.bounds().height();

    const ImagePtr ditch = loadImageWithName("tile_ditch_2.png");
    const double ditchH = ditch ? ditch->size().height : 0;
    mDitchView = levelPatternView(ditch, Rect(0, roundHalfAway((SH - ditchH) / 2), SW, ditchH));
    strip.addSubview(mDitchView);

    mBaseRimView = levelImageView("bubble_level_base_rim.png");
    Size s = mBaseRimView->bounds().size;
    mBaseRimView->setFrame(Rect(roundHalfAway((SW - s.width) / 2), 0, s.width, s.height));
    strip.addSubview(mBaseRimView);

    const ImagePtr hole = loadImageWithName("tile_hole.png");
    const double holeH = hole ? hole->size().height : 0;
    const int offset = dimenInt(keys().stripeOffset);
    // Three hole heights each, offset above and below the middle: SH = 200, offset 20, holeH 8
    // puts them at y 56 and 120.
    mUpperStripeHolesView = levelPatternView(hole, Rect(0, roundHalfAway(SH / 2) - offset - 3 * holeH, SW, 3 * holeH));
    strip.addSubview(mUpperStripeHolesView);
    mLowerStripeHolesView = levelPatternView(hole, Rect(0, offset + roundHalfAway(SH / 2), SW, 3 * holeH));
    strip.addSubview(mLowerStripeHolesView);

    mSkinBackground = make<ImageView>(Rect());
    mSkinBackground->setBackgroundColor(Color::clear());
    mSkinBackground->setOpaque(false);
    strip.addSubview(mSkinBackground);

    mRingView = levelImageView(keys().ring);
    s = mRingView->bounds().size;
    mRingView->setFrame(Rect(roundHalfAway((SW - s.width) / 2), roundHalfAway((SH - s.height) / 2), s.width, s.height));
    strip.addSubview(mRingView);

    addInnerViews(strip);

    const ImagePtr pipe = loadImageWithName("tile_pipe.png");
    // A missing pipe gets width 1, so the tile counts below never divide by zero.
    const Size pipeSize = pipe ? pipe->size() : Size(1, 0);
    const Rect ring = mRingView->frame();
    const double pipeY = roundHalfAway((SH - pipeSize.height) / 2);
    // Whole tiles ending at the ring's left: ring at x 130, tile 40 gives n = 4 from x = -30.
    const double n = std::ceil(ring.minX() / pipeSize.width);
    mPipeView[0] = levelPatternView(pipe, Rect(ring.minX() - pipeSize.width * n, pipeY, pipeSize.width * n, pipeSize.height));
    strip.addSubview(mPipeView[0]);
    // The right pipe is the mirrored tile, from just past the ring to the strip's right edge.
    const double m = std::ceil((SW - (ring.maxX() + 1)) / pipeSize.width);
    mPipeView[1] = levelPatternView(pipe ? imageByHFlipping(pipe) : nullptr,
                                    Rect(ring.maxX() + 1, pipeY, pipeSize.width * m, pipeSize.height));
    strip.addSubview(mPipeView[1]);

    mBubbleView = make<ImageView>(Rect());
    mBubbleView->setBackgroundColor(Color::clear());
    mBubbleView->setOpaque(false);
    mBubbleView->setContentMode(ContentMode::Center);
    strip.addSubview(mBubbleView);
    // The skin loads once the bubble view exists; the inner views then come above pipes and
    // bubble.
    loadSkin();
    bringInnerViewsToFront(strip);
    strip.setUserInteractionEnabled(false);
    layout.addSubview(mTiledBackgroundView);

    // The readout.
    const ImagePtr led = loadImageWithName(LedScreenView::kFrameImage);
    const Size ledSize = led ? led->size() : Size(34, 32);
    // A zero scale reads as 1, so 2 / scale stays finite.
    const double scale = Screen::main().scale() > 0 ? Screen::main().scale() : 1;
    Rect ledFrame;
    // Spirit level: one LED row, placed from the strip's top. Surface level: two rows at fixed
    // margins. Frame 34x32 at scale 2 gives 96 wide and 31 (or 62) high.
    if (isSpiritLevel())
        ledFrame = Rect(dimenInt("SPIRIT_LEVEL_LED_SCREEN_LEFT_MARGIN"),
                        strip.frame().minY() + dimenInt("SPIRIT_LEVEL_LED_SCREEN_TOP_MARGIN"),
                        (ledSize.width - 2) * 3, ledSize.height - 2 / scale);
    else
        ledFrame = Rect(dimenInt("SURFACE_LEVEL_LED_SCREEN_LEFT_MARGIN"), dimenInt("SURFACE_LEVEL_LED_SCREEN_TOP_MARGIN"),
                        (ledSize.width - 2) * 3, (ledSize.height - 2 / scale) * 2);
    mLedFrameView = make<LedScreenView>(ledFrame);
    mLedFrameView->setUserInteractionEnabled(false);
    layout.addSubview(mLedFrameView);

    initLabels();
    updateFontSize();
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

// Sets only labels whose text differs, skipping null ones, and lays out again only when something
// changed; returns whether it did.
bool LevelFaceView::showReadout(std::initializer_list<std::pair<Label*, std::string>> texts) {
    bool changed = false;
    for (const auto& [label, text] : texts) {
        if (!label || label->text() == text) continue;
        label->setText(text);
        changed = true;
    }
    if (changed) layoutLabels();
    return changed;
}

void LevelFaceView::styleLedLabel(Label& label, const Font& font) {
    label.setFont(font);
    label.setBackgroundColor(Color::clear());
    label.setOpaque(false);
    label.setTextColor(levelLedColor());
    Layer& layer = label.layer();
    layer.setShadowColor(levelLedColor());
    layer.setShadowOffset(Size(0, 0));
    layer.setShadowRadius(5.0);
    layer.setShadowOpacity(0.8);
    layer.setMasksToBounds(false);
}

void LevelFaceView::updateFontSize() {
    const int unit = currentUnit();
    // Radians and grads take the smaller unit size.
    const char* key = (unit == 1 || unit == 2) ? "SURFACE_LEVEL_LED_UNIT_SMALL_FONT_SIZE" : "SURFACE_LEVEL_LED_UNIT_FONT_SIZE";
    const Font font = Font::named(kLedFont, dimenInt(key));
    // Spirit level: [1] is the unit; surface level: [2] and [5].
    if (isSpiritLevel()) {
        if (mLabelArray.size() > 1) mLabelArray[1]->setFont(font);
    } else {
        for (size_t i = 2; i < mLabelArray.size(); i += 3) mLabelArray[i]->setFont(font);
    }
    layoutLabels();
}

std::vector<BaseView::HelpTip> LevelFaceView::helpTips() {
    std::vector<HelpTip> tips;
    // Before the buttons are built there are no tips.
    if (!mLockButton || !mInfoButton || !mCalibrateButton) return tips;
    const Rect lock = mLockButton->frame(), info = mInfoButton->frame(), cal = mCalibrateButton->frame();
    tips.push_back({LocalizedString("Tap to lock or unlock the tool"), 3, 0.5f, Point(lock.minX(), lock.midY())});
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    tips.push_back({LocalizedString("Tap to calibrate"), 4, 0.9f, Point(cal.midX(), cal.minY())});
    return tips;
}

// ---- Buttons ----

void LevelFaceView::updateLockButton() {
    if (!mLockButton) return;
    setLevelButtonImage(*mLockButton, mIsLocked ? "button_lock.png" : "button_unlock.png");
}

void LevelFaceView::onToogleLock() {
    // The lock sound needs sound on and audible volume.
    if (soundAudible()) playLockSound();
    const bool wasLocked = mIsLocked;
    mIsLocked = !wasLocked;
    updateLockButton();
    // Unlocking restarts the sensor; locking stops it, freezing the bubble where the last sample
    // put it.
    if (wasLocked)
        startAccelerometer();
    else
        stopAccelerometer();
}

// ---- Rotation and layout ----

void LevelFaceView::rotateViewToOrientation(int orientation, bool animated) {
    std::weak_ptr<View> weak = weak_from_this();
    // Animated changes run 0.5 s from the current state and end in onRotationStopped.
    if (animated) {
        View::beginAnimations("rotate");
        View::setAnimationBeginsFromCurrentState(true);
        View::setAnimationDuration(0.5);
        View::setAnimationDidStopHandler([weak](const std::string&, bool, void*) {
            if (auto self = std::dynamic_pointer_cast<LevelFaceView>(weak.lock())) self->onRotationStopped();
        });
    }
    // Only 3 and 4 are handled: bounds become landscape and the view turns a quarter turn (4 one
    // way, 3 the other); other values change nothing.
    if (orientation == 3 || orientation == 4) {
        setBounds(Rect(0, 0, gScreenHeight, gScreenWidth));
        setTransform(AffineTransform::rotation(orientation == 4 ? -1.5707964f : 1.5707964f));
        // Set only for the spirit level, and only when animated.
        if (isSpiritLevel()) mRotating = animated;
        mViewOrientation = orientation;
        gSettings.set(keys().lastOrientation, Value(static_cast<long>(orientation)));
        setNeedsDisplay();
        if (gAppDelegate)
            if (auto banner = gAppDelegate->mAdBannerView()) banner->setAdSize(adSizeSmartBannerLandscape());
        didReceiveAd();

        const View& layout = *mLayoutView;
        const double W = layout.bounds().width(), H = layout.bounds().height();
        const Size b = mInfoButton->bounds().size;
        const int space = dimenInt("GENERAL_BUTTON_SPACE"), vmargin = dimenInt("GENERAL_BUTTON_VMARGIN");
        // All buttons take the info button's size; centres land on the same corners: W = 480,
        // 40x40, space 10, vmargin 5 puts menu at (450, 25), info at (400, 25).
        mMenuButton->setBounds(Rect(Point(0, 0), b));
        mCalibrateButton->setBounds(Rect(Point(0, 0), b));
        mLockButton->setBounds(Rect(Point(0, 0), b));
        mMenuButton->setCenter(Point(b.width / 2 + W - (b.width + space), b.height / 2 + vmargin));
        mInfoButton->setCenter(Point(b.width / 2 + W - 2 * (b.width + space), b.height / 2 + vmargin));
        mCalibrateButton->setCenter(Point(b.width / 2 + W - (b.width + space), H - b.height / 2 - vmargin));
        mLockButton->setCenter(Point(b.width / 2 + W - 2 * (b.width + space), H - b.height / 2 - vmargin));
        mTiledBackgroundView->setCenter(Point(roundHalfAway(W / 2), roundHalfAway(H / 2)));
        if (isSpiritLevel()) {
            const Rect sb = mTiledBackgroundView->bounds();
            mBubbleView->setCenter(Point(sb.midX(), sb.midY()));
            placeLedFrame();
        }
    }
    if (animated) View::commitAnimations();
}

void LevelFaceView::placeLedFrame() {
    const Rect led = mLedFrameView->frame();
    // The LED's top is the strip's top plus its margin, truncated; its centre follows from that,
    // keeping its size.
    const double top = std::trunc(mTiledBackgroundView->frame().minY() + dimenInt("SPIRIT_LEVEL_LED_SCREEN_TOP_MARGIN"));
    mLedFrameView->setCenter(Point(dimenInt("SPIRIT_LEVEL_LED_SCREEN_LEFT_MARGIN") + led.width() / 2, top + led.height() / 2));
}

void LevelFaceView::layoutControls() {
    if (!mLayoutView || !mTiledBackgroundView) return;
    // The strip is centred again for the current height and the bottom buttons kept vmargin above
    // the bottom.
    const double H = mLayoutView->bounds().height();
    Rect strip = mTiledBackgroundView->frame();
    strip.origin.y = roundHalfAway((H - strip.height()) / 2);
    mTiledBackgroundView->setFrame(strip);
    if (isSpiritLevel()) placeLedFrame();
    const int vmargin = dimenInt("GENERAL_BUTTON_VMARGIN");
    for (Button* b : {mCalibrateButton.get(), mLockButton.get()}) {
        Rect f = b->frame();
        f.origin.y = H - f.height() - vmargin;
        b->setFrame(f);
    }
}

void LevelFaceView::moveBubbleTo(Point center) {
    // Where it is (or is heading) within half a device pixel: nothing would show the move.
    if (screensteps::samePixel(mBubbleView->center(), center)) return;
    // A short animation from the current state, so a sample arriving mid-move retargets it
    // smoothly.
    View::beginAnimations("bubble");
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(0.1);
    mBubbleView->setCenter(center);
    View::commitAnimations();
}

// ---- Sensor ----

void LevelFaceView::initAccelerometer() {
    motionManager = std::make_unique<MotionManager>();
    motionManager->setAccelerometerUpdateInterval(kSampleInterval);
    startAccelerometer();
}

void LevelFaceView::startAccelerometer() {
    // Does nothing when there is no manager, no accelerometer, or updates already run, so repeated
    // starts never stack.
    if (!motionManager || !motionManager->isAccelerometerAvailable() || motionManager->isAccelerometerActive()) return;
    std::weak_ptr<View> weak = weak_from_this();
    motionManager->startAccelerometerUpdates([weak](const AccelerometerData* data) {
        auto self = std::dynamic_pointer_cast<LevelFaceView>(weak.lock());
        if (!self) return;
        // A sample without data counts as zero acceleration.
        self->outputAccelerationData(data ? data->acceleration : Acceleration{});
    });
}

void LevelFaceView::stopAccelerometer() {
    if (motionManager && motionManager->isAccelerometerActive()) motionManager->stopAccelerometerUpdates();
}

void LevelFaceView::outputAccelerationData(const Acceleration& acceleration) {
    // mSensor turns the raw sample into three angles, using the filter factor set from settings.
    const LevelAngles a = mSensor.outputAccelerationData(acceleration);
    mHasSample = true;
    updateBubbleWithAngles(a.angle1, a.angle2, a.angle3);
}

float LevelFaceView::sensitivityAngle() const {
    const float s = gSettings[keys().sensitivity].floatValue();
    // A damaged store must not divide by zero: fall back to the widest setting.
    if (!std::isfinite(s) || s <= 0 || s > anglemath::kHalfPi + 1e-6) return static_cast<float>(anglemath::kHalfPi);
    return s;
}

int LevelFaceView::currentUnit() const { return levelUnit(gSettings[keys().unit]); }

// ---- Beeper ----

double LevelFaceView::beepInterval() const {
    // Interval = 1.5 x mR / T + 0.5: mR = 0 gives 0.5 s, mR = T gives 2 s; T of zero or less gives
    // 0.5 s.
    const double T = beeperTravel();
    const double l = T > 0 ? mR / T : 0;
    return l * 1.5 + 0.5;
}

float LevelFaceView::beepVolume() const {
    const double T = beeperTravel();
    const double l = T > 0 ? mR / T : 0;
    // Volume 0.5 up to l = 0.5, then 1 - l, never below 0: l = 0.8 gives 0.2, l = 1.2 gives 0.
    const double v = (1 - l >= 0.5) ? 0.5 : 1 - l;
    return static_cast<float>(std::max(0.0, v));
}

void LevelFaceView::scheduleBeep(double delay) {
    // Only one beep stays pending: a new schedule cancels the old.
    if (mSoundTimer) mSoundTimer->invalidate();
    std::weak_ptr<View> weak = weak_from_this();
    mSoundTimer = Timer::scheduled(delay, false, [weak](Timer&) {
        if (auto self = std::dynamic_pointer_cast<LevelFaceView>(weak.lock())) self->timerFired();
    });
}

void LevelFaceView::timerFired() {
    // Skips the beep with settings shown, when locked or with sound off, yet reschedules, so
    // beeping resumes later by itself.
    if (gCurrentTool != kToolSettingsShown && !mIsLocked && soundOn()) playBeepSound(beepVolume());
    scheduleBeep(beepInterval());
}

void LevelFaceView::stopTimer() {
    if (mSoundTimer && mSoundTimer->isValid()) mSoundTimer->invalidate();
    mSoundTimer.reset();
}

void LevelFaceView::pause() {
    stopAccelerometer();
    stopTimer();
}

void LevelFaceView::resume() {
    // The settings page may have changed the filter or the calibration meanwhile.
    updateSettingsChanged();
    // A locked level stays frozen, and its button says so.
    if (!mIsLocked) startAccelerometer();
    updateLockButton();
    scheduleBeep(kFirstBeepDelay);
}

void LevelFaceView::onTouchUp(Point location) {
    if (!mLedFrameView || !mLayoutView) return;
    // The LED's frame is taken into the layout view's coordinates for the hit test.
    const Rect led = mLayoutView->convertRectFrom(mLedFrameView->frame(), mLedFrameView->superview());
    if (!led.contains(location)) return;
    if (soundAudible()) playClickSound(1.0f);
    // A damaged stored unit reads as degrees, so the tap goes on from degrees.
    const int unit = currentUnit();
    // Cycles 0, 1, 2, 3, back to 0.
    gSettings.set(keys().unit, Value(unit < 3 ? unit + 1 : 0));
    updateFontSize();
    // Redraws from the current angles so the new unit shows at once, even when locked.
    const LevelAngles a = mSensor.currentAngles();
    updateBubbleWithAngles(a.angle1, a.angle2, a.angle3);
}

void LevelFaceView::updateSettingsChanged() {
    mSensor.setFilteringFactor(gSettings[keys().filteringFactor].floatValue());
    loadSkin();
    reloadCalibration();
    updateFontSize();
    // The new skin starts the bubble in the middle; put it back where the last sample had it,
    // since a locked level gets no new sample to do so.
    if (mHasSample) {
        const LevelAngles a = mSensor.currentAngles();
        updateBubbleWithAngles(a.angle1, a.angle2, a.angle3);
    }
}
