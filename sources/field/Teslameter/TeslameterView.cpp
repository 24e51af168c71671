/*
 * Runs a magnetometer screen that turns heading readings into a field magnitude and shows it on a
 * sliding tape, a digital readout, X/Y/Z labels and a scrolling history graph, with an optional
 * threshold line, red alarm overlay and data log. Setup builds the views, then the location
 * manager, then starts a repeating timer whose ticks call displayData to read the latest heading,
 * update every readout, shift the shared global history arrays and append a log row. The popup
 * counter mPopups keeps the meter paused while the action panel, the clear confirmation or a mail
 * or log alert is open; each opened call is matched by exactly one closed call. Tapping the
 * readout flips the unit setting and broadcasts a settings notification that reaches
 * updateSettingsChanged.
 */
#include "field/Teslameter/TeslameterView.h"

#include <cmath>
#include <cstdlib>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/NinePatchImageView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/Utilities.h"
#include "app/ToolRegistry.h"
#include "field/Teslameter/TeslameterData.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/LocationServices.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace {
// Registers the tool so the shell can build its controller and recognise this view among others by
// a dynamic cast.
ToolRegistrar gRegistrar(kToolTeslameter, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<TeslameterViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<TeslameterView*>(v) != nullptr; },
    .beforeRelease = {},
});

constexpr const char* kLedFont = "MyLed-Digital";
// Width of the graph paper strip; it is wider than the visible window so it can slide left before
// snapping back.
constexpr double kCaroWidth = 1200;
// Once the paper has slid more than this many points left of its start, moveCaroView snaps it back
// to the start.
constexpr double kCaroWrap = 500;

Color ledGreen() { return Color::rgb255(148, 201, 86); }

bool soundOn() { return gSettings[kGeneralSoundEnable].boolValue(); }
// Clicks and beeps need both the sound setting on and a non-zero output volume.
bool soundAudible() { return soundOn() && AudioSession::shared().outputVolume() > 0; }

// Left offset where the graph paper starts and to which it snaps back: 28 on iPad, 10 otherwise.
double caroStart() { return gIsIpad ? 28 : 10; }

// Shrinks a rectangle by nine-patch insets on every side, giving the content area inside a framed
// screen.
Rect insetRect(const Rect& r, const NinePatchSizes& insets) {
    return Rect(r.x() + insets[kNinePatchLeft], r.y() + insets[kNinePatchTop],
                r.width() - insets[kNinePatchLeft] - insets[kNinePatchRight],
                r.height() - insets[kNinePatchTop] - insets[kNinePatchBottom]);
}
}  // namespace

// ---- Creation ----

TeslameterView::~TeslameterView() {
    // Drops the timer first so no further tick can call displayData while members are torn down.
    mTimer.reset();
    if (mLocationManager) {
        // Delegates are cleared so the manager, panel and alert cannot call back into a destroyed
        // view.
        mLocationManager->setDelegate(nullptr);
        mLocationManager->stopUpdatingHeading();
    }
    if (mActionView) mActionView->setDelegate(nullptr);
    if (auto a = mAlertClearAll.lock()) a->setDelegate(nullptr);
    // An alarm sound only plays while the overlay is shown, so it is stopped only in that case.
    if (isAlarmShown()) stopTeslameterAlarmSound();
}

bool TeslameterView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setTile(true);
    setBackgroundColor(Color::clear());
    setTag(kToolViewTag);
    // Observers and the data log come before the subviews; the history is reset before the graph
    // view exists so it first draws an empty history.
    initNotifications();
    initDataFiles();
    mIsRunning = true;
    mUserRunning = true;
    resetTeslameterHistory();
    initSubviews();
    // The graph view is created inside initSubviews, so its point spacing can only be computed
    // afterwards.
    if (mGraphView) mGraphView->changeSumPoint();
    showThresholdLine(TeslameterSettings::alertEnabled());
    // Must run before the availability check below: it is what sets mIsMagnetometerAvailable.
    initLocationManager();
    // Without a heading sensor the graph screen shows a centred message, the readouts show NA and
    // the start/stop key is disabled.
    if (!mIsMagnetometerAvailable) {
        mUnsupportedAlertLabel = make<Label>(Rect());
        mUnsupportedAlertLabel->setBackgroundColor(Color::clear());
        mUnsupportedAlertLabel->setOpaque(false);
        mUnsupportedAlertLabel->setTextColor(Color::whiteColor());
        mUnsupportedAlertLabel->setFont(Font::named("EurostileLT", gIsIpad ? 24 : 12));
        mUnsupportedAlertLabel->setTextAlignment(TextAlignment::Center);
        mUnsupportedAlertLabel->setNumberOfLines(0);
        mUnsupportedAlertLabel->setText(LocalizedString("Your device does not have this sensor!"));
        if (mGraphLedScreen) {
            const Rect gb = mGraphLedScreen->bounds();
            // Width is 80% of the graph screen with zero height, so sizeToFit wraps the text and
            // grows it downward.
            mUnsupportedAlertLabel->setFrame(Rect(0, 0, gb.width() * 0.8, 0));
            mUnsupportedAlertLabel->sizeToFit();
            mUnsupportedAlertLabel->setCenter(Point(gb.midX(), gb.midY()));
            mGraphLedScreen->addSubview(mUnsupportedAlertLabel);
        }
        updateLabels();
        if (mStartStopButton) mStartStopButton->setUserInteractionEnabled(false);
    }
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
    // Orientation 1 leaves the view untransformed; start() then decides whether the meter really
    // runs, which can reset mIsRunning to false.
    rotateViewToOrientation(1, false);
    start();
    prepareBannerAd();
    return true;
}

