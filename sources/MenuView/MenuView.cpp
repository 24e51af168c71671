/*
 * Builds the instrument menu and drives its opening and closing chains. initWithFrame lays out the
 * LED plate, the optional advertising slot, the wheel under its shutter and the flashlight button,
 * then puts everything in the closed, transparent state without animation. Each step of a chain
 * starts one named animation and records its name in mRunningStep; animationStopped moves on only
 * when that step ends, so show can turn a close round by starting a different step. Parts are
 * hidden by layer transforms, so layout works from rest frames computed from centre, bounds and
 * anchor.
 */
#include "MenuView/MenuView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/HoleScreenView.h"
#include "Common/InterfaceSounds.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "Common/Utilities.h"
#include "MenuView/MenuWheel.h"
#include "MenuView/ShutterView.h"
#include "app/ShellMessages.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

const Color kLedBlue = Color::rgb255(109, 160, 226);
// The native ad's content is this tall on every device.
constexpr double kNativeAdContentHeight = 132;

Size imageSize(const char* name) { return bundleImageSize(name, "MenuView"); }

// The frame a view has at rest, shown at `scale` about its anchor. The menu's parts are moved
// out of sight by translations, and the layout must not take those as their places.
Rect restFrame(const View& v, double scale = 1) {
    const Size s(v.bounds().width() * scale, v.bounds().height() * scale);
    const Point a = v.layer().anchorPoint();
    return Rect(v.center().x - a.x * s.width, v.center().y - a.y * s.height, s.width, s.height);
}
void setRestX(View& v, double x) {
    Rect r = restFrame(v);
    // The centre moves by the gap between the wanted and the current rest x; the transform is
    // kept.
    v.setCenter(Point(v.center().x + x - r.x(), v.center().y));
}
void setRestY(View& v, double y) {
    Rect r = restFrame(v);
    v.setCenter(Point(v.center().x, v.center().y + y - r.y()));
}
void setRestCenterX(View& v, double x) { setRestX(v, x - restFrame(v).width() / 2); }
void setRestCenterY(View& v, double y) { setRestY(v, y - restFrame(v).height() / 2); }

double screenTopMargin() {
    double top = dimenInt("MENU_LED_SCREEN_TOP_MARGIN");
    // Small screens and iPads halve the margin; this value keeps a fraction, while
    // rotateViewToOrientation floors it.
    if (UIDeviceHardware::isSmallScreen() || UIDeviceHardware::isIpad()) top /= 2.0;
    return top;
}

}  // namespace

std::string MenuView::toolNameKey(int item) {
    // An item without tool information gives an empty key.
    const ToolInfo* info = toolInfo(toolOfWheelItem(item));
    return info ? info->titleKey : "";
}

bool MenuView::initWithFrame(const Rect& frame, const Rect&) {
    if (!BaseView::initWithFrame(frame)) return false;
    observe(kNotifyCloseUnitPicker, [this](const Notification&) { updateSettingsChanged(); });
    observe(kDidReceiveNativeAd, [this](const Notification&) { didReceiveNativeAd(); });
    setTile(true);
    setBackgroundFile("menu_tile_background.png");
    setBackgroundColor(Color::clear());
    setClipsToBounds(true);
    initInfo();
    initImages();
    initSubviews();
    // An ad that arrived before the menu existed is placed now; later ones come through the
    // notification observed above.
    if (gNativeAdLoaded) didReceiveNativeAd();
    // Laid out upright, then made transparent and moved off screen without animation, so the first
    // show starts from the state Phase::Closed stands for.
    rotateViewToOrientation(1, false);
    setAlphaBackground(true, false);
    setPositionSubviews(true, false);
    return true;
}

