/*
 * Implements the stopwatch screen. The view owns a CStopWatch and is its delegate: the large LED
 * shows the running total and the small LED the current lap. Four keys in two trays drive the
 * engine, and above the trays a table shows the recorded laps or splits. The split/lap mode is a
 * global setting read on every use, so the keys, table, small LED and report all follow it. The
 * session is saved after each Start/Pause and Lap/Split/Reset press and again in the destructor
 * before the engine is emptied. The table reads the engine's lists directly, newest first, padded
 * with blank ruled rows.
 */
#include "time/StopWatch/StopWatchView.h"

#include <cmath>
#include <cstdio>

#include "Common/DataLogMailer.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/NinePatchImageView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SendFailedAlert.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "Common/Utilities.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "time/StopWatch/StopWatchReport.h"

namespace {
// Registers the screen with the tool registry: makeController builds its controller, and
// isToolView recognises a StopWatchView by its type.
ToolRegistrar gRegistrar(kToolStopWatch, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<StopWatchViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<StopWatchView*>(v) != nullptr; },
    .beforeRelease = {},
});

const Color kLedBlue = Color::rgb255(109, 160, 226);
const Color kRowTextColor = Color::rgb255(84, 143, 239, 0.7);
constexpr const char* kTableTile = "tile_caro.png";
constexpr const char* kDitchImage = "stopwatch_ditch.png";
// The screens' bezel: the common hole frame whose shadow stays off the glass, so the LED is bright.
constexpr const char* kScreenFrame = "stopwatch_screen_hole_ninepatch.png";

// The general sound setting; playIfAudible also requires a non-zero output volume.
bool soundOn() { return gSettings[kGeneralSoundEnable].boolValue(); }

// A missing image is logged and returned as null; callers then fall back to zero sizes or a clear
// colour.
ImagePtr loadLogged(const std::string& name) {
    ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Stopwatch: image %s is missing", name.c_str());
    return image;
}

// A null image gives a clear background instead of a pattern.
Color patternOf(const ImagePtr& image) { return image ? Color::patternImage(image) : Color::clear(); }
}  // namespace

// Read from the settings store on every call, so a mode switched by onSwitchMode is seen
// everywhere at once.
bool StopWatchView::isSplitMode() { return gSettings[kSettingStopWatchSplitMode].boolValue(); }

// ---- Creation ----

StopWatchView::~StopWatchView() {
    // The table is detached first, so it cannot call back into a data source or delegate that is
    // being destroyed.
    if (mLapSplitTable) {
        mLapSplitTable->setDataSource(nullptr);
        mLapSplitTable->setDelegate(nullptr);
    }
    // Alerts that are still showing lose their delegate, so a later tap does not reach this view.
    if (auto a = mConfigMailAccountAlert.lock()) a->setDelegate(nullptr);
    if (auto a = mMailFailedAlert.lock()) a->setDelegate(nullptr);
    if (mStopWatch) {
        // Cleared first so that nothing that follows can report into this view.
        mStopWatch->setDelegate(nullptr);
        // Saved whatever the retain setting, before preRelease's reset empties the engine.
        mStopWatch->saveLastSession();
        mStopWatch->preRelease();
    }
}

bool StopWatchView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    setTile(true);
    setTag(kToolViewTag);
    registerInstrumentObservers();
    initInfo();
    // The saved session is taken up only when the retain setting is on; otherwise a fresh engine
    // starts, even though the destructor still writes the file.
    if (gSettings[kSettingStopWatchRetainEnable].boolValue()) {
        mStopWatch = CStopWatch::loadLastSession();
        // A running session has no pause stamp: resume only confirms it runs on from its start.
        if (mStopWatch && mStopWatch->isRunning()) mStopWatch->resume();
    }
    // Also covers a load that found no session or an unreadable one.
    if (!mStopWatch) mStopWatch = CStopWatch::create();
    mStopWatch->setDelegate(this);
    // The engine must exist before initSubviews, which chooses the Start/Pause image and Reset's
    // enabled state from it.
    initSubviews();
    if (mStopWatch->isRunning()) {
        // Show the time at once rather than zeros until the first poll.
        mLEDView->setTime(mStopWatch->elapsedSeconds());
        mSmallLEDView->setTime(mStopWatch->getLapSeconds());
    } else {
        // A paused engine shows its exact paused totals; a stopped one shows 0, because both
        // getters return 0 unless paused.
        mLEDView->setTime(mStopWatch->lastElapsedSeconds());
        mSmallLEDView->setTime(mStopWatch->getLastLapSeconds());
    }
    // The small lap LED is lit only in lap mode.
    if (isSplitMode())
        mSmallLEDView->turnOff();
    else
        mSmallLEDView->turnOn();
    mViewOrientation = 1;
    // Starts upright, without animation.
    rotateViewToOrientation(1, false);
    prepareBannerAd();
    return true;
}

