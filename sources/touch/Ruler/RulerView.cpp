/*
 * Runs the ruler tool's screen: a turned container holding two LED readouts, buttons, a draggable
 * hand with its dashed line, and a paging scroll view whose pages are RulerImageView strips. The
 * current page and hand x are kept in members and also in the settings (kRulerCurrentPage,
 * kRulerCurrentX), and moves write them back so the next launch restores them. Page views exist
 * only around the current page: preparePagesWithIndex builds them and clearPagesWithIndex removes
 * them. mByPassScrollDidStop keeps scrollViewDidScroll from recounting the page when code sets the
 * offset. Hand drags go through rulerCrossStep; taps toggle the line, open the keypad, or cycle a
 * readout's unit.
 */
#include "touch/Ruler/RulerView.h"

#include <climits>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "Common/UIDeviceHardware.h"
#include "app/SettingsStore.h"
#include "app/ToolRegistry.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberFormat.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"

namespace {
// Registers the tool's controller factory and the test that recognises its view among the tool
// views.
ToolRegistrar gRegistrar(kToolRuler, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<RulerViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<RulerView*>(v) != nullptr; },
    .beforeRelease = {},
});

const Color kLedColor(109 / 255.0, 160 / 255.0, 226 / 255.0, 1);
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// Sounds play only when the general sound setting is on and the output volume is above 0.
bool soundAudible() { return gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0; }

int unitSetting(const char* key) { return static_cast<int>(gSettings[key].intValue()); }

void styleLedLabel(Label& label, const Font& font) {
    label.setFont(font);
    label.setBackgroundColor(Color::clear());
    label.setOpaque(false);
    label.setTextColor(kLedColor);
    Layer& layer = label.layer();
    layer.setShadowColor(kLedColor);
    layer.setShadowOffset(Size(0, 0));
    layer.setShadowRadius(5.0);
    layer.setShadowOpacity(0.8);
    layer.setMasksToBounds(false);
    // The label may shrink to a 10-point font: a scale factor of 0.5 for a 20-point font.
    label.setMinimumScaleFactor(10.0 / font.pointSize());
}

// A stored page that can be shown: 0 or more, and far enough from the end of the integers
// that the content size (page + 2 pages) still counts.
int validPage(long long page) {
    if (page < 0) return 0;
    const long long h = std::max<long long>(1, gScreenHeight);
    // gScreenHeight is taken as at least 1, so this check holds even before the screen size is
    // known.
    if ((page + 2) * h > INT32_MAX) return 0;
    return static_cast<int>(page);
}
}  // namespace

RulerView::~RulerView() {
    // Delegates are detached so the scroll view and the keypad do not call back into a destroyed
    // view.
    if (mScrollView) mScrollView->setDelegate(nullptr);
    if (auto pad = mNumpadView.lock()) pad->setDelegate(nullptr);
}

bool RulerView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    registerInstrumentObservers();
    observe(kDeviceScreenDensityDidChangeNotification, [this](const Notification&) { densityChanged(); });
    setTile(true);
    setTag(kToolViewTag);
    // Order matters: initInfo sets the density and the page, initImages draws the reference
    // bitmaps at that density, and initSubviews places the pages at that page.
    initInfo();
    initImages();
    initSubviews();
    // Applies orientation 3's quarter turn immediately, without animation.
    rotateViewToOrientation(3, false);
    prepareBannerAd();
    return true;
}

void RulerView::initInfo() {
    // Chosen before initImages, since the reference bitmaps are drawn at this density.
    gRulerPointsPerInch = rulerDensityFromDevice();
    // Routine: the log file only, never the terminal.
    Log::infof("Ruler: %.3f points per inch (%s)", static_cast<double>(gRulerPointsPerInch),
               UIDeviceHardware::deviceDPISource().c_str());
    mByPassScrollDidStop = false;
    const long long stored = gSettings[kRulerCurrentPage].longLongValue();
    // validPage turns an unusable stored page into 0; comparing against the 64-bit stored value
    // detects that and logs it.
    mCurrentPage = validPage(stored);
    if (mCurrentPage != stored)
        TR_LOG("Ruler: stored page %s cannot be shown, page 0 instead", storedValueText(gSettings[kRulerCurrentPage]).c_str());
    mLastPoint = 0;
}