void TeslameterView::initNotifications() {
    registerInstrumentObservers();
    observe(kNotifyOpenActionView, [this](const Notification&) { openActionView(); });
    observe(kNotifyUpdateSettingsChanged, [this](const Notification&) { updateSettingsChanged(); });
}

void TeslameterView::initDataFiles() { TeslameterDataLog::start(); }

void TeslameterView::initLocationManager() {
    // Any earlier manager is dropped and availability reset, so a second call leaves consistent
    // state whether or not heading is available.
    mLocationManager.reset();
    mIsMagnetometerAvailable = false;
    if (!LocationServices::headingAvailable()) return;
    mLocationManager = std::make_unique<LocationManager>();
    // No heading filter, so every change is delivered and the timer always reads the newest
    // heading.
    mLocationManager->setHeadingFilter(kHeadingFilterNone);
    mLocationManager->setDesiredAccuracy(kLocationAccuracyBest);
    mLocationManager->setDelegate(this);
    mIsMagnetometerAvailable = true;
}

// Builds a custom button whose frame is half its image's height; a missing image is logged and an
// 80 by 80 default gives an 80 by 40 frame.
std::shared_ptr<Button> TeslameterView::twoStateButton(const char* image) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr img = loadImageWithName(image);
    if (!img) TR_LOG("Teslameter: image %s is missing", image);
    ::setBackgroundImage(*button, img);
    const Size s = img ? img->size() : Size(80, 80);
    button->setFrame(Rect(0, 0, s.width, std::round(s.height / 2)));
    return button;
}

// Makes a green digital label that glows: the shadow has zero offset, and bounds are not masked so
// the glow is not clipped.
std::shared_ptr<UILabel_VerticalAlignmentSupported> TeslameterView::ledLabel(const Font& font) {
    auto label = make<UILabel_VerticalAlignmentSupported>(Rect());
    label->setFont(font);
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setTextColor(ledGreen());
    label->setAdjustsFontSizeToFitWidth(true);
    // Long values shrink to fit their label width, down to a 10 point font.
    label->setMinimumFontSize(10);
    label->setUserInteractionEnabled(false);
    Layer& layer = label->layer();
    layer.setShadowColor(ledGreen());
    layer.setShadowOffset(Size(0, 0));
    layer.setShadowRadius(5.0);
    layer.setShadowOpacity(0.8);
    layer.setMasksToBounds(false);
    return label;
}

