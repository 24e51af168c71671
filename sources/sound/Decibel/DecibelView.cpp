/*
 * Runs the sound-level meter tool: it registers its controller, builds the gauge face, the history
 * graph and the peak and maximum readouts, and acts as the delegate of the shared DecibelCore
 * engine. Each engine report goes through updateWithCurrentValue, which shifts the global graph
 * arrays, sets the LED numbers, swings the needle with an animation and updates the caption.
 * Pop-ups (the action panel, alerts and the mailer) are counted in mPopups, and pause() and
 * resume() do nothing while any of them is open. Photo mode hands the engine's delegate to the
 * camera view and takes it back when it closes, and export writes the engine's data entries to a
 * CSV log before mailing it.
 */
#include "sound/Decibel/DecibelView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "Common/CsvDataLog.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/NinePatchImageView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SaveFailures.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "app/ToolRegistry.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "sound/Phonoshot/DecibelCameraView.h"

namespace {
// The engine singleton is destroyed both here, before the tool is released, and in the
// controller's destructor.
ToolRegistrar gRegistrar(kToolDecibel, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<DecibelViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<DecibelView*>(v) != nullptr; },
    .beforeRelease = [] { DecibelCore::destroyInstance(); },
});

// Needle angle in radians at the ends of the scale; needleAngle scales levels from 0 to 110 dB
// onto -kHandSwing to +kHandSwing.
constexpr double kHandSwing = 0.966643893412244;
// Where the needle rests before the first report.
constexpr double kHandRestPhone = -0.9579173;
// Tablets and phones rest the needle at slightly different angles; initSubviews picks one with
// gIsIpad.
constexpr double kHandRestTablet = -0.9491906;

const Color kCaptionColor = Color::rgb255(170, 204, 248);

// Reads the general sound setting on each call, so a change takes effect on the next click.
bool soundOn() { return gSettings[kGeneralSoundEnable].boolValue(); }

// Logs a missing image but still returns the null pointer; every caller has to handle that case.
ImagePtr requireImage(const char* name) {
    ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Decibel: image %s is missing", name);
    return image;
}

// Sized to its image (a zero frame if the image is missing), transparent and not touchable, so
// taps pass through to the views beneath.
std::shared_ptr<ImageView> imageView(const char* name) {
    auto view = make<ImageView>(Rect());
    const ImagePtr image = requireImage(name);
    view->setImage(image);
    if (image) view->setFrame(Rect(Point(0, 0), image->size()));
    view->setBackgroundColor(Color::clear());
    view->setOpaque(false);
    view->setUserInteractionEnabled(false);
    return view;
}

// Caption table entry: a level gets the text of the first row whose "below" is greater than the
// level.
struct CaptionRow {
    double below;
    const char* text;
};
// Rows must stay in ascending order. For example, 72 dB skips the 70 row and stops at 75, giving
// "Avg Inside Car"; 130 and above fall through to "Avg Jet Plane".
const CaptionRow kCaptions[] = {
    {20, "Avg Threshold of Hearing"}, {30, "Avg Rustling Leaves"},   {40, "Avg Quiet Whisper"},
    {50, "Avg Quiet Home"},           {60, "Avg Quiet Street"},      {70, "Avg Normal Conversation"},
    {75, "Avg Inside Car"},           {80, "Avg Loud Singing"},      {88, "Avg Automobile"},
    {90, "Avg Motorcycle"},           {94, "Avg Foodblender"},       {100, "Avg Subway"},
    {107, "Avg Diesel Truck"},        {115, "Avg Power Mower"},      {117, "Avg Pneumatic Riveter"},
    {120, "Avg Chainsaw"},            {130, "Avg Amplified Rock and Roll"},
};

}  // namespace

// ---- Creation ----

DecibelViewController::~DecibelViewController() { DecibelCore::destroyInstance(); }

// Detaches this view from the panel and from any alert still alive, so neither can call back into
// a destroyed view.
DecibelView::~DecibelView() {
    if (mActionView) mActionView->setDelegate(nullptr);
    for (auto* alert : {&mClearGraphConfirmAlert, &mClearMaxAlert})
        if (auto a = alert->lock()) a->setDelegate(nullptr);
}

// Works only once the view is owned by a shared_ptr, which is why initWithFrame hands self() to
// the engine only after the base init.
std::shared_ptr<DecibelView> DecibelView::self() { return std::static_pointer_cast<DecibelView>(shared_from_this()); }