void RulerView::initImages() {
    BaseView::initImages();
    mRulerBackgroundImage = loadImageWithName("tile_base.png");
    mMillimeterRulerImage = createMillimeterRuler();
    mInchRulerImage = createInchRuler();
}

std::shared_ptr<Button> RulerView::twoStateButton(const char* imageName) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr image = loadImageWithName(imageName);
    if (!image) TR_LOG("Ruler: image %s is missing", imageName);
    ::setBackgroundImage(*button, image);
    // The button is made half as tall as its image, and a missing image gives a zero-size button.
    const Size s = image ? Size(image->size().width, image->size().height / 2) : Size(0, 0);
    button->setFrame(Rect(Point(0, 0), s));
    return button;
}

float RulerView::storedHandX() const {
    const float x = gSettings[kRulerCurrentX].floatValue();
    // A non-finite stored x falls back to 240; any other value is clamped into the layout width,
    // so 600 on a 480 width becomes 480.
    if (!std::isfinite(x)) return 240.0f;
    const float W = mLayoutView ? static_cast<float>(mLayoutView->bounds().width()) : static_cast<float>(gScreenHeight);
    return std::clamp(x, 0.0f, W);
}

void RulerView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), Hl = layout.bounds().height();
    const int S = dimenInt("GENERAL_BUTTON_SPACE"), V = dimenInt("GENERAL_BUTTON_VMARGIN");
    std::weak_ptr<View> weak = weak_from_this();
    // Each target holds the view weakly, so a button that outlives the view calls nothing.
    auto action = [weak](void (RulerView::*fn)()) {
        return [weak, fn](Control*) {
            if (auto self = std::static_pointer_cast<RulerView>(weak.lock())) ((*self).*fn)();
        };
    };

    mCurrentPoint = Point(storedHandX(), Hl / 2);

    const char* functionImages[3] = {"button_swap.png", "button_rotate.png", "button_reset.png"};
    void (RulerView::*functions[3])() = {&RulerView::onVSwitch, &RulerView::onHSwitch, &RulerView::onReset};
    for (int i = 0; i < 3; ++i) {
        auto button = twoStateButton(functionImages[i]);
        const Size b = button->bounds().size;
        const int n = 3 - i;
        // The buttons are right-aligned along the bottom edge: i = 0 sits three slots from the
        // right and i = 2 one slot, giving swap, rotate and reset from left to right.
        button->setFrame(Rect(W - n * (S + b.width), Hl - b.height - V, b.width, b.height));
        button->setTag(kFunctionButtonTag + i);
        button->addTarget(ControlEvent::TouchUpInside, action(functions[i]));
        layout.addSubview(button);
        mFunctionButton[i] = button;
    }

    mMenuButton = twoStateButton("button_menu.png");
    Size b = mMenuButton->bounds().size;
    // Menu, info and lock sit along the top edge in the first, second and third slot from the
    // right.
    mMenuButton->setFrame(Rect(W - (S + b.width), V, b.width, b.height));
    mMenuButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<RulerView>(weak.lock())) self->onMenu();
    });
    layout.addSubview(mMenuButton);

    mInfoButton = twoStateButton("button_info.png");
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (S + b.width), V, b.width, b.height));
    mInfoButton->setTag(kSettingsButtonTag);
    mInfoButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<RulerView>(weak.lock())) self->onInfo();
    });
    layout.addSubview(mInfoButton);

    // Read once here: it picks the lock button's image and tag and, further down, whether the
    // strip may scroll.
    const bool locked = gSettings[kSettingRulerLock].boolValue();
    mLockButton = twoStateButton(locked ? "button_lock.png" : "button_unlock.png");
    b = mLockButton->bounds().size;
    mLockButton->setFrame(Rect(W - 3 * (S + b.width), V, b.width, b.height));
    // Tag 1 marks the locked state; onToogleLock flips it.
    mLockButton->setTag(locked ? 1 : 0);
    mLockButton->addTarget(ControlEvent::TouchUpInside, action(&RulerView::onToogleLock));
    layout.addSubview(mLockButton);

    const ImagePtr hand = loadImageWithName("ruler_hand.png");
    if (!hand) TR_LOG("Ruler: image ruler_hand.png is missing");
    const Size hs = hand ? hand->size() : Size(0, 0);
    mHandView = make<ImageView>(Rect(Point(0, 0), hs));
    mHandView->setImage(hand);
    mHandView->setBackgroundColor(Color::clear());
    mHandView->setOpaque(false);
    mHandView->setUserInteractionEnabled(true);
    mHandView->setCenter(mCurrentPoint);
    layout.addSubview(mHandView);

    // The line is 3 points wide and as long as the screen width, which runs across the turned
    // layout.
    mLineView = make<LineView>(Rect(0, 0, 3, gScreenWidth));
    mLineView->setCenter(mCurrentPoint);
    mLineView->setHidden(!gSettings[kSettingRulerShowHandLine].boolValue());
    layout.addSubview(mLineView);

    const ImagePtr hole = loadImageWithName(LedScreenView::kFrameImage);
    const Size holeSize = hole ? hole->size() : Size(0, 0);
    const double ledW = 4.5 * holeSize.width;
    // The LED frame is four and a half hole widths wide and two device pixels shorter than the
    // hole image.
    const double ledH = holeSize.height - 2 / Screen::main().scale();
    const double infoH = mInfoButton->bounds().height();
    // The top LED is centred on the info button's row.
    const double y0 = V + (infoH - ledH) / 2;
    const double left = dimenInt("RULER_LED_SCREEN_LEFT_MARGIN");
    mLedFrameView[0] = make<LedScreenView>(Rect(left, y0, ledW, ledH));
    // The bottom LED sits as far from the bottom edge as the top one does from the top.
    mLedFrameView[1] = make<LedScreenView>(Rect(left, Hl - holeSize.height - y0, ledW, ledH));
    const Font valueFont = Font::named("MyLed-Digital", dimenInt("RULER_LED_VALUE_FONT_SIZE"));
    const Font unitFont = Font::named("MyLed-Digital", dimenInt("RULER_LED_UNIT_FONT_SIZE"));
    for (int k = 0; k < 2; ++k) {
        LedScreenView& led = *mLedFrameView[k];
        layout.addSubview(mLedFrameView[k]);
        const NinePatchSizes insets = led.getContentSizes();
        const Size xValue = valueFont.measure("X"), xUnit = unitFont.measure("X");
        // Centres the height of an "X" inside the frame's content insets; the unit label sits 2
        // points lower.
        const double y = (ledH - 2 * insets[kNinePatchTop] - xValue.height) / 2 + insets[kNinePatchTop];
        auto value = make<UILabel_VerticalAlignmentSupported>(Rect(Point(0, y), xValue));
        styleLedLabel(*value, valueFont);
        value->setTextAlignment(TextAlignment::Right);
        value->setVerticalAlignment(UILabel_VerticalAlignmentSupported::kVerticalAlignmentMiddle);
        value->setAdjustsFontSizeToFitWidth(true);
        auto unit = make<UILabel_VerticalAlignmentSupported>(Rect(Point(0, y + 2), xUnit));
        styleLedLabel(*unit, unitFont);
        led.addSubview(value);
        led.addSubview(unit);
        mLabelArray[k] = {value, unit};
    }
    setTextLabels();

    // Each LED band is the info button's height plus a margin above and below, and the strip gets
    // the rest. A 44-point button with 8-point margins gives 60-point bands, and a 320-point
    // layout height leaves 200 for the strip.
    gRulerLedBandHeight = static_cast<int32_t>(infoH + 2 * V);
    gRulerBandHeight = static_cast<int32_t>(Hl - 2 * gRulerLedBandHeight);

    mScrollView = make<ScrollView>(Rect(0, gRulerLedBandHeight, W, gRulerBandHeight));
    mScrollView->setPagingEnabled(true);
    mScrollView->setShowsHorizontalScrollIndicator(false);
    mScrollView->setShowsVerticalScrollIndicator(false);
    mScrollView->setScrollsToTop(false);
    mScrollView->setBackgroundColor(Color::clear());
    mScrollView->setOpaque(false);
    mScrollView->setDelegate(this);
    // Pages and content size are set before the offset, so the offset to the stored page lies
    // inside the content.
    preparePagesWithIndex(mCurrentPage);
    layout.addSubview(mScrollView);
    mScrollView->setContentOffset(Point(mCurrentPage * W, 0));
    // Flipped, the whole strip is turned a half; preparePagesWithIndex turns each page as well.
    if (gSettings[kSettingRulerHFlipped].boolValue()) mScrollView->setTransform(AffineTransform::rotation(kPi));
    // Locking stops only the paging; drags of the hand check the lock setting in touchesMoved.
    mScrollView->setScrollEnabled(!locked);

    // The dashed line goes under the strip and the hand above everything else.
    layout.insertSubviewBelow(mLineView, mScrollView.get());
    layout.bringSubviewToFront(mHandView.get());

    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