void TeslameterView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width();
    const int S = dimenInt("GENERAL_BUTTON_SPACE"), V = dimenInt("GENERAL_BUTTON_VMARGIN");
    // Button actions capture a weak reference so a pending touch never keeps the view alive.
    std::weak_ptr<View> weak = weak_from_this();

    // Top bar: menu and settings buttons at the right.
    mMenuButton = makeMenuButton();
    Size b = mMenuButton->bounds().size;
    // The menu button sits one spacing plus its width from the right edge; the settings button is
    // placed at twice that offset, to its left.
    mMenuButton->setFrame(Rect(W - (S + b.width), V, b.width, b.height));
    layout.addSubview(mMenuButton);
    mInfoButton = makeSettingsButton();
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (S + b.width), V, b.width, b.height));
    layout.addSubview(mInfoButton);

    const ImagePtr canvasTile = loadImageWithName("tile_canvas.png");
    // The header height comes from the settings button's height plus the vertical margin above and
    // below.
    mHeaderBarView = make<View>(Rect(0, 0, W, b.height + 2 * V));
    mHeaderBarView->setBackgroundColor(canvasTile ? Color::patternImage(canvasTile) : Color::clear());
    mHeaderBarView->setUserInteractionEnabled(false);
    layout.addSubview(mHeaderBarView);
    // Pushed behind so the two buttons already added stay on top of the header background.
    sendToBack(*mHeaderBarView);

    // The base plate.
    const double Y = mHeaderBarView->frame().maxY();
    // The base plate fills everything below the header; layoutControls recomputes this height when
    // the layout changes.
    mFrameView = make<NinePatchImageView>(Rect(0, Y, W, layout.bounds().height() - Y));
    mFrameView->setImageName("tile_base.png");
    mFrameView->setBackgroundColor(Color::clear());
    mFrameView->setOpaque(false);
    layout.addSubview(mFrameView);
    const NinePatchSizes fc = mFrameView->contentSizes();
    const double innerW = W - fc[kNinePatchLeft] - fc[kNinePatchRight];

    // The meter screen: the tape sliding under the fixed pointer.
    const TapeGeometry tape = TapeGeometry::current();
    mMeterLedScreen = make<DotHoleScreenView>(Rect(fc[kNinePatchLeft], fc[kNinePatchTop], innerW, tape.tapeHeight + 24));
    const NinePatchSizes mc = mMeterLedScreen->getContentSizes();
    // The 24 in the initial frame is only provisional; the real height is the tape height plus
    // this screen's own top and bottom insets.
    setHeight(*mMeterLedScreen, tape.tapeHeight + mc[kNinePatchTop] + mc[kNinePatchBottom]);
    mMeterLedScreen->setUserInteractionEnabled(false);
    mFrameView->addSubview(mMeterLedScreen);
    const Rect window = insetRect(mMeterLedScreen->bounds(), mc);
    // The pointer stands in the middle of the window.
    const double pointerX = std::round(window.width() / 2);
    // The tape starts shifted so that its pointerOffset mark, at pointsPerMicrotesla points per
    // unit, sits under the pointer at the window centre.
    mFakeScrollView = make<FakeScrollView>(window, pointerX - tape.pointsPerMicrotesla * tape.pointerOffset);
    mMeterLedScreen->addSubview(mFakeScrollView);
    const ImagePtr hand = loadImageWithName("teslameter_hand.png");
    if (!hand) TR_LOG("Teslameter: image teslameter_hand.png is missing");
    Size hs = hand ? hand->size() : Size(16, tape.tapeHeight);
    // The large phone shows images larger while the tape keeps its size: the pointer fits it.
    if (hs.height > tape.tapeHeight) hs = Size(std::round(hs.width * tape.tapeHeight / hs.height), tape.tapeHeight);
    // The hand is centred on pointerX and its bottom rests on the window's bottom edge.
    mHandView = make<ImageView>(Rect(window.x() + pointerX - hs.width / 2, window.maxY() - hs.height, hs.width, hs.height));
    mHandView->setImage(hand);
    mHandView->setBackgroundColor(Color::clear());
    mHandView->setOpaque(false);
    mMeterLedScreen->addSubview(mHandView);

    // The lower panel: the readout screen and the start/stop key over dots, a grille below.
    mBottomLedScreen = make<NinePatchImageView>(Rect(fc[kNinePatchLeft], 0, innerW, 60));
    mBottomLedScreen->setImageName("teslameter_led_screen_with_button_output_ninepatch.png");
    mBottomLedScreen->setBackgroundColor(Color::clear());
    mBottomLedScreen->setOpaque(false);
    const NinePatchSizes pc = mBottomLedScreen->contentSizes();

    mStartStopButton = twoStateButton("teslameter_button_start.png");
    mStartStopButton->setShowsTouchWhenHighlighted(false);
    mStartStopButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<TeslameterView>(weak.lock())) self->onStartStop();
    });
    const Size sb = mStartStopButton->bounds().size;

    const Font valueFont = Font::named(kLedFont, dimenInt("TESLAMETER_LED_SCREEN_VALUE_FONT_SIZE"));
    const Font unitFont = Font::named(kLedFont, dimenInt("TESLAMETER_LED_SCREEN_UNIT_FONT_SIZE"));
    const double ledLeft = dimenInt("TESLAMETER_LED_SCREEN_LEFT_MARGIN");
    // The readout screen spans from its left margin to just left of the start/stop key, leaving
    // one spacing on each side of the key.
    mLedFrameView = make<LedScreenView>(Rect(ledLeft, pc[kNinePatchTop], innerW - ledLeft - sb.width - 2 * S - pc[kNinePatchRight], 40));
    const NinePatchSizes lc = mLedFrameView->getContentSizes();
    const double ledH = std::ceil(valueFont.measure("8").height) + lc[kNinePatchTop] + lc[kNinePatchBottom];
    // Tall enough for one digit of the value font plus the screen's insets, and never shorter than
    // the start/stop key.
    setHeight(*mLedFrameView, std::max(ledH, sb.height));
    const ImagePtr holeTile = loadImageWithName("tile_hole.png");
    const double stripH = holeTile ? holeTile->size().height : 8;
    // Panel height stacks its top inset, the readout row, one spacing, the hole stripe (8 if its
    // tile is missing) and the bottom inset.
    const double panelH = pc[kNinePatchTop] + mLedFrameView->bounds().height() + S + stripH + pc[kNinePatchBottom];
    setHeight(*mBottomLedScreen, panelH);

    // The dot pattern is inset by only half of each panel inset, so it runs under the panel
    // frame's inner edge.
    mBottomDotBackgroundView = makeDotPatternView(Rect(pc[kNinePatchLeft] / 2.0, pc[kNinePatchTop] / 2.0,
                                                       innerW - (pc[kNinePatchLeft] + pc[kNinePatchRight]) / 2.0,
                                                       panelH - (pc[kNinePatchTop] + pc[kNinePatchBottom]) / 2.0));
    mBottomDotBackgroundView->setUserInteractionEnabled(false);
    mBottomLedScreen->addSubview(mBottomDotBackgroundView);
    mStripeView = make<View>(Rect(pc[kNinePatchLeft], panelH - pc[kNinePatchBottom] - stripH,
                                  innerW - pc[kNinePatchLeft] - pc[kNinePatchRight], stripH));
    mStripeView->setBackgroundColor(holeTile ? Color::patternImage(holeTile) : Color::clear());
    mStripeView->setUserInteractionEnabled(false);
    mBottomLedScreen->addSubview(mStripeView);
    mBottomLedScreen->addSubview(mLedFrameView);
    mStartStopButton->setFrame(Rect(innerW - pc[kNinePatchRight] - S - sb.width,
                                    mLedFrameView->frame().midY() - sb.height / 2, sb.width, sb.height));
    mBottomLedScreen->addSubview(mStartStopButton);
    mFrameView->addSubview(mBottomLedScreen);

    // Slot 0 holds the unit and slot 1 the right-aligned value; layoutLabels and displayData
    // depend on this order.
    mLabelArray[0] = ledLabel(unitFont);
    mLabelArray[1] = ledLabel(valueFont);
    mLabelArray[1]->setTextAlignment(TextAlignment::Right);
    for (auto& l : mLabelArray) {
        l->setVerticalAlignment(UILabel_VerticalAlignmentSupported::kVerticalAlignmentBottom);
        mLedFrameView->addSubview(l);
    }
    mLabelArray[1]->setText("0.0");

    // The graph screen: paper, history line, scale column, X/Y/Z readouts.
    mGraphLedScreen = make<HoleScreenView>(Rect(fc[kNinePatchLeft], 0, innerW, 100));
    // Decorative layers of the graph screen pass touches through.
    if (mGraphLedScreen->frameView()) mGraphLedScreen->frameView()->setUserInteractionEnabled(false);
    if (mGraphLedScreen->lightEffectView()) mGraphLedScreen->lightEffectView()->setUserInteractionEnabled(false);
    mFrameView->addSubview(mGraphLedScreen);
    // The mask clips the sliding paper, the graph and the scale to the screen's window;
    // layoutControls gives it its frame.
    mCaroMaskView = make<View>(Rect());
    mCaroMaskView->setClipsToBounds(true);
    mCaroMaskView->setBackgroundColor(Color::rgb255(10, 14, 20));
    mGraphLedScreen->addSubview(mCaroMaskView);
    const ImagePtr caro = loadImageWithName(kTeslameterCaroImage);
    if (!caro) TR_LOG("Teslameter: image %s is missing", kTeslameterCaroImage);
    mCaroStartX = caroStart();
    mCaroView = make<View>(Rect(mCaroStartX, 0, kCaroWidth, 0));
    mCaroView->setBackgroundColor(caro ? Color::patternImage(caro) : Color::clear());
    mCaroView->setUserInteractionEnabled(false);
    mCaroMaskView->addSubview(mCaroView);
    mGraphView = make<TeslameterGraphView>(Rect());
    mCaroMaskView->addSubview(mGraphView);
    const Font indexFont = Font::named("EurostileLT", dimenInt("TESLAMETER_INDEX_FONT_SIZE"));
    // The scale column is as wide as five digits in its font; its height is set in layoutControls.
    mIndexView = make<TeslameterIndexView>(Rect(0, 0, std::ceil(indexFont.measure("88888").width), 0));
    mCaroMaskView->addSubview(mIndexView);
    const Font xyzFont = Font::named(kLedFont, dimenInt("TESLAMETER_XYZ_VALUE_FONT_SIZE"));
    for (int i = 0; i < 3; ++i) {
        mXYZLabels[i] = ledLabel(xyzFont);
        mCaroMaskView->addSubview(mXYZLabels[i]);
    }

    layoutControls();
}

