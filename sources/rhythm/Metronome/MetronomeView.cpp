/*
 * The metronome screen. It registers itself as a tool and builds its controls once: the top row of
 * keys, the small LED tempo screen, the framed panel with the dot display, volume slider,
 * subdivision key, tap pad, start/stop key and tempo wheel behind them, plus an optional
 * full-screen flash. The engine reports each beat and subdivision to metronomeEventHeard, which
 * lights the nodes and drives the flash. Opening any panel stops the sound but leaves mIsPlaying
 * set, so resume() restarts it when the panel closes. Settings are read through MetronomeSettings
 * on each use; mBPM only caches the shown tempo.
 */
#include "rhythm/Metronome/MetronomeView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/NinePatchImageView.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/TopRowLayout.h"
#include "Common/UIDeviceHardware.h"
#include "Common/Utilities.h"
#include "app/ToolRegistry.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "rhythm/Metronome/MetronomeBeatPicture.h"
#include "rhythm/Metronome/MetronomeSetlist.h"
#include "rhythm/Metronome/MetronomeSettings.h"

namespace MS = MetronomeSettings;

namespace {
// The registry creates the controller on demand and recognises this tool's view by its dynamic
// type; no hook runs before release.
ToolRegistrar gRegistrar(kToolMetronome, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<MetronomeViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<MetronomeView*>(v) != nullptr; },
    .beforeRelease = {},
});

constexpr const char* kLedFont = "MyLed-Digital";
Color tempoBlue() { return Color::rgb255(109, 160, 226); }
Color displayBlue(double alpha = 1) { return Color::rgb255(77, 128, 179, alpha); }
// A scale of zero or below falls back to 2, so sizes such as 2 / scale stay finite.
double screenScale() { return Screen::main().scale() > 0 ? Screen::main().scale() : 2; }
// A missing picture measures 0 by 0, so the layouts built on it still compute.
Size imageSize(const char* name) {
    const ImagePtr img = loadImageWithName(name);
    return img ? img->size() : Size(0, 0);
}
// Null-safe: a touch with no view, or a panel not yet made, is never a descendant.
bool isDescendant(const View* v, const View* of) { return v && of && v->isDescendantOfView(of); }

// A panel closes from inside its own callbacks: it stays alive until the current event is over.
template <class T>
void takeAway(std::shared_ptr<T>& view) {
    // Clearing the member before removal makes reentrant calls see no panel. The empty lambda
    // holds the last reference until the run loop's next turn, so the panel's own callback can
    // finish first.
    if (!view) return;
    std::shared_ptr<View> keep = view;
    view.reset();
    keep->removeFromSuperview();
    RunLoop::main().performLater([keep] {});
}
}  // namespace

// The stop beep uses only this switch. Clicks and the lock sound also need output volume, through
// soundAudible().
bool MetronomeView::soundOn() { return gSettings[kGeneralSoundEnable].boolValue(); }
bool MetronomeView::soundAudible() { return soundOn() && AudioSession::shared().outputVolume() > 0; }

// ---- Creation ----

MetronomeView::~MetronomeView() {
    // Delegates are cleared before stopping and before the panels go, so neither the engine nor a
    // panel can call back into a view being destroyed.
    mEngine.setDelegate(nullptr);
    mEngine.stop();
    if (mNumpadView) mNumpadView->setDelegate(nullptr);
    if (mMeterListView) mMeterListView->setDelegate(nullptr);
    if (mSubdivisionListView) mSubdivisionListView->setDelegate(nullptr);
    if (mLoadView) mLoadView->setDelegate(nullptr);
    if (mSaveView) mSaveView->setDelegate(nullptr);
    // Releases the process-wide setlist.
    MetronomeSetlist::setPresetList(nullptr);
}

bool MetronomeView::initWithFrame(const Rect& frame) {
    // The order matters. initInfo loads the setlist and repairs the settings before initSubviews
    // reads them for the meter, subdivision and tempo displays.
    if (!BaseView::initWithFrame(frame)) return false;
    setTile(true);
    setTag(kToolViewTag);
    initInfo();
    initNotifications();
    initImages();
    initSubviews();
    // Orientation 1 is upright; rotating to it sets the identity transform.
    mViewOrientation = 1;
    rotateViewToOrientation(1, false);
    prepareBannerAd();
    return true;
}

void MetronomeView::initInfo() {
    // The setlist is loaded once, as the view opens. The panels reach it through
    // MetronomeSetlist::presetList().
    MetronomeSetlist::setPresetList(MetronomeSetlist::load());
    // Values no control can produce (a hand-edited or damaged file) are put right first.
    if (MS::repair()) MS::save();
    mBPM = MS::bpm();
    mEngine.setDelegate(this);
    mEngine.resetCounters();
    mIsPlaying = false;
    // Index 1 selects mLabelArray[1], the value label that the keypad edits; index 0 is the "BPM"
    // unit.
    mEditIndex = 1;
    mIsLocked = false;
}

void MetronomeView::initNotifications() {
    registerInstrumentObservers();
    observe(kNotifyUpdateFlashState, [this](const Notification&) { onUpdateFlashState(); });
    // The wheel has already stored a new tempo; changeBPM reads it from the settings.
    observe(MetronomeWheelView::kNotifyTempoChanged, [this](const Notification&) { changeBPM(); });
}

void MetronomeView::initImages() {
    mBlueDimmedImage = loadImageWithName("metronome_beat_blue_dimmed.png");
    mOrangeDimmedImage = loadImageWithName("metronome_beat_orange_dimmed.png");
    mBlueGlowedImage = loadImageWithName("metronome_beat_blue_glowed.png");
    mOrangeGlowedImage = loadImageWithName("metronome_beat_orange_glowed.png");
}

// The frame is half the picture's height, rounded: the 40 by 80 fallback for a missing picture
// gives a 40 by 40 key.
std::shared_ptr<Button> MetronomeView::twoStateButton(const char* image) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr img = loadImageWithName(image);
    if (!img) TR_LOG("Metronome: image %s is missing", image);
    ::setBackgroundImage(*button, img);
    const Size s = img ? img->size() : Size(40, 80);
    button->setFrame(Rect(0, 0, s.width, std::round(s.height / 2)));
    return button;
}

// Sized to "888", the widest three-digit tempo, with a soft glow of its own colour. The minimum
// scale lets the text shrink to 10 points: 10/18 ≈ 0.56 for an 18-point font. max(1, …) guards a
// zero point size.
std::shared_ptr<UILabel_VerticalAlignmentSupported> MetronomeView::tempoLabel(const Font& font) {
    auto label = make<UILabel_VerticalAlignmentSupported>(Rect(Point(0, 0), font.measure("888")));
    label->setFont(font);
    label->setUserInteractionEnabled(false);
    label->setBackgroundColor(Color::clear());
    label->setOpaque(false);
    label->setTextColor(tempoBlue());
    label->layer().setShadowColor(tempoBlue());
    label->layer().setShadowOffset(Size(0, 0));
    label->layer().setShadowRadius(5);
    label->layer().setShadowOpacity(0.8);
    label->setMinimumScaleFactor(10.0 / std::max(1.0, font.pointSize()));
    return label;
}

