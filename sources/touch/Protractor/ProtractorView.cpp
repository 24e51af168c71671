/*
 * Shows the protractor: a face bitmap, an arm and guide line turned about the middle of the bottom
 * edge, a two-row LED readout and buttons, all inside a layout view that the whole view turns into
 * landscape. Three angles are kept. mShownAngle is what the arm, the readout and the stored
 * setting show. mCurrentAngle is the finger-driven angle a drag starts from. mLastAngle is the
 * reference that protractorDragStep measures step crossings against. Drags turn the arm relative
 * to where they began, and taps toggle the line, open the keypad or cycle a unit.
 */
#include "touch/Protractor/ProtractorView.h"

#include <cmath>

#include "Common/AngleMath.h"
#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/TooltipView.h"
#include "app/SettingsStore.h"
#include "app/ToolRegistry.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "touch/Protractor/ProtractorFace.h"
#include "touch/Protractor/ProtractorMath.h"

using anglemath::kHalfPi;

namespace {
ToolRegistrar gRegistrar(kToolProtractor, {
    .makeController = [] { return std::static_pointer_cast<ViewController>(std::make_shared<ProtractorViewController>()); },
    .isToolView = [](View* v) { return dynamic_cast<ProtractorView*>(v) != nullptr; },
    .beforeRelease = {},
});

const Color kLedColor(109 / 255.0, 160 / 255.0, 226 / 255.0, 1);
constexpr const char* kHandImage = "protractor_hand.png";

// Sounds play only with the sound setting on and the output volume above zero.
bool soundAudible() { return gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0; }

// A same-coloured shadow with no offset makes the LED glow, and the bounds are not masked so the
// glow spreads past the label.
void styleLedLabel(Label& label, const Font& font) {
    label.setFont(font);
    label.setBackgroundColor(Color::clear());
    label.setOpaque(false);
    label.setTextColor(kLedColor);
    label.setNumberOfLines(0);
    Layer& layer = label.layer();
    layer.setShadowColor(kLedColor);
    layer.setShadowOffset(Size(0, 0));
    layer.setShadowRadius(5.0);
    layer.setShadowOpacity(0.8);
    layer.setMasksToBounds(false);
}

// The arm's turn: pi/2 points straight up; shrunk with the face where the face is.
AffineTransform armTurn(float angle, double scale = 1) {
    // The arm picture points up, so angle pi/2 leaves it unturned, while 0 and pi are quarter
    // turns in opposite directions.
    const AffineTransform turn = AffineTransform::rotation(static_cast<double>(angle) - kHalfPi);
    return scale == 1 ? turn : turn.scaled(scale, scale);
}
}  // namespace

// mNumpadView is only a weak reference. Clearing the delegate stops a keypad that still exists
// from calling back into this view.
ProtractorView::~ProtractorView() {
    if (auto pad = mNumpadView.lock()) pad->setDelegate(nullptr);
}

// initInfo runs before initSubviews because the arm, line, readout and help all use the shown
// angle it sets. Orientation 3 turns the view into landscape without animation.
bool ProtractorView::initWithFrame(const Rect& frame) {
    if (!BaseView::initWithFrame(frame)) return false;
    registerInstrumentObservers();
    setTile(true);
    setTag(kToolViewTag);
    initInfo();
    initSubviews();
    rotateViewToOrientation(3, false);
    prepareBannerAd();
    return true;
}

void ProtractorView::initInfo() {
    const Value& stored = gSettings[kProtractorLastAngle];
    mShownAngle = protractorStoredAngle();
    // A stored value that is not a number, or that protractorStoredAngle changed, is logged and
    // written back. For example, 4.0 is stored back as pi and NaN as pi/2.
    if (!stored.isNumber() || static_cast<float>(stored.doubleValue()) != mShownAngle) {
        TR_LOG("Protractor: stored angle %s cannot be shown, %.4f instead",
               stored.isNumber() ? storedValueText(stored).c_str() : "(none)", static_cast<double>(mShownAngle));
        gSettings.set(kProtractorLastAngle, Value(mShownAngle));
    }
    // All three angles start equal, so the first drag counts no step.
    mLastAngle = mCurrentAngle = mShownAngle;
    mIsLocked = false;
    mHasDownPoint = false;
}