// Recomputes the vertical layout: meter at the top of the plate, lower panel at its bottom, graph
// screen in between. Returns early until every main view exists.
void TeslameterView::layoutControls() {
    if (!mLayoutView || !mFrameView || !mHeaderBarView || !mMeterLedScreen || !mBottomLedScreen || !mGraphLedScreen)
        return;
    const int S = dimenInt("GENERAL_BUTTON_SPACE");
    setHeight(*mFrameView, mLayoutView->bounds().height() - mHeaderBarView->frame().maxY());
    const NinePatchSizes fc = mFrameView->contentSizes();
    const double FH = mFrameView->bounds().height();
    setY(*mMeterLedScreen, fc[kNinePatchTop]);
    setY(*mBottomLedScreen, FH - fc[kNinePatchBottom] - mBottomLedScreen->frame().height());
    const double top = mMeterLedScreen->frame().maxY() + S;
    const double bottom = mBottomLedScreen->frame().minY() - S;
    // One spacing separates the graph screen from the views above and below; a negative gap
    // collapses it to zero height.
    mGraphLedScreen->setFrame(Rect(mGraphLedScreen->frame().x(), top, mGraphLedScreen->frame().width(), std::max(0.0, bottom - top)));

    // Inside the graph screen: the paper window's lower edge lies the meter screen's bottom
    // inset above the screen's bottom.
    const NinePatchSizes gc = mGraphLedScreen->getContentSizes();
    const NinePatchSizes mc = mMeterLedScreen->getContentSizes();
    const Rect gb = mGraphLedScreen->bounds();
    const double maskY = gc[kNinePatchTop];
    // Example: a 200 high screen with top inset 12 and meter bottom inset 14 gives a mask 174 high
    // starting at 12.
    const double maskH = std::max(0.0, gb.height() - mc[kNinePatchBottom] - maskY);
    mCaroMaskView->setFrame(Rect(gc[kNinePatchLeft], maskY, gb.width() - gc[kNinePatchLeft] - gc[kNinePatchRight], maskH));
    const Rect mb = mCaroMaskView->bounds();
    // The paper's lines run from the bottom edge (0 µT), where the scale counts from.
    const ImagePtr caro = loadImageWithName(kTeslameterCaroImage);
    const double tileH = caro && caro->size().height > 0 ? caro->size().height : 1;
    // The paper is a whole number of tiles tall and hangs up from the bottom: a 130 high window
    // with 24 point tiles gets 144, placed at y = -14.
    const double caroH = std::ceil(mb.height() / tileH) * tileH;
    mCaroView->setFrame(Rect(mCaroView->frame().x(), mb.height() - caroH, kCaroWidth, caroH));
    mGraphView->setFrame(mb);
    mGraphView->changeSumPoint();
    // The scale column is pinned to the right edge of the window at full height.
    mIndexView->setFrame(Rect(mb.width() - mIndexView->frame().width(), 0, mIndexView->frame().width(), mb.height()));
    mIndexView->setNeedsDisplay();
    // Each X/Y/Z row is one line of the label font high, stacked from one spacing below the top.
    const double rowH = std::ceil(mXYZLabels[0]->font().measure("XYZ:").height);
    const double labelW = mb.width() - mIndexView->frame().width() - 2 * S;
    for (int i = 0; i < 3; ++i) mXYZLabels[i]->setFrame(Rect(S + 2, S + i * rowH, labelW, rowH));
    // Only re-placed if it already exists, because the line's y depends on the graph height just
    // set.
    if (mThresholdLine) showThresholdLine(true);
    if (mUnsupportedAlertLabel) mUnsupportedAlertLabel->setCenter(Point(gb.midX(), gb.midY()));
    mGraphView->setNeedsDisplay();
    layoutLabels();
}