void MenuView::initSubviews() {
    const Rect b = bounds();
    const double W = b.width();
    const double scale = Screen::main().scale();

    // The plate: 5.5 by 2.25 times the small hole image without its marker border.
    const Size hole = imageSize("led_screen_hole_small_ninepatch.png");
    // Subtracting 2 / scale takes one pixel off each side in points. A 42-point hole at scale 2
    // gives 41 times 5.5 = 225.5 wide and 41 times 2.25 = 92.25 high.
    const double plateW = (hole.width - 2 / scale) * 5.5, plateH = (hole.height - 2 / scale) * 2.25;
    mLedFrameView = make<LedScreenView>(Rect((W - plateW) / 2, screenTopMargin(), plateW, plateH));
    mLedFrameView->setUserInteractionEnabled(false);
    addSubview(mLedFrameView);

    mCodeFontSize = dimenInt("MENU_LED_TOOL_CODE_FONT_SIZE");
    mNameFontSize = dimenInt("MENU_LED_TOOL_NAME_FONT_SIZE");
    const Font codeFont = Font::named(gDigitFontName, mCodeFontSize);
    const Font nameFont = Font::named(gDigitFontName, mNameFontSize);
    const NinePatchSizes c = mLedFrameView->getContentSizes();
    const double L = c[kNinePatchLeft], T = c[kNinePatchTop], R = c[kNinePatchRight], B = c[kNinePatchBottom];
    const double inner = plateW - L - R;
    // The x works out to L - 5: the code label is the inner width shifted five points left of the
    // content area, at its top.
    mCodeRect = Rect(plateW - inner - R - 5, T, inner, codeFont.lineHeight());
    mNameRect = Rect(L, plateH - nameFont.lineHeight() - B, inner, nameFont.lineHeight());

    auto makePlateLabel = [&](const Rect& rect, const Font& font, TextAlignment alignment) {
        auto label = make<Label>(rect);
        label->setFont(font);
        label->setTextAlignment(alignment);
        label->setBackgroundColor(Color::clear());
        label->setOpaque(false);
        label->setTextColor(kLedBlue);
        // The LED glow.
        label->layer().setShadowColor(kLedBlue);
        label->layer().setShadowOffset(Size(0, 0));
        label->layer().setShadowRadius(5);
        label->layer().setShadowOpacity(0.8);
        // Without clipping the shadow glow spreads past the label's rectangle.
        label->setClipsToBounds(false);
        mLedFrameView->addSubview(label);
        return label;
    };
    mCodeLabel = makePlateLabel(mCodeRect, codeFont, TextAlignment::Right);
    mNameLabel = makePlateLabel(mNameRect, nameFont, TextAlignment::Left);

    // The advertising slot, on screens that are not small.
    if (!UIDeviceHardware::isSmallScreen()) {
        // The placeholder frame only lets the nine-patch report its content sizes; the real frame
        // is set below from them.
        mNativeAdFrame = make<LedScreenView>(Rect(0, 0, 100, 100));
        mNativeAdFrame->turnOffLightEffect();
        if (View* dots = mNativeAdFrame->mDotBackgroundView()) dots->setBackgroundColor(Color::black());
        mNativeAdFrame->setHidden(true);
        addSubview(mNativeAdFrame);
        const double A = dimenInt("MENU_NATIVE_AD_TOP_MARGIN");
        const double k = UIDeviceHardware::isIphone6xPlus() ? 2.5 : 1.0;
        const NinePatchSizes s = mNativeAdFrame->getContentSizes();
        const double sl = s[kNinePatchLeft], st = s[kNinePatchTop];
        // Inset A from the top and sides, widened by k a side on the 6x Plus. W 414, A 10, k 2.5
        // give x 7.5 and width 399.
        mNativeAdFrame->setFrame(Rect(A - k, A - 1, W - 2 * A + 2 * k, kNativeAdContentHeight + 2 * st + 2));
        const Size slot = mNativeAdFrame->bounds().size;
        mNativeAdContainer = make<View>(
            Rect(k + sl, st + 1, slot.width - 2 * (k + sl), slot.height - 2 * (st + 1)));
        mNativeAdContainer->setBackgroundColor(Color::black());
        mNativeAdFrame->addSubview(mNativeAdContainer);
    }

    // The wheel with the shutter over it, both the size of the face plate, shrunk to the
    // screen's width where the plate is wider.
    const Size plate = imageSize("menu_background.png");
    // A plate 414 wide on a 375-wide screen gives 375 / 414, about 0.906; the frames keep the full
    // size and the layer transforms apply the shrink.
    mWheelScale = plate.width > W ? W / plate.width : 1;
    const Rect wheelFrame(0, gScreenHeight - plate.height, plate.width, plate.height);
    mMenuWheel = std::make_shared<MenuWheel>();
    // A wheel that fails to initialise is dropped, and every later use checks mMenuWheel.
    if (!mMenuWheel->initWithFrame(wheelFrame, Rect(Point(0, 0), plate))) mMenuWheel.reset();
    if (mMenuWheel) addSubview(mMenuWheel);
    mShutterView = make<ShutterView>(wheelFrame);
    if (mShutterView) addSubview(mShutterView);

    // The flashlight button, half-way between the plate and the wheel.
    const Size flash = imageSize("button_flashlight.png");
    const bool hasFlash = flash.width > 0 && flash.height > 0;
    if (!hasFlash) TR_LOG("MenuView: the flashlight button is titled");
    // The picture holds both button states one above the other, so the button is half its height;
    // without it a titled 52-point square stands in.
    const Size flashSize = hasFlash ? Size(flash.width, flash.height / 2) : Size(52, 52);
    mFlashlightButton = Button::buttonWithType(ButtonType::Custom);
    mFlashlightButton->setFrame(Rect(Point(0, 0), flashSize));
    if (hasFlash) {
        Button* button = mFlashlightButton.get();
        withMenuPicture("button_flashlight.png", mFlashlightButton, [button](const ImagePtr& image) {
            setNamedBackgroundImage(*button, image, "button_flashlight.png");
        });
    } else {
        mFlashlightButton->setTitle("Light");
        mFlashlightButton->setTitleColor(kLedBlue);
    }
    mFlashlightButton->setBackgroundColor(Color::clear());
    // The handler holds the menu weakly, so the button the menu owns does not keep it alive.
    std::weak_ptr<View> weak = weak_from_this();
    mFlashlightButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<MenuView>(weak.lock())) self->onFlashlight();
    });
    addSubview(mFlashlightButton);
    // A first place only: rotateViewToOrientation, called from initWithFrame, places the button
    // again.
    mFlashlightButton->setCenter(Point(b.midX(), (wheelFrame.minY() + mLedFrameView->frame().maxY()) / 2));

    updateLabels(mMenuWheel ? mMenuWheel->getCurrentItem() : 0);
    // The plate was added first; bringing it forward keeps it above later subviews wherever they
    // overlap.
    bringSubviewToFront(mLedFrameView.get());
}