std::shared_ptr<Button> ProtractorView::twoStateButton(const char* imageName) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setBackgroundColor(Color::clear());
    const ImagePtr image = loadImageWithName(imageName);
    if (!image) TR_LOG("Protractor: image %s is missing", imageName);
    ::setBackgroundImage(*button, image);
    // The image holds both states stacked, so the frame takes its full width and half its height.
    // A missing image gives a zero-size button.
    const Size s = image ? Size(image->size().width, image->size().height / 2) : Size(0, 0);
    button->setFrame(Rect(Point(0, 0), s));
    return button;
}

Point ProtractorView::pivot() const {
    if (!mLayoutView) return Point(0, 0);
    // The middle of the layout view's bottom edge, about which the arm and line turn.
    return Point(mLayoutView->bounds().width() / 2, mLayoutView->bounds().height());
}

void ProtractorView::drawFace() {
    const ImagePtr face = createProtractorFace(protractorStoredUnit(kSettingProtractorPrimaryUnit),
                                               protractorStoredUnit(kSettingProtractorSecondaryUnit));
    // Counts every drawing, even when no image view is there to take it.
    ++mFaceDrawCount;
    if (!mProtractorView) return;
    mProtractorView->setImage(face);
    const Size s = face ? face->size() : Size(0, 0);
    const double H = mLayoutView ? mLayoutView->bounds().height() : s.height;
    // Placed flush with the bottom edge; without a layout view, y becomes 0.
    mProtractorView->setFrame(Rect(0, H - s.height, s.width, s.height));
}