// ---- Running ----

void TeslameterView::start() {
    // Runs only when the user has not stopped it, a heading sensor exists and a manager was made;
    // otherwise the meter is marked stopped.
    if (mUserRunning && mIsMagnetometerAvailable && mLocationManager) {
        mIsRunning = true;
        // Any old timer is invalidated first so two timers never tick at once.
        if (mTimer) mTimer->invalidate();
        mLocationManager->startUpdatingHeading();
        std::weak_ptr<View> weak = weak_from_this();
        // The tick period comes from the settings; once the view is gone the timer invalidates
        // itself.
        mTimer = Timer::scheduled(TeslameterSettings::period(), true, [weak](Timer& t) {
            if (auto self = std::static_pointer_cast<TeslameterView>(weak.lock()))
                self->displayData();
            else
                t.invalidate();
        });
    } else {
        mIsRunning = false;
    }
    updateButtonState();
}

// Stops ticks, heading updates, the overlay and the alarm sound; mUserRunning is left as is so
// resume can restart.
void TeslameterView::pause() {
    mIsRunning = false;
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
    if (mLocationManager) mLocationManager->stopUpdatingHeading();
    updateButtonState();
    hideAlertView();
    stopTeslameterAlarmSound();
}

void TeslameterView::resume() {
    // Stays paused while any popup is still open; closing the last one is expected to resume.
    if (mUserRunning && !mPopups.anyOpen()) start();
}

void TeslameterView::onStartStop() {
    if (!mIsMagnetometerAvailable) return;
    if (soundAudible()) playBeepSound(1.0f);
    // The user's choice is kept separately from mIsRunning, which popups also clear.
    mUserRunning = !mUserRunning;
    if (!mUserRunning) {
        pause();
        hideAlertView();
    } else {
        resume();
    }
}

// The key shows the stop image while running and the start image otherwise.
void TeslameterView::updateButtonState() {
    if (!mStartStopButton) return;
    ::setBackgroundImage(*mStartStopButton,
                         loadImageWithName(mIsRunning ? "teslameter_button_stop.png" : "teslameter_button_start.png"));
}

// One tick: reads the heading, updates readouts and alarm, animates the tape, shifts history one
// step and logs the reading.
void TeslameterView::displayData() {
    const int unit = TeslameterSettings::unit();
    // The tape's jump starts where the previous magnitude stood.
    gTeslameterPreviousValue = gTeslameterCurrentValue;

    const Heading* heading = mLocationManager ? mLocationManager->heading() : nullptr;
    // Before any heading arrives all components are zero, so the magnitude and every readout show
    // 0.
    const double x = heading ? heading->x : 0, y = heading ? heading->y : 0, z = heading ? heading->z : 0;
    // Magnitude of the field vector, e.g. components 30, 40, 0 give 50.
    const float d = static_cast<float>(std::sqrt(x * x + y * y + z * z));

    // In unit 1 every reading is multiplied by 10 and the unit label shows mG.
    const double k = unit == 1 ? 10 : 1;
    const char* names[3] = {"X:   ", "Y:   ", "Z:   "};
    const double values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        if (mXYZLabels[i]) mXYZLabels[i]->setText(names[i] + NumberFormat::decimal(values[i] * k, 1));
    const float shown = unit == 1 ? d * 10.0f : d;
    if (mLabelArray[1]) mLabelArray[1]->setText(NumberFormat::decimal(shown, 1));
    if (mLabelArray[0]) mLabelArray[0]->setText(unit == 1 ? "mG" : "|T");

    // The threshold is compared with the raw magnitude d, not with the scaled value shown in unit
    // 1.
    if (d >= TeslameterSettings::threshold() && TeslameterSettings::alertEnabled()) {
        const std::string sound = TeslameterSettings::alertSound();
        if (sound != TeslameterSettings::kNoSound)
            startTeslameterAlarmSound(sound, TeslameterSettings::kAlarmFolder, true);
        showAlertView();
    } else {
        stopTeslameterAlarmSound();
        hideAlertView();
    }

    layoutLabels();
    gTeslameterCurrentValue = d;
    // The tape only animates when the previous magnitude is above zero.
    if (gTeslameterPreviousValue > 0 && mFakeScrollView) mFakeScrollView->danceWithValue();

    // History, newest first.
    if (gTeslameterGraphCount < kTeslameterHistorySize) ++gTeslameterGraphCount;
    const double graphW = mGraphView ? mGraphView->frame().width() : 0;
    const double indexW = mIndexView ? mIndexView->frame().width() : 0;
    // The newest point sits at the left edge of the scale column; each older one is one graph step
    // further left.
    gTeslameterGraphPointX[0] = graphW - indexW;
    // Shifts from the end toward the front so no value is overwritten before it is copied.
    for (int i = gTeslameterGraphCount - 1; i >= 1; --i) {
        gTeslameterGraphValues[i] = gTeslameterGraphValues[i - 1];
        gTeslameterGraphPointX[i] = gTeslameterGraphPointX[i - 1] - gTeslameterGraphStep;
    }
    gTeslameterGraphValues[0] = d;
    if (mGraphView) mGraphView->setNeedsDisplay();
    moveCaroView();

    // Every delivered reading is logged; before the first one there is nothing to log.
    if (heading) {
        const bool written = TeslameterDataLog::append(TeslameterDataLog::row(RunLoop::main().now(), x, y, z, d, unit));
        // A full disk is told once; the rows go in again when there is room.
        if (!written && TeslameterDataLog::log().takeWriteFailureNotice()) showLogWriteFailed();
    }
}