// Order matters here. The values and the global graph count are zeroed before initSubviews, whose
// displayValueDecibel shows them. The poll interval is read before the graph step is derived from
// it.
bool DecibelView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setTile(true);
    setBackgroundColor(Color::clear());
    setTag(kToolViewTag);
    mCurrentValue = mPeakValue = mMaxValue = 0;
    // The history arrays are global. Resetting only the count makes a new view start with an empty
    // graph, because older entries beyond the count are never read.
    gDecibelGraphCount = 0;
    mSensitiveValue = decibelPollInterval();
    initSubviews();
    // Pixels between successive graph points. For example, a 300-wide graph at a 0.25 s interval
    // gives 300 / 30 * 0.25 * 2 = 5.
    if (mGraphView) gDecibelGraphStep = mGraphView->bounds().width() / 30 * mSensitiveValue * 2;
    initNotifications();
    // The engine is shared between views: an engine that is already initialized gains this view as
    // a further delegate, and a new engine is initialized with it.
    auto core = DecibelCore::sharedInstance();
    if (core->isInitialized())
        core->addDelegate(self());
    else
        core->initWithDelegate(self());
    // Recording stays on, so sendDataViaEmail has decibelData() entries to export.
    core->setRecordDataEnabled(true);
    prepareBannerAd();
    return true;
}

void DecibelView::initNotifications() {
    registerInstrumentObservers();
    observe(kNotifyOpenActionView, [this](const Notification&) { openActionView(); });
    observe(kNotifyClosePhonoshot, [this](const Notification&) { closePhonoshot(); });
    // The photo mode's "Reset Decibel" clears what "Clear Graph" clears.
    observe(kNotifyResetDecibel, [this](const Notification&) { reset(); });
}

// The frame is as wide as the image and half as tall, rounded. For example, an 80x61 image gives
// an 80x31 button (30.5 rounds to 31). A missing image gives a zero-sized button.
std::shared_ptr<Button> DecibelView::keyButton(const char* image) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr img = requireImage(image);
    ::setBackgroundImage(*button, img);
    const Size s = img ? img->size() : Size(0, 0);
    button->setFrame(Rect(0, 0, s.width, std::round(s.height / 2)));
    button->setShowsTouchWhenHighlighted(false);
    return button;
}

void DecibelView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;

    mMenuButton = makeMenuButton();
    layout.addSubview(mMenuButton);
    mInfoButton = makeSettingsButton();
    layout.addSubview(mInfoButton);
    mCameraButton = keyButton("decibel_button_camera.png");
    {
        // The handler holds only a weak reference, so the button never keeps the view alive; a tap
        // after destruction does nothing.
        std::weak_ptr<View> weakSelf = weak_from_this();
        mCameraButton->addTarget(ControlEvent::TouchUpInside, [weakSelf](Control*) {
            if (auto v = std::static_pointer_cast<DecibelView>(weakSelf.lock())) v->onPhonoshot();
        });
    }
    layout.addSubview(mCameraButton);

    mSoundLevelReferenceLabel = make<Label>(Rect());
    // The font size is at least 1 even when the dimension resolves to zero or less.
    mSoundLevelReferenceLabel->setFont(Font("EurostileLT", std::max(1, dimenInt("DECIBEL_SOUND_LEVEL_REFERENCE_FONT_SIZE"))));
    mSoundLevelReferenceLabel->setTextColor(kCaptionColor);
    mSoundLevelReferenceLabel->setBackgroundColor(Color::clear());
    mSoundLevelReferenceLabel->setOpaque(false);
    mSoundLevelReferenceLabel->setTextAlignment(TextAlignment::Center);
    mSoundLevelReferenceLabel->setAdjustsFontSizeToFitWidth(true);
    mSoundLevelReferenceLabel->setMinimumFontSize(6);
    mSoundLevelReferenceLabel->setUserInteractionEnabled(false);
    mSoundLevelReferenceLabel->setText(LocalizedString("Avg home/office"));

    mFrameView = make<NinePatchImageView>(Rect());
    mFrameView->setImageName("tile_base.png");
    mFrameView->setBackgroundColor(Color::clear());
    mFrameView->setOpaque(false);
    layout.addSubview(mFrameView);

    // The gauge: printed scale, needle and its cap, the current level under its caption, all
    // on one face that a short screen shrinks whole.
    mGaugeLedScreen = make<DotHoleScreenView>(Rect(0, 0, 100, 100));
    mFrameView->addSubview(mGaugeLedScreen);
    mFaceView = make<View>(Rect(0, 0, 100, 100));
    mFaceView->setBackgroundColor(Color::clear());
    mFaceView->setOpaque(false);
    mFaceView->setUserInteractionEnabled(false);
    mGaugeLedScreen->addSubview(mFaceView);
    mGaugeView = imageView("decibel_gauge.png");
    mFaceView->addSubview(mGaugeView);
    mHandView = imageView("decibel_hand.png");
    // Anchored at the bottom middle, so the rotation turns the needle about its base. placeHand
    // then puts that base on the dial's pivot.
    mHandView->layer().setAnchorPoint(Point(0.5, 1.0));
    mFaceView->addSubview(mHandView);
    mHandCapView = imageView("decibel_hand_cap.png");
    mFaceView->addSubview(mHandCapView);
    mFaceView->addSubview(mSoundLevelReferenceLabel);
    // The current level uses the large stopwatch digit strip; the peak and maximum below use the
    // timer strip.
    mCurrentLabel = make<DecibelLEDView>(Rect(), 3, "stopwatch");
    mCurrentLabel->setFrame(Rect(Point(0, 0), mCurrentLabel->getFitSize()));
    mFaceView->addSubview(mCurrentLabel);

    mStartStopButton = keyButton("decibel_button_start.png");
    std::weak_ptr<View> weak = weak_from_this();
    mStartStopButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto v = std::static_pointer_cast<DecibelView>(weak.lock())) v->startStopDecibel();
    });

    // The history, in the upper screen below its frame; the frame lets taps through to it.
    mTopLedScreen = make<HoleScreenView>(Rect(0, 0, 100, 100));
    mFrameView->addSubview(mTopLedScreen);
    const NinePatchSizes hc = mTopLedScreen->getContentSizes();
    // A placeholder frame inside a 100x100 screen; layoutControls sets the real one from the
    // laid-out screen.
    mGraphView = make<DecibelGraphView>(Rect(hc[kNinePatchLeft], hc[kNinePatchTop],
                                             100 - hc[kNinePatchLeft] - hc[kNinePatchRight],
                                             100 - hc[kNinePatchTop] - hc[kNinePatchBottom]));
    mTopLedScreen->addSubviewBelowHoleFrame(mGraphView);

    // Peak and maximum with their legends.
    mBottomLedScreen = make<DotHoleScreenView>(Rect(0, 0, 100, 100));
    mFrameView->addSubview(mBottomLedScreen);
    // The dot background ignores touches, so taps in the lower screen reach the view, where
    // onTouchUp checks them against the maximum readout.
    if (View* dots = mBottomLedScreen->dotBackgroundView()) dots->setUserInteractionEnabled(false);
    mPeakView = imageView("decibel_peak.png");
    mBottomLedScreen->addSubview(mPeakView);
    mPeakLabel = make<DecibelLEDView>(Rect(), 3, "timer");
    mPeakLabel->setFrame(Rect(Point(0, 0), mPeakLabel->getFitSize()));
    mBottomLedScreen->addSubview(mPeakLabel);
    mMaxView = imageView("decibel_max.png");
    mBottomLedScreen->addSubview(mMaxView);
    mMaxLabel = make<DecibelLEDView>(Rect(), 3, "timer");
    mMaxLabel->setFrame(Rect(Point(0, 0), mMaxLabel->getFitSize()));
    mBottomLedScreen->addSubview(mMaxLabel);

    // The key sits across the gauge's lower edge, over both screens.
    mFrameView->addSubview(mStartStopButton);

    // Layout comes first, because the rest angle and the readouts depend on the placed gauge and
    // labels.
    layoutControls();
    setHandAngle(gIsIpad ? kHandRestTablet : kHandRestPhone, false);
    displayValueDecibel();
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