// Five keys of the info key's width (B) need six gaps of S beside the LED screen (L) and its
// margin (M). With W 320, L + M 150, B 150 and S 6, the 186 points needed exceed the 170 free, so
// the gap closes to (320 − 150 − 150) / 6 = 3.
int MetronomeView::calculateButtonSpace() const {
    const double L = (imageSize("led_screen_hole_small_ninepatch.png").width - 2) * 3.5;
    const double M = dimenInt("METRONOME_LED_SCREEN_LEFT_MARGIN");
    const double B = 5 * imageSize("button_info.png").width;
    const double S = dimenInt("GENERAL_BUTTON_SPACE");
    const double W = mLayoutView ? mLayoutView->bounds().width() : bounds().width();
    if (B + 6 * S <= W - L - M) return static_cast<int>(S);
    // Narrow screens: the keys close up rather than cover the tempo.
    const double closed = (W - L - M - B) / 6;
    if (closed >= 0) return static_cast<int>(closed);
    // Not even closed up do they leave the LED screen its width (the 5.5-inch phone): the screen
    // gives way, down to what the tempo needs, and the keys keep what is left of their spacing.
    return std::clamp(static_cast<int>((W - tempoScreenNeed() - M - B) / 6), 0, static_cast<int>(S));
}

// Adds the left inset, the "888" value width, the gap between the labels and the "BPM" width. The
// bottom inset serves as the right one, exactly as layoutLabels places the unit.
double MetronomeView::tempoScreenNeed() {
    const ImagePtr hole = loadImageWithName("led_screen_hole_small_ninepatch.png");
    const NinePatchSizes lc = hole ? getNinePatchContentSizes(hole) : NinePatchSizes{};
    const int unitSize = dimenInt("METRONOME_LED_SCREEN_UNIT_FONT_SIZE"), valueSize = dimenInt("METRONOME_LED_SCREEN_VALUE_FONT_SIZE");
    const double value = Font::named(kLedFont, valueSize > 0 ? valueSize : 18).measure("888").width;
    const double unit = Font::named(kLedFont, unitSize > 0 ? unitSize : 10).measure("BPM").width;
    // As layoutLabels places them: the unit at the right inset, the value before it.
    return lc[kNinePatchLeft] + value + (gIsIpad ? 5 : 3) + unit + lc[kNinePatchBottom];
}