void StopWatchView::initInfo() {
    // Drops the engine pointer, so this must run before initWithFrame loads or creates the engine,
    // never after.
    mStopWatch = nullptr;
    mMailBody.clear();
    mMailSubject.clear();
}

void StopWatchView::setKeyImage(Button& button, const std::string& image) {
    const ImagePtr img = loadLogged(image);
    ::setBackgroundImage(button, img);
}

std::shared_ptr<Button> StopWatchView::keyButton(const std::string& image) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr img = loadLogged(image);
    ::setBackgroundImage(*button, img);
    const Size s = img ? img->size() : Size(0, 0);
    // The key is as wide as its image and half as tall: a 100x80 image gives a 100x40 key.
    button->setFrame(Rect(0, 0, s.width, std::round(s.height / 2)));
    button->setShowsTouchWhenHighlighted(false);
    return button;
}

void StopWatchView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), H = layout.bounds().height();
    const int S = dimenInt("GENERAL_BUTTON_SPACE"), V = dimenInt("GENERAL_BUTTON_VMARGIN");
    std::weak_ptr<View> weak = weak_from_this();
    // Key actions hold the view weakly and call the member only while the view is alive, so a
    // button never keeps the view alive.
    auto action = [weak](void (StopWatchView::*fn)()) {
        return [weak, fn](Control*) {
            if (auto self = std::static_pointer_cast<StopWatchView>(weak.lock())) ((*self).*fn)();
        };
    };

    // Top bar: menu at the right, settings left of it, the mode label at the left.
    mMenuButton = makeMenuButton();
    Size b = mMenuButton->bounds().size;
    // The menu key sits one spacing in from the right edge, and the settings key one
    // button-plus-spacing further left. With W 320, S 8 and 40-wide keys, they are at x 272 and
    // 224.
    mMenuButton->setFrame(Rect(W - (S + b.width), V, b.width, b.height));
    layout.addSubview(mMenuButton);
    mInfoButton = makeSettingsButton();
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (S + b.width), V, b.width, b.height));
    layout.addSubview(mInfoButton);

    const ImagePtr holeSmall = loadLogged("led_screen_hole_small_ninepatch.png");
    // A scale of zero or less falls back to 2.
    const double scale = Screen::main().scale() > 0 ? Screen::main().scale() : 2;
    // The mode label is four times the small hole image's width less 2 points wide, and the
    // image's height less 2 device pixels (2 / scale points) tall.
    const Size labelSize = holeSmall ? Size((holeSmall->size().width - 2) * 4, holeSmall->size().height - 2 / scale) : Size(0, 0);
    const ImagePtr labelBackground = holeSmall ? createBitmapFrom9PatchBitmap(holeSmall, labelSize) : nullptr;
    mSwitchModeTitleButton = Button::buttonWithType(ButtonType::Custom);
    // Centred vertically on the settings key.
    mSwitchModeTitleButton->setFrame(Rect(dimenInt("STOPWATCH_LED_SCREEN_LEFT_MARGIN"),
                                          mInfoButton->frame().midY() - labelSize.height / 2, labelSize.width, labelSize.height));
    mSwitchModeTitleButton->setBackgroundColor(Color::clear());
    mSwitchModeTitleButton->setBackgroundImage(labelBackground, ControlState::Normal);
    mSwitchModeTitleButton->setBackgroundImage(labelBackground, ControlState::Highlighted);
    mSwitchModeTitleButton->setAdjustsImageWhenHighlighted(false);
    mSwitchModeTitleButton->setAdjustsImageWhenDisabled(false);
    mSwitchModeTitleButton->setTitleColor(kLedBlue, ControlState::Normal);
    mSwitchModeTitleButton->setTitleColor(kLedBlue, ControlState::Highlighted);
    if (Label* title = mSwitchModeTitleButton->titleLabel()) {
        title->setFont(Font::named(gDigitFontName, dimenInt("STOPWATCH_MODE_TITLE_FONT_SIZE")));
        title->setOpaque(true);
        // An unoffset, unclipped layer shadow on the title gives the LED-blue glow around the
        // text.
        Layer& glow = title->layer();
        glow.setShadowColor(kLedBlue);
        glow.setShadowOffset(Size(0, 0));
        glow.setShadowRadius(5);
        glow.setShadowOpacity(0.8);
        glow.setMasksToBounds(false);
    }
    mSwitchModeTitleButton->addTarget(ControlEvent::TouchUpInside, action(&StopWatchView::modeLabelClicked));
    layout.addSubview(mSwitchModeTitleButton);
    // Dots behind the label's glass, with the glass's faint upper light.
    const NinePatchSizes hc = holeSmall ? getNinePatchContentSizes(holeSmall) : NinePatchSizes{};
    const Rect lf = mSwitchModeTitleButton->frame();
    // Inset by half the nine-patch's left and top content sizes on each side, so the dots stay
    // inside the glass.
    mModeDotsView = make<View>(Rect(lf.x() + hc[kNinePatchLeft] / 2, lf.y() + hc[kNinePatchTop] / 2,
                                    lf.width() - hc[kNinePatchLeft], lf.height() - hc[kNinePatchTop]));
    mModeDotsView->setBackgroundColor(patternOf(loadLogged("tile_dot.png")));
    mModeDotsView->setUserInteractionEnabled(false);
    auto strip = make<View>(Rect(0, 0, mModeDotsView->bounds().width(), mModeDotsView->bounds().height() / 2));
    strip->setBackgroundColor(Color::white(128 / 255.0, 0.1));
    strip->setUserInteractionEnabled(false);
    mModeDotsView->addSubview(strip);
    layout.addSubview(mModeDotsView);
    // Sent behind the label button, whose background image then lies over the dots.
    sendToBack(*mModeDotsView);

    // The base plate under the top bar, and in it the LED screen.
    const double top = mInfoButton->frame().height() + 2 * V;
    mFrameView = make<NinePatchImageView>(Rect(0, top, W, H - top));
    mFrameView->setImageName("tile_base.png");
    mFrameView->setBackgroundColor(Color::clear());
    mFrameView->setOpaque(false);
    layout.addSubview(mFrameView);
    const NinePatchSizes fc = mFrameView->contentSizes();
    const double FW = mFrameView->bounds().width(), FH = mFrameView->bounds().height();

    mLedFrameView = make<DotHoleScreenView>(
        Rect(fc[kNinePatchLeft], fc[kNinePatchTop], FW - 2 * fc[kNinePatchLeft], dimenInt("GENERAL_MAIN_LED_HEIGHT")),
        std::string(kScreenFrame));
    mLedFrameView->setUserInteractionEnabled(false);
    mFrameView->addSubview(mLedFrameView);
    const NinePatchSizes lc = mLedFrameView->getContentSizes();
    const Rect ls = mLedFrameView->bounds();

    mLEDView = make<LEDView>(Rect());
    const Size fit = mLEDView->getFitSize();
    // Centred horizontally, with its top at the screen frame's top content inset.
    mLEDView->setFrame(Rect(std::round((ls.width() - fit.width) / 2), lc[kNinePatchTop], fit.width, fit.height));
    mLedFrameView->addSubview(mLEDView);

    mSmallLEDView = make<LEDView>(Rect());
    mSmallLEDView->setFrame(Rect(Point(0, 0), mSmallLEDView->getFitSize()));
    mSmallLEDView->setTime(0);
    // With the anchor at the bottom-right corner, setCenter places that corner, and the scale
    // below shrinks the small LED toward it.
    mSmallLEDView->layer().setAnchorPoint(Point(1, 1));
    mSmallLEDView->setCenter(Point(mLEDView->frame().maxX() - kSmallLEDScale * mLEDView->getOverlapWidth(),
                                   ls.height() - 1.3 * lc[kNinePatchBottom]));
    mSmallLEDView->setTransform(AffineTransform::scale(kSmallLEDScale, kSmallLEDScale));
    mLedFrameView->addSubview(mSmallLEDView);

    // The two trays at the bottom; the right one is the left turned half a turn.
    const ImagePtr ditch = loadLogged(kDitchImage);
    const Size ds = ditch ? ditch->size() : Size(0, 0);
    // The trays rest on the plate's bottom content inset.
    const double ditchY = FH - fc[kNinePatchBottom] - ds.height;
    mLeftDitchView = make<ImageView>(Rect(fc[kNinePatchLeft], ditchY, ds.width, ds.height));
    mLeftDitchView->setImage(ditch);
    mRightDitchView = make<ImageView>(Rect(FW - fc[kNinePatchRight] - ds.width, ditchY, ds.width, ds.height));
    // The right tray reuses the same image turned by 180 degrees.
    mRightDitchView->setImage(ditch ? imageRotatedByDegrees(ditch, 180) : nullptr);
    for (auto* d : {mLeftDitchView.get(), mRightDitchView.get()}) {
        d->setBackgroundColor(Color::clear());
        d->setOpaque(false);
        // Interaction is enabled because the keys are added to the trays below.
        d->setUserInteractionEnabled(true);
    }
    mFrameView->addSubview(mLeftDitchView);
    mFrameView->addSubview(mRightDitchView);

    // The table's screen between the LED screen and the trays.
    const double holeY = mLedFrameView->frame().maxY() + fc[kNinePatchTop];
    // Fills the space from below the LED screen to above the trays, less the plate's top and left
    // insets; layoutControls applies the same formula when the height changes.
    mHoleView = make<HoleScreenView>(Rect(mLedFrameView->frame().x(), holeY, mLedFrameView->frame().width(),
                                          ditchY - fc[kNinePatchTop] - fc[kNinePatchLeft] - holeY),
                                     std::string(kScreenFrame));
    mFrameView->addSubview(mHoleView);
    if (mHoleView->frameView()) mHoleView->frameView()->setUserInteractionEnabled(false);
    if (mHoleView->lightEffectView()) mHoleView->lightEffectView()->setUserInteractionEnabled(false);

    // Rows of chart paper: three of the tile's four squares high, so the rulings meet from row to row.
    const ImagePtr caro = loadLogged(kTableTile);
    // Rows are three quarters of the tile's height (a 40-point tile gives 30-point rows), or 30
    // points when the tile is missing.
    mRowHeight = caro ? std::round(caro->size().height * 3 / 4) : 30;
    const Rect hb = mHoleView->bounds();
    mLapSplitTable = make<TableView>(Rect(lc[kNinePatchLeft], lc[kNinePatchTop], hb.width() - 2 * lc[kNinePatchLeft],
                                          hb.height() - 2 * lc[kNinePatchTop]));
    mLapSplitTable->setSeparatorStyle(TableViewCellSeparatorStyle::None);
    mLapSplitTable->setBackgroundColor(Color::clear());
    mLapSplitTable->setOpaque(false);
    mLapSplitTable->setRowHeight(mRowHeight);
    mLapSplitTable->setAllowsSelection(false);
    mLapSplitTable->setDataSource(this);
    mLapSplitTable->setDelegate(this);
    const Rect tb = mLapSplitTable->bounds();
    // Above and below the rows the paper goes on in the rows' own rhythm.
    const ImagePtr rowPaper = caro ? imageInRect(caro, Rect(0, 0, caro->size().width, mRowHeight)) : nullptr;
    // The paper goes on above the first row and below the last when the table is pulled.
    mTopPatternView = make<View>(paperAboveRect());
    mTopPatternView->setBackgroundColor(patternOf(rowPaper));
    mTopPatternView->setUserInteractionEnabled(false);
    mLapSplitTable->addSubview(mTopPatternView);
    // As tall as the table; updateFooterViewPosition moves it to the end of the content, so the
    // paper continues below the last row.
    auto footer = make<View>(Rect(0, 0, tb.width(), tb.height()));
    footer->setBackgroundColor(patternOf(rowPaper));
    footer->setUserInteractionEnabled(false);
    // layoutControls and updateFooterViewPosition find the footer again by this tag.
    footer->setTag(kFooterViewTag);
    mLapSplitTable->addSubview(footer);
    mHoleView->addSubview(mLapSplitTable);

    // The keys in the trays: Start/Pause and E-mail on the left, Lap/Split/Reset and the mode
    // switch on the right.
    mStartStopButton = keyButton(mStopWatch && mStopWatch->isRunning() ? "stopwatch_button_pause.png" : "stopwatch_button_start.png");
    mMailButton = keyButton("stopwatch_button_email.png");
    mLapSplitButton = keyButton("stopwatch_button_reset.png");
    mSwitchModeButton = keyButton("stopwatch_button_mode_switch.png");
    // Keys are centred in the tray's height, and the padding is never negative.
    const double pad = std::max(0.0, std::round((ds.height - mStartStopButton->frame().height()) / 2));
    // Start/Pause goes top-left and E-mail top-right in the left tray; Lap/Split/Reset goes
    // top-right and the mode switch bottom-left in the right tray.
    setPos(*mStartStopButton, Point(pad, pad));
    setPos(*mMailButton, Point(ds.width - pad - mMailButton->frame().width(), pad));
    setPos(*mLapSplitButton, Point(ds.width - pad - mLapSplitButton->frame().width(), pad));
    setPos(*mSwitchModeButton, Point(pad, ds.height - pad - mSwitchModeButton->frame().height()));
    mStartStopButton->addTarget(ControlEvent::TouchUpInside, action(&StopWatchView::onStartStop));
    mMailButton->addTarget(ControlEvent::TouchUpInside, action(&StopWatchView::onMail));
    mLapSplitButton->addTarget(ControlEvent::TouchUpInside, action(&StopWatchView::onLapSplitReset));
    mSwitchModeButton->addTarget(ControlEvent::TouchUpInside, action(&StopWatchView::onSwitchMode));
    mLeftDitchView->addSubview(mStartStopButton);
    mLeftDitchView->addSubview(mMailButton);
    mRightDitchView->addSubview(mLapSplitButton);
    mRightDitchView->addSubview(mSwitchModeButton);
    // Reset is there to be pressed only once something was started.
    mLapSplitButton->setEnabled(mStopWatch && !(mStopWatch->isStopped() && mStopWatch->getLapCount() == 0 &&
                                               mStopWatch->getSplitCount() == 0));

    // Sets the key images, the mode label and the keys' enabled states for the engine's state and
    // the current mode.
    updateButtonsState();
    reloadTable();
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