void RulerView::layoutControls() {
    if (!mLayoutView || !mScrollView || !mHandView || !mInfoButton) return;
    const double W = mLayoutView->bounds().width(), Hl = mLayoutView->bounds().height();
    const int V = dimenInt("GENERAL_BUTTON_VMARGIN");
    // The hand's x is read back from the settings and clamped to the new width; the band heights
    // are computed again the same way as in initSubviews.
    mCurrentPoint = Point(storedHandX(), Hl / 2);
    for (auto& button : mFunctionButton)
        if (button) setY(*button, Hl - button->frame().height() - V);
    mHandView->setCenter(mCurrentPoint);
    mLineView->setCenter(mCurrentPoint);
    const double infoH = mInfoButton->bounds().height();
    if (mLedFrameView[1]) {
        const double h = mLedFrameView[1]->frame().height();
        setY(*mLedFrameView[1], Hl - h - (V + (infoH - h) / 2));
    }
    gRulerLedBandHeight = static_cast<int32_t>(infoH + 2 * V);
    gRulerBandHeight = static_cast<int32_t>(Hl - 2 * gRulerLedBandHeight);
    // The frame of a turned strip is its model frame: set it through bounds and centre.
    mScrollView->setBounds(Rect(mScrollView->bounds().origin, Size(W, gRulerBandHeight)));
    mScrollView->setCenter(Point(W / 2, gRulerLedBandHeight + gRulerBandHeight / 2.0));
    mScrollView->setContentSize(Size(mScrollView->contentSize().width, gRulerBandHeight));
    // Only the three pages that can exist around the current one are resized and redrawn.
    for (int p = mCurrentPage - 1; p <= mCurrentPage + 1; ++p)
        if (RulerImageView* v = page(p)) {
            v->setBounds(Rect(0, 0, v->bounds().width(), gRulerBandHeight));
            v->setCenter(Point(p * W + v->bounds().width() / 2, gRulerBandHeight / 2.0));
            v->setNeedsDisplay();
        }
    // The keypad covers the strip wherever the strip now is.
    if (auto pad = mNumpadView.lock()) {
        Rect f = pad->frame();
        pad->setFrame(Rect(f.x(), gRulerLedBandHeight, f.width(), gRulerBandHeight));
    }
}