void MetronomeView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), H = layout.bounds().height();
    const int V = dimenInt("GENERAL_BUTTON_VMARGIN");
    const double scale = screenScale();
    // Handlers capture a weak pointer, so the buttons do not keep the view alive through their own
    // targets.
    std::weak_ptr<View> weak = weak_from_this();
    auto toggle = [weak](Control* sender) {
        if (auto self = std::static_pointer_cast<MetronomeView>(weak.lock())) self->toggleButton(static_cast<Button*>(sender));
    };

    // Top row, right-aligned: menu, info, load, save, lock.
    const int space = calculateButtonSpace();
    mMenuButton = makeMenuButton();
    mInfoButton = makeSettingsButton();
    mLoadButton = twoStateButton("button_setlist_load.png");
    mSaveButton = twoStateButton("button_setlist_save.png");
    mLockButton = twoStateButton(mIsLocked ? "button_lock.png" : "button_unlock.png");
    const std::shared_ptr<Button> row[5] = {mMenuButton, mInfoButton, mLoadButton, mSaveButton, mLockButton};
    // Keys are placed from the right edge leftwards, each after a gap of space. The menu key is
    // rightmost, the lock key leftmost, and the right margin is also one gap.
    double x = W;
    for (const auto& b : row) {
        const Size s = b->bounds().size;
        x -= space + s.width;
        b->setFrame(Rect(x, V, s.width, s.height));
        layout.addSubview(b);
    }
    // The menu and info keys get their actions from the helpers that made them.
    for (const auto& b : {mLoadButton, mSaveButton, mLockButton}) b->addTarget(ControlEvent::TouchUpInside, toggle);
    const double infoH = mInfoButton->bounds().height();

    // The framed panel.
    const double top = infoH + 2 * V;
    mFrameView = make<NinePatchImageView>(Rect(0, top, W, H - top));
    mFrameView->setImageName("tile_base.png");
    mFrameView->setBackgroundColor(Color::clear());
    mFrameView->setOpaque(false);
    layout.addSubview(mFrameView);
    const NinePatchSizes fc = mFrameView->contentSizes();
    const double FW = mFrameView->bounds().width(), FH = mFrameView->bounds().height();

    // Tap pad and start/stop key at the bottom corners.
    const Size tapSize = imageSize("metronome_button_tap.png");
    // The tap pad takes half the picture's height, in the bottom-left corner of the frame's
    // content area.
    mTapButton = make<TapView>(Rect(fc[kNinePatchLeft], FH - fc[kNinePatchBottom] - std::round(tapSize.height / 2), tapSize.width,
                                    std::round(tapSize.height / 2)));
    mFrameView->addSubview(mTapButton);
    mStartStopButton = twoStateButton("metronome_button_start.png");
    const Size ss = mStartStopButton->bounds().size;
    mStartStopButton->setFrame(Rect(FW - fc[kNinePatchRight] - ss.width, FH - fc[kNinePatchBottom] - ss.height, ss.width, ss.height));
    mStartStopButton->addTarget(ControlEvent::TouchUpInside, toggle);
    mFrameView->addSubview(mStartStopButton);

    // The small LED screen with the tempo.
    const Size hole = imageSize("led_screen_hole_small_ninepatch.png");
    const double M = dimenInt("METRONOME_LED_SCREEN_LEFT_MARGIN");
    const double L = topRowReadoutWidth(M, (hole.width - 2) * 3.5, mLockButton->frame().x(), space);
    // The hole picture's height less two pixels, expressed in points through the scale.
    const double h = hole.height - 2 / scale;
    // Centred vertically on the row of keys.
    mLedFrameView = make<LedScreenView>(Rect(M, V + (infoH - h) / 2, L, h));
    mLedFrameView->setUserInteractionEnabled(true);
    layout.addSubview(mLedFrameView);
    const NinePatchSizes lc = mLedFrameView->getContentSizes();
    const int unitSize = dimenInt("METRONOME_LED_SCREEN_UNIT_FONT_SIZE"), valueSize = dimenInt("METRONOME_LED_SCREEN_VALUE_FONT_SIZE");
    mLabelArray[0] = tempoLabel(Font::named(kLedFont, unitSize > 0 ? unitSize : 10));
    mLabelArray[1] = tempoLabel(Font::named(kLedFont, valueSize > 0 ? valueSize : 18));
    const double valueH = mLabelArray[1]->bounds().height();
    const double inner = h - lc[kNinePatchTop] - lc[kNinePatchBottom];
    // The value is centred in the screen's inner height. The smaller unit is centred on the value
    // and set 2 points lower.
    const double valueY = lc[kNinePatchTop] + (inner - valueH) / 2;
    mLabelArray[1]->setFrame(Rect(0, valueY, mLabelArray[1]->bounds().width(), valueH));
    mLabelArray[0]->setFrame(Rect(0, valueY + (valueH - mLabelArray[0]->bounds().height()) / 2 + 2, mLabelArray[0]->bounds().width(),
                                  mLabelArray[0]->bounds().height()));
    mLabelArray[0]->setText("BPM");
    mLabelArray[1]->setTextAlignment(TextAlignment::Right);
    mLabelArray[1]->setVerticalAlignment(UILabel_VerticalAlignmentSupported::kVerticalAlignmentMiddle);
    mLabelArray[1]->setText(std::to_string(mBPM));
    mLedFrameView->addSubview(mLabelArray[0]);
    mLedFrameView->addSubview(mLabelArray[1]);
    // Only after both texts are set can layoutLabels size them and place them from the right.
    layoutLabels();

    // The main display.
    const ImagePtr bigHole = loadImageWithName("led_screen_hole_ninepatch.png");
    double displayH = dimenInt("METRONOME_MAIN_LED_HEIGHT");
    // Falls back from the dimension to the picture height less two pixels, then to 100 points
    // without a picture. Small screens take 85 % before the rounding.
    if (displayH <= 0) displayH = bigHole ? bigHole->size().height - 2 / scale : 100;
    if (UIDeviceHardware::isSmallScreen()) displayH *= 0.85;
    displayH = roundAwayToMultipleOf3(static_cast<float>(displayH));
    mMainLedScreen = make<DotHoleScreenView>(Rect(fc[kNinePatchLeft], fc[kNinePatchTop], FW - 2 * fc[kNinePatchLeft], displayH));
    mFrameView->addSubview(mMainLedScreen);
    // The hole's frame and glare lie over the display: the touch is the display's.
    if (mMainLedScreen->frameView()) mMainLedScreen->frameView()->setUserInteractionEnabled(false);
    if (mMainLedScreen->lightEffectView()) mMainLedScreen->lightEffectView()->setUserInteractionEnabled(false);
    if (mMainLedScreen->dotBackgroundView()) mMainLedScreen->dotBackgroundView()->setUserInteractionEnabled(false);
    initMainLedScreen();

    // The volume slider.
    const Size slot = imageSize("metronome_volume_slider.png");
    // One and a half times the slot picture's height less two pixels.
    const double volumeH = std::round((slot.height - 2 / scale) * 1.5);
    mVolumeControl = make<MetronomeVolumeControl>(Rect(fc[kNinePatchLeft], mMainLedScreen->frame().maxY(), FW - 2 * fc[kNinePatchLeft], volumeH));
    mVolumeControl->slider()->setValue(MS::volume());
    // Each change writes the setting and moves the volume tip.
    mVolumeControl->slider()->addTarget(ControlEvent::ValueChanged, [weak](Control*) {
        if (auto self = std::static_pointer_cast<MetronomeView>(weak.lock())) self->slideVolume();
    });
    // The thumb let go: the bubble that followed it finds its place among the others again.
    mVolumeControl->slider()->addTarget(ControlEvent::TouchUpInside | ControlEvent::TouchUpOutside | ControlEvent::TouchCancel,
                                        [weak](Control*) {
                                            if (auto self = std::static_pointer_cast<MetronomeView>(weak.lock())) self->refreshHelp();
                                        });
    mFrameView->addSubview(mVolumeControl);

    // The subdivision key under the slider's left end.
    mSubdivisionButton = twoStateButton("metronome_button_sub_div.png");
    const Size sd = mSubdivisionButton->bounds().size;
    // Sits directly below the slider's left end.
    mSubdivisionButton->setFrame(Rect(mVolumeControl->frame().x(), mVolumeControl->frame().maxY(), sd.width, sd.height));
    mSubdivisionButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<MetronomeView>(weak.lock())) self->openSubdivisionListView();
    });
    mFrameView->addSubview(mSubdivisionButton);
    const double glyphSize = gIsIpad ? 38 : 19;
    // Set 2 points up inside the key; updateSubdivisionButtonLabel then moves it per glyph. The
    // glyph can shrink to 12 points.
    mSubdivisionButtonLabel = make<Label>(Rect(0, -2, sd.width, sd.height));
    mSubdivisionButtonLabel->setFont(Font::named("MusiSync", glyphSize));
    mSubdivisionButtonLabel->setTextColor(Color::whiteColor());
    mSubdivisionButtonLabel->setBackgroundColor(Color::clear());
    mSubdivisionButtonLabel->setTextAlignment(TextAlignment::Center);
    mSubdivisionButtonLabel->setAdjustsFontSizeToFitWidth(true);
    mSubdivisionButtonLabel->setMinimumScaleFactor(12.0 / glyphSize);
    mSubdivisionButtonLabel->setUserInteractionEnabled(false);
    mSubdivisionButton->addSubview(mSubdivisionButtonLabel);
    updateSubdivisionButtonLabel();

    // The tempo wheel, behind the other controls of the panel.
    const double side = W;
    const double volumeBottom = mVolumeControl->frame().maxY();
    const double startBottom = mStartStopButton->frame().maxY();
    // A square as wide as the panel, centred between the slider's bottom and the start key's
    // bottom. It may overlap both, which is why fitWheel shrinks the dial.
    mWheelView = make<MetronomeWheelView>(Rect(0, volumeBottom + (startBottom - volumeBottom - side) / 2, side, side));
    mFrameView->addSubview(mWheelView);
    // Sent to the back, so the keys over it are drawn above it.
    mFrameView->sendSubviewToBack(mWheelView.get());
    fitWheel();

    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
    // Without the setting no flash view exists; runNode then skips the flash even when the cached
    // flag is on.
    if (MS::flashEnabled()) initFlashView();
}

