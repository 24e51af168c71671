/*
 * Runs the seismometer tool's main screen. It builds the recorder's views, passes accelerometer
 * samples through a high-pass filter into the graph, the swinging lamp and the scrolling paper,
 * checks each sample against the alarm threshold, and appends the raw readings to the CSV log. The
 * sensor callback calls outputAccelerationData, which hands each sample to updateAcceleration once
 * the warm-up is over. Locking, pausing and the action panel stop the sensor, and resume restarts
 * it. The alarm can fire only after a countdown sets mAlarmReady, and the lamp moves only after
 * the beam's fade-in sets mMachineReady.
 */
#include "tilt/Seismometer/SeismometerView.h"

#include <cmath>
#include <cstring>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/NinePatchImageView.h"
#include "Common/SettingsKeys.h"
#include "app/SettingsStore.h"
#include "app/ToolRegistry.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/Application.h"
#include "tilt/Seismometer/SeismometerDataLog.h"

namespace {
// Registers the tool so the shell can make its controller and recognise its view. No release hook
// is given.
ToolRegistrar gRegistrar(kToolSeismometer, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<SeismometerViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<SeismometerView*>(v) != nullptr; },
    .beforeRelease = {},
});

constexpr const char* kAlarmFolder = "seismometer/seismometer_alarm";

// Shared by every seismometer view of the process (there is at most one).
std::optional<double> gLastStampDate;

// Checks the sound setting only. soundAudible also needs an output volume above zero, so interface
// beeps are skipped when the volume is at zero.
bool soundOn() { return gSettings[kGeneralSoundEnable].boolValue(); }
bool soundAudible() { return soundOn() && AudioSession::shared().outputVolume() > 0; }

// Returns the sampling period in seconds. For example, 50 Hz gives 0.02 s.
double samplingInterval() {
    return 1.0 / seismometerFrequency();
}

// Indexed 0..2 for X, Y and Z, in the same order as the monitor bits 1, 2 and 4 and the axis
// buttons.
const char* kAxisKeys[3] = {kSettingSeismometerAxisX, kSettingSeismometerAxisY, kSettingSeismometerAxisZ};
}  // namespace

// Empty until the first sample after a view is made, and cleared again when the view is destroyed.
std::optional<double> seismometerLastStampDate() { return gLastStampDate; }

// ---- Creation ----

SeismometerView::~SeismometerView() {
    // Updates stop before the manager is released. The shared stamp date is then cleared, so a
    // later view starts its one-second timestamps afresh.
    stopAccelerometer();
    motionManager.reset();
    gLastStampDate.reset();
    // A countdown or Stop face that outlives the view must never call back into it.
    stopCountdown();
    if (mStopButton) mStopButton->setDelegate(nullptr);
    if (mActionView) mActionView->setDelegate(nullptr);
    // The alert is held weakly, so it is unhooked only if something else still keeps it alive.
    if (auto a = mAlertClearAll.lock()) a->setDelegate(nullptr);
    // When paused, pause() has already stopped the pen sound.
    if (!mPaused) stopSeismometerPenSound();
}

bool SeismometerView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setTile(true);
    initNotifications();
    // The log is given its header before the sensor starts, so the first sample's append finds a
    // file. initInfo must run before initSubviews, which reads mIsLocked to choose the start/stop
    // image.
    initDataFiles();
    setTag(kToolViewTag);
    initInfo();
    initSubviews();
    // The sensor starts last, after mGraphView exists, so the first samples have a graph to go to.
    initAccelerometer();
    prepareBannerAd();
    return true;
}

void SeismometerView::initNotifications() {
    registerInstrumentObservers();
    // Settings changes, paper drags and panel requests reach the view only through these three
    // notifications.
    observe(kNotifyUpdateSettingsChanged, [this](const Notification&) { updateSettingsChanged(); });
    observe(kNotifyMoveGraph, [this](const Notification& n) { moveGraph(n.object); });
    observe(kNotifyOpenActionView, [this](const Notification&) { openActionView(); });
}

void SeismometerView::initInfo() {
    mIsLocked = false;
    mViewOrientation = 1;
    mMachineReady = false;
    mAlarmReady = false;
    mClock = nullptr;
    mStopButton = nullptr;
    mSampleCount = 0;
    resetAccelerationSample(mAcceleration);
    // mAcceleration holds each filtered output. acc is the running gravity estimate, and it starts
    // at zero, so the first readings come out large until the filter settles; the warm-up count
    // keeps those readings off the graph.
    resetAccelerationSample(acc);
}

std::shared_ptr<Button> SeismometerView::twoStateButton(const char* image) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr img = loadImageWithName(image);
    if (!img) TR_LOG("Seismometer: image %s is missing", image);
    ::setBackgroundImage(*button, img);
    const Size s = img ? img->size() : Size(0, 0);
    // Each button image holds two states stacked vertically, so the frame is half the image
    // height. A missing image is logged and gives a zero-size button.
    button->setFrame(Rect(0, 0, s.width, s.height * 0.5));
    return button;
}