// Does nothing until the layout view and all three screens exist. The info button reuses the menu
// button's size, one slot further left.
void DecibelView::layoutControls() {
    if (!mLayoutView || !mFrameView || !mGaugeLedScreen || !mTopLedScreen || !mBottomLedScreen) return;
    const double W = mLayoutView->bounds().width(), H = mLayoutView->bounds().height();
    const double S = dimenInt("GENERAL_BUTTON_SPACE"), V = dimenInt("GENERAL_BUTTON_VMARGIN");

    const Size b = mMenuButton->bounds().size;
    mMenuButton->setFrame(Rect(W - (S + b.width), V, b.width, b.height));
    mInfoButton->setFrame(Rect(W - 2 * (S + b.width), V, b.width, b.height));
    if (mCameraButton) mCameraButton->setFrame(Rect(S, V, mCameraButton->bounds().width(), mCameraButton->bounds().height()));

    // The plate starts below the top buttons, with V above and below them.
    const double plateY = mInfoButton->bounds().height() + 2 * V;
    mFrameView->setFrame(Rect(0, plateY, W, std::max(0.0, H - plateY)));
    const NinePatchSizes fc = mFrameView->contentSizes();
    const double innerX = fc[kNinePatchLeft], innerW = W - fc[kNinePatchLeft] - fc[kNinePatchRight];
    const double plateH = mFrameView->bounds().height();
    const NinePatchSizes hc = mBottomLedScreen->getContentSizes();

    // Lower screen on the plate's lower inner edge: peak and maximum right of the start/stop
    // key, each legend beside its digits, or above them where the row is too narrow for that.
    const Size digits = mPeakLabel->getFitSize();
    const Size legend = mPeakView->bounds().size.width > mMaxView->bounds().size.width ? mPeakView->bounds().size
                                                                                      : mMaxView->bounds().size;
    const Size key = mStartStopButton->bounds().size;
    const double rowLeft = hc[kNinePatchLeft] + key.width + S, rowRight = innerW - hc[kNinePatchRight];
    // Side by side needs two blocks of legend, S and digits, plus three S gaps. For example, a 40
    // legend, 60 digits and S = 10 need 2 * 110 + 30 = 250 of row width; otherwise each legend
    // goes above its digits.
    const bool sideBySide = 2 * (legend.width + S + digits.width) + 3 * S <= rowRight - rowLeft;
    // The lower screen fits its insets, one row of digits and 2S of padding, plus a legend and S/2
    // when the legends are stacked.
    const double lowerH = hc[kNinePatchTop] + hc[kNinePatchBottom] + digits.height + 2 * S +
                          (sideBySide ? 0 : legend.height + S / 2);
    mBottomLedScreen->setFrame(Rect(innerX, plateH - fc[kNinePatchBottom] - lowerH, innerW, lowerH));

    const Size dial = mGaugeView->image() ? mGaugeView->image()->size() : Size(0, 0);
    // On a small screen the graph gets a fixed height and the gauge takes whatever remains above
    // the lower screen. Otherwise the gauge is exactly as tall as the dial and the graph takes the
    // rest; either height is kept at zero or more.
    const bool small = UIDeviceHardware::isSmallScreen();
    const double lowerY = mBottomLedScreen->frame().y();
    if (small) {
        const double topH = dimenInt("DECIBEL_GRAPH_SCREEN_SMALL_HEIGHT");
        mTopLedScreen->setFrame(Rect(innerX, fc[kNinePatchTop], innerW, topH));
        const double gaugeY = mTopLedScreen->frame().maxY() + S;
        mGaugeLedScreen->setFrame(Rect(innerX, gaugeY, innerW, std::max(0.0, lowerY - S - gaugeY)));
    } else {
        mGaugeLedScreen->setFrame(Rect(innerX, lowerY - S - dial.height, innerW, dial.height));
        const double topY = fc[kNinePatchTop];
        mTopLedScreen->setFrame(Rect(innerX, topY, innerW, std::max(0.0, mGaugeLedScreen->frame().y() - S - topY)));
    }
    const NinePatchSizes tc = mTopLedScreen->getContentSizes();
    mGraphView->setFrame(Rect(tc[kNinePatchLeft], tc[kNinePatchTop],
                              mTopLedScreen->bounds().width() - tc[kNinePatchLeft] - tc[kNinePatchRight],
                              std::max(0.0, mTopLedScreen->bounds().height() - tc[kNinePatchTop] - tc[kNinePatchBottom])));
    mGraphView->setNeedsDisplay();
    if (mGraphView->gridView()) mGraphView->gridView()->setNeedsDisplay();

    // The face as wide as the gauge: the dial at its top, the needle on its pivot, the caption
    // and the current level below the pivot, where the needle never swings.
    const double gaugeW = mGaugeLedScreen->bounds().width();
    // The transform is cleared before sizing the face, because fitIntoRect applied a scale on the
    // previous layout and would otherwise compound it.
    mFaceView->setTransform(AffineTransform::identity());
    mFaceView->setBounds(Rect(0, 0, gaugeW, std::max(1.0, dial.height)));
    mGaugeView->setFrame(Rect(std::round((gaugeW - dial.width) / 2), 0, dial.width, dial.height));
    placeHand();
    const Rect g = mGaugeView->frame();
    const double pivotY = g.y() + dimenInt("DECIBEL_GAUGE_PIVOT_Y");
    const double margin = dimenInt("DECIBEL_SOUND_LEVEL_LABEL_LEFT_MARGIN");
    const double captionH = std::ceil(mSoundLevelReferenceLabel->font().lineHeight());
    mSoundLevelReferenceLabel->setFrame(
        Rect(margin, pivotY + dimenInt("DECIBEL_SOUND_LEVEL_LABEL_TOP_MARGIN"), std::max(0.0, gaugeW - 2 * margin), captionH));
    const Size cur = mCurrentLabel->getFitSize();
    mCurrentLabel->setFrame(Rect(std::round(g.midX() - cur.width / 2), mSoundLevelReferenceLabel->frame().maxY(),
                                 cur.width, cur.height));
    // A gauge screen as high as the dial shows the face as drawn; a shorter one (a small
    // screen, less a banner) shrinks it whole inside its frame, so no digit hides under the
    // frame or the start/stop key.
    const Size face(gaugeW, std::max(g.maxY(), mCurrentLabel->frame().maxY()));
    if (small) {
        const NinePatchSizes inner = mGaugeLedScreen->getContentSizes();
        fitIntoRect(*mFaceView, face,
                    Rect(inner[kNinePatchLeft], inner[kNinePatchTop],
                         gaugeW - inner[kNinePatchLeft] - inner[kNinePatchRight],
                         mGaugeLedScreen->bounds().height() - inner[kNinePatchTop] - inner[kNinePatchBottom]));
    } else {
        fitIntoRect(*mFaceView, face, Rect(0, 0, gaugeW, face.height));
    }

    // The start/stop key across the gauge's lower edge at its left end.
    const Size k = mStartStopButton->bounds().size;
    const NinePatchSizes gc = mGaugeLedScreen->getContentSizes();
    const Rect gauge = mGaugeLedScreen->frame();
    // The key is centred vertically on the gauge screen's bottom edge, so half of it overlaps the
    // lower screen.
    mStartStopButton->setFrame(Rect(gauge.x() + gc[kNinePatchLeft], std::round(gauge.maxY() - k.height / 2), k.width, k.height));

    // Peak and maximum share the row right of the key, the free room spread evenly.
    const double midY = mBottomLedScreen->bounds().height() / 2;
    auto blockWidth = [&](ImageView* l, const Size& n) { return sideBySide ? l->bounds().width() + S + n.width : std::max(l->bounds().width(), n.width); };
    const Size peakN = mPeakLabel->getFitSize(), maxN = mMaxLabel->getFitSize();
    // The free room is cut into thirds: one before the peak block, one between the blocks, and the
    // last third left to the right.
    const double free = std::max(0.0, rowRight - rowLeft - blockWidth(mPeakView.get(), peakN) - blockWidth(mMaxView.get(), maxN));
    auto placeBlock = [&](ImageView* l, DecibelLEDView* number, const Size& n, double x) {
        const Size ls = l->bounds().size;
        if (sideBySide) {
            number->setFrame(Rect(x + ls.width + S, std::round(midY - n.height / 2), n.width, n.height));
            // In a side-by-side row the legend's bottom sits 12% of the digit height above the
            // digits' bottom.
            l->setFrame(Rect(x, std::round(number->frame().maxY() - ls.height - n.height * 0.12), ls.width, ls.height));
        } else {
            const double top = std::round(midY - (ls.height + S / 2 + n.height) / 2);
            l->setFrame(Rect(x, top, ls.width, ls.height));
            number->setFrame(Rect(x, top + ls.height + S / 2, n.width, n.height));
        }
        return x + blockWidth(l, n);
    };
    const double afterPeak = placeBlock(mPeakView.get(), mPeakLabel.get(), peakN, std::round(rowLeft + free / 3));
    placeBlock(mMaxView.get(), mMaxLabel.get(), maxN, std::round(afterPeak + free / 3));

    if (mUnsupportedAlertLabel) mUnsupportedAlertLabel->setFrame(mGraphView->bounds());
    // A relayout puts the needle back on its pivot: show the stored values again.
    displayValueDecibel();
    updateSoundLevel(mCurrentValue);
}