// The display is split at half its height (m). The notice, the time signature and the beat lights
// sit in the top half; the subdivision glyph and its lights sit in the bottom half.
void MetronomeView::initMainLedScreen() {
    DotHoleScreenView& d = *mMainLedScreen;
    const NinePatchSizes c = d.getContentSizes();
    const double DW = d.bounds().width(), DH = d.bounds().height();
    const double m = DH / 2;

    const int noticeSize = dimenInt("METRONOME_MAIN_LED_NOTICE_FONT_SIZE");
    const Font noticeFont = Font::named("EurostileLT", noticeSize > 0 ? noticeSize : 9);
    mNoticeLabel = make<Label>(Rect(c[kNinePatchLeft], c[kNinePatchTop], DW - 2 * c[kNinePatchLeft], noticeFont.measure("Ag").height));
    mNoticeLabel->setFont(noticeFont);
    mNoticeLabel->setText(LocalizedString("Tap here to change time signature"));
    mNoticeLabel->setTextAlignment(TextAlignment::Center);
    mNoticeLabel->setTextColor(displayBlue(0.6));
    mNoticeLabel->setBackgroundColor(Color::clear());
    mNoticeLabel->setUserInteractionEnabled(false);
    d.addSubview(mNoticeLabel);

    const double labelX = c[kNinePatchLeft] + (gIsIpad ? 6 : 3);
    const int meterSize = dimenInt("METRONOME_MAIN_LED_METER_FONT_SIZE");
    const Font meterFont = Font::named("Fraction", meterSize > 0 ? meterSize : 30);
    const Size ms = meterFont.measure("x");
    // Both labels get the same frame and font; updateMeterLabel gives one the numerator glyph and
    // the other the denominator glyph.
    for (auto& label : mMeterLabel) {
        label = make<Label>(Rect(labelX, c[kNinePatchTop] + (m - c[kNinePatchTop] - ms.height) / 2, ms.width, ms.height));
        label->setFont(meterFont);
        label->setTextAlignment(TextAlignment::Left);
        label->setBackgroundColor(Color::clear());
        label->setTextColor(displayBlue());
        label->setUserInteractionEnabled(false);
        d.addSubview(label);
    }
    updateMeterLabel();

    const int musicSize = dimenInt("METRONOME_MAIN_LED_MUSIC_FONT_SIZE");
    const Font musicFont = Font::named("MusiSync", musicSize > 0 ? musicSize : 26);
    const Size gs = musicFont.measure("y");
    mSubdivisionLabel = make<Label>(Rect(labelX, m + (DH - c[kNinePatchBottom] - m - gs.height) / 2, gs.width, gs.height));
    mSubdivisionLabel->setFont(musicFont);
    mSubdivisionLabel->setBackgroundColor(Color::clear());
    mSubdivisionLabel->setTextColor(displayBlue());
    mSubdivisionLabel->setUserInteractionEnabled(false);
    mSubdivisionLabel->setText(MS::subdivisionGlyph(MS::subdivision()));
    d.addSubview(mSubdivisionLabel);

    // A 16 by 16 light when the picture is missing.
    const Size beat = mOrangeDimmedImage ? mOrangeDimmedImage->size() : Size(16, 16);
    const double beatY = c[kNinePatchTop] + (m - c[kNinePatchTop] - beat.height) / 2;
    // All kBeatNodes lights are made up front. The first uses the orange pictures and the rest the
    // blue ones; lights past the meter start hidden.
    for (int i = 0; i < kBeatNodes; ++i) {
        auto node = make<ImageView>(Rect(0, beatY, beat.width, beat.height));
        node->setImage(i == 0 ? mOrangeDimmedImage : mBlueDimmedImage);
        node->setHighlightedImage(i == 0 ? mOrangeGlowedImage : mBlueGlowedImage);
        node->setUserInteractionEnabled(false);
        node->setHidden(i >= MS::meter());
        d.addSubview(node);
        mNodeBlue[size_t(i)] = node;
    }
    // Subdivision lights are half the beat light's size, rounded.
    const Size sub(std::round(beat.width / 2), std::round(beat.height / 2));
    const double subY = m + (DH - c[kNinePatchBottom] - m - sub.height) / 2;
    for (int i = 0; i < kSubdivisionNodes; ++i) {
        auto node = make<ImageView>(Rect(0, subY, sub.width, sub.height));
        node->setImage(mBlueDimmedImage);
        node->setHighlightedImage(mBlueGlowedImage);
        node->setUserInteractionEnabled(false);
        node->setHidden(i >= MS::subdivision());
        d.addSubview(node);
        mNodeOrange[size_t(i)] = node;
    }
    // Two overlays start invisible: [0] over the first beat light and [1] over the first
    // subdivision light. A row with a single light cannot show movement by lighting, so it fades
    // the overlay instead.
    for (int i = 0; i < 2; ++i) {
        auto blink = make<ImageView>(Rect());
        blink->setImage(i == 0 ? mOrangeGlowedImage : mBlueGlowedImage);
        blink->setAlpha(0);
        blink->setUserInteractionEnabled(false);
        d.addSubview(blink);
        mBlinkNodeView[size_t(i)] = blink;
    }
    layoutMeterNodes();
}

void MetronomeView::layoutMeterNodes() {
    // Runs only once the display and its labels exist; the guard also covers calls made before
    // initMainLedScreen.
    if (!mMainLedScreen || !mMeterLabel[0] || !mSubdivisionLabel) return;
    const double W = mMainLedScreen->bounds().width();
    const double R = mMainLedScreen->getContentSizes()[kNinePatchRight];
    struct Row {
        int n;
        double labelRight;
        ImageView* const* nodes;
        int count;
        ImageView* blink;
    };
    ImageView* beat[kBeatNodes];
    ImageView* sub[kSubdivisionNodes];
    for (int i = 0; i < kBeatNodes; ++i) beat[i] = mNodeBlue[size_t(i)].get();
    for (int i = 0; i < kSubdivisionNodes; ++i) sub[i] = mNodeOrange[size_t(i)].get();
    const Row rows[2] = {{MS::meter(), mMeterLabel[0]->frame().maxX(), beat, kBeatNodes, mBlinkNodeView[0].get()},
                         {MS::subdivision(), mSubdivisionLabel->frame().maxX(), sub, kSubdivisionNodes, mBlinkNodeView[1].get()}};
    for (const Row& r : rows) {
        if (!r.nodes[0]) continue;
        const double w = r.nodes[0]->frame().width();
        // The n lights share the space between the label and the right inset, with n + 1 equal
        // gaps. For W 300, label edge 40, inset 10, n 4 and w 16, the gap is 186 / 5 = 37.2 and
        // the first light sits at 77. The last light ends near 253, leaving one gap before 290.
        const double gap = (W - r.labelRight - R - r.n * w) / (r.n + 1);
        const double start = std::trunc(gap + r.labelRight);
        // Lights past n are still moved, so showing them later needs no new layout.
        for (int i = 0; i < r.count; ++i) {
            ImageView* node = r.nodes[i];
            setX(*node, start + gap * i + w * i);
            node->setHidden(i >= r.n);
        }
        if (r.blink) {
            r.blink->setFrame(r.nodes[0]->frame());
            // The overlay is visible only in a one-light row (meter 1 or subdivision 1).
            r.blink->setHidden(r.n != 1);
        }
    }
}

void MetronomeView::layoutLabels() {
    if (!mLedFrameView || !mLabelArray[0] || !mLabelArray[1]) return;
    const NinePatchSizes lc = mLedFrameView->getContentSizes();
    for (auto& label : mLabelArray) {
        // A wide frame lets sizeToFit shrink each label to its text without wrapping. The original
        // y and height are put back, so only the width changes.
        setWidth(*label, 500);
        const Rect f = label->frame();
        label->sizeToFit();
        setY(*label, f.y());
        setHeight(*label, f.height());
    }
    // The unit's right edge sits at the screen width less the inset. The value ends 3 points
    // before the unit, or 5 on the tablet.
    setRight(*mLabelArray[0], mLedFrameView->bounds().width() - lc[kNinePatchBottom]);
    setRight(*mLabelArray[1], mLabelArray[0]->frame().x() - (gIsIpad ? 5 : 3));
}

void MetronomeView::layoutControls() {
    // Runs only once all controls exist.
    if (!mLayoutView || !mFrameView || !mInfoButton || !mTapButton || !mStartStopButton || !mVolumeControl || !mWheelView) return;
    const double H = mLayoutView->bounds().height(), W = mLayoutView->bounds().width();
    const int V = dimenInt("GENERAL_BUTTON_VMARGIN");
    const NinePatchSizes fc = mFrameView->contentSizes();
    // The panel takes the new height under the key row. The tap pad and start key go back to its
    // bottom, and the wheel is re-centred and fitted again.
    setHeight(*mFrameView, H - (mInfoButton->bounds().height() + 2 * V));
    const double FH = mFrameView->bounds().height();
    setY(*mTapButton, FH - fc[kNinePatchBottom] - mTapButton->bounds().height());
    setY(*mStartStopButton, FH - fc[kNinePatchBottom] - mStartStopButton->bounds().height());
    const double volumeBottom = mVolumeControl->frame().maxY();
    setY(*mWheelView, volumeBottom + (mStartStopButton->frame().maxY() - volumeBottom - W) / 2);
    fitWheel();
    // A keypad still sliding in is moved to the new bottom edge.
    if (mNumpadView && mNumpadView->isAnimating()) setY(*mNumpadView, FH - mNumpadView->bounds().height());
}