void StopWatchView::layoutControls() {
    // Does nothing until initSubviews has built every view it resizes.
    if (!mLayoutView || !mFrameView || !mInfoButton || !mLeftDitchView || !mRightDitchView || !mHoleView || !mLedFrameView ||
        !mLapSplitTable)
        return;
    const int V = dimenInt("GENERAL_BUTTON_VMARGIN");
    const NinePatchSizes fc = mFrameView->contentSizes();
    // Only heights and vertical positions are recomputed; widths stay as they were built.
    setHeight(*mFrameView, mLayoutView->bounds().height() - (mInfoButton->frame().height() + 2 * V));
    const double FH = mFrameView->bounds().height();
    for (ImageView* d : {mLeftDitchView.get(), mRightDitchView.get()}) setY(*d, FH - d->frame().height() - fc[kNinePatchBottom]);
    const double ditchY = mLeftDitchView->frame().y();
    // The same formula as in initSubviews, so the table's screen keeps its gaps above the trays.
    setHeight(*mHoleView, ditchY - mLedFrameView->frame().maxY() - fc[kNinePatchTop] - fc[kNinePatchLeft]);
    // The table keeps the screen frame's top inset above and below.
    setHeight(*mLapSplitTable, mHoleView->bounds().height() - 2 * mLedFrameView->getContentSizes()[kNinePatchTop]);
    if (View* footer = mLapSplitTable->viewWithTag(kFooterViewTag)) setSize(*footer, mLapSplitTable->bounds().size);
    if (mTopPatternView) mTopPatternView->setFrame(paperAboveRect());
    updateFooterViewPosition();
}