void SeismometerView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), H = layout.bounds().height();
    const int S = dimenInt("GENERAL_BUTTON_SPACE"), V = dimenInt("GENERAL_BUTTON_VMARGIN");
    std::weak_ptr<View> weak = weak_from_this();
    // Wraps a member function as a target callback that calls it through a weak pointer, so a
    // button never keeps the view alive or calls into a destroyed one.
    auto action = [weak](void (SeismometerView::*fn)()) {
        return [weak, fn](Control*) {
            if (auto self = std::static_pointer_cast<SeismometerView>(weak.lock())) ((*self).*fn)();
        };
    };

    // Top bar: menu, settings and alarm buttons.
    mMenuButton = twoStateButton("button_menu.png");
    Size b = mMenuButton->bounds().size;
    // Buttons are placed from the right edge in slots of spacing plus width: the menu button takes
    // one slot and the info button two.
    mMenuButton->setFrame(Rect(W - (S + b.width), V, b.width, b.height));
    mMenuButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<SeismometerView>(weak.lock())) self->onMenu();
    });
    layout.addSubview(mMenuButton);

    mInfoButton = twoStateButton("button_info.png");
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (S + b.width), V, b.width, b.height));
    mInfoButton->setTag(kSettingsButtonTag);
    mInfoButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<SeismometerView>(weak.lock())) self->onInfo();
    });
    layout.addSubview(mInfoButton);

    const bool alarmOn = gSettings[kSettingSeismometerAlarmEnable].boolValue();
    mAlarmButton = twoStateButton(alarmOn ? "button_alarm_on.png" : "button_alarm_off.png");
    b = mAlarmButton->bounds().size;
    mAlarmButton->setFrame(Rect(S, V, b.width, b.height));
    mAlarmButton->addTarget(ControlEvent::TouchUpInside, action(&SeismometerView::onToogleAlarm));
    layout.addSubview(mAlarmButton);

    const ImagePtr canvasTile = loadImageWithName("tile_canvas.png");
    // The header bar is as tall as the info button plus a top and bottom margin. It sits behind
    // the buttons and takes no touches.
    mHeaderBarView = make<View>(Rect(0, 0, W, mInfoButton->frame().height() + 2 * V));
    mHeaderBarView->setBackgroundColor(canvasTile ? Color::patternImage(canvasTile) : Color::clear());
    mHeaderBarView->setUserInteractionEnabled(false);
    layout.addSubview(mHeaderBarView);
    sendToBack(*mHeaderBarView);

    const double Y = mHeaderBarView->frame().maxY();
    // The frame fills the layout below the header bar, and its nine-patch insets place the
    // controls inside it.
    mFrameView = make<NinePatchImageView>(Rect(0, Y, W, H - Y));
    mFrameView->setImageName("tile_base.png");
    mFrameView->setBackgroundColor(Color::clear());
    mFrameView->setOpaque(false);
    layout.addSubview(mFrameView);
    const NinePatchSizes fc = mFrameView->contentSizes();
    const double FH = mFrameView->bounds().height();

    mStartStopButton = twoStateButton(mIsLocked ? "seismometer_button_start.png" : "seismometer_button_pause.png");
    b = mStartStopButton->bounds().size;
    // Start/stop sits on the frame's bottom inset, at the left spacing.
    mStartStopButton->setFrame(Rect(S, FH - fc[kNinePatchBottom] - b.height, b.width, b.height));
    mStartStopButton->setShowsTouchWhenHighlighted(false);
    mStartStopButton->addTarget(ControlEvent::TouchUpInside, action(&SeismometerView::onStartStop));
    mFrameView->addSubview(mStartStopButton);

    const int T = dimenInt("SEISMOMETER_TOGGLE_BUTTON_SPACE");
    const char* axisImages[3] = {"seismometer_button_axis_x.png", "seismometer_button_axis_y.png",
                                 "seismometer_button_axis_z.png"};
    void (SeismometerView::*toggles[3])() = {&SeismometerView::toggleAxisX, &SeismometerView::toggleAxisY,
                                             &SeismometerView::toggleAxisZ};
    const double startMidY = mStartStopButton->frame().midY();
    for (int i = 0; i < 3; ++i) {
        const ImagePtr img = loadImageWithName(axisImages[i]);
        if (!img) TR_LOG("Seismometer: image %s is missing", axisImages[i]);
        const Size s = img ? img->size() : Size(0, 0);
        // k runs 3, 2, 1, so X lands leftmost and Z rightmost at the right edge.
        const int k = 3 - i;
        // Each axis image holds two states, so the button is half the image height and is centred
        // on the start/stop button's midY.
        auto button = make<QXMultiStateButton>(Rect(W - k * (T + s.width), startMidY - s.height / 4, s.width, s.height / 2));
        button->setBackgroundColor(Color::clear());
        button->setBackgroundImage(img, 2);
        button->setShowsTouchWhenHighlighted(false);
        // The action fires on TouchDown, not TouchUpInside, so the axis toggles as soon as it is
        // pressed.
        button->addTarget(ControlEvent::TouchDown, action(toggles[i]));
        mFrameView->addSubview(button);
        mAxisButton[i] = button;
    }
    updateAxisButtonState();

    // The hole fills the frame from its top inset down to a fixed gap above the start/stop button.
    const double holeH = mStartStopButton->frame().minY() - fc[kNinePatchTop] -
                         dimenInt("SEISMOMETER_HOLE_FRAME_AND_START_STOP_BUTTON_SPACE");
    // The paper behind clear glass: the trace, time marks and thresholds show at their colours.
    mHoleView = make<HoleScreenView>(Rect(fc[kNinePatchLeft], fc[kNinePatchTop], W - 2 * fc[kNinePatchLeft], holeH),
                                     std::string(HoleScreenView::kClearGlassFrameImage));
    mFrameView->addSubview(mHoleView);
    // The frame and glare lie over the graph; touches must reach the graph below them.
    if (mHoleView->frameView()) mHoleView->frameView()->setUserInteractionEnabled(false);
    if (mHoleView->lightEffectView()) mHoleView->lightEffectView()->setUserInteractionEnabled(false);
    const NinePatchSizes hc = mHoleView->getContentSizes();

    const ImagePtr caro = loadImageWithName("tile_caro.png");
    const double t = caro ? caro->size().height : 0;
    PAPER_START_Y_POSITION = 0;
    // One repeat is ten tiles of the grid image, and the paper's y is kept between
    // -PAPER_REPEAT_LENGTH and 0, so jumps of a whole repeat can't be seen. For example, a 20-pt
    // tile gives a 200-pt repeat. A missing tile gives 0 and no wrapping.
    PAPER_REPEAT_LENGTH = static_cast<int>(10 * t);
    // One repeat length taller than the screen, so the paper covers the hole at every phase.
    const double paperH = (t > 0 ? std::ceil(H / t) * t : H) + PAPER_REPEAT_LENGTH;
    mPaperView = make<View>(Rect(hc[kNinePatchLeft], PAPER_START_Y_POSITION - PAPER_REPEAT_LENGTH,
                                 mHoleView->bounds().width() - 2 * hc[kNinePatchLeft], paperH));
    mPaperView->setBackgroundColor(caro ? Color::patternImage(caro) : Color::whiteColor());
    mPaperView->setUserInteractionEnabled(false);
    mHoleView->addSubview(mPaperView);
    sendToBack(*mPaperView);

    const int Z = dimenInt("SEISMOMETER_OXYZ_VIEW_SIZE");
    mOxyzView = make<OxyzView>(Rect(W - dimenInt("SEISMOMETER_OXYZ_VIEW_RIGHT_MARGIN"),
                                    dimenInt("SEISMOMETER_OXYZ_VIEW_TOP_MARGIN"), Z, Z));
    layout.addSubview(mOxyzView);

    const ImagePtr lamp = loadImageWithName("seismometer_lamp.png");
    if (!lamp) TR_LOG("Seismometer: image seismometer_lamp.png is missing");
    const Size ls = lamp ? lamp->size() : Size(0, 0);
    mLaserLamp = make<ImageView>(Rect(W / 2 - ls.width / 2, dimenInt("SEISMOMETER_LASER_LAMP_Y"), ls.width, ls.height));
    mLaserLamp->setImage(lamp);
    mLaserLamp->setBackgroundColor(Color::clear());
    mLaserLamp->setOpaque(false);
    mLaserLamp->setUserInteractionEnabled(false);
    layout.addSubview(mLaserLamp);

    const ImagePtr beamSource = loadImageWithName("seismometer_lamp_light.png");
    if (!beamSource) TR_LOG("Seismometer: image seismometer_lamp_light.png is missing");
    // The beam loses its one-pixel nine-patch border before it is shown. The bottom inset, read
    // from the untrimmed source further down, tells where the beam's tip sits.
    const ImagePtr beam = beamSource ? imageByTrim1PixelBorder(beamSource) : nullptr;
    const Size bs = beam ? beam->size() : Size(0, 0);
    // The beam is a child of the lamp, centred on it, so it swings whenever the lamp is
    // translated.
    mLaser = make<ImageView>(Rect(ls.width / 2 - bs.width / 2, 0, bs.width, bs.height));
    mLaser->setImage(beam);
    mLaser->setBackgroundColor(Color::clear());
    mLaser->setOpaque(false);
    mLaser->setAlpha(1.0);
    mLaserLamp->addSubview(mLaser);

    const double beamBottom = beamSource ? getNinePatchContentSizes(beamSource)[kNinePatchBottom] : 0;
    const double lampTopInHole = mLaserLamp->convertRect(mLaserLamp->bounds(), mHoleView.get()).y();
    // The graph starts at the beam's tip in hole coordinates, so new samples are drawn where the
    // beam ends. For example, a lamp top of 40 and a 60-pt beam with a 10-pt bottom inset give y0
    // = 90.
    const double y0 = lampTopInHole + bs.height - beamBottom;
    mGraphView = make<GraphView>(Rect(0, y0, mHoleView->bounds().width(), mHoleView->bounds().height() - y0 - hc[kNinePatchBottom]));
    mGraphView->setLock(mIsLocked);
    mHoleView->addSubview(mGraphView);

    // The alarm line and the help are added last, so they sit above the graph.
    showAlarmLine(alarmOn);
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