RulerGeometry RulerView::geometry() const {
    // Falls back to the screen height as layout width before the layout view exists.
    return RulerGeometry::current(mLayoutView ? static_cast<float>(mLayoutView->bounds().width())
                                              : static_cast<float>(gScreenHeight));
}

std::string RulerView::readoutText(int unit) const {
    return geometry().readout(unit, mCurrentPage, static_cast<float>(mCurrentPoint.x));
}

void RulerView::setTextLabels() {
    // Both unit settings are read on every call, so a change to either is shown at once; a readout
    // without labels is skipped.
    const int units[2] = {unitSetting(kSettingRulerPrimaryUnit), unitSetting(kSettingRulerSecondaryUnit)};
    for (int k = 0; k < 2; ++k) {
        if (!mLabelArray[k][0]) continue;
        mLabelArray[k][1]->setText(rulerUnitInfo(units[k]).abbreviation);
        mLabelArray[k][0]->setText(readoutText(units[k]));
    }
    layoutLabels();
}

void RulerView::layoutLabels() {
    for (int k = 0; k < 2; ++k) {
        if (!mLedFrameView[k] || !mLabelArray[k][0]) continue;
        Label& value = *mLabelArray[k][0];
        Label& unit = *mLabelArray[k][1];
        const NinePatchSizes insets = mLedFrameView[k]->getContentSizes();
        Rect f = unit.frame();
        unit.setFrame(Rect(f.origin, Size(500, f.height())));
        // The unit label is sized to its text after being widened to 500, then put 2 points inside
        // the frame's right inset (insets[3]); the value is sized the same way and ends 2 points
        // left of the unit.
        unit.sizeToFit();
        f = unit.frame();
        unit.setFrame(Rect(mLedFrameView[k]->bounds().width() - insets[3] - 2 - f.width(), f.y(), f.width(), f.height()));
        f = value.frame();
        value.setFrame(Rect(f.origin, Size(500, f.height())));
        value.sizeToFit();
        f = value.frame();
        value.setFrame(Rect(unit.frame().minX() - 2 - f.width(), f.y(), f.width(), f.height()));
    }
}