// Slides the graph paper left by one graph step per tick, and snaps it back to its start once it
// is more than kCaroWrap left of it. Example with start 10: at x = -491 the distance is 501, so it
// jumps to 10.
void TeslameterView::moveCaroView() {
    if (!mCaroView) return;
    double cx = mCaroView->frame().x();
    if (mCaroStartX - cx > kCaroWrap)
        cx = mCaroStartX;
    else
        cx -= gTeslameterGraphStep;
    setX(*mCaroView, cx);
}

// ---- Readouts and alarm ----

void TeslameterView::updateLabels() {
    // Placeholder text shown when there is no heading sensor; the unit label still follows the
    // unit setting.
    const char* na[3] = {"X: NA", "Y: NA", "Z: NA"};
    for (int i = 0; i < 3; ++i)
        if (mXYZLabels[i]) mXYZLabels[i]->setText(na[i]);
    if (mLabelArray[1]) mLabelArray[1]->setText("NA");
    if (mLabelArray[0]) mLabelArray[0]->setText(TeslameterSettings::unit() == 1 ? "mG" : "|T");
    layoutLabels();
}

// The unit label hugs the right side of the readout's content area, sized to its text plus 2; the
// value label takes the rest minus a gap of 5 on iPad or 3 otherwise.
void TeslameterView::layoutLabels() {
    if (!mLedFrameView || !mLabelArray[0] || !mLabelArray[1]) return;
    const NinePatchSizes lc = mLedFrameView->getContentSizes();
    const Rect inner = insetRect(mLedFrameView->bounds(), lc);
    Label& unit = *mLabelArray[0];
    Label& value = *mLabelArray[1];
    // Measures the unit text, falling back to "|T" while the label is still empty so the layout
    // has a width.
    const Size us = unit.font().measure(unit.text().empty() ? "|T" : unit.text());
    const double unitW = std::ceil(us.width) + 2;
    unit.setFrame(Rect(inner.maxX() - unitW, inner.y(), unitW, inner.height()));
    const double gap = gIsIpad ? 5 : 3;
    value.setFrame(Rect(inner.x(), inner.y(), std::max(0.0, unit.frame().minX() - gap - inner.x()), inner.height()));
    // The X/Y/Z readings may have grown past the threshold line's start.
    placeThresholdLine();
}

// The red overlay is made on first use and re-fitted and raised each time, so it covers the whole
// view even after size changes.
void TeslameterView::showAlertView() {
    if (!mAlertView) {
        mAlertView = make<ImageView>(bounds());
        mAlertView->setBackgroundColor(Color::rgb255(255, 31, 0, 0.8));
        mAlertView->setUserInteractionEnabled(false);
        addSubview(mAlertView);
    }
    mAlertView->setFrame(bounds());
    mAlertView->setHidden(false);
    bringSubviewToFront(mAlertView.get());
}

void TeslameterView::hideAlertView() {
    if (mAlertView) mAlertView->setHidden(true);
}

// Showing makes the line lazily and places it; hiding removes both the line and the alarm overlay,
// which are made again on the next show.
void TeslameterView::showThresholdLine(bool show) {
    if (!mGraphView) return;
    if (show) {
        if (!mThresholdLine) {
            mThresholdLine = make<ThresholdLineView>(Rect());
            mGraphView->addSubview(mThresholdLine);
            // The help tips are refreshed when the line first appears.
            if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
        }
        placeThresholdLine();
        mThresholdLine->setNeedsDisplay();
    } else {
        if (mThresholdLine) {
            mThresholdLine->removeFromSuperview();
            mThresholdLine = nullptr;
        }
        if (mAlertView) {
            mAlertView->removeFromSuperview();
            mAlertView = nullptr;
        }
    }
}

// Returns the union of the visible X/Y/Z label frames, each as wide as the larger of its text and
// a sample four-digit negative reading; empty if no label is visible.
Rect TeslameterView::xyzReadoutsRect() const {
    // Each reading as wide as its text, or as a four-digit negative one: the line beside them
    // does not jump at every change of width.
    Rect out;
    for (int i = 0; i < 3; ++i) {
        const Label* l = mXYZLabels[i].get();
        if (!l || l->isHidden()) continue;
        const std::string widest = std::string(1, "XYZ"[i]) + ":   -8888.8";
        const double w = std::max(l->font().measure(l->text()).width, l->font().measure(widest).width);
        const Rect r(l->frame().x(), l->frame().y(), std::ceil(w), l->frame().height());
        out = out.isEmpty() ? r : out.united(r);
    }
    return out;
}