void ProtractorView::initSubviews() {
    createLayoutView();
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), H = layout.bounds().height();
    const int S = dimenInt("GENERAL_BUTTON_SPACE"), V = dimenInt("GENERAL_BUTTON_VMARGIN");
    std::weak_ptr<View> weak = weak_from_this();
    // Wraps a member function for a button target. The view is held weakly, so buttons neither
    // keep it alive nor call into it once it is gone.
    auto action = [weak](void (ProtractorView::*fn)()) {
        return [weak, fn](Control*) {
            if (auto self = std::static_pointer_cast<ProtractorView>(weak.lock())) ((*self).*fn)();
        };
    };

    mProtractorView = make<ImageView>(Rect(0, 0, W, H));
    mProtractorView->setBackgroundColor(Color::clear());
    mProtractorView->setOpaque(false);
    layout.addSubview(mProtractorView);
    drawFace();

    // The arm: the picture inside its marks, turned upright, its right end on the pivot.
    const ImagePtr framed = loadImageWithName(kHandImage);
    if (!framed) TR_LOG("Protractor: image %s is missing", kHandImage);
    ImagePtr arm;
    if (framed) {
        // The right cap of the marks gives the distance along the arm at which armTip places its
        // point. Trimming the 1-pixel border drops the marks, and half the trimmed height, taken
        // before the 90-degree turn, is the circle's radius.
        const NinePatchSizes caps = getNinePatchCapSizes(framed);
        mHandCenterRadius = static_cast<float>(caps[kNinePatchRight]);
        const ImagePtr picture = imageByTrim1PixelBorder(framed);
        mHandCircleRadius = picture ? static_cast<float>(picture->size().height / 2) : 0.0f;
        arm = picture ? imageRotatedByDegrees(picture, 90) : nullptr;
        if (arm) arm->setName(kHandImage);  // scripts find the arm by its bundle name
    }
    const Size as = arm ? arm->size() : Size(0, 0);
    // The arm is centred on the pivot's x with its bottom on the baseline. The bottom-centre
    // anchor makes every turn and scale happen about the pivot.
    mHandView = make<ImageView>(Rect(W / 2 - as.width / 2, H - as.height, as.width, as.height));
    mHandView->setImage(arm);
    mHandView->setBackgroundColor(Color::clear());
    mHandView->setOpaque(false);
    mHandView->layer().setAnchorPoint(Point(0.5, 1.0));
    // The arm shrinks with the face. The guide line keeps scale 1 because it must reach the
    // screen's corners.
    mArmScale = protractorFitScale();
    mHandView->setTransform(armTurn(mShownAngle, mArmScale));
    layout.addSubview(mHandView);

    // The guide line reaches from the pivot to a top corner of the landscape screen.
    const double L = std::sqrt(std::pow(gScreenHeight / 2.0, 2) + std::pow(static_cast<double>(gScreenWidth), 2));
    // Example: a 480 x 320 landscape screen gives sqrt(240^2 + 320^2) = 400 points, the distance
    // to the farthest corner.
    mLineView = make<LineView>(Rect(W / 2 - 1.5, H - L, 3, L));
    mLineView->layer().setAnchorPoint(Point(0.5, 1.0));
    mLineView->setTransform(armTurn(mShownAngle));
    mLineView->setHidden(!gSettings[kSettingProtractorShowHandLine].boolValue());
    layout.insertSubviewBelow(mLineView, mHandView.get());

    // The readout: two rows in one LED screen.
    const ImagePtr hole = loadImageWithName(LedScreenView::kFrameImage);
    const Size holeSize = hole ? hole->size() : Size(0, 0);
    // The screen is 3.5 frame-image widths wide and two image heights tall, each height less 2
    // device pixels. For example, an image 40 points tall at scale 2 gives 2 * 39 = 78.
    const double ledW = 3.5 * holeSize.width;
    const double ledH = 2 * (holeSize.height - 2 / Screen::main().scale());
    mLedFrameView = make<LedScreenView>(Rect(dimenInt("PROTRACTOR_LED_SCREEN_LEFT_MARGIN"),
                                             dimenInt("PROTRACTOR_LED_SCREEN_TOP_MARGIN"), ledW, ledH));
    mLedFrameView->setUserInteractionEnabled(false);
    layout.addSubview(mLedFrameView);
    const Font valueFont = Font::named("MyLed-Digital", dimenInt("PROTRACTOR_LED_VALUE_FONT_SIZE"));
    const Font unitFont = Font::named("MyLed-Digital", dimenInt("PROTRACTOR_LED_UNIT_FONT_SIZE"));
    const NinePatchSizes insets = mLedFrameView->getContentSizes();
    const double c = insets[kNinePatchTop];
    const Size xValue = valueFont.measure("X"), xUnit = unitFont.measure("X");
    // Three equal gaps share the height left after both insets and the two rows of digits.
    // Example: ledH 78, c 6 and a digit height of 24 give g 6, with rows at y 12 and 42.
    const double g = (ledH - 2 * c - 2 * xValue.height) / 3;
    for (int r = 0; r < 2; ++r) {
        const double y = c + g + r * (g + xValue.height);
        auto value = make<UILabel_VerticalAlignmentSupported>(Rect(Point(0, y), xValue));
        styleLedLabel(*value, valueFont);
        auto unit = make<UILabel_VerticalAlignmentSupported>(Rect(Point(0, y + 2), xUnit));
        styleLedLabel(*unit, unitFont);
        mLedFrameView->addSubview(value);
        mLedFrameView->addSubview(unit);
        // Column 0 is the unit symbol and column 1 the digits; row 0 is the primary unit.
        mLabelArray[r] = {unit, value};
    }
    updateFontSize();
    updateToLabelsRad(mShownAngle);

    mMenuButton = twoStateButton("button_menu.png");
    Size b = mMenuButton->bounds().size;
    // Buttons run leftward from the top-right corner, each S plus its own width from the last.
    // With W 480, S 10 and 40-point buttons, menu sits at 430, info at 380 and lock at 330.
    mMenuButton->setFrame(Rect(W - (S + b.width), V, b.width, b.height));
    mMenuButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<ProtractorView>(weak.lock())) self->onMenu();
    });
    layout.addSubview(mMenuButton);

    mInfoButton = twoStateButton("button_info.png");
    b = mInfoButton->bounds().size;
    mInfoButton->setFrame(Rect(W - 2 * (S + b.width), V, b.width, b.height));
    mInfoButton->setTag(kSettingsButtonTag);
    mInfoButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto self = std::static_pointer_cast<ProtractorView>(weak.lock())) self->onInfo();
    });
    layout.addSubview(mInfoButton);

    mLockButton = twoStateButton("button_unlock.png");
    b = mLockButton->bounds().size;
    mLockButton->setFrame(Rect(W - 3 * (S + b.width), V, b.width, b.height));
    mLockButton->addTarget(ControlEvent::TouchUpInside, action(&ProtractorView::onToogleLock));
    layout.addSubview(mLockButton);

    mSwitchButton = twoStateButton("button_swap.png");
    b = mSwitchButton->bounds().size;
    mSwitchButton->setFrame(Rect(W / 2 - b.width / 2, H - b.height, b.width, b.height));
    mSwitchButton->addTarget(ControlEvent::TouchUpInside, action(&ProtractorView::onSwitch));
    layout.addSubview(mSwitchButton);

    // From the back: guide line, face, arm, readout, buttons.
    layout.insertSubviewBelow(mLineView, mProtractorView.get());

    // The swap bubble starts on the side matching the arm's half.
    mSwapTipLeft = mShownAngle <= static_cast<float>(kHalfPi);
    if (gSettings[kGeneralShowHelp].boolValue()) showHelp();
}