void RulerView::updateSettingsChanged() {
    // Redraws the live pages for the new units, then refreshes the readouts and the help bubbles.
    for (int p = mCurrentPage - 1; p <= mCurrentPage + 1; ++p)
        if (RulerImageView* v = page(p)) v->setNeedsDisplay();
    setTextLabels();
    refreshHelp();
}

void RulerView::densityChanged() {
    const float before = gRulerPointsPerInch;
    gRulerPointsPerInch = rulerDensityFromDevice();
    // Only an exact change of density rebuilds anything.
    if (gRulerPointsPerInch == before) return;
    Log::infof("Ruler: now %.3f points per inch (%s)", static_cast<double>(gRulerPointsPerInch),
               UIDeviceHardware::deviceDPISource().c_str());
    mMillimeterRulerImage = createMillimeterRuler();
    mInchRulerImage = createInchRuler();
    // The pages hold the reference bitmaps: make them again.
    const bool bypass = mByPassScrollDidStop;
    clearPagesWithIndex(mCurrentPage);
    preparePagesWithIndex(mCurrentPage);
    mByPassScrollDidStop = bypass;
    updateSettingsChanged();
}

void RulerView::rotateViewToOrientation(int orientation, bool animated) {
    // Only orientations 3 and 4 are handled; any other value leaves the view as it is.
    if (orientation != 3 && orientation != 4) return;
    // The quarter turn is followed by a shift of b that centres the turned view: a 480 by 320
    // screen gives b = 80.
    const double b = gScreenHeight / 2 - gScreenWidth / 2;
    if (animated) {
        View::beginAnimations("rotate");
        View::setAnimationBeginsFromCurrentState(true);
        View::setAnimationDuration(0.5);
    }
    mViewOrientation = orientation;
    setTransform(AffineTransform::rotation(orientation == 4 ? -kHalfPi : kHalfPi)
                     .concat(AffineTransform::translation(-b, b)));
    if (animated) View::commitAnimations();
}

// ---- Buttons ----

void RulerView::onToogleLock() {
    if (soundAudible()) playLockSound();
    // Tag 1 means locked; the new state is saved, and the strip scrolls only when unlocked.
    const int tag = mLockButton->tag() == 1 ? 0 : 1;
    ::setBackgroundImage(*mLockButton, loadImageWithName(tag == 1 ? "button_lock.png" : "button_unlock.png"));
    mLockButton->setTag(tag);
    gSettings.set(kSettingRulerLock, Value(tag == 1));
    mScrollView->setScrollEnabled(tag == 0);
}

void RulerView::moveHandTo(float x) {
    mCurrentPoint.x = x;
    // Every hand move is saved, so the position survives a relaunch.
    gSettings.set(kRulerCurrentX, Value(x));
    mHandView->setCenter(Point(x, mHandView->center().y));
    mLineView->setCenter(Point(x, mHandView->center().y));
}