// ---- Plate ----

void MenuView::fitLabel(Label& label, const Rect& rect, double size) {
    // With the LED font the labels are neither reset nor fitted.
    if (gUseLedFont) return;
    label.setFont(Font::named(gDigitFontName, size));
    // False keeps the label's frame; only the font shrinks to fit the width.
    Utilities::sizeLabel(label, rect, false);
}

void MenuView::updateLabels(int item) {
    // Items outside 0 to kItemCount - 1 leave the plate as it is.
    if (item < 0 || item >= MenuWheel::kItemCount) return;
    // Two digits with a leading zero: item 0 shows "01", item 11 shows "12".
    if (mCodeLabel) mCodeLabel->setText(stringWithFormat("%.2d", item + 1));
    if (mNameLabel) mNameLabel->setText(LocalizedString(toolNameKey(item)));
    // A font shrunk for a long name grows back for a short one.
    if (mCodeLabel) fitLabel(*mCodeLabel, mCodeRect, mCodeFontSize);
    if (mNameLabel) fitLabel(*mNameLabel, mNameRect, mNameFontSize);
}

void MenuView::updateLabelsWithObject(const Value& item) {
    if (item.isNull()) return;
    updateLabels(item.intValue());
}

// ---- Chains ----

void MenuView::beginMenuAnimation(const std::string& animationId, double duration) {
    // Every step goes through here. The stop handler holds the menu weakly and hands each end to
    // animationStopped, where only the id of mRunningStep counts; starting from the current state
    // lets a turned-round step move from where the parts show.
    View::beginAnimations(animationId, nullptr);
    ViewPtr keep = sharedFromThis();
    View::setAnimationDelegate(keep);
    std::weak_ptr<View> weak = keep;
    View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void* ctx) {
        if (auto self = std::static_pointer_cast<MenuView>(weak.lock())) self->animationStopped(id, finished, ctx);
    });
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(duration);
}

void MenuView::setPositionSubviews(bool closed, bool animated) {
    const double H = gScreenHeight, W = gScreenWidth;
    if (animated) {
        if (menuSoundEnabled()) playMenuSlidedSound();
        // Recorded before the block begins, so this block's end is the one that moves the chain
        // on.
        mRunningStep = closed ? "menuDidTransitionClose" : "menuDidTransitionOpen";
        beginMenuAnimation(mRunningStep, kSlideDuration);
    }
    // Closing lifts the wheel and shutter a screen height, drops the plate and button a screen
    // height and moves the ad slot a screen width right; opening puts every transform back to
    // identity.
    const Transform3D up = closed ? Transform3D::translation(0, -H) : Transform3D();
    const Transform3D down = closed ? Transform3D::translation(0, H) : Transform3D();
    const Transform3D right = closed ? Transform3D::translation(W, 0) : Transform3D();
    // The wheel's scale is part of both transforms, so the shrink holds open and closed.
    const Transform3D wheelUp = Transform3D::scale(mWheelScale, mWheelScale).concat(up);
    if (mShutterView) mShutterView->setLayerTransform(wheelUp);
    if (mMenuWheel) mMenuWheel->setLayerTransform(wheelUp);
    if (mLedFrameView) mLedFrameView->setLayerTransform(down);
    if (mFlashlightButton) mFlashlightButton->setLayerTransform(down);
    if (mNativeAdFrame) mNativeAdFrame->setLayerTransform(right);
    if (animated) View::commitAnimations();
}