void MetronomeView::fitWheel() {
    if (!mWheelView || !mFrameView) return;
    const NinePatchSizes fc = mFrameView->contentSizes();
    // The frame's area inside its nine-patch insets, which no numeral may cross.
    const Rect content(fc[kNinePatchLeft], fc[kNinePatchTop], mFrameView->bounds().width() - fc[kNinePatchLeft] - fc[kNinePatchRight],
                       mFrameView->bounds().height() - fc[kNinePatchTop] - fc[kNinePatchBottom]);
    std::vector<Rect> controls;
    for (View* v : {static_cast<View*>(mTapButton.get()), static_cast<View*>(mStartStopButton.get()),
                    static_cast<View*>(mSubdivisionButton.get()), static_cast<View*>(mVolumeControl.get()),
                    static_cast<View*>(mMainLedScreen.get())})
        if (v) controls.push_back(v->frame());
    const Point origin = mWheelView->frame().origin;
    auto fits = [&](float factor) {
        for (Rect r : mWheelView->numeralFrames(factor)) {
            // (a hair inside, so that a number ending exactly on an edge counts as clear of it)
            r = r.offsetBy(origin.x, origin.y).insetBy(0.01, 0.01);
            if (!content.contains(r)) return false;
            for (const Rect& c : controls)
                if (c.intersects(r)) return false;
        }
        return true;
    };
    // The 4-inch phone has the small phone's width but not its smaller dial, the 5.5-inch one
    // shows the pictures 4/3 larger on a screen only 1.29 times as wide, and a banner shortens
    // the panel: there the dial gives way, a hundredth at a time, never below half its size.
    float factor = MetronomeWheelView::designSizeFactor();
    while (factor > 0.5f && !fits(factor)) factor -= 0.01f;
    mWheelView->setSizeFactor(factor);
}

View* MetronomeView::frameView() const { return mFrameView.get(); }

// ---- Displays ----

void MetronomeView::updateMeterLabel() {
    const int meter = MS::meter();
    if (mMeterLabel[0]) mMeterLabel[0]->setText(MS::meterNumeratorGlyph(meter));
    if (mMeterLabel[1]) mMeterLabel[1]->setText(MS::meterDenominatorGlyph(MS::subBeat(), meter));
}

void MetronomeView::updateSubdivisionButtonLabel() {
    if (!mSubdivisionButtonLabel) return;
    const int s = MS::subdivision();
    mSubdivisionButtonLabel->setText(MS::subdivisionGlyph(s));
    Point p;
    // Moves each glyph to sit centred in the key. Any other subdivision leaves the text empty and
    // the position unchanged.
    switch (s) {
    case 1: p = Point(gIsIpad ? 4 : 2, -3); break;
    case 2: p = Point(1, -3); break;
    case 3: p = Point(0, -1); break;
    case 4: p = Point(0, gIsIpad ? -4 : -3); break;
    default: return;
    }
    setPos(*mSubdivisionButtonLabel, p);
}

// Order matters: labels first, then the lights are laid out and cleared, then the help bubbles are
// placed against the new lights.
void MetronomeView::updateScreen() {
    updateSubdivisionButtonLabel();
    updateMeterLabel();
    changeNode();
    // The lights or the time signature changed: the bubbles are placed again off them.
    refreshHelp();
}

// ---- Beat ----

void MetronomeView::setStartStopPicture(bool playing) {
    if (mStartStopButton)
        ::setBackgroundImage(*mStartStopButton, loadImageWithName(playing ? "metronome_button_stop.png" : "metronome_button_start.png"));
}

void MetronomeView::startMetronome() {
    // The flash settings are cached per start, so runNode does not read the store on every event.
    // A settings change while playing applies from the next start.
    mCacheFlashEnable = MS::flashEnabled();
    mCacheFlashOnFirstBeat = MS::flashOnFirstBeat();
    setStartStopPicture(true);
    // The engine places the first event at once, or one new interval after the last while it runs.
    mEngine.start();
}

// Leaves mIsPlaying alone, so pause() and the panels can stop the sound while resume() still knows
// to restart it.
void MetronomeView::stopMetronome() {
    mEngine.stop();
    MS::save();
    setStartStopPicture(false);
    hideFlashView();
}

void MetronomeView::metronomeEventHeard(const MetronomeBeatEvent& e) {
    // With a meter of 1, the single beat light cannot change, so the overlay fades on each beat's
    // first event.
    if (e.subdivCount == 0 && MS::meter() == 1) blinkBeatNode();
    runNode(e.subdivCount, e.beatCount);
}

void MetronomeView::runNode(int subdivCount, int beatCount) {
    const int S = MS::subdivision(), M = MS::meter();
    // metronomeNodesFor works out which light is lit from the engine's counters. Only the first S
    // and M lights are touched; the hidden ones stay as they are.
    const MetronomeNodes n = metronomeNodesFor(subdivCount, beatCount, S, M);
    for (int i = 0; i < S && i < kSubdivisionNodes; ++i)
        if (mNodeOrange[size_t(i)]) mNodeOrange[size_t(i)]->setHighlighted(i == n.litSubdivision);
    if (n.blinkSubdivision) blinkSubdivisionNode();
    for (int i = 0; i < M && i < kBeatNodes; ++i)
        if (mNodeBlue[size_t(i)]) mNodeBlue[size_t(i)]->setHighlighted(i == n.litBeat);
    if (!mCacheFlashEnable) return;
    showFlashView();
    if (!mFlashView) return;
    const MetronomeFlash f = metronomeFlashFor(mCacheFlashOnFirstBeat, beatCount, subdivCount, S, mEngine.subDuration());
    if (f.action == MetronomeFlash::Action::None) return;
    // A Flash action makes the glow fully visible; any other action except None only fades what
    // alpha is left. Either way the fade to 0 lasts the given duration.
    if (f.action == MetronomeFlash::Action::Flash) mFlashView->setAlpha(1);
    View::beginAnimations("dimAnimation");
    View::setAnimationDuration(f.duration);
    mFlashView->setAlpha(0);
    View::commitAnimations();
}

// Clears the engine's counters and every visible light and overlay, so the next start begins at
// the first beat.
void MetronomeView::resetBeatState() {
    mEngine.resetCounters();
    const int S = MS::subdivision(), M = MS::meter();
    for (int i = 0; i < S && i < kSubdivisionNodes; ++i)
        if (mNodeOrange[size_t(i)]) mNodeOrange[size_t(i)]->setHighlighted(false);
    if (mBlinkNodeView[1]) mBlinkNodeView[1]->setAlpha(0);
    for (int i = 0; i < M && i < kBeatNodes; ++i)
        if (mNodeBlue[size_t(i)]) mNodeBlue[size_t(i)]->setHighlighted(false);
    if (mBlinkNodeView[0]) mBlinkNodeView[0]->setAlpha(0);
}