void RulerView::onVSwitch() {
    if (soundAudible()) playTickSound(1.0f);
    // The primary value is copied before being overwritten, then the two unit settings trade
    // places.
    const Value primary = gSettings[kSettingRulerPrimaryUnit];
    gSettings.set(kSettingRulerPrimaryUnit, gSettings[kSettingRulerSecondaryUnit]);
    gSettings.set(kSettingRulerSecondaryUnit, primary);
    // The label texts are swapped directly instead of being computed again; the posted
    // notification makes the pages redraw with the swapped scales.
    for (int i = 0; i < 2; ++i) {
        const std::string t = mLabelArray[0][i]->text();
        mLabelArray[0][i]->setText(mLabelArray[1][i]->text());
        mLabelArray[1][i]->setText(t);
    }
    layoutLabels();
    NotificationCenter::defaultCenter().post(kNotifyRefreshRuler);
    // The digits the keypad bubbles point at moved.
    refreshHelp();
}

void RulerView::onHSwitch() {
    if (soundAudible()) playTickSound(1.0f);
    const bool flipped = !gSettings[kSettingRulerHFlipped].boolValue();
    gSettings.set(kSettingRulerHFlipped, Value(flipped));
    const float W = static_cast<float>(mLayoutView->bounds().width());
    // The hand keeps its distance from zero by taking the mirrored x: 100 becomes 380 on a 480
    // width.
    moveHandTo(W - static_cast<float>(mCurrentPoint.x));
    setTextLabels();
    mScrollView->setTransform(flipped ? AffineTransform::rotation(kPi) : AffineTransform::identity());
    mByPassScrollDidStop = true;
    clearPagesWithIndex(mCurrentPage);
    preparePagesWithIndex(mCurrentPage);
    mScrollView->setContentOffset(Point(mCurrentPage * W, 0));
    // Our scroll view reports no scroll for an emptied content; the flag must not outlive the flip.
    mByPassScrollDidStop = false;
    refreshHelp();
}

void RulerView::onReset() {
    if (soundAudible()) playTickSound(1.0f);
    // On page 0 only the sound plays; the hand's x is never reset here.
    if (mCurrentPage == 0) return;
    // Pages are cleared by the old index before mCurrentPage changes, then rebuilt around page 0.
    clearPagesWithIndex(mCurrentPage);
    mCurrentPage = 0;
    preparePagesWithIndex(0);
    mScrollView->setContentOffset(Point(0, 0));
    gSettings.set(kRulerCurrentPage, Value(0));
    setTextLabels();
    refreshHelp();
}

// ---- Help ----

std::vector<BaseView::HelpTip> RulerView::helpTips() {
    std::vector<HelpTip> tips;
    if (!mHandView || !mLayoutView) return tips;
    auto frameIn = [this](View* v) { return v->superview()->convertRect(v->frame(), mLayoutView.get()); };
    const Rect hand = mHandView->frame();
    // A hand in the left half gets its bubble at its right edge with anchor 1; otherwise the
    // bubble sits at its left edge with anchor 3.
    const bool left = mHandView->center().x < bounds().width() / 2;
    tips.push_back({LocalizedString("Tap to show/hide the dashed line. Drag to change the position length"), left ? 1 : 3, 0.5f,
                    Point(left ? hand.maxX() : hand.minX(), hand.midY())});
    const Rect lock = mLockButton->frame(), info = mInfoButton->frame();
    tips.push_back({LocalizedString("Tap to lock or unlock the tool"), 3, 0.5f, Point(lock.minX(), lock.midY())});
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    // A tap on a readout's digits opens the keypad, not one beside them: the arrows point at them
    // from the screen's edge.
    const Rect v0 = frameIn(mLabelArray[0][0].get()), v1 = frameIn(mLabelArray[1][0].get());
    tips.push_back({LocalizedString("Tap to show keyboard for manual input"), 2, 0.5f, Point(v0.midX(), v0.maxY()), true, v0});
    tips.push_back({LocalizedString("Tap to show keyboard for manual input"), 4, 0.5f, Point(v1.midX(), v1.minY()), true, v1});
    const Rect swap = mFunctionButton[0]->frame(), flip = mFunctionButton[1]->frame(), reset = mFunctionButton[2]->frame();
    tips.push_back({LocalizedString("Tap to swap between 2 units"), 3, 0.5f, Point(swap.minX(), swap.midY())});
    tips.push_back({LocalizedString("Tap to rotate and change the direction"), 4, 1.0f, Point(flip.midX(), flip.minY())});
    tips.push_back({LocalizedString("Tap to reset the ruler from start"), 4, gIsIpad ? 0.5f : 0.6f, Point(reset.midX(), reset.minY())});
    return tips;
}