void SeismometerView::layoutControls() {
    // Returns early until initSubviews has made every view this method resizes.
    if (!mLayoutView || !mFrameView || !mHeaderBarView || !mStartStopButton || !mHoleView || !mGraphView) return;
    const double layoutH = mLayoutView->bounds().height();
    const NinePatchSizes fc = mFrameView->contentSizes();
    setHeight(*mFrameView, layoutH - mHeaderBarView->frame().maxY());
    const double FH = mFrameView->bounds().height();
    setY(*mStartStopButton, FH - fc[kNinePatchBottom] - mStartStopButton->frame().height());
    const double mid = mStartStopButton->frame().midY();
    for (auto& button : mAxisButton)
        if (button) setY(*button, mid - button->frame().height() / 2);
    setY(*mHoleView, fc[kNinePatchTop]);
    setHeight(*mHoleView, mStartStopButton->frame().minY() - fc[kNinePatchTop] -
                              dimenInt("SEISMOMETER_HOLE_FRAME_AND_START_STOP_BUTTON_SPACE"));
    const double holeY = getY(*mHoleView);
    if (mOxyzView) setY(*mOxyzView, holeY + dimenInt("SEISMOMETER_OXYZ_VIEW_TOP_MARGIN"));
    if (mLaserLamp) setY(*mLaserLamp, holeY + dimenInt("SEISMOMETER_LASER_LAMP_Y") - fc[kNinePatchTop]);
    const NinePatchSizes hc = mHoleView->getContentSizes();
    // The beam's bottom inset is read again from the source image, as in initSubviews, so the
    // graph's height follows the beam tip.
    const ImagePtr beamSource = loadImageWithName("seismometer_lamp_light.png");
    const double beamBottom = beamSource ? getNinePatchContentSizes(beamSource)[kNinePatchBottom] : 0;
    const double beamH = mLaser ? mLaser->frame().height() : 0;
    // The lamp's model frame: its sideways swing is a layer transform that must not count.
    const double lampTopInHole = mLaserLamp ? mLayoutView->convertRect(mLaserLamp->frame(), mHoleView.get()).y() : 0;
    // Only the height is set here, from the recomputed beam tip, so the graph's bottom ends at the
    // hole's bottom inset while its y still matches that tip.
    setHeight(*mGraphView, mHoleView->bounds().height() - (lampTopInHole + beamH - beamBottom) - hc[kNinePatchBottom]);
    mGraphView->setNeedsDisplay();
    if (mAlarmLine) {
        const double inset = hc[kNinePatchTop];
        const Rect hb = mHoleView->bounds();
        // This is the same rectangle that showAlarmLine uses: the hole's bounds inset top and
        // bottom by the hole's top content size.
        mAlarmLine->setFrame(Rect(hb.x(), hb.y() + inset, hb.width(), hb.height() - 2 * inset));
        mAlarmLine->setNeedsDisplay();
    }
}