// The transform is cleared before setCenter so the centre is set on the unrotated needle; the
// stored mHandAngle then restores its turn.
void DecibelView::placeHand() {
    if (!mHandView || !mGaugeView) return;
    const Rect g = mGaugeView->frame();
    const Point pivot(g.midX(), g.y() + dimenInt("DECIBEL_GAUGE_PIVOT_Y"));
    // Seated untransformed, then turned back to its angle.
    mHandView->setTransform(AffineTransform::identity());
    mHandView->setCenter(pivot);
    mHandView->setTransform(AffineTransform::rotation(mHandAngle));
    if (mHandCapView) mHandCapView->setCenter(pivot);
}

// ---- Engine ----

void DecibelView::onMicrophoneInitSuccessful() { startDecibel(); }

void DecibelView::onMicrophoneAccessDenied() { showAlert(); }

// The second reported value is ignored. The graph is updated before the needle moves, so the
// caption check in updateSoundLevel sees a nonzero count.
void DecibelView::updateWithCurrentValue(float current, float, float peak, float max) {
    mCurrentValue = current;
    mPeakValue = peak;
    mMaxValue = max;
    updateValueDecibel();
    decibelMeterAnalog(mCurrentValue);
    updateSoundLevel(mCurrentValue);
}

// ---- Shell ----