Rect StopWatchView::paperAboveRect() const {
    if (!mLapSplitTable) return Rect();
    // Whole rows high, so its rulings meet the first row's.
    const Rect tb = mLapSplitTable->bounds();
    // Rounded up to whole rows: a 95-point table with 30-point rows gets 120 points of paper, from
    // -120 to 0.
    const double h = mRowHeight > 0 ? std::ceil(tb.height() / mRowHeight) * mRowHeight : tb.height();
    return Rect(0, -h, tb.width(), h);
}

// ---- Engine ----

void StopWatchView::stopWatch(CStopWatch* engine, double elapsedSeconds) {
    // The null checks cover polls that arrive before initSubviews has built the LEDs.
    if (mLEDView) mLEDView->setTime(elapsedSeconds);
    // The lap LED asks the engine itself, since the report carries only the total.
    if (mSmallLEDView && engine) mSmallLEDView->setTime(engine->getLapSeconds());
}

void StopWatchView::saveSession() {
    if (mStopWatch) mStopWatch->saveLastSession();
}

// ---- Keys ----

void StopWatchView::playIfAudible(void (*sound)(float)) {
    // Both the sound setting and a non-zero output volume are needed.
    if (soundOn() && AudioSession::shared().outputVolume() > 0) sound(1.0f);
}