// ---- Sensor ----

void SeismometerView::initAccelerometer() {
    motionManager = std::make_unique<MotionManager>();
    // The rate is read from the settings once here; updateSettingsChanged applies later changes.
    motionManager->setAccelerometerUpdateInterval(samplingInterval());
    startAccelerometer();
}

void SeismometerView::startAccelerometer() {
    // Does nothing when there is no manager, no accelerometer, or updates are already running, so
    // a second call does not start a second stream.
    if (!motionManager || !motionManager->isAccelerometerAvailable() || motionManager->isAccelerometerActive()) return;
    std::weak_ptr<View> weak = weak_from_this();
    motionManager->startAccelerometerUpdates([weak](const AccelerometerData* data) {
        auto self = std::static_pointer_cast<SeismometerView>(weak.lock());
        if (!self) return;
        // The handler holds the view weakly, and a null data pointer is passed on as zero
        // acceleration.
        self->outputAccelerationData(data ? data->acceleration : Acceleration{});
    });
}

void SeismometerView::stopAccelerometer() {
    if (motionManager && motionManager->isAccelerometerActive()) motionManager->stopAccelerometerUpdates();
}

void SeismometerView::outputAccelerationData(const Acceleration& a) {
    // The previous sample's fields are cleared first, so a timestamp appears only on a sample that
    // starts a new second.
    resetAccelerationSample(mAcceleration);
    // High pass: what the slow gravity estimate does not explain is vibration.
    acc.x = 0.6 * a.x + 0.4 * acc.x;
    acc.y = 0.6 * a.y + 0.4 * acc.y;
    acc.z = 0.6 * a.z + 0.4 * acc.z;
    mAcceleration.x = a.x - acc.x;
    mAcceleration.y = a.y - acc.y;
    mAcceleration.z = a.z - acc.z;

    const double now = RunLoop::main().now();
    if (!gLastStampDate) gLastStampDate = now;
    // A sample one second or more from the last stamp, in either direction, gets an HH:mm:ss label
    // and becomes the new reference.
    if (std::fabs(now - *gLastStampDate) >= 1.0) {
        gLastStampDate = now;
        const std::string stamp = DateFormatter::format(now, "HH:mm:ss");
        std::strncpy(mAcceleration.timestamp, stamp.c_str(), sizeof mAcceleration.timestamp - 1);
    }

    const bool axes[3] = {gSettings[kAxisKeys[0]].boolValue(), gSettings[kAxisKeys[1]].boolValue(),
                          gSettings[kAxisKeys[2]].boolValue()};
    // A bitmask of the enabled axes: X is 1, Y is 2 and Z is 4. For example, X and Z on give 5.
    mAcceleration.monitor = (axes[0] ? 1 : 0) + (axes[1] ? 2 : 0) + (axes[2] ? 4 : 0);

    // The first kWarmUpSamples readings only train the filter: they are neither graphed nor
    // checked for the alarm, but they are still logged below.
    if (mSampleCount < kWarmUpSamples)
        ++mSampleCount;
    else
        updateAcceleration(&mAcceleration);

    if (axes[0] || axes[1] || axes[2]) {
        // The log gets the raw readings, not the filtered ones, and only while at least one axis
        // is on. Axes that are off become empty fields.
        const bool written = SeismometerDataLog::append(SeismometerDataLog::row(now, a.x, a.y, a.z, axes[0], axes[1], axes[2]));
        // A full disk is told once; the rows go in again when there is room.
        if (!written && SeismometerDataLog::log().takeWriteFailureNotice()) showLogWriteFailed();
    }
}