void ProtractorView::turnArm(float angle, bool animated) {
    if (!mHandView || !mLineView) return;
    if (animated) {
        View::beginAnimations("turn");
        View::setAnimationBeginsFromCurrentState(true);
        // Beginning from the current state lets a new turn start wherever a running one has
        // carried the arm.
        View::setAnimationDuration(kTurnDuration);
    }
    mHandView->setTransform(armTurn(angle, mArmScale));
    // The line takes the same turn as the arm, without the arm's scale.
    mLineView->setTransform(armTurn(angle));
    if (animated) View::commitAnimations();
}

void ProtractorView::layoutControls() {
    if (!mLayoutView || !mHandView || !mLineView) return;
    const double H = mLayoutView->bounds().height();
    const double W = mLayoutView->bounds().width();
    if (mProtractorView) setY(*mProtractorView, H - mProtractorView->frame().height());
    // The arm and the line always show the shown angle, whatever the finger's own angle is.
    for (View* v : {static_cast<View*>(mHandView.get()), static_cast<View*>(mLineView.get())}) {
        // The transform is cleared while the centre is set, then the turn is put back.
        v->setTransform(AffineTransform::identity());
        v->setCenter(Point(W / 2, H));
        v->setTransform(armTurn(mShownAngle, v == mHandView.get() ? mArmScale : 1));
    }
    if (mSwitchButton) setY(*mSwitchButton, H - mSwitchButton->frame().height());
    // A keypad is moved only while it is animating, so one still sliding in stays on the bottom
    // edge.
    if (auto pad = mNumpadView.lock(); pad && pad->isAnimating()) setY(*pad, H - pad->frame().height());
}

void ProtractorView::updateSettingsChanged() {
    // Redraws the face for the current units and resets all three angles to the stored one, so the
    // next drag counts no step for the change.
    drawFace();
    mShownAngle = protractorStoredAngle();
    mLastAngle = mCurrentAngle = mShownAngle;
    // Fonts come before the readout; both lay the labels out again.
    updateFontSize();
    updateToLabelsRad(mShownAngle);
    // The digits the keypad bubble points at moved.
    refreshHelp();
}

void ProtractorView::rotateViewToOrientation(int orientation, bool animated) {
    // Only orientations 3 and 4 are handled: 4 turns by -pi/2 and 3 by +pi/2. d is half the
    // difference of the screen's sides, for example 80 for 480 and 320.
    if (orientation != 3 && orientation != 4) return;
    const double d = gScreenHeight / 2 - gScreenWidth / 2;
    if (animated) {
        View::beginAnimations("rotate");
        View::setAnimationBeginsFromCurrentState(true);
        View::setAnimationDuration(0.5);
    }
    mViewOrientation = orientation;
    setTransform(AffineTransform::rotation(orientation == 4 ? -kHalfPi : kHalfPi)
                     .concat(AffineTransform::translation(-d, d)));
    if (animated) View::commitAnimations();
}

// ---- Readout ----

void ProtractorView::updateToLabelsRad(float angle) {
    const int units[2] = {protractorStoredUnit(kSettingProtractorPrimaryUnit),
                          protractorStoredUnit(kSettingProtractorSecondaryUnit)};
    for (int r = 0; r < 2; ++r) {
        if (!mLabelArray[r][0]) continue;
        mLabelArray[r][0]->setText(protractorUnitSymbol(units[r]));
        // While a row is being typed into it shows the text, not the angle.
        if (mEditing && (r == 0) == mEditPrimary) continue;
        mLabelArray[r][1]->setText(protractorReadout(angle, units[r]));
    }
    layoutLabels();
}