void MetronomeView::changeNode() {
    if (mSubdivisionLabel) mSubdivisionLabel->setText(MS::subdivisionGlyph(MS::subdivision()));
    layoutMeterNodes();
    resetBeatState();
}

void MetronomeView::blinkBeatNode() {
    ImageView* v = mBlinkNodeView[0].get();
    if (!v) return;
    v->setAlpha(1);
    View::beginAnimations("blinkBeatNode");
    // The fade lasts half a subdivision, so the overlay is gone before the next event.
    View::setAnimationDuration(mEngine.subDuration() * 0.5);
    v->setAlpha(0);
    View::commitAnimations();
}

void MetronomeView::blinkSubdivisionNode() {
    ImageView* v = mBlinkNodeView[1].get();
    if (!v) return;
    v->setAlpha(1);
    View::beginAnimations("blinkSubdivisionNode");
    View::setAnimationDuration(mEngine.subDuration() * 0.5);
    v->setAlpha(0);
    View::commitAnimations();
}

void MetronomeView::initFlashView() {
    if (mFlashView) return;
    // Covers the whole view and stays hidden until the first beat shows it.
    mFlashView = make<MetronomeFlashView>(bounds());
    mFlashView->setHidden(true);
    addSubview(mFlashView);
}

void MetronomeView::removeFlashView() {
    if (!mFlashView) return;
    mFlashView->removeFromSuperview();
    mFlashView.reset();
}

void MetronomeView::showFlashView() {
    if (!mFlashView) return;
    // Brought to the front on every beat, so it also lies over panels added since it was made.
    bringSubviewToFront(mFlashView.get());
    mFlashView->setHidden(false);
}

void MetronomeView::hideFlashView() {
    if (mFlashView) mFlashView->setHidden(true);
}

void MetronomeView::onUpdateFlashState() {
    // While playing, a removed view ends the flashes at runNode's mFlashView check. A new view
    // waits for the next start, which refreshes the cached flag.
    if (MS::flashEnabled()) initFlashView();
    else removeFlashView();
}

void MetronomeView::pause() { stopMetronome(); }

// Restarts only when the user had the metronome playing; a metronome that was stopped stays
// stopped.
void MetronomeView::resume() {
    if (mIsPlaying) startMetronome();
}

// ---- Controls ----

void MetronomeView::toggleButton(Button* sender) {
    if (!sender) return;
    // Both branches set mIsPlaying and save the settings. The stop branch also clears the lights,
    // so the next start begins at the first beat.
    if (sender == mStartStopButton.get()) {
        if (mIsPlaying) {
            if (soundOn()) playBeepSound(1.0f);
            stopMetronome();
            resetBeatState();
            mIsPlaying = false;
            setStartStopPicture(false);
        } else {
            startMetronome();
            mIsPlaying = true;
            setStartStopPicture(true);
        }
        MS::save();
    } else if (sender == mSaveButton.get()) {
        if (soundAudible()) playClickSound(1.0f);
        openSaveView();
    } else if (sender == mLoadButton.get()) {
        if (soundAudible()) playClickSound(1.0f);
        openLoadView();
    } else if (sender == mLockButton.get()) {
        if (soundAudible()) playLockSound();
        // Flips the lock, then its picture, the touchable controls and the help bubbles, which
        // hide the tips of locked keys.
        mIsLocked = !mIsLocked;
        ::setBackgroundImage(*mLockButton, loadImageWithName(mIsLocked ? "button_lock.png" : "button_unlock.png"));
        applyLockState(mIsLocked);
        refreshHelp();
    }
}

void MetronomeView::applyLockState(bool locked) {
    // The start/stop and lock keys and the volume slider stay usable while locked.
    const bool on = !locked;
    for (auto& l : mLabelArray)
        if (l) l->setUserInteractionEnabled(on);
    for (View* v : {static_cast<View*>(mSaveButton.get()), static_cast<View*>(mLoadButton.get()), static_cast<View*>(mInfoButton.get()),
                    static_cast<View*>(mMainLedScreen.get()), static_cast<View*>(mSubdivisionButton.get()),
                    static_cast<View*>(mWheelView.get()), static_cast<View*>(mTapButton.get())})
        if (v) v->setUserInteractionEnabled(on);
}

void MetronomeView::doModal(bool modal) {
    // A control is on only when no panel is open and the lock is off. The lock key itself is off
    // only while a panel is open, so the lock state survives a panel.
    const bool on = !modal && !mIsLocked;
    for (View* v : {static_cast<View*>(mLedFrameView.get()), static_cast<View*>(mSaveButton.get()), static_cast<View*>(mLoadButton.get()),
                    static_cast<View*>(mInfoButton.get()), static_cast<View*>(mMainLedScreen.get()),
                    static_cast<View*>(mSubdivisionButton.get()), static_cast<View*>(mWheelView.get()),
                    static_cast<View*>(mTapButton.get()), static_cast<View*>(mStartStopButton.get())})
        if (v) v->setUserInteractionEnabled(on);
    if (mLockButton) mLockButton->setUserInteractionEnabled(!modal);
}

void MetronomeView::changeBPM() {
    const int bpm = MS::bpm();
    // A drag step or a tap that leaves the tempo as it was changes nothing, least of all the beat.
    if (bpm == mBPM) return;
    mBPM = bpm;
    if (mLabelArray[1]) mLabelArray[1]->setText(std::to_string(mBPM));
    layoutLabels();
    // While the keypad is open the sound is already stopped, and numpadDidClosed restarts it.
    if (mIsPlaying && !mNumpadView) startMetronome();
}

void MetronomeView::loadFromList() {
    // The load panel has already written the chosen preset into the settings; the tempo, nodes and
    // labels are read from there.
    mBPM = MS::bpm();
    if (mLabelArray[1]) mLabelArray[1]->setText(std::to_string(mBPM));
    layoutLabels();
    changeNode();
    resetBeatState();
    updateScreen();
    closeLoadView();
}

void MetronomeView::slideVolume() {
    if (!mVolumeControl) return;
    // setAndSave skips the file write when the value has not changed.
    MS::setAndSave(kSettingMetronomeVolume, mVolumeControl->slider()->value());
    mEngine.volumeChanged();
    if (mVolumeTooltip) {
        const Point tip = mVolumeTooltip->getAnchorPosition();
        const Point thumb = mFrameView->convertPoint(Point(mVolumeControl->getThumbMidX(), 0), mLayoutView.get());
        // The tip follows the thumb's x and keeps its own height.
        mVolumeTooltip->setAnchorPosition(Point(std::trunc(thumb.x), tip.y));
        updateHelpVisibility({mVolumeTooltip->tag()});
    }
}

void MetronomeView::rotateViewToOrientation(int orientation, bool animated) {
    // Only 1 (upright) and 2 (rotated 180°) are taken; any other value is ignored.
    if (orientation != 1 && orientation != 2) return;
    if (animated) {
        View::beginAnimations("rotate");
        View::setAnimationBeginsFromCurrentState(true);
        View::setAnimationDuration(0.5);
    }
    mViewOrientation = orientation;
    setTransform(orientation == 2 ? AffineTransform::rotation(M_PI) : AffineTransform());
    if (animated) View::commitAnimations();
}