void SeismometerView::updateAcceleration(AccelerationSample* sample) {
    // Does nothing while locked. onStartStop sets mIsLocked before it stops the sensor, so any
    // samples that arrive in between are dropped here.
    if (mIsLocked || !sample || !mGraphView) return;
    mGraphView->updateHistoryInfo(sample);
    // The same deflection in points drives both the alarm test and the lamp's sideways offset.
    const float v = GraphView::calculateValueFromAcceleration(sample);

    if (gSettings[kSettingSeismometerAlarmEnable].boolValue()) {
        const int threshold = currentAlarmThreshold();
        // A threshold of zero or less turns the check off. The absolute value makes a swing to
        // either side count, and onAlarm still waits for the countdown to arm it.
        if (threshold > 0 && std::fabs(v) > threshold) onAlarm();
    }

    if (mMachineReady && mLaserLamp) {
        mLaserLamp->layer().removeAllAnimations();
        // The lamp moves only after the beam has faded in. Its running animations are removed
        // first, so they cannot override the new offset.
        mLaserLamp->setLayerTransform(Transform3D::translation(v, 0, 0));
    }

    if (mPaperView) {
        double y = mPaperView->frame().y() + mGraphView->getBackgroundPassLength();
        // The paper moves by the graph's pass length each sample and jumps back one repeat once it
        // passes its start. For example, with start 0 and repeat 200, y -5 plus 7 gives 2, which
        // becomes -198.
        if (y > PAPER_START_Y_POSITION) y -= PAPER_REPEAT_LENGTH;
        setY(*mPaperView, y);
    }
}

// ---- Recorder and axes ----

bool SeismometerView::isSeismometerWriting() const {
    const bool anyAxis = gSettings[kAxisKeys[0]].boolValue() || gSettings[kAxisKeys[1]].boolValue() ||
                         gSettings[kAxisKeys[2]].boolValue();
    // Pausing does not change this, so penShouldPlay checks mPaused separately.
    return anyAxis && !mIsLocked;
}

bool SeismometerView::penShouldPlay() const { return soundOn() && isSeismometerWriting() && !mPaused; }

void SeismometerView::updatePenSound() {
    if (penShouldPlay())
        startSeismometerPenSound();
    else
        stopSeismometerPenSound();
}

void SeismometerView::setStartStopImage(bool locked) {
    if (!mStartStopButton) return;
    ::setBackgroundImage(*mStartStopButton,
                         loadImageWithName(locked ? "seismometer_button_start.png" : "seismometer_button_pause.png"));
}

void SeismometerView::onStartStop() {
    // The image is chosen for the new state before the flag flips. setStartStopImage takes whether
    // to show the start image.
    setStartStopImage(!mIsLocked);
    mIsLocked = !mIsLocked;
    if (mGraphView) mGraphView->setLock(mIsLocked);
    if (mIsLocked) {
        stopAccelerometer();
    } else {
        // Unlocking first moves the graph's draw pointer back to the newest record, so a history
        // scrolled through while locked returns to live, and then restarts the sensor.
        if (mGraphView) mGraphView->unlock();
        startAccelerometer();
    }
    updatePenSound();
    if (soundAudible()) playBeepSound(1.0f);
}

void SeismometerView::toggleAxisX() {
    if (soundAudible()) playBeepSound(1.0f);
    // The setting is flipped in storage, and updateAxisButtonState then redraws everything from
    // the stored values.
    gSettings.set(kSettingSeismometerAxisX, Value(!gSettings[kSettingSeismometerAxisX].boolValue()));
    updateAxisButtonState();
}

void SeismometerView::toggleAxisY() {
    if (soundAudible()) playBeepSound(1.0f);
    gSettings.set(kSettingSeismometerAxisY, Value(!gSettings[kSettingSeismometerAxisY].boolValue()));
    updateAxisButtonState();
}

void SeismometerView::toggleAxisZ() {
    if (soundAudible()) playBeepSound(1.0f);
    gSettings.set(kSettingSeismometerAxisZ, Value(!gSettings[kSettingSeismometerAxisZ].boolValue()));
    updateAxisButtonState();
}