void StopWatchView::onStartStop() {
    if (!mStopWatch) return;
    playIfAudible(playBeepSound);
    // Running goes to paused and paused back to running; only a stopped engine starts afresh, and
    // starting enables Reset.
    if (mStopWatch->isRunning()) {
        mStopWatch->pause();
    } else if (mStopWatch->isPaused()) {
        mStopWatch->resume();
    } else {
        mStopWatch->start();
        if (mLapSplitButton) mLapSplitButton->setEnabled(true);
    }
    // A kill must not lose what was just done.
    mStopWatch->saveLastSession();
    // The key image follows the new state, and E-mail and the mode switch are disabled while
    // running.
    updateButtonsState();
    refreshHelp();
}

void StopWatchView::onLapSplitReset() {
    if (!mStopWatch) return;
    playIfAudible(playBeepSound);
    // While running, the key records a split or a lap according to the mode; otherwise it resets
    // the engine, zeroes both LEDs and disables itself until the next start.
    if (mStopWatch->isRunning()) {
        if (isSplitMode())
            mStopWatch->split();
        else
            mStopWatch->lap();
    } else {
        mStopWatch->reset();
        if (mLEDView) mLEDView->setTime(0);
        if (mSmallLEDView) mSmallLEDView->setTime(0);
        if (mLapSplitButton) mLapSplitButton->setEnabled(false);
    }
    mStopWatch->saveLastSession();
    reloadTable();
    refreshHelp();
}