void RulerView::showHelp() {
    BaseView::showHelp();
    if (auto pad = mNumpadView.lock()) mLayoutView->bringSubviewToFront(pad.get());
}

void RulerView::relayoutHelp() {
    if (!mLayoutView) return;
    // Only the first tooltip, the hand's, follows the hand during drags.
    auto* bubble = dynamic_cast<TooltipView*>(mLayoutView->viewWithTag(kHelpTooltipFirstTag));
    if (!bubble) return;
    const HelpTip tip = helpTips().front();
    // If the bubble stays on the same side it just moves; if the side changed, all bubbles are
    // laid out again.
    if (bubble->getAnchorType() == tip.anchorType) {
        bubble->setAnchorPosition(tip.position);
        updateHelpVisibility({kHelpTooltipFirstTag});
        return;
    }
    // The hand's bubble turns to its other side: all are placed again, clear of each other.
    showHelp();
}

// ---- Strip ----

RulerImageView* RulerView::page(int index) const {
    // Searches the scroll view's subviews for the tag kPageTagBase + index; a page that is not
    // there gives null.
    if (!mScrollView || index < 0) return nullptr;
    for (const ViewPtr& v : mScrollView->subviews())
        if (v->tag() == RulerImageView::kPageTagBase + index)
            if (auto* p = dynamic_cast<RulerImageView*>(v.get())) return p;
    return nullptr;
}

void RulerView::preparePagesWithIndex(int i) {
    if (i < 0 || !mScrollView || !mLayoutView) return;
    const double W = mLayoutView->bounds().width();
    const bool flipped = gSettings[kSettingRulerHFlipped].boolValue();
    // Walks i-2..i+2: the outer two are removed if present, and i-1..i+1 are created when missing,
    // so a window of three pages remains (two at page 0).
    for (int p = i - 2; p <= i + 2; ++p) {
        if (p < 0) continue;
        RulerImageView* existing = page(p);
        if (p == i - 2 || p == i + 2) {
            if (existing) existing->removeFromSuperview();
            continue;
        }
        if (existing) continue;
        auto v = std::make_shared<RulerImageView>();
        // A page whose init fails is skipped and left out of the strip.
        if (!v->initWithFrame(Rect(p * W, 0, W, gRulerBandHeight), mRulerBackgroundImage, mMillimeterRulerImage,
                              mInchRulerImage))
            continue;
        v->setTag(RulerImageView::kPageTagBase + p);
        v->setRulerPage(p);
        if (flipped) v->setTransform(AffineTransform::rotation(kPi));
        mScrollView->addSubview(v);
    }
    // The content spans pages 0 to i+1, 2400 points for page 3 at a height of 480, so paging
    // reaches only the next page until this runs again for it.
    mScrollView->setContentSize(Size(static_cast<double>(i + 2) * gScreenHeight, gRulerBandHeight));
}

void RulerView::clearPagesWithIndex(int index) {
    if (!mScrollView) return;
    for (int p = index - 1; p <= index + 1; ++p)
        if (RulerImageView* v = page(p)) v->removeFromSuperview();
    // The zero content size lasts until the next preparePagesWithIndex sets it again.
    mScrollView->setContentSize(Size(0, 0));
}