void MenuView::setAlphaBackground(bool transparent, bool animated) {
    if (animated) {
        mRunningStep = transparent ? "menuDidTransparent" : "menuDidOpaque";
        beginMenuAnimation(mRunningStep, kFadeDuration);
    }
    // Without animation this takes effect at once, as initWithFrame needs.
    setAlpha(transparent ? 0 : 1);
    if (animated) View::commitAnimations();
}

void MenuView::moveShutter(bool open) {
    mRunningStep = open ? "shutterDidOpen" : "shutterDidClose";
    // Without its shutter the chain goes straight on.
    if (!mShutterView) animationStopped(mRunningStep, true, nullptr);
    else if (open) mShutterView->openShutter();
    else mShutterView->closeShutter();
}

void MenuView::show() {
    if (mPhase == Phase::Opening || mPhase == Phase::Open) return;
    const bool closing = mPhase == Phase::Closing;
    mPhase = Phase::Opening;
    // The wheel stays busy from here until shutterDidOpen, so onOK cannot arrive mid-chain.
    if (mMenuWheel) mMenuWheel->setAnimating(true);
    // A close under way turns round at its step, from where its parts show now: the blades
    // open again, or the parts slide back in, or the menu fades back in.
    if (closing && mRunningStep == "shutterDidClose") moveShutter(true);
    else if (closing && mRunningStep == "menuDidTransitionClose") setPositionSubviews(false, true);
    else setAlphaBackground(false, true);
}

void MenuView::onFlashlight() {
    if (mMenuWheel) mMenuWheel->onFlashlight();
}

void MenuView::onOK(const Value& item) {
    // The wheel is busy until the menu is open, so only a stray call comes earlier.
    if (mPhase != Phase::Open) return;
    mPhase = Phase::Closing;
    // Choosing the flashlight does not count towards the tool switches read by
    // showInterstialAdAfter3ToolSwitches.
    if (item.intValue() != kToolFlashlight) ++gToolSwitchCount;
    // The instrument is created below the menu before the close starts, so it is there as the menu
    // fades.
    performOnShell([item](AppDelegateInterface& shell) { shell.precreateTool(item); });
    if (mShutterView) {
        // The reverse of what the end of shutterDidOpen sets up.
        mShutterView->showIrises();
        mShutterView->hideFakeRim();
    }
    moveShutter(false);
}

void MenuView::animationStopped(const std::string& animationId, bool, void*) {
    // Empty ids and the ends of steps already replaced are ignored; clearing first lets the next
    // step record its own name.
    if (animationId.empty() || animationId != mRunningStep) return;
    mRunningStep.clear();
    // Opening runs menuDidOpaque, menuDidTransitionOpen, shutterDidOpen; closing runs
    // shutterDidClose, menuDidTransitionClose, menuDidTransparent.
    if (animationId == "menuDidOpaque") {
        // The parts come on screen now: their pictures are there before the first frame shows them.
        loadMenuPictures();
        setPositionSubviews(false, true);
    } else if (animationId == "menuDidTransitionOpen") {
        blockMainThread(kPauseBeforeOpening);
        moveShutter(true);
    } else if (animationId == "shutterDidOpen") {
        mPhase = Phase::Open;
        if (mShutterView) {
            mShutterView->hideIrises();
            mShutterView->showFakeRim();
        }
        if (mMenuWheel) mMenuWheel->setAnimating(false);
        performOnShell([](AppDelegateInterface& shell) { shell.hideCurrentTool(); });
    } else if (animationId == "shutterDidClose") {
        blockMainThread(kPauseAfterClosing);
        setPositionSubviews(true, true);
    } else if (animationId == "menuDidTransitionClose") {
        setAlphaBackground(true, true);
    } else if (animationId == "menuDidTransparent") {
        // Closed is set before the menu leaves its superview, so isShown is false from here on.
        mPhase = Phase::Closed;
        performOnShell([](AppDelegateInterface& shell) { shell.resume(); });
        if (mMenuWheel) mMenuWheel->setAnimating(false);
        removeFromSuperview();
        performOnShell([](AppDelegateInterface& shell) { shell.showInterstialAdAfter3ToolSwitches(); });
    }
}