void MetronomeView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (touches.empty()) return;
    View* v = touches.front()->view();
    // Ignored while the keypad is already open, so a second touch does not stack another one.
    if (isDescendant(v, mLedFrameView.get()) && !mNumpadView) {
        // The keypad plays its own slide sound as it comes and goes.
        showNumpadView();
        // Kept so that hideNumpadView can restore the tempo when the typed one is unusable.
        mLastBPM = MS::bpm();
        setDisplayBPMLabel(true);
    }
}

void MetronomeView::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (touches.empty()) return;
    if (isDescendant(touches.front()->view(), mMainLedScreen.get())) {
        if (soundAudible()) playClickSound(1.0f);
        openMeterListView();
    }
}

// ---- Keypad ----

void MetronomeView::showNumpadView() {
    // Stops the sound but leaves mIsPlaying set, so numpadDidClosed's resume() restarts it.
    if (mIsPlaying) stopMetronome();
    doModal(true);
    // The first key pressed replaces the tempo shown instead of adding to it.
    mIsVirginEdit = true;
    const Rect fb = mFrameView->bounds();
    const int top = static_cast<int>(mVolumeControl->frame().maxY());
    mNumpadView = makeWith<NumpadView>(static_cast<bool (NumpadView::*)(int, int, int, int, int)>(&NumpadView::initWithMode), 0,
                                       static_cast<int>(fb.width()), static_cast<int>(fb.height()), top, 0);
    if (!mNumpadView) return;
    mNumpadView->setDelegate(this);
    mFrameView->addSubview(mNumpadView);
    mNumpadView->show();
}

void MetronomeView::hideNumpadView() {
    if (!mNumpadView) return;
    mNumpadView->hide();
    // Anything below 40 counts as nothing sensible. A blank or "0" entry stored 0 through atoi,
    // and "35" falls below the range; either way the earlier tempo comes back.
    if (gSettings[kSettingMetronomeBPM].intValue() <= 39) {
        // Nothing sensible was typed: the tempo from before stays.
        gSettings.set(kSettingMetronomeBPM, Value(mLastBPM));
        MS::save();
        mLabelArray[1]->setText(std::to_string(mLastBPM));
        layoutLabels();
    }
    setDisplayBPMLabel(false);
    // Tells the wheel that tempo entry is over.
    NotificationCenter::defaultCenter().post(MetronomeWheelView::kNotifyTapFinished);
}

void MetronomeView::numpad(NumpadView* numpad, const std::string& keycode) {
    Label* label = mLabelArray[size_t(mEditIndex)].get();
    if (!label) return;
    if (keycode == LocalizedString("Done")) {
        // atoi of an empty or non-numeric text is 0, which hideNumpadView then undoes.
        gSettings.set(kSettingMetronomeBPM, Value(std::atoi(label->text().c_str())));
        hideNumpadView();
        // Read back after hideNumpadView, so a restored tempo is cached too.
        mBPM = MS::bpm();
        return;
    }
    const bool clear = keycode == LocalizedString("C");
    if (mIsVirginEdit) {
        mIsVirginEdit = false;
        label->setText("0");
    }
    if (clear) {
        label->setText("0");
    } else if (keycode.size() == 1 && keycode[0] >= '0' && keycode[0] <= '9') {
        // The digit is appended and reparsed, which drops a leading zero ("0" then "5" gives 5).
        // "20" then "9" gives 209, above 208, so the key is ignored and the label keeps "20".
        const long v = std::strtol((label->text() + keycode).c_str(), nullptr, 10);
        if (v > MS::kMaxBPM) return;   // refused key by key
        label->setText(std::to_string(v));
    }
    layoutLabels();
}

// The keypad has finished hiding: it is released after the current event, the controls come back,
// and playback resumes if it was on.
void MetronomeView::numpadDidClosed() {
    if (mNumpadView) {
        mNumpadView->setDelegate(nullptr);
        takeAway(mNumpadView);
    }
    doModal(false);
    resume();
}

void MetronomeView::setDisplayBPMLabel(bool editing) {
    Label* label = mLabelArray[1].get();
    if (!label) return;
    label->setBackgroundColor(editing ? tempoBlue() : Color::clear());
    label->setTextColor(editing ? Color::whiteColor() : tempoBlue());
}

// ---- Panels ----

int MetronomeView::anchoredPanelMargin() const {
    const double W = mLayoutView ? mLayoutView->bounds().width() : bounds().width();
    // Centres a picker-wide panel: W 320 and a picker width of 280 give a margin of 20 on each
    // side.
    return static_cast<int>((W - dimenInt("GENERAL_PICKER_WIDTH")) * 0.5);
}

// Converts a point in a control's own coordinates to the layout view's, where the panels are
// placed.
Point MetronomeView::inContent(const View* view, Point p) const { return view->convertPoint(p, mLayoutView.get()); }

void MetronomeView::openSubdivisionListView() {
    if (soundAudible()) playClickSound(1.0f);
    if (mIsPlaying) stopMetronome();
    const Rect b = mSubdivisionButton->bounds();
    // The list opens from the key's right edge, halfway down.
    const Point anchor = inContent(mSubdivisionButton.get(), Point(b.maxX(), b.midY()));
    mSubdivisionListView = makeWith<SubdivisionListView>(static_cast<bool (SubdivisionListView::*)(const Rect&, Point)>(
                                                             &SubdivisionListView::initWithFrame),
                                                         mLayoutView->bounds(), anchor);
    if (!mSubdivisionListView) return;
    mSubdivisionListView->setDelegate(this);
    mLayoutView->addSubview(mSubdivisionListView);
}

void MetronomeView::closeSubdivisionListView() {
    if (!mSubdivisionListView) return;
    mSubdivisionListView->setDelegate(nullptr);
    takeAway(mSubdivisionListView);
    doModal(false);
    resume();
}

void MetronomeView::openMeterListView() {
    if (mIsPlaying) stopMetronome();
    const Rect b = mMainLedScreen->bounds();
    const Point anchor = inContent(mMainLedScreen.get(), Point(b.midX(), b.midY()));
    const int m = anchoredPanelMargin();
    // The meter list is anchored on the display's centre, with equal side margins.
    mMeterListView = makeWith<MeterListView>(static_cast<bool (MeterListView::*)(const Rect&, int, int, Point)>(&MeterListView::initWithFrame),
                                             mLayoutView->bounds(), m, m, anchor);
    if (!mMeterListView) return;
    mMeterListView->setDelegate(this);
    mLayoutView->addSubview(mMeterListView);
}

void MetronomeView::closeMeterListView() {
    if (mMeterListView) {
        mMeterListView->setDelegate(nullptr);
        takeAway(mMeterListView);
    }
    doModal(false);
    resume();
}

void MetronomeView::openLoadView() {
    if (mIsPlaying) stopMetronome();
    const Rect b = mLoadButton->bounds();
    // Both setlist panels hang from the bottom middle of their key.
    const Point anchor = inContent(mLoadButton.get(), Point(b.midX(), b.maxY()));
    const int m = anchoredPanelMargin();
    mLoadView = makeWith<LoadView>(static_cast<bool (LoadView::*)(const Rect&, int, int, Point)>(&LoadView::initWithFrame),
                                   mLayoutView->bounds(), m, m, anchor);
    if (!mLoadView) return;
    mLoadView->setDelegate(this);
    mLayoutView->addSubview(mLoadView);
}