void TeslameterView::placeThresholdLine() {
    if (!mThresholdLine || !mGraphView) return;
    const double t = TeslameterSettings::threshold();
    // The y is measured up from the graph's bottom: on a 200 high graph whose grid height is 40, a
    // threshold of 50 gives 200 - 50*40/20 = 100.
    const double y = std::round(mGraphView->bounds().height() - t * mGraphView->getGridHeight() / 20.0);
    const double right = mGraphView->frame().width() - (mIndexView ? mIndexView->frame().width() : 0);
    const double lineH = gIsIpad ? 2 : 1;
    // The line with its caption below it keeps off the X/Y/Z readouts (graph and readouts share
    // the paper's coordinates): at their height it starts right of them.
    const Label* caption = mThresholdLine->caption();
    const double bandH = std::max(lineH, caption ? caption->frame().height() : 0.0);
    const Rect readouts = xyzReadoutsRect();
    double x = 0;
    // The line moves right only when its band, the line or its caption whichever is taller,
    // overlaps the readouts vertically; it never starts right of the scale column.
    if (!readouts.isEmpty() && y < readouts.maxY() && y + bandH > readouts.minY())
        x = std::min(std::max(0.0, right), readouts.maxX() + dimenInt("GENERAL_BUTTON_SPACE"));
    const Rect frame(x, y, std::max(0.0, right - x), lineH);
    // Returns early when nothing moved, so repeated calls from layoutLabels on every tick do not
    // redraw.
    if (mThresholdLine->frame() == frame) return;
    mThresholdLine->setFrame(frame);
    mThresholdLine->setNeedsDisplay();
}

// A touch inside the readout screen flips the unit between 0 and 1; nothing happens without a
// heading sensor.
void TeslameterView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (!mIsMagnetometerAvailable || !mLedFrameView || touches.empty() || !touches.front()) return;
    const Point p = touches.front()->locationInView(mLedFrameView.get());
    if (!mLedFrameView->bounds().contains(p)) return;
    gSettings.set(kSettingTeslameterUnit, Value(TeslameterSettings::unit() == 1 ? 0 : 1));
    // The unit is kept at once, not only when the shell next saves.
    saveSettings();
    if (soundAudible()) playClickSound(1.0f);
    // The broadcast reaches updateSettingsChanged here and anything else observing settings.
    NotificationCenter::defaultCenter().post(kNotifyUpdateSettingsChanged);
}

// ---- Popup, alerts, export ----

void TeslameterView::openActionView() {
    // At most one panel at a time; it is not offered without a sensor or before the views exist.
    if (mActionView || !mLayoutView || !mGraphView || !mFrameView || !mIsMagnetometerAvailable) return;
    // The popup count is raised before the panel is made and lowered again if making it fails, so
    // the two calls stay paired.
    mPopups.opened();
    if (soundAudible()) playClickSound(1.0f);
    const Rect g = mGraphView->convertRect(mGraphView->bounds(), mLayoutView.get());
    const Point anchor(g.midX(), g.minY() + g.height() / 2);
    // Equal left and right margins centre a picker of the standard width across the layout.
    const int m = static_cast<int>((mLayoutView->bounds().width() - dimenInt("GENERAL_PICKER_WIDTH")) / 2);
    auto panel = make<ActionView>(mLayoutView->bounds(), m, m, anchor, ActionView::getStandardActionTitles());
    if (!panel) {
        TR_LOG("Teslameter: the action panel could not be made");
        mPopups.closed();
        return;
    }
    panel->setDelegate(this);
    mLayoutView->addSubview(panel);
    mActionView = panel;
}

// The panel is taken out of the tree but released only later, as this can run from inside the
// panel's own delegate callback.
void TeslameterView::closeActionView() {
    if (!mActionView) return;
    mActionView->setDelegate(nullptr);
    mActionView->removeFromSuperview();
    releaseLater(std::move(mActionView));
    mActionView = nullptr;
    mPopups.closed();
}

// Every choice, including close, ends in closeActionView, which lowers the popup count raised when
// the panel opened.
void TeslameterView::actionView(ActionView*, int actionId) {
    switch (actionId) {
    case ACTION_ID_SEND_DATA_TO_EMAIL: sendDataViaEmail(); break;
    case ACTION_ID_CLEAR_GRAPH: showClearGraphConfirmView(); break;
    default: break;  // Close: closing the panel resumes
    }
    closeActionView();
}