void DecibelView::rememberAndPause() {
    // mPreviousState records whether resume() should restart the engine.
    auto core = DecibelCore::sharedInstance();
    // An engine an interruption stopped counts as running: its restart now waits for us.
    mPreviousState = core->isRunning() || core->takeInterruptedRestart();
    pauseDecibel();
}

// Behind a pop-up the meter was already paused by whatever opened it; repeating the pause here
// would overwrite mPreviousState with false.
void DecibelView::pause() {
    // Behind a pop-up the meter is paused already, with what ran remembered.
    if (!mPopups.anyOpen()) rememberAndPause();
}

// Each resume clears the local maximum and re-reads the poll interval, so a frequency changed on
// the settings page applies to the restart and to the needle's animation time.
void DecibelView::resume() {
    if (mPopups.anyOpen()) return;
    mMaxValue = 0;
    mSensitiveValue = decibelPollInterval();
    if (mPreviousState) startDecibel();
}

// ---- Controls ----

void DecibelView::startStopDecibel() {
    // Stopping goes through pause(), so the stop is remembered as a pause. Starting re-reads the
    // poll interval first.
    if (DecibelCore::sharedInstance()->isRunning()) {
        pause();
    } else {
        mSensitiveValue = decibelPollInterval();
        startDecibel();
    }
}

// The key's image is swapped before the engine call: it shows stop while running and start while
// paused.
void DecibelView::startDecibel() {
    if (mStartStopButton) ::setBackgroundImage(*mStartStopButton, requireImage("decibel_button_stop.png"));
    DecibelCore::sharedInstance()->startDecibel();
}

void DecibelView::pauseDecibel() {
    if (mStartStopButton) ::setBackgroundImage(*mStartStopButton, requireImage("decibel_button_start.png"));
    DecibelCore::sharedInstance()->pauseDecibel();
}