void ProtractorView::updateFontSize() {
    const int units[2] = {protractorStoredUnit(kSettingProtractorPrimaryUnit),
                          protractorStoredUnit(kSettingProtractorSecondaryUnit)};
    for (int r = 0; r < 2; ++r) {
        if (!mLabelArray[r][0]) continue;
        // The degree sign gets the larger unit font, and the letter symbols get the small one.
        const char* key = units[r] == kAngleUnitDegree ? "SURFACE_LEVEL_LED_UNIT_FONT_SIZE"
                                                        : "SURFACE_LEVEL_LED_UNIT_SMALL_FONT_SIZE";
        mLabelArray[r][0]->setFont(Font::named("MyLed-Digital", dimenInt(key)));
    }
    layoutLabels();
}

void ProtractorView::layoutLabels() {
    if (!mLedFrameView) return;
    const NinePatchSizes insets = mLedFrameView->getContentSizes();
    // Labels are right-aligned. The unit ends 2 points inside the inset at index 3 of the frame's
    // content sizes, and the digits sit left of it by 5 points on iPad or 3 elsewhere.
    const double gap = gIsIpad ? 5 : 3;
    for (int r = 0; r < 2; ++r) {
        if (!mLabelArray[r][0]) continue;
        Label& unit = *mLabelArray[r][0];
        Label& value = *mLabelArray[r][1];
        Rect f = unit.frame();
        // Widened to 500 points before sizeToFit, so the fit is not held to the previous, narrower
        // width.
        unit.setFrame(Rect(f.origin, Size(500, f.height())));
        unit.sizeToFit();
        f = unit.frame();
        unit.setFrame(Rect(mLedFrameView->bounds().width() - insets[3] - 2 - f.width(), f.y(), f.width(), f.height()));
        f = value.frame();
        value.setFrame(Rect(f.origin, Size(500, f.height())));
        value.sizeToFit();
        f = value.frame();
        value.setFrame(Rect(unit.frame().minX() - gap - f.width(), f.y(), f.width(), f.height()));
    }
}

// ---- Buttons ----

void ProtractorView::onToogleLock() {
    // mIsLocked stops drags in onTouchDown and onTouchMove only. Buttons and taps are not checked
    // against it.
    if (soundAudible()) playLockSound();
    mIsLocked = !mIsLocked;
    ::setBackgroundImage(*mLockButton, loadImageWithName(mIsLocked ? "button_lock.png" : "button_unlock.png"));
}

void ProtractorView::onSwitch() {
    if (soundAudible()) playTickSound(1.0f);
    // Swaps the validated units, so an invalid stored value is swapped as its default.
    // updateSettingsChanged then draws the face with its two scales exchanged.
    const int primary = protractorStoredUnit(kSettingProtractorPrimaryUnit);
    const int secondary = protractorStoredUnit(kSettingProtractorSecondaryUnit);
    gSettings.set(kSettingProtractorPrimaryUnit, Value(secondary));
    gSettings.set(kSettingProtractorSecondaryUnit, Value(primary));
    updateSettingsChanged();
}

// ---- Help ----

BaseView::HelpTip ProtractorView::armTip(float a) const {
    const Point c = pivot();
    const double r = mHandCenterRadius * mArmScale, R = mHandCircleRadius * mArmScale;
    // The point lies r along the arm from the pivot, with 0 at the left, and is truncated.
    // Example: pivot (240, 320), r 100 and a = pi/2 give (240, 220).
    const Point P(std::trunc(c.x - r * std::cos(a)), std::trunc(c.y - r * std::sin(a)));
    const float deg = radiansToDegrees(a);
    HelpTip tip{LocalizedString("Tap to show/hide the dashed line. Drag to change the angle"), 4, 0.5f, Point()};
    // Below 30 or from 150 degrees, the bubble sits R above the point. Between 30 and 90 it sits R
    // to the right, and between 90 and 150 R to the left.
    if (deg < 30 || deg >= 150) {
        tip.position = Point(P.x, P.y - R);
    } else if (deg < 90) {
        tip.anchorType = 1;
        tip.position = Point(P.x + R, P.y);
    } else {
        tip.anchorType = 3;
        tip.position = Point(P.x - R, P.y);
    }
    return tip;
}