// ---- Layout ----

void MenuView::rotateViewToOrientation(int orientation, bool animated) {
    // Orientation 2 turns the whole view half a turn about its centre; other values return before
    // anything changes.
    if (orientation != 1 && orientation != 2) return;
    if (animated) beginMenuAnimation("menuDidRotate", 0.3);
    setBounds(Rect(0, 0, gScreenWidth, gScreenHeight));
    setTransform(AffineTransform::rotation(orientation == 1 ? 0 : M_PI));
    mViewOrientation = orientation;

    // The shutter's centre x, half the screen width, rounded.
    const double h = std::round(gScreenWidth * 0.5);
    // On iPad the wheel and shutter stand 20 points above the bottom edge.
    const double Tb = gIsIpad ? 20 : 0;
    const double Hb = bounds().height(), Wb = bounds().width();
    const double shutterH = mShutterView ? mShutterView->bounds().height() * mWheelScale : 0;
    if (mLedFrameView && mFlashlightButton) {
        View& plate = *mLedFrameView;
        View& button = *mFlashlightButton;
        if (gNativeAdLoaded) {
            const double S = dimenInt("MENU_LED_AND_FLASHLIGHT_BTN_SPACE");
            const double pw = restFrame(plate).width(), bw = restFrame(button).width();
            // Plate and button side by side with the gap S, the pair centred. W 375, S 20, plate
            // 225.5, button 52: floor(277.5) = 277, x = floor(78 / 2) = 39, button x = 375 - 39 -
            // 52 = 284.
            const double x = std::floor((Wb - S - std::floor(pw + bw)) / 2);
            setRestX(plate, x);
            setRestX(button, Wb - x - bw);
            const double slotBottom = mNativeAdFrame ? restFrame(*mNativeAdFrame).maxY() : 0;
            // Both are centred vertically midway between the ad slot's bottom and the shutter's
            // top.
            const double y = std::floor((std::floor(Hb - Tb - shutterH) + slotBottom) / 2);
            setRestCenterY(plate, y);
            setRestCenterY(button, y);
        } else {
            // Without an ad they stack centred: the plate at the top margin, the button midway
            // between the plate's bottom and the wheel's top past its rim.
            setRestCenterX(plate, Wb / 2);
            setRestCenterX(button, Wb / 2);
            double top = dimenInt("MENU_LED_SCREEN_TOP_MARGIN");
            if (UIDeviceHardware::isSmallScreen() || UIDeviceHardware::isIpad()) top = std::floor(top / 2);
            setRestY(plate, top);
            // The wheel's rest frame is taken at its scale because its transform shrinks it about
            // its anchor.
            const double wheelTop = mMenuWheel ? restFrame(*mMenuWheel, mWheelScale).minY() : Hb;
            const double rim = mMenuWheel ? mMenuWheel->rimOffset() * mWheelScale : 0;
            setRestCenterY(button, (wheelTop + rim + restFrame(plate).maxY()) / 2);
        }
    }
    if (mShutterView) {
        // The shutter's bottom sits Tb above the screen's bottom; the wheel shares its centre.
        mShutterView->setCenter(Point(h, Hb - Tb - shutterH / 2));
        if (mMenuWheel) mMenuWheel->setCenter(mShutterView->center());
    }
    setNeedsDisplay();
    if (animated) View::commitAnimations();
}

void MenuView::didReceiveNativeAd() {
    // Without a delegate there is no ad view; the slot is still shown or hidden by the flag.
    std::shared_ptr<View> ad = gAppDelegate ? gAppDelegate->menuNativeAdView() : nullptr;
    if (gNativeAdLoaded) {
        if (ad && mNativeAdContainer) {
            const Size s = mNativeAdContainer->bounds().size;
            ad->setCenter(Point(s.width / 2, s.height / 2));
            mNativeAdContainer->addSubview(ad);
        }
        if (mNativeAdFrame) mNativeAdFrame->setHidden(false);
    } else {
        if (mNativeAdFrame) mNativeAdFrame->setHidden(true);
        if (ad) ad->removeFromSuperview();
    }
    // Whether an ad is loaded changes where the plate and button go, so the layout runs again in
    // the current orientation.
    rotateViewToOrientation(mViewOrientation, false);
}

namespace {
// The factory makes a MenuView from the frame and bounds it receives, and is handed to
// MenuRegistrar when this file's statics are initialised.
MenuRegistrar gMenuRegistrar([](const Rect& frame, const Rect& bounds) -> std::shared_ptr<View> {
    return make<MenuView>(frame, bounds);
});
}  // namespace