void MetronomeView::closeLoadView() {
    if (mLoadView) {
        mLoadView->setDelegate(nullptr);
        takeAway(mLoadView);
    }
    doModal(false);
    resume();
}

void MetronomeView::openSaveView() {
    if (mIsPlaying) stopMetronome();
    const Rect b = mSaveButton->bounds();
    const Point anchor = inContent(mSaveButton.get(), Point(b.midX(), b.maxY()));
    const int m = anchoredPanelMargin();
    mSaveView = makeWith<SaveView>(static_cast<bool (SaveView::*)(const Rect&, int, int, Point)>(&SaveView::initWithFrame),
                                   mLayoutView->bounds(), m, m, anchor);
    if (!mSaveView) return;
    mSaveView->setDelegate(this);
    mLayoutView->addSubview(mSaveView);
}

void MetronomeView::closeSaveView() {
    if (mSaveView) {
        mSaveView->setDelegate(nullptr);
        takeAway(mSaveView);
    }
    // The controls are turned back on and the keyboard close notice is posted only on the tablet.
    if (gIsIpad) {
        doModal(false);
        NotificationCenter::defaultCenter().post(SaveView::kNotifyCloseKeyboard);
    }
    resume();
}

void MetronomeView::subdivisionListView(SubdivisionListView*, bool changed) {
    // Only a real change redraws the labels and lights; either way the list closes and playback
    // resumes.
    if (changed) updateScreen();
    closeSubdivisionListView();
}

void MetronomeView::meterListView(MeterListView*, bool changed) {
    if (changed) updateScreen();
    closeMeterListView();
}

void MetronomeView::loadView(LoadView*, bool changed) {
    if (changed) {
        // The wheel animates to show the loaded tempo after the panel has closed.
        loadFromList();   // closes the panel
        if (mWheelView) mWheelView->animationWheel();
    } else {
        closeLoadView();
    }
}

void MetronomeView::saveView(SaveView*, bool) { closeSaveView(); }

// ---- Help ----

std::vector<BaseView::HelpTip> MetronomeView::helpTips() {
    std::vector<HelpTip> tips;
    // Until every control exists there are no tips, since their anchors cannot be computed.
    if (!mLayoutView || !mInfoButton || !mLoadButton || !mSaveButton || !mLockButton || !mStartStopButton || !mTapButton ||
        !mSubdivisionButton || !mWheelView || !mVolumeControl || !mLedFrameView)
        return tips;
    const bool pad = gIsIpad;
    auto bottomMid = [this](const View* v) {
        const Rect b = v->bounds();
        return inContent(v, Point(b.midX(), b.maxY()));
    };
    auto topMid = [this](const View* v) {
        const Rect b = v->bounds();
        return inContent(v, Point(b.midX(), b.minY()));
    };
    const Rect wb = mWheelView->bounds();
    const Point wheelPoint = inContent(mWheelView.get(), Point(wb.maxX() - wb.width() / 3, wb.midY()));
    const Point volume = inContent(mFrameView.get(), Point(mVolumeControl->getThumbMidX(), mVolumeControl->frame().maxY()));
    // Locked, the keys the lock holds still have nothing to say.
    const bool free = !mIsLocked;
    tips.push_back({LocalizedString("Tap for info & settings"), 2, pad ? 0.05f : 0.07f, bottomMid(mInfoButton.get()), free});
    tips.push_back({LocalizedString("Tap to open setlist"), 2, pad ? 0.38f : 0.48f, bottomMid(mLoadButton.get()), free});
    tips.push_back({LocalizedString("Tap to save setlist"), 2, 0.7f, bottomMid(mSaveButton.get()), free});
    tips.push_back({LocalizedString("Metronome: Tap to lock or unlock the tool"), 2, 0.98f, bottomMid(mLockButton.get())});
    tips.push_back({LocalizedString("Tap to start/stop the tool"), 4, pad ? 0.83f : 0.9f, topMid(mStartStopButton.get())});
    tips.push_back({LocalizedString("Tap multiple times for tap tempo"), 4, pad ? 0.17f : 0.1f, topMid(mTapButton.get()), free});
    tips.push_back({LocalizedString("Tap to change subdivision"), 2, pad ? 0.1f : 0.21f, bottomMid(mSubdivisionButton.get()), free});
    tips.push_back({LocalizedString("Rotate to change tempo"), 4, 0.8f, wheelPoint, free});
    // The thumb is what it points at: at the far left the subdivision key lies under it, and the
    // bubble turns to another side of it.
    const double thumb = mVolumeControl->frame().height();
    // The last field is a thumb-sized square just above the anchor, which the bubble keeps clear
    // of.
    tips.push_back({LocalizedString("Drag to change sound volume"), 2, 0.5f, Point(std::trunc(volume.x), volume.y), true,
                    Rect(std::trunc(volume.x) - thumb / 2, volume.y - thumb, thumb, thumb)});
    tips.push_back({LocalizedString(pad ? "Tap to show keyboard for manual input" : "Metronome_iPhone: Tap to show keyboard for manual input"),
                    2, pad ? 0.4f : 0.6f, bottomMid(mLedFrameView.get())});
    return tips;
}

std::vector<Rect> MetronomeView::helpReadingRects() {
    std::vector<Rect> out = BaseView::helpReadingRects();
    // The tempo numbers round the dial are read to set a tempo.
    if (mWheelView && !mWheelView->isHidden())
        for (const Rect& r : mWheelView->numeralFrames()) out.push_back(helpContainer()->convertRectFrom(r, mWheelView.get()));
    // So are the lights.
    for (const Rect& light : beatLightRects()) out.push_back(light);
    return out;
}

// Only lights that are shown count, converted into the help container's coordinates.
std::vector<Rect> MetronomeView::beatLightRects() {
    std::vector<Rect> out;
    auto lights = [&](const auto& nodes) {
        for (const auto& node : nodes)
            if (node && !node->isHidden()) out.push_back(helpContainer()->convertRectFrom(node->bounds(), node.get()));
    };
    lights(mNodeBlue);
    lights(mNodeOrange);
    return out;
}

std::vector<Rect> MetronomeView::helpKeptReadingRects() {
    // The lights of the beats and of their subdivisions, each of them by its middle (the one lit
    // tells where in the bar the beat is), and the time signature.
    std::vector<Rect> out;
    // Each light is inset by a quarter on each side, leaving its middle half.
    for (const Rect& light : beatLightRects()) out.push_back(light.insetBy(light.width() / 4, light.height() / 4));
    for (const auto& label : mMeterLabel)
        if (label && !label->isHidden() && !label->text().empty()) out.push_back(helpTextRect(label.get()));
    return out;
}

void MetronomeView::showHelp() {
    // The shared placement keeps the crowded top row readable; the volume tip then follows the thumb.
    BaseView::showHelp();
    // The offset 8 matches the volume tip's place in helpTips, counting from 0. slideVolume moves
    // the tooltip found here.
    mVolumeTooltip = dynamic_cast<TooltipView*>(helpContainer()->viewWithTag(kHelpTooltipFirstTag + 8));
}

void MetronomeView::hideHelp() {
    BaseView::hideHelp();
    // Cleared, so slideVolume no longer moves a tooltip that is gone.
    mVolumeTooltip = nullptr;
}