void RulerView::scrollViewDidScroll(ScrollView& scrollView) {
    if (!mByPassScrollDidStop) {
        const double w = scrollView.bounds().width();
        if (w > 0) {
            // Rounds the offset to the nearest page: offset 700 at width 480 gives (700 - 240) /
            // 480 + 1 = 1.96, which truncates to page 1.
            const double q = (scrollView.contentOffset().x - w / 2) / w + 1;
            const int p = std::isfinite(q) ? static_cast<int>(std::trunc(q)) : mCurrentPage;
            if (p != mCurrentPage && p >= 0) {
                mCurrentPage = p;
                gSettings.set(kRulerCurrentPage, Value(p));
                preparePagesWithIndex(p);
                setTextLabels();
                refreshHelp();
            }
        }
    }
    // The flag covers a single callback and is cleared whether or not it was used.
    mByPassScrollDidStop = false;
}

// ---- Hand and taps ----

void RulerView::touchesBegan(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    Touch* t = touches.front();
    mIsMoved = 0;
    // The down point is recorded only for a touch that starts on the hand.
    if (t->view() == mHandView.get()) mDownPoint = t->locationInView(mLayoutView.get());
}

void RulerView::touchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    Touch* t = touches.front();
    // Any move makes the touch a drag, locked or not: lifting it is never a tap.
    mIsMoved = 1;
    if (gSettings[kSettingRulerLock].boolValue()) return;
    if (t->view() != mHandView.get()) return;
    const float x = static_cast<float>(t->locationInView(mLayoutView.get()).x);
    const RulerGeometry g = geometry();
    const RulerSnap snap = RulerSnap::fromSettings();
    // mLastPoint is the reference that the crossing is measured from; it is updated only when a
    // step is crossed.
    const RulerStepOutcome step = rulerCrossStep(g, snap, mCurrentPage, x, mLastPoint);
    if (step.crossed) {
        mLastPoint = step.reference;
        if (soundAudible()) playTickSound(0.1f);
    }
    if (snap.active) {
        // The hand moves only onto a crossed boundary; between crossings it stays.
        if (step.crossed) {
            moveHandTo(step.handX);
            setTextLabels();
        }
    } else {
        moveHandTo(x);
        setTextLabels();
    }
    // The hand's bubble follows the hand while the help is shown.
    if (gSettings[kGeneralShowHelp].boolValue()) relayoutHelp();
}

void RulerView::touchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (touches.empty()) return;
    // The hand let go: its bubble, carried along, finds its place among the others again.
    if (mIsMoved) {
        refreshHelp();
        return;
    }
    Touch* t = touches.front();
    auto inside = [t](View* v, const Rect& r) { return v && r.contains(t->locationInView(v)); };
    // A tap on the hand toggles the dashed line and saves its visibility.
    if (inside(mHandView.get(), mHandView->bounds())) {
        const bool show = mLineView->isHidden();
        mLineView->setHidden(!show);
        gSettings.set(kSettingRulerShowHandLine, Value(show));
        if (soundAudible()) playTickSound(1.0f);
        return;
    }
    for (int k = 0; k < 2; ++k) {
        Label* value = mLabelArray[k][0].get();
        // A tap on a readout's digits chooses which readout is edited, then opens the keypad and
        // starts the entry.
        if (inside(value, value->bounds())) {
            mEditPrimary = k == 0;
            showNumpadView();
            beginEditting();
            return;
        }
    }
    for (int k = 0; k < 2; ++k) {
        Label* unit = mLabelArray[k][1].get();
        const Rect b = unit->bounds();
        // The unit label's hit area is twice its size: it reaches one label height above and below
        // the label's top and one label width to its right.
        if (inside(unit, Rect(b.x(), b.y() - b.height(), 2 * b.width(), 2 * b.height()))) {
            const char* key = k == 0 ? kSettingRulerPrimaryUnit : kSettingRulerSecondaryUnit;
            const int code = unitSetting(key);
            // Cycles 0, 1, 2, 3 and back to 0; any stored value outside 0..2 moves to 0.
            gSettings.set(key, Value(code >= 0 && code < 3 ? code + 1 : 0));
            updateSettingsChanged();
            if (soundAudible()) playClickSound(1.0f);
            return;
        }
    }
    // Taps inside the keypad are left to the keypad.
    if (auto pad = mNumpadView.lock()) {
        for (View* v = t->view(); v; v = v->superview())
            if (v == pad.get()) return;
    }
    // Any other tap closes an open keypad and ends the entry.
    if (hideNumpadView()) endEditing();
}