// Refused while the microphone notice is shown or a panel is already open. The panel is counted
// open before it is made, and counted closed again if making it fails, so mPopups stays balanced.
void DecibelView::openActionView() {
    if (mUnsupportedAlertLabel || mActionView || !mLayoutView || !mGraphView) return;
    mPopups.opened();
    const Rect g = mGraphView->convertRect(mGraphView->bounds(), mLayoutView.get());
    // The panel points at a spot one third of the way down the graph, and equal side margins
    // centre a picker-wide panel.
    const Point anchor(g.midX(), g.minY() + g.height() / 3);
    const int m = static_cast<int>((mLayoutView->bounds().width() - dimenInt("GENERAL_PICKER_WIDTH")) / 2);
    auto panel = make<ActionView>(mLayoutView->bounds(), m, m, anchor, ActionView::getStandardActionTitles());
    if (!panel) {
        TR_LOG("Decibel: the action popup could not be made");
        mPopups.closed();
        return;
    }
    panel->setDelegate(this);
    mLayoutView->addSubview(panel);
    mActionView = panel;
}

void DecibelView::closeActionView() {
    if (!mActionView) return;
    mActionView->setDelegate(nullptr);
    mActionView->removeFromSuperview();
    // The panel is still on the stack of the tap that closes it.
    auto panel = std::move(mActionView);
    RunLoop::main().performLater([panel] {});
    mPopups.closed();
}

// The panel is always closed after the choice. Clear Graph counts its confirmation alert open
// before the panel is counted closed.
void DecibelView::actionView(ActionView*, int actionId) {
    switch (actionId) {
    case ACTION_ID_SEND_DATA_TO_EMAIL: sendDataViaEmail(); break;
    case ACTION_ID_CLEAR_GRAPH: showClearGraphConfirmView(); break;
    default: break;  // Close: closing the panel resumes
    }
    closeActionView();
}

namespace {
// Both confirmations share this two-paragraph layout: the localized warning, a blank line, then
// the question.
std::string confirmation(const char* what) {
    return LocalizedString(what) + "\n\n" + LocalizedString("Do you want to continue?");
}
}  // namespace