void SeismometerView::updateAxisButtonState() {
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const bool on = gSettings[kAxisKeys[i]].boolValue();
        any = any || on;
        // State 0 shows an axis as on and state 1 as off.
        if (mAxisButton[i]) mAxisButton[i]->setState(on ? 0 : 1);
    }
    if (mOxyzView) mOxyzView->setNeedsDisplay();
    // Any axis on starts the beam's fade-in, and none fades it out.
    if (any)
        startWriting();
    else
        stopWriting();
}

void SeismometerView::startWriting() {
    // Returns while mMachineReady is true. The flag is set only when the fade-in finishes, in
    // animationStopped.
    if (mMachineReady) return;
    std::weak_ptr<View> weak = weak_from_this();
    View::beginAnimations("startWriting");
    // Starting from the current state lets a fade-in pick up from a fade-out that is still
    // running.
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(0.15);
    View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void*) {
        if (auto self = std::static_pointer_cast<SeismometerView>(weak.lock())) self->animationStopped(id, finished);
    });
    if (mLaser) mLaser->setAlpha(1.0);
    View::commitAnimations();
}

void SeismometerView::stopWriting() {
    if (!mMachineReady) return;
    stopSeismometerPenSound();
    // The flag is cleared at once, before the fade-out, so updateAcceleration stops moving the
    // lamp immediately.
    mMachineReady = false;
    std::weak_ptr<View> weak = weak_from_this();
    View::beginAnimations("stopWriting");
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(0.15);
    View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void*) {
        if (auto self = std::static_pointer_cast<SeismometerView>(weak.lock())) self->animationStopped(id, finished);
    });
    if (mLaser) mLaser->setAlpha(0.0);
    View::commitAnimations();
}

void SeismometerView::animationStopped(const std::string& animationId, bool finished) {
    // Only the fade-in's end makes the recorder ready. The fade-out's end is ignored, and the
    // finished flag is not checked.
    if (animationId != "startWriting") return;
    // All axes may have gone off while the beam faded in.
    if (!gSettings[kAxisKeys[0]].boolValue() && !gSettings[kAxisKeys[1]].boolValue() && !gSettings[kAxisKeys[2]].boolValue())
        return;
    if (penShouldPlay()) startSeismometerPenSound();
    // From here on, updateAcceleration moves the lamp with each sample.
    mMachineReady = true;
}

// ---- Alarm ----

int SeismometerView::currentAlarmThreshold() {
    // Scale type 1 is logarithmic, as on the settings page. The threshold also depends on whether
    // the device is a tablet.
    return seismometerAlarmThreshold(seismometerAlarmLevel(),
                                     gSettings[kSettingSeismometerScaleType].intValue() == 1, gIsIpad);
}

void SeismometerView::onToogleAlarm() {
    if (soundAudible()) playTickSound(1.0f);
    const bool on = !gSettings[kSettingSeismometerAlarmEnable].boolValue();
    // Every toggle disarms the alarm, so a newly enabled alarm must wait for the countdown before
    // it can fire.
    mAlarmReady = false;
    if (mAlarmButton) ::setBackgroundImage(*mAlarmButton, loadImageWithName(on ? "button_alarm_on.png" : "button_alarm_off.png"));
    gSettings.set(kSettingSeismometerAlarmEnable, Value(on));
    showAlarmLine(on);
    if (on) {
        // Turning the alarm on starts the countdown. Turning it off cancels the countdown, removes
        // the Stop face and silences any sounding alarm.
        startCountdown();
    } else {
        stopCountdown();
        hideAlarmBigButton();
        stopSeismometerAlarmSound();
    }
}

void SeismometerView::showAlarmLine(bool show) {
    if (!mHoleView) return;
    if (show) {
        // Only one alarm line is kept, so showing it again does nothing.
        if (mAlarmLine) return;
        const double inset = mHoleView->getContentSizes()[kNinePatchTop];
        const Rect hb = mHoleView->bounds();
        mAlarmLine = make<AlarmLineView>(Rect(hb.x(), hb.y() + inset, hb.width(), hb.height() - 2 * inset));
        mHoleView->addSubview(mAlarmLine);
    } else if (mAlarmLine) {
        mAlarmLine->removeFromSuperview();
        mAlarmLine = nullptr;
    }
}

namespace {
// The recorder's screen from the hole's top edge down to the start/stop button, in the layout view.
Rect countdownRegion(View* layout, View* frame, View* hole, View* startStop) {
    // The hole's y is relative to the frame, so adding the frame's y gives the layout y. The
    // height runs from the hole's top to the start/stop button's top, both measured in the frame.
    const double top = getY(*hole) + getY(*frame);
    return Rect(0, top, layout->bounds().width(), getY(*startStop) - getY(*hole));
}
}  // namespace

void SeismometerView::startCountdown() {
    if (!mLayoutView || !mFrameView || !mHoleView || !mStartStopButton) return;
    // Any running countdown is cancelled first, so at most one clock shows.
    stopCountdown();
    mClock = make<CountDownClockView>(countdownRegion(mLayoutView.get(), mFrameView.get(), mHoleView.get(), mStartStopButton.get()));
    // The clock keeps a raw pointer to this view; stopCountdown and the destructor clear it before
    // the view goes.
    mClock->setDelegate(this);
    mLayoutView->addSubview(mClock);
    mClock->startCountDown();
}