void StopWatchView::onSwitchMode() {
    playIfAudible(playClickSound);
    // The new mode is stored before anything below reads it back through isSplitMode.
    const bool split = !isSplitMode();
    gSettings.set(kSettingStopWatchSplitMode, Value(split));
    // Refreshes the key image and the mode label's title for the new mode.
    updateLapSplitButtonState();
    if (mSmallLEDView) {
        if (split)
            mSmallLEDView->turnOff();
        else
            mSmallLEDView->turnOn();
    }
    reloadTable();
    // The other list's rows.
    refreshHelp();
}

void StopWatchView::modeLabelClicked() {
    // The label acts as the mode key only while that key is enabled, so it cannot switch modes
    // while running.
    if (mSwitchModeButton && mSwitchModeButton->isEnabled()) onSwitchMode();
}

void StopWatchView::updateButtonsState() {
    updateStartStopButtonState();
    updateLapSplitButtonState();
    updateSwitchModeButton();
}

void StopWatchView::updateStartStopButtonState() {
    if (!mStartStopButton || !mStopWatch) return;
    setKeyImage(*mStartStopButton, mStopWatch->isRunning() ? "stopwatch_button_pause.png" : "stopwatch_button_start.png");
}

void StopWatchView::updateLapSplitButtonState() {
    if (mLapSplitButton && mStopWatch) {
        // Reset when not running; Split or Lap by mode while running.
        const char* image = !mStopWatch->isRunning() ? "stopwatch_button_reset.png"
                            : isSplitMode()         ? "stopwatch_button_split.png"
                                                    : "stopwatch_button_lap.png";
        setKeyImage(*mLapSplitButton, image);
    }
    if (mSwitchModeTitleButton) {
        mSwitchModeTitleButton->setTitle(LocalizedString(isSplitMode() ? "Split mode" : "Lap mode"), ControlState::Normal);
        // With the LED font the title keeps its set size; otherwise Utilities::sizeLabel is
        // applied with the button's bounds.
        if (!gUseLedFont)
            if (Label* title = mSwitchModeTitleButton->titleLabel())
                Utilities::sizeLabel(*title, mSwitchModeTitleButton->bounds());
    }
}

void StopWatchView::updateSwitchModeButton() {
    // A null engine counts as not idle, so both keys are disabled.
    const bool idle = mStopWatch && !mStopWatch->isRunning();
    if (mSwitchModeButton) mSwitchModeButton->setEnabled(idle);
    if (mMailButton) mMailButton->setEnabled(idle);
}

// ---- Table ----

void StopWatchView::reloadTable() {
    if (!mLapSplitTable) return;
    mLapSplitTable->reloadData();
    // After each reload the footer moves to the new content height.
    updateFooterViewPosition();
}

void StopWatchView::updateFooterViewPosition() {
    if (!mLapSplitTable) return;
    View* footer = mLapSplitTable->viewWithTag(kFooterViewTag);
    if (!footer) return;
    // Placed at the end of the content, right under the last row.
    setY(*footer, mLapSplitTable->contentSize().height);
}

int StopWatchView::numberOfRowsInSection(TableView&, int) {
    if (!mStopWatch) return kMinimumRows;
    const int n = static_cast<int>(isSplitMode() ? mStopWatch->getSplitCount() : mStopWatch->getLapCount());
    // Never fewer than kMinimumRows, so an empty or short list still shows blank paper rows.
    return std::max(n, kMinimumRows);
}

double StopWatchView::heightForRowAtIndexPath(TableView&, const IndexPath&) { return mRowHeight; }

std::string StopWatchView::rowText(int row) const {
    if (!mStopWatch) return "";
    const bool split = isSplitMode();
    const std::vector<double>& list = split ? mStopWatch->getSplitData() : mStopWatch->getLapData();
    const int n = static_cast<int>(list.size());
    // Padding rows beyond the list show no text.
    if (row < 0 || row >= n) return "";
    // Row 0 is the newest entry: with 5 laps, row 0 shows Lap 05 from list[4] and row 4 shows Lap
    // 01.
    const int k = n - row;
    char number[32];
    std::snprintf(number, sizeof number, "%.2d", k);
    return LocalizedString(split ? "Split" : "Lap") + " " + number + "  -  " +
           CStopWatch::doubleToString(list[static_cast<size_t>(k - 1)], " : ");
}