BaseView::HelpTip ProtractorView::swapTip(bool left) const {
    const Rect s = mSwitchButton ? mSwitchButton->frame() : Rect();
    // With left set, the bubble is anchored on the button's right edge, otherwise on its left
    // edge, at mid-height.
    return {LocalizedString("Tap to swap between 2 units"), left ? 1 : 3, 0.5f,
            Point(left ? s.maxX() : s.minX(), s.midY())};
}

std::vector<BaseView::HelpTip> ProtractorView::helpTips() {
    std::vector<HelpTip> tips;
    // No tips are built until every view they point at exists.
    if (!mLayoutView || !mHandView || !mLockButton || !mInfoButton || !mLedFrameView || !mLabelArray[1][1]) return tips;
    // Building the tips resets the swap side to the plain half test, without relayoutHelp's
    // hysteresis.
    mSwapTipLeft = mShownAngle <= static_cast<float>(kHalfPi);
    tips.push_back(armTip(mShownAngle));
    tips.push_back(swapTip(mSwapTipLeft));
    const Rect lock = mLockButton->frame(), info = mInfoButton->frame();
    tips.push_back({LocalizedString("Tap to lock or unlock the tool"), 3, 0.5f, Point(lock.minX(), lock.midY())});
    tips.push_back({LocalizedString("Tap for info & settings"), 2, 0.5f, Point(info.midX(), info.maxY())});
    // A tap on a row's digits opens the keypad, not one beside them: the arrow points at the lower
    // row's from the screen's edge.
    const Rect digits = mLabelArray[1][1]->superview()->convertRect(mLabelArray[1][1]->frame(), mLayoutView.get());
    tips.push_back({LocalizedString("Tap to show keyboard for manual input"), 2, 0.5f, Point(digits.midX(), digits.maxY()), true, digits});
    return tips;
}

void ProtractorView::showHelp() {
    BaseView::showHelp();
    if (auto pad = mNumpadView.lock()) mLayoutView->bringSubviewToFront(pad.get());
}

void ProtractorView::placeTip(int tag, const HelpTip& tip) {
    auto* bubble = dynamic_cast<TooltipView*>(mLayoutView->viewWithTag(tag));
    if (!bubble) return;
    // The anchor type is given only at creation. A bubble on the same side is just moved; one
    // whose side changes is replaced under the same tag.
    if (bubble->getAnchorType() == tip.anchorType) {
        bubble->setAnchorPosition(tip.position);
        return;
    }
    bubble->removeFromSuperview();
    auto fresh = makeWith<TooltipView>(&TooltipView::initWithMessage, tip.message, tip.anchorType, 0.5f, tip.position);
    if (!fresh) return;
    fresh->setTag(tag);
    mLayoutView->addSubview(fresh);
}

// Only the arm and swap bubbles follow the arm. The swap side turns off from 130 degrees and back
// on at 50 or below, so between those it keeps its last side.
void ProtractorView::relayoutHelp() {
    if (!mLayoutView) return;
    const float a = mShownAngle;
    placeTip(kHelpTooltipFirstTag, armTip(a));
    // The swap bubble changes sides only well past the middle, so it does not flicker there.
    if (mSwapTipLeft && a >= degreesToRadians(130)) mSwapTipLeft = false;
    else if (!mSwapTipLeft && a <= degreesToRadians(50)) mSwapTipLeft = true;
    placeTip(kHelpTooltipFirstTag + 1, swapTip(mSwapTipLeft));
    if (auto pad = mNumpadView.lock()) mLayoutView->bringSubviewToFront(pad.get());
    updateHelpVisibility({kHelpTooltipFirstTag, kHelpTooltipFirstTag + 1});
}

// ---- Drag and taps ----

void ProtractorView::showAngle(float angle) {
    // The arm is turned without animation so it follows the finger, and the angle is stored on
    // every change.
    mShownAngle = protractorClampAngle(angle);
    updateToLabelsRad(mShownAngle);
    turnArm(mShownAngle, false);
    gSettings.set(kProtractorLastAngle, Value(mShownAngle));
}

void ProtractorView::onTouchDown(Point p) {
    // Cleared first, so a touch that starts locked or on the pivot leaves no stale start point.
    mHasDownPoint = false;
    if (mIsLocked || !mLayoutView) return;
    const Size size = mLayoutView->bounds().size;
    // A touch on the pivot has no direction: the next point off it starts the drag.
    if (!protractorAngleOfPoint(p, size.width, size.height)) return;
    mDownPoint = mCurrentPoint = p;
    mHasDownPoint = true;
}