void SeismometerView::stopCountdown() {
    if (!mClock) return;
    mClock->stopTimer();
    mClock->setDelegate(nullptr);
    mClock->removeFromSuperview();
    // The clock may be the caller of countDownFinished, so its last reference is dropped on a
    // later run-loop turn.
    releaseLater(std::move(mClock));
    mClock = nullptr;
}

void SeismometerView::countDownFinished() {
    stopCountdown();
    // The alarm is armed only once the countdown ends.
    mAlarmReady = true;
}

void SeismometerView::onAlarm() {
    // Before the alarm is armed, threshold crossings are ignored.
    if (!mAlarmReady) return;
    showAlarmBigButton();
    // Plays the stored alarm sound from the alarm folder until countDownClicked or turning the
    // alarm off stops it.
    startSeismometerAlarmSound(storedSoundName(gSettings, kSettingSeismometerAlarmSound), kAlarmFolder, true);
}

void SeismometerView::showAlarmBigButton() {
    // Returns if the Stop face is already up, so repeated crossings add no second face.
    if (mStopButton || !mLayoutView || !mFrameView || !mHoleView || !mStartStopButton) return;
    // The Stop face is a CountDownClockView over the same region as the countdown, with this view
    // as its delegate.
    mStopButton = make<CountDownClockView>(countdownRegion(mLayoutView.get(), mFrameView.get(), mHoleView.get(), mStartStopButton.get()));
    mStopButton->setDelegate(this);
    mLayoutView->addSubview(mStopButton);
}

void SeismometerView::hideAlarmBigButton() {
    if (!mStopButton) return;
    mStopButton->setDelegate(nullptr);
    mStopButton->removeFromSuperview();
    releaseLater(std::move(mStopButton));
    mStopButton = nullptr;
}

void SeismometerView::countDownClicked() {
    hideAlarmBigButton();
    stopSeismometerAlarmSound();
}

void SeismometerView::releaseLater(std::shared_ptr<View> view) {
    if (!view) return;
    // The empty lambda keeps the shared pointer until the main run loop runs it, so a view that
    // removed itself from inside its own callback is not destroyed during that callback.
    RunLoop::main().performLater([view] {});
}

// ---- Paper ----

void SeismometerView::moveGraph(const Value& distance) {
    // A null distance is ignored.
    if (distance.isNull() || !mPaperView) return;
    double y = mPaperView->frame().y() + distance.doubleValue();
    if (y >= PAPER_START_Y_POSITION) y -= PAPER_REPEAT_LENGTH;
    // y is wrapped into [start − repeat, start) in both directions, so a drag either way keeps the
    // tile in phase. For example, with repeat 200, y -195 plus -10 gives -205, which becomes -5.
    if (y < PAPER_START_Y_POSITION - PAPER_REPEAT_LENGTH) y += PAPER_REPEAT_LENGTH;
    setY(*mPaperView, y);
}

// ---- Action panel and alerts ----

void SeismometerView::openActionView() {
    // Only one panel shows at a time. Opening it pauses the sensor, the pen and any sounding
    // alarm.
    if (mActionView || !mLayoutView || !mGraphView || !mHoleView) return;
    pause();
    if (soundAudible()) playClickSound(1.0f);
    const Rect g = mHoleView->convertRect(mGraphView->frame(), mLayoutView.get());
    // The panel points at a spot a third of the way down the graph, in layout coordinates.
    const Point anchor(g.midX(), g.minY() + g.height() / 3);
    // Equal side margins centre a panel the width of the picker.
    const int m = static_cast<int>((mLayoutView->bounds().width() - dimenInt("GENERAL_PICKER_WIDTH")) * 0.5);
    auto panel = make<ActionView>(mLayoutView->bounds(), m, m, anchor, ActionView::getStandardActionTitles());
    if (!panel) {
        TR_LOG("Seismometer: the action panel could not be made");
        // If the panel can't be made, the pause is undone.
        resume();
        return;
    }
    panel->setDelegate(this);
    mLayoutView->addSubview(panel);
    mActionView = panel;
}

void SeismometerView::closeActionView() {
    if (!mActionView) return;
    mActionView->setDelegate(nullptr);
    mActionView->removeFromSuperview();
    releaseLater(std::move(mActionView));
    mActionView = nullptr;
}

void SeismometerView::actionView(ActionView*, int actionId) {
    switch (actionId) {
    case ACTION_ID_SEND_DATA_TO_EMAIL: sendDataViaEmail(); break;
    case ACTION_ID_CLEAR_GRAPH: showClearGraphConfirmView(); break;
    // Only Close resumes here. Email and clear leave the tool paused until the mailer or the alert
    // calls resume.
    case ACTION_ID_CLOSE: resume(); break;
    default: break;
    }
    // The panel is closed whichever choice was made.
    closeActionView();
}