std::shared_ptr<TableViewCell> StopWatchView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.section != 0) return nullptr;
    // Cells are built once and reused; only the label's text and height are set per row.
    auto cell = tableView.dequeueReusableCellWithIdentifier("cellID");
    Label* label = nullptr;
    if (!cell) {
        cell = make<TableViewCell>(TableViewCellStyle::Default, "cellID");
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->setAccessoryType(TableViewCellAccessoryType::None);
        // Each cell's background is the chart-paper tile, matching the paper above and below the
        // rows.
        cell->contentView()->setBackgroundColor(patternOf(loadImageWithName(kTableTile)));
        const Font font = Font::named("EurostileLT", gIsIpad ? 28 : 14);
        // Fixed frames and font size, doubled when gIsIpad is set.
        auto l = make<Label>(Rect(gIsIpad ? 36 : 20, gIsIpad ? 12 : 6, gIsIpad ? 640 : 320, font.lineHeight()));
        l->setFont(font);
        l->setTextColor(kRowTextColor);
        l->setBackgroundColor(Color::clear());
        l->setOpaque(false);
        l->setTextAlignment(TextAlignment::Left);
        l->setTag(kRowLabelTag);
        cell->contentView()->addSubview(l);
    }
    // The label is found again by tag, so reused cells need no extra bookkeeping.
    label = dynamic_cast<Label*>(cell->contentView()->viewWithTag(kRowLabelTag));
    if (label) {
        label->setText(rowText(indexPath.row));
        // The text's own height in the label's font.
        setHeight(*label, std::ceil(label->font().lineHeight()));
    }
    return cell;
}

void StopWatchView::willDisplayCell(TableView& tableView, TableViewCell&, const IndexPath& indexPath) {
    // When the last row is about to show, the footer is repositioned in case the content height
    // changed.
    if (indexPath.row == tableView.numberOfRowsInSection(0) - 1) updateFooterViewPosition();
}

// ---- Report by e-mail ----

void StopWatchView::onMail() {
    playIfAudible(playTickSound);
    // The subject and body wait in the members until displayComposerSheet hands them over and
    // clears them.
    formatMail();
    showMailComposer();
}

void StopWatchView::formatMail() {
    if (!mStopWatch) return;
    mMailSubject = stopWatchReportSubject();
    mMailBody = stopWatchReportBody(*mStopWatch, isSplitMode());
}

void StopWatchView::showMailComposer() {
    // Without a mail account, an alert instead offers the mail settings; alertView handles its
    // first button.
    if (MailComposeViewController::canSendMail()) {
        displayComposerSheet();
        return;
    }
    const std::string message =
        DataLogMailer::fill(LocalizedString("You must setup %@ account on your device to use this feature"), LocalizedString("Mail"));
    auto alert = CustomAlertView::alertWith(message, {DataLogMailer::fill("%@...", LocalizedString("Settings")), LocalizedString("Close")});
    if (!alert) return;
    alert->setDelegate(this);
    // Held weakly, so alertView can tell this alert apart from the send-failed one.
    mConfigMailAccountAlert = alert;
    alert->show();
}

void StopWatchView::displayComposerSheet() {
    auto composer = std::make_shared<MailComposeViewController>();
    composer->setSubject(mMailSubject);
    composer->setMessageBody(mMailBody, false);
    std::weak_ptr<View> weak = weak_from_this();
    // The handler holds the view weakly; once the view is gone it only dismisses the composer.
    composer->setCompletionHandler([weak](MailComposeViewController& c, MailComposeResult result, const std::string& error) {
        if (auto self = std::static_pointer_cast<StopWatchView>(weak.lock()))
            self->mailComposeControllerDidFinish(&c, result, error);
        else
            c.dismiss();
    });
    mComposer = composer;
    ViewController* controller = getController();
    // Presented from the controller only when the controller's view is in a window; otherwise over
    // the key window.
    if (controller && controller->isViewLoaded() && controller->view()->window())
        controller->presentModalViewController(composer, true);
    else
        composer->presentOverKeyWindow();
    // The texts are cleared once they have been handed to the composer.
    mMailSubject.clear();
    mMailBody.clear();
}

void StopWatchView::mailComposeControllerDidFinish(MailComposeViewController* controller, MailComposeResult result,
                                                   const std::string& error) {
    if (controller) controller->dismiss();
    // Only a Failed result shows an alert; every result dismisses the composer.
    if (result == MailComposeResult::Failed) showMailFailedAlert(error);
}

void StopWatchView::showMailFailedAlert(const std::string& reason) {
    mMailFailedAlert = showSendFailedAlert(LocalizedString("The report could not be sent."), reason, this);
}

void StopWatchView::alertView(CustomAlertView* alertView, int buttonIndex) {
    if (soundOn()) playClickSound(1.0f);
    // Only button 0 of the mail-account alert opens the system mail URL; other buttons and the
    // send-failed alert only click.
    if (alertView && buttonIndex == 0 && alertView == mConfigMailAccountAlert.lock().get())
        Application::shared().openURL("mailto:");
}