void TeslameterView::showClearGraphConfirmView() {
    const std::string message =
        LocalizedString("This will clear all the history.") + "\n\n" + LocalizedString("Do you want to continue?");
    // OK is button 0; alertViewClickedButton acts only on that index.
    auto alert = CustomAlertView::alertWith(message, {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) {
        TR_LOG("Teslameter: the clear confirmation could not be shown");
        return;
    }
    alert->setDelegate(this);
    // The alert is held weakly; mClearAlertOpen makes sure the popup count is lowered once when it
    // goes away.
    mAlertClearAll = alert;
    mClearAlertOpen = true;
    mPopups.opened();
    alert->show();
}

void TeslameterView::alertViewClickedButton(CustomAlertView* alertView, int buttonIndex) {
    // Ignores any alert other than the current clear confirmation and any button other than OK.
    if (!alertView || alertView != mAlertClearAll.lock().get() || buttonIndex != 0) return;
    std::fill(std::begin(gTeslameterGraphValues), std::end(gTeslameterGraphValues), 0.0);
    gTeslameterGraphCount = 0;
    if (mGraphView) mGraphView->setNeedsDisplay();
    // Restarts the data log as well, so the exported data matches the cleared graph.
    initDataFiles();
}

// Runs when an alert goes away; it lowers the popup count only if the clear confirmation raised
// it.
void TeslameterView::alertView(CustomAlertView*, int) {
    if (soundAudible()) playClickSound(1.0f);
    mAlertClearAll.reset();
    if (mClearAlertOpen) {
        mClearAlertOpen = false;
        mPopups.closed();
    }
}

// Made on first use; its callbacks hold the view weakly, and the second one lowers the popup count
// when an export or its alert is over.
DataLogMailer* TeslameterView::ensureMailer() {
    if (!mMailer) {
        std::weak_ptr<View> weak = weak_from_this();
        mMailer = DataLogMailer::make(
            TeslameterDataLog::log(),
            [weak]() -> ViewController* {
                auto self = std::static_pointer_cast<TeslameterView>(weak.lock());
                return self ? self->getController() : nullptr;
            },
            [weak] {
                if (auto self = std::static_pointer_cast<TeslameterView>(weak.lock())) self->mPopups.closed();
            });
    }
    return mMailer.get();
}

void TeslameterView::sendDataViaEmail() {
    DataLogMailer* m = ensureMailer();
    // Paused until the export is over (the composer or its alert closed).
    mPopups.opened();
    m->sendDataViaEmail();
}

void TeslameterView::showLogWriteFailed() {
    DataLogMailer* m = ensureMailer();
    // If the write-failure alert is already up, the popup count is not raised a second time.
    if (m->logWriteFailedAlert()) return;
    // Paused until its OK, as for any pop-up.
    mPopups.opened();
    m->showLogWriteFailedAlert();
}

// The empty block holds a reference to the view in its capture, keeping it alive past the current
// call.
void TeslameterView::releaseLater(std::shared_ptr<View> view) {
    if (!view) return;
    RunLoop::main().performLater([view] {});
}

// ---- Shell, settings, orientation ----

void TeslameterView::updateSettingsChanged() {
    // Adds or removes the threshold line to match the alert setting; without a sensor the NA
    // labels are refreshed for a possibly new unit.
    showThresholdLine(TeslameterSettings::alertEnabled());
    if (mIndexView) mIndexView->setNeedsDisplay();
    if (!mIsMagnetometerAvailable) updateLabels();
}

// Orientation 2 turns the whole view by half a turn and 1 removes the turn; other values are
// ignored. Animated changes take half a second from the current state.
void TeslameterView::rotateViewToOrientation(int orientation, bool animated) {
    if (orientation != 1 && orientation != 2) return;
    if (animated) {
        View::beginAnimations("rotate");
        View::setAnimationBeginsFromCurrentState(true);
        View::setAnimationDuration(0.5);
    }
    setTransform(orientation == 2 ? AffineTransform::rotation(static_cast<float>(M_PI)) : AffineTransform());
    mViewOrientation = orientation;
    if (animated) View::commitAnimations();
}

void TeslameterView::locationManagerDidFailWithError(LocationManager& manager, int code) {
    // Only error code 1 raises an alert and stops heading updates; other codes are ignored.
    if (code != 1) return;
    if (auto alert = makeWith<AlertView>(&AlertView::initWithTitle, LocalizedString("Error!"),
                                         LocalizedString("Your location could not be determined.\nThe network was unavailable or a network error occurred."),
                                         LocalizedString("Close"), std::vector<std::string>{}))
        alert->show();
    manager.stopUpdatingHeading();
}

// Adds the tape window to the help's reading areas, converted into the help container's
// coordinates.
std::vector<Rect> TeslameterView::helpReadingRects() {
    std::vector<Rect> out = BaseView::helpReadingRects();
    if (mFakeScrollView && !mFakeScrollView->isHidden())
        out.push_back(helpContainer()->convertRectFrom(mFakeScrollView->bounds(), mFakeScrollView.get()));
    return out;
}

std::vector<BaseView::HelpTip> TeslameterView::helpTips() {
    std::vector<HelpTip> tips;
    // Returns no tips until the views they point at exist; the settings button needs no conversion
    // because it is a direct subview of the layout.
    if (!mLayoutView || !mInfoButton || !mLedFrameView || !mStartStopButton) return tips;
    View* layout = mLayoutView.get();
    const Rect info = mInfoButton->frame();
    const Rect led = mLedFrameView->convertRect(mLedFrameView->bounds(), layout);
    const Rect start = mStartStopButton->convertRect(mStartStopButton->bounds(), layout);
    const Rect all = layout->bounds();
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    tips.push_back({LocalizedString("Tap to change unit"), 2, 0.45f, Point(led.midX(), led.maxY())});
    // Hanging below the middle of the graph: the X, Y and Z readouts at its top stay clear.
    tips.push_back({LocalizedString("Tap to send data via email"), 2, 0.5f, Point(all.midX(), all.midY())});
    tips.push_back({LocalizedString("Tap to start/stop the tool"), 4, 0.5f, Point(start.midX(), start.minY())});
    return tips;
}