void SeismometerView::showClearGraphConfirmView() {
    const std::string message =
        LocalizedString("This will clear all the history.") + "\n\n" + LocalizedString("Do you want to continue?");
    auto alert = CustomAlertView::alertWith(message, {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) {
        TR_LOG("Seismometer: the clear confirmation could not be shown");
        resume();
        return;
    }
    alert->setDelegate(this);
    // The alert is held weakly, and the click handler checks each sender against it.
    mAlertClearAll = alert;
    alert->show();
}

void SeismometerView::alertViewClickedButton(CustomAlertView* alertView, int buttonIndex) {
    // Only button 0 (OK) on this view's own clear alert clears the history.
    if (!alertView || alertView != mAlertClearAll.lock().get() || buttonIndex != 0) return;
    // Resetting the count runs the warm-up again. The graph is emptied, and the log is rewritten
    // with only its header.
    mSampleCount = 0;
    if (mGraphView) mGraphView->clearGraph();
    initDataFiles();
}

void SeismometerView::alertView(CustomAlertView*, int) {
    if (soundAudible()) playClickSound(1.0f);
    mAlertClearAll.reset();
    // Runs for any button and resumes the tool that the action panel paused.
    resume();
}

// ---- Data log and export ----

void SeismometerView::initDataFiles() { SeismometerDataLog::start(); }

void SeismometerView::showLogWriteFailed() {
    // While the write-failure alert is up, no second one is shown. The tool pauses behind the
    // alert, and the mailer's resume callback restarts it.
    if (mailer()->logWriteFailedAlert()) return;
    pause();
    mailer()->showLogWriteFailedAlert();
}

DataLogMailer* SeismometerView::mailer() {
    if (!mMailer) {
        std::weak_ptr<View> weak = weak_from_this();
        // Made on first use and kept for the view's life. Both callbacks hold the view weakly: the
        // first finds the controller to present from, the second resumes the tool.
        mMailer = DataLogMailer::make(
            SeismometerDataLog::log(),
            [weak]() -> ViewController* {
                auto self = std::static_pointer_cast<SeismometerView>(weak.lock());
                return self ? self->getController() : nullptr;
            },
            [weak] {
                if (auto self = std::static_pointer_cast<SeismometerView>(weak.lock())) self->resume();
            });
    }
    return mMailer.get();
}

void SeismometerView::sendDataViaEmail() { mailer()->sendDataViaEmail(); }

// ---- Shell and settings ----

void SeismometerView::pause() {
    mPaused = true;
    // Stops the sensor and the pen and dismisses any sounding alarm. It shows the start image but
    // leaves mIsLocked alone, so resume can restore the real state.
    stopAccelerometer();
    stopSeismometerPenSound();
    countDownClicked();
    // A pause during the countdown arms the alarm at once; the countdown clock itself is not
    // stopped here.
    if (!mAlarmReady && gSettings[kSettingSeismometerAlarmEnable].boolValue()) mAlarmReady = true;
    setStartStopImage(true);
}

void SeismometerView::resume() {
    mPaused = false;
    // The sensor restarts only if the recorder was not locked.
    if (!mIsLocked) startAccelerometer();
    if (penShouldPlay()) startSeismometerPenSound();
    setStartStopImage(mIsLocked);
}

void SeismometerView::updateSettingsChanged() {
    // Applies a new sampling rate to the running sensor.
    if (motionManager) motionManager->setAccelerometerUpdateInterval(samplingInterval());
    // The pen stays silent while the settings page is the current tool.
    if (penShouldPlay() && gCurrentTool != kToolSettingsShown)
        startSeismometerPenSound();
    else
        stopSeismometerPenSound();
    // The alarm line follows the stored switch, and both views redraw to pick up a new scale or
    // level.
    showAlarmLine(gSettings[kSettingSeismometerAlarmEnable].boolValue());
    if (mAlarmLine) mAlarmLine->setNeedsDisplay();
    if (mGraphView) mGraphView->setNeedsDisplay();
}

std::vector<BaseView::HelpTip> SeismometerView::helpTips() {
    std::vector<HelpTip> tips;
    // Returns no tips until every anchoring view exists. The Y axis button anchors the axis tip.
    if (!mLayoutView || !mAlarmButton || !mInfoButton || !mHoleView || !mStartStopButton || !mAxisButton[1]) return tips;
    View* layout = mLayoutView.get();
    const Rect alarm = mAlarmButton->frame(), info = mInfoButton->frame();
    // The hole's frame is converted from its own superview into layout coordinates.
    const Rect hole = mHoleView->superview() ? mHoleView->superview()->convertRect(mHoleView->frame(), layout) : Rect();
    const Rect start = mFrameView->convertRect(mStartStopButton->frame(), layout);
    const Rect axisY = mFrameView->convertRect(mAxisButton[1]->frame(), layout);
    tips.push_back({LocalizedString("Tap to turn on/off the alarm"), 2, 0.1f, Point(alarm.midX(), alarm.maxY())});
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    tips.push_back({LocalizedString("In lock mode, drag the screen to view the history"), 2, 0.5f, Point(hole.midX(), hole.midY())});
    tips.push_back({LocalizedString("Tap to start/stop the tool"), 4, 0.2f, Point(start.midX(), start.minY())});
    tips.push_back({LocalizedString("Tap to turn on/off the vibration detection on the x-, y- and/or z-axis"), 4, 0.5f,
                    Point(axisY.midX(), axisY.minY())});
    return tips;
}