// ---- Help, orientation ----

std::vector<BaseView::HelpTip> StopWatchView::helpTips() {
    std::vector<HelpTip> tips;
    // No tips until every view they point at exists.
    if (!mLayoutView || !mInfoButton || !mStartStopButton || !mMailButton || !mSwitchModeButton || !mLapSplitButton) return tips;
    View* layout = mLayoutView.get();
    // Key frames are converted from their trays into the layout view, where the tips are placed.
    auto in = [layout](const View& v) { return v.superview() ? v.superview()->convertRect(v.frame(), layout) : v.frame(); };
    const Rect info = mInfoButton->frame(), start = in(*mStartStopButton), mail = in(*mMailButton),
               mode = in(*mSwitchModeButton), lap = in(*mLapSplitButton);
    const Rect content = layout->bounds();
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    tips.push_back({LocalizedString("Drag to view more results"), 2, 0.5f, Point(content.midX(), content.midY())});
    tips.push_back({LocalizedString("Start/Pause the stopwatch"), 4, 0.5f, Point(start.midX(), start.minY())});
    // The keys a running watch or one at zero leaves out of use have nothing to say then.
    tips.push_back({LocalizedString("Send results to your email"), 4, 0.15f, Point(mail.midX(), mail.minY()), mMailButton->isEnabled()});
    tips.push_back({LocalizedString("Switch between lap & split modes"), 3, 0.5f, Point(mode.minX(), mode.midY()),
                    mSwitchModeButton->isEnabled()});
    const bool running = mStopWatch && mStopWatch->isRunning();
    // The Lap key's tip follows the engine's state, as its image does.
    tips.push_back({LocalizedString(running ? "Tap to report a lap or split" : "Reset back to zero"), 4, 0.5f,
                    Point(lap.midX(), lap.minY()), mLapSplitButton->isEnabled()});
    return tips;
}

std::vector<Rect> StopWatchView::helpKeptReadingRects() {
    // The laps or splits recorded, every row the table shows (as much of it as it shows, a point
    // at least).
    std::vector<Rect> out;
    if (!mLapSplitTable || !mHoleView || mLapSplitTable->isHidden()) return out;
    View* container = helpContainer();
    // The visible part of the table: its bounds clipped to the hole screen, both in the help
    // container's coordinates.
    const Rect shown = container->convertRectFrom(mLapSplitTable->bounds(), mLapSplitTable.get())
                           .intersection(container->convertRectFrom(mHoleView->bounds(), mHoleView.get()));
    for (TableViewCell* cell : mLapSplitTable->visibleCells()) {
        auto* label = cell ? dynamic_cast<Label*>(cell->contentView()->viewWithTag(kRowLabelTag)) : nullptr;
        // Padding rows and hidden labels give no rect.
        if (!label || label->isHidden() || label->text().empty()) continue;
        const Rect r = helpTextRect(label).intersection(shown);
        // Rows cut to less than one point high are dropped.
        if (r.height() >= 1) out.push_back(r);
    }
    return out;
}

void StopWatchView::scrollViewDidScroll(ScrollView& scrollView) {
    // A wheel's notch (a finger's drag and what it flings are placed for where they come to rest).
    if (!scrollView.isTracking() && !scrollView.isDecelerating() && !scrollView.isAnimatingScroll()) refreshHelp();
}

void StopWatchView::scrollViewDidEndDragging(ScrollView&, bool decelerate) {
    // A drag that goes on coasting is refreshed when deceleration ends instead.
    if (!decelerate) refreshHelp();
}

void StopWatchView::scrollViewDidEndDecelerating(ScrollView&) { refreshHelp(); }

void StopWatchView::scrollViewDidEndScrollingAnimation(ScrollView&) { refreshHelp(); }

void StopWatchView::onOrientationChanged(const Notification&) {
    const int o = Device::current().orientation();
    // Any other orientation value leaves the current rotation as it is.
    if (o == 1 || o == 2) rotateViewToOrientation(o, true);
}

void StopWatchView::rotateViewToOrientation(int orientation, bool animated) {
    if (orientation != 1 && orientation != 2) return;
    if (animated) {
        View::beginAnimations("rotateStopWatch");
        View::setAnimationDuration(0.5);
        // An animated turn starts from the current state, so a turn that interrupts another
        // carries on from where it was.
        View::setAnimationBeginsFromCurrentState(true);
    }
    mViewOrientation = orientation;
    // Orientation 2 turns the whole view by π radians; 1 restores the identity.
    setTransform(orientation == 1 ? AffineTransform() : AffineTransform::rotation(3.1415927));
    if (animated) View::commitAnimations();
}