void DecibelView::showClearGraphConfirmView() {
    auto alert = CustomAlertView::alertWith(confirmation("This will clear all the history."),
                                            {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) return;
    alert->setDelegate(this);
    mClearGraphConfirmAlert = alert;
    mPopups.opened();
    alert->show();
}

void DecibelView::showResetMaxValueConfirmView() {
    if (soundOn()) playClickSound(1.0f);
    auto alert = CustomAlertView::alertWith(confirmation("This will reset max value."),
                                            {LocalizedString("OK"), LocalizedString("Cancel")});
    if (!alert) return;
    alert->setDelegate(this);
    mClearMaxAlert = alert;
    alert->show();
    mPopups.opened();
}

// Only button 0 (OK) acts. The weak pointers tell which alert answered; a reset of the maximum
// clears the engine's value, the stored value and the digits together.
void DecibelView::alertViewClickedButton(CustomAlertView* alertView, int buttonIndex) {
    if (!alertView || buttonIndex != 0) return;
    if (alertView == mClearGraphConfirmAlert.lock().get()) {
        reset();
    } else if (alertView == mClearMaxAlert.lock().get()) {
        DecibelCore::sharedInstance()->resetMaxValue();
        mMaxValue = 0;
        if (mMaxLabel) mMaxLabel->setNumber(0);
    }
}

// Plays the click and counts the alert closed whichever button was pressed; OK's action itself is
// handled in alertViewClickedButton.
void DecibelView::alertView(CustomAlertView*, int) {
    if (soundOn()) playClickSound(1.0f);
    // Each alert the meter shows is answered once.
    mPopups.closed();
}

// Also reached through the photo mode's reset notification. It clears the local values, the graph
// history and the engine's session data, then redraws zeros.
void DecibelView::reset() {
    mCurrentValue = mPeakValue = mMaxValue = 0;
    clearDecibelHistory();
    DecibelCore::sharedInstance()->resetSessionData();
    displayValueDecibel();
}

// ---- Readouts ----

void DecibelView::updateValueDecibel() {
    if (gDecibelGraphCount < kDecibelGraphCapacity) ++gDecibelGraphCount;
    const float newest = static_cast<float>(mGraphView ? mGraphView->frame().width() - mGraphView->getGraphOffsetX() : 0);
    gDecibelGraphPointX[0] = newest;
    for (int i = gDecibelGraphCount - 1; i >= 1; --i) {
        gDecibelGraphValues[i] = gDecibelGraphValues[i - 1];
        gDecibelGraphPointX[i] = gDecibelGraphPointX[i - 1] - gDecibelGraphStep;
    }
    gDecibelGraphValues[0] = mCurrentValue;
    displayValueDecibel();
}

// The levels pass through decibelReadout before reaching the integer LED digits.
void DecibelView::displayValueDecibel() {
    if (mGraphView) mGraphView->setNeedsDisplay();
    if (mCurrentLabel) mCurrentLabel->setNumber(decibelReadout(mCurrentValue));
    if (mPeakLabel) mPeakLabel->setNumber(decibelReadout(mPeakValue));
    if (mMaxLabel) mMaxLabel->setNumber(decibelReadout(mMaxValue));
}

// For example, 0 dB gives -kHandSwing, 55 dB gives 0 (the needle upright) and 110 dB gives
// +kHandSwing; levels beyond those turn the needle further.
double DecibelView::needleAngle(double level) { return (level / 55 - 1) * kHandSwing; }

void DecibelView::decibelMeterAnalog(double level) {
    // A non-finite level leaves the needle where it was.
    if (!std::isfinite(level)) return;
    setHandAngle(needleAngle(level), true);
}

// The angle is stored even when there is no needle yet, so placeHand can apply it later. The
// animation lasts 90% of the poll interval, for example 0.225 s at 0.25 s, and starts from the
// current position so a new report redirects a swing still in progress.
void DecibelView::setHandAngle(double radians, bool animated) {
    mHandAngle = radians;
    if (!mHandView) return;
    if (!animated) {
        mHandView->setTransform(AffineTransform::rotation(radians));
        return;
    }
    View::beginAnimations("needle");
    View::setAnimationDuration(0.9 * mSensitiveValue);
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationFramesPerSecond(kNeedleStepsPerSecond);
    mHandView->setTransform(AffineTransform::rotation(radians));
    View::commitAnimations();
}

std::string DecibelView::soundLevelReference(double level) {
    for (const CaptionRow& row : kCaptions)
        if (row.below > level) return LocalizedString(row.text);
    return LocalizedString("Avg Jet Plane");
}

// Until the first report the caption keeps its initial text, and a non-finite level keeps the last
// caption.
void DecibelView::updateSoundLevel(double level) {
    // Until the first report the caption names the usual room.
    if (!mSoundLevelReferenceLabel || !std::isfinite(level) || gDecibelGraphCount == 0) return;
    mSoundLevelReferenceLabel->setText(soundLevelReference(level));
}

// ---- Photo mode ----

void DecibelView::onPhonoshot() {
    if (mPhonoshotController) return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(kSettingDecibelPhonoshotUsed)) {
        defaults.setBool(true, kSettingDecibelPhonoshotUsed);
        defaults.synchronize();
    }
    auto controller = std::make_shared<DecibelCameraViewController>();
    View* loaded = controller->view();
    ViewPtr cameraView = loaded ? loaded->shared_from_this() : nullptr;
    auto* camera = controller->cameraView();
    if (!cameraView || !camera) {
        TR_LOG("Decibel: the photo mode could not be made");
        return;
    }
    View::beginAnimations("showInterstitialNow");
    View::setAnimationDuration(0.5);
    View::setAnimationTransition(AnimationTransition::FlipFromRight, this, true);
    // The interstitial is shown on a later run-loop turn, and only for this animation's
    // identifier.
    View::setAnimationDidStopHandler([](const std::string& id, bool, void*) {
        if (id == "showInterstitialNow" && gAppDelegate)
            RunLoop::main().performLater([] {
                if (gAppDelegate) gAppDelegate->showInterstitialAd();
            });
    });
    mPhonoshotController = controller;
    cameraView->setFrame(bounds());
    addSubview(cameraView);
    // The engine now reports to the camera view instead of this view until closePhonoshot hands it
    // back.
    DecibelCore::sharedInstance()->setDelegate(std::static_pointer_cast<DecibelCameraView>(cameraView));
    View::commitAnimations();
}

// The reverse of onPhonoshot: the camera session is ended, the engine is given back to this view,
// and the controller is kept alive until a later run-loop turn.
void DecibelView::closePhonoshot() {
    if (!mPhonoshotController) return;
    auto controller = std::move(mPhonoshotController);
    View::beginAnimations("showInterstitialNow");
    View::setAnimationDuration(0.5);
    View::setAnimationTransition(AnimationTransition::FlipFromRight, this, true);
    if (auto* camera = controller->cameraView()) {
        camera->endSession();
        camera->removeFromSuperview();
    }
    DecibelCore::sharedInstance()->setDelegate(self());
    View::commitAnimations();
    didReceiveAd();
    // The photo screen may be on the stack of the tap that closed it.
    RunLoop::main().performLater([controller] {});
}

// ---- Export ----

namespace {
// A file-level object built from the same log name that sendDataViaEmail uses.
const CsvDataLogFiles kDataLogFiles(DecibelView::kDataLogName);
}  // namespace