void ProtractorView::onTouchMove(Point p) {
    if (mIsLocked || !mLayoutView) return;
    const Size size = mLayoutView->bounds().size;
    const std::optional<float> at = protractorAngleOfPoint(p, size.width, size.height);
    if (!at) return;
    // When the touch began on the pivot, the first point with a direction becomes the start, and
    // nothing turns yet.
    if (!mHasDownPoint) {
        mDownPoint = mCurrentPoint = p;
        mHasDownPoint = true;
        return;
    }
    mCurrentPoint = p;
    // mDownPoint is stored only after its angle was found, so the dereference has a value. The arm
    // turns by the finger's turn since the touch began: from 90 degrees, a finger moving from 60
    // to 75 gives 105.
    const float from = *protractorAngleOfPoint(mDownPoint, size.width, size.height);
    const float D = protractorClampAngle(mCurrentAngle + (*at - from));
    // Snap settings are read on every move, so a change takes effect at once.
    const ProtractorSnap snap = ProtractorSnap::fromSettings();
    const ProtractorStep step = protractorDragStep(D, mLastAngle, snap);
    if (step.crossed) {
        // The reference becomes the finger's angle, not the boundary shown.
        mLastAngle = D;
        if (soundAudible()) playTickSound(0.1f);
    }
    if (step.show) showAngle(step.shown);
    if (gSettings[kGeneralShowHelp].boolValue()) relayoutHelp();
}

void ProtractorView::onTouchUp(Point p) {
    // After a drag, mCurrentAngle takes the finger's unsnapped total turn. The next drag therefore
    // continues from the finger's angle even where snapping shows another.
    if (mIsMoved) {
        if (!mIsLocked && mHasDownPoint && mLayoutView) {
            const Size size = mLayoutView->bounds().size;
            const float from = *protractorAngleOfPoint(mDownPoint, size.width, size.height);
            const float to = *protractorAngleOfPoint(mCurrentPoint, size.width, size.height);
            mCurrentAngle = protractorClampAngle(mCurrentAngle + (to - from));
        }
        mHasDownPoint = false;
        // The arm let go: its bubbles, carried along, find their places among the others again.
        refreshHelp();
        return;
    }
    mHasDownPoint = false;
    if (!mLayoutView) return;
    View* layout = mLayoutView.get();
    auto frameIn = [layout](View* v) { return v->superview()->convertRect(v->frame(), layout); };
    // Taps are tried in order. The arm toggles and stores the line, a row's digits open the
    // keypad, and a row's unit area cycles the unit. Anything else closes an open keypad.
    if (mHandView && mHandView->frame().contains(p)) {
        const bool show = mLineView->isHidden();
        mLineView->setHidden(!show);
        gSettings.set(kSettingProtractorShowHandLine, Value(show));
        if (soundAudible()) playTickSound(1.0f);
        return;
    }
    for (int r = 0; r < 2; ++r) {
        if (!mLabelArray[r][1] || !frameIn(mLabelArray[r][1].get()).contains(p)) continue;
        // mEditPrimary is set first because beginEditting reads it. With the keypad already open,
        // showNumpadView does nothing and editing moves to this row.
        mEditPrimary = r == 0;
        showNumpadView();
        beginEditting();
        return;
    }
    for (int r = 0; r < 2; ++r) {
        if (!mLabelArray[r][0]) continue;
        const Rect f = frameIn(mLabelArray[r][0].get());
        // Twice the label's size: out to the left and away from the other row.
        const Rect area(f.x() - f.width(), r == 0 ? f.y() - f.height() : f.y(), 2 * f.width(), 2 * f.height());
        if (!area.contains(p)) continue;
        const char* key = r == 0 ? kSettingProtractorPrimaryUnit : kSettingProtractorSecondaryUnit;
        gSettings.set(key, Value(protractorNextUnit(protractorStoredUnit(key))));
        updateSettingsChanged();
        if (soundAudible()) playClickSound(1.0f);
        return;
    }
    // With no keypad, hideNumpadView returns false, so no entry is ended.
    if (hideNumpadView()) endEditing();
}