// The mailer reaches the controller and this view only through weak references; its finish
// callback counts the export's pop-up closed.
void DecibelView::sendDataViaEmail() {
    CsvDataLog log(kDataLogName);
    std::weak_ptr<View> weak = weak_from_this();
    mMailer = DataLogMailer::make(
        log, [weak]() -> ViewController* {
            auto v = std::static_pointer_cast<DecibelView>(weak.lock());
            return v ? v->getController() : nullptr;
        },
        [weak] {
            if (auto v = std::static_pointer_cast<DecibelView>(weak.lock())) v->mPopups.closed();
        });
    // Paused until the export is over (the composer or its alert closed).
    mPopups.opened();
    // Only the log written now goes out: an older file must never stand in for it.
    Files::remove(log.logPath());
    Files::remove(log.archivePath());
    std::string text;
    text.reserve(60);
    if (auto* data = DecibelCore::sharedInstance()->decibelData())
        for (const std::string& entry : *data) text += entry;
    // An empty temporary path is reported as ENOENT, because errno would not describe that case.
    if (Paths::tmp().empty() || !Files::writeAtomically(log.logPath(), text)) {
        // The meter's log stays in memory: the same export writes it once there is room.
        const std::string why = SaveFailures::reason(Paths::tmp().empty() ? ENOENT : errno);
        TR_LOG("Decibel: the data log %s could not be written (%s)", log.logPath().c_str(), why.c_str());
        mMailer->showExportFailedAlert(why);
        return;
    }
    mMailer->sendDataViaEmail();
}

// ---- Failure ----

void DecibelView::showAlert() {
    if (!mGraphView || mUnsupportedAlertLabel) return;
    const std::string name = DataLogMailer::bundleName();
    const std::string mic = LocalizedString("Microphone");
    const std::string first = DataLogMailer::fill(LocalizedString("This app requires access to your device's %@."), mic);
    std::string second = LocalizedString("Please enable %@ access for this app in %@ or %@");
    second = DataLogMailer::fill(second, mic);
    second = DataLogMailer::fill(second, DataLogMailer::fill(LocalizedString("Settings/Privacy/%@"), name));
    std::string path = DataLogMailer::fill(LocalizedString("Settings/%@/Privacy/%@"), name);
    path = DataLogMailer::fill(path, mic);
    second = DataLogMailer::fill(second, path);

    auto label = make<Label>(mGraphView->bounds());
    label->setBackgroundColor(Color(1, 0, 0, 0.2));
    label->setOpaque(false);
    label->setTextColor(Color::whiteColor());
    label->setFont(Font("EurostileLT", gIsIpad ? 24 : 10));
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(10);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setUserInteractionEnabled(false);
    label->setText(first + "\n" + second);
    mGraphView->addSubview(label);
    mUnsupportedAlertLabel = label;
}

// ---- Help and touches ----

std::vector<BaseView::HelpTip> DecibelView::helpTips() {
    std::vector<HelpTip> tips;
    if (!mLayoutView || !mTopLedScreen || !mInfoButton || !mStartStopButton || !mMaxLabel) return tips;
    View* layout = mLayoutView.get();
    const Rect top = mTopLedScreen->convertRect(mTopLedScreen->bounds(), layout);
    const Rect info = mInfoButton->frame();
    const Rect key = mStartStopButton->convertRect(mStartStopButton->bounds(), layout);
    // The maximum readout is its legend with its digits (together they are tapped to reset it).
    Rect max = mMaxLabel->convertRect(mMaxLabel->bounds(), layout);
    if (mMaxView) max = max.united(mMaxView->convertRect(mMaxView->bounds(), layout));
    tips.push_back({LocalizedString("Tap to send data via email"), 2, 0.5f, Point(top.midX(), top.midY())});
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    tips.push_back({LocalizedString("Tap to start/stop the tool"), 1, 0.5f, Point(key.maxX(), key.midY())});
    tips.push_back({LocalizedString("Tap to reset max value"), 4, 0.5f, Point(max.midX(), max.minY())});
    return tips;
}

// Legends hidden at the moment are left out.
std::vector<Rect> DecibelView::helpReadingRects() {
    // The legends are words drawn as pictures: read like the digits beside them.
    std::vector<Rect> out = BaseView::helpReadingRects();
    View* container = helpContainer();
    for (const ImageView* legend : {mPeakView.get(), mMaxView.get()})
        if (legend && !legend->isHidden()) out.push_back(container->convertRectFrom(legend->bounds(), legend));
    // So are the graph's scale numbers.
    for (const Rect& r : helpKeptReadingRects()) out.push_back(r);
    return out;
}

// The labels come from the graph's current size, whether or not it has been laid out yet.
std::vector<Rect> DecibelView::helpKeptReadingRects() {
    // The graph's scale numbers, drawn on its grid (the graph's size, laid out or not yet): the
    // level's history is read against them.
    std::vector<Rect> out;
    if (mGraphView && !mGraphView->isHidden())
        for (const auto& label : DecibelGridView::scaleLabels(mGraphView->bounds().size))
            out.push_back(helpContainer()->convertRectFrom(label.second, mGraphView.get()));
    return out;
}

// The tap counts if it falls in the union of the maximum's digits and legend, using their frames
// in the lower screen's coordinates.
void DecibelView::onTouchUp(Point location) {
    if (!mMaxLabel || !mMaxView) return;
    if (mMaxLabel->frame().united(mMaxView->frame()).contains(location)) showResetMaxValueConfirmView();
}
