// The flashlight's Morse drawer: built behind the head and the body, opened by pulling the
// body down; the message, its code, the transmit button, and the progress of a transmission
// lit on both texts as the engine's events arrive.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/HoleScreenView.h"
#include "Common/InterfaceSounds.h"
#include "Common/QXMultiStateButton.h"
#include "Common/SettingsKeys.h"
#include "Common/UIDeviceHardware.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/foundation/Log.h"
#include "rhythm/Flashlight/FlashlightParts.h"
#include "rhythm/Flashlight/FlashlightView.h"

namespace {

// Light blue is the idle text colour and the lit colour; paintTexts switches the unlit text to
// dark blue while sending, so the light-blue lit part shows progress against it.
const Color kLightBlue = Color::rgb255(109, 160, 226);
const Color kDarkBlue = Color::rgb255(30, 60, 90);

// The code display's lit length and the message's highlight position, per transmission.
int gMorseLitLength = 0;
int gTextHighlight = 0;

// The 4.7-inch class has heights of its own.
int heightKey(const char* key, const char* key6x) { return dimenInt(UIDeviceHardware::isIphone6x() ? key6x : key); }

// Works byte by byte; the cast to unsigned char keeps bytes above 127 in the range std::toupper
// accepts.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A missing image is only logged: the null is returned, and callers such as shadowStrip and the
// shadow rotations must cope with it.
ImagePtr requireImage(const char* name) {
    ImagePtr image = loadImageWithName(name);
    if (!image) TR_LOG("Flashlight: image %s is missing", name);
    return image;
}

// Sized to the image, or 0×0 with no image, until layoutDrawer gives it a frame; it takes no
// touches, so drags reach the views beneath.
std::shared_ptr<ImageView> shadowStrip(const ImagePtr& image) {
    auto v = make<ImageView>(Rect(Point(0, 0), image ? image->size() : Size(0, 0)));
    v->setImage(image);
    v->setContentMode(ContentMode::ScaleToFill);
    v->setBackgroundColor(Color::clear());
    v->setOpaque(false);
    v->setUserInteractionEnabled(false);
    return v;
}

}  // namespace

// Both counters are file-scope, so every FlashlightView shares them; each update step resumes from
// them, and resetMorseProgress starts both from zero.
int FlashlightView::morseLitLength() { return gMorseLitLength; }
int FlashlightView::textHighlightPosition() { return gTextHighlight; }

void FlashlightView::resetMorseProgress() {
    gMorseLitLength = 0;
    gTextHighlight = 0;
}

// ---- Building ----

void FlashlightView::buildDrawer() {
    // The drawer is added to the layout before the transmit button and the shadows, so those draw
    // above it; the small frames given below are placeholders that layoutDrawer replaces at the
    // end.
    View& layout = *mLayoutView;
    const double W = layout.bounds().width(), H = layout.bounds().height();
    mDrawerView = make<StretchedImageView>(Rect(3, 0, W - 6, H));
    mDrawerView->setImageName("flashlight_morse_background.png");
    mDrawerView->setUserInteractionEnabled(true);
    layout.addSubview(mDrawerView);

    mTextScreenView = make<StretchedImageView>(Rect(0, 0, 100, 60));
    mTextScreenView->setImageName("flashlight_morse_text_screen.png");
    mTextScreenView->setUserInteractionEnabled(true);
    mDrawerView->addSubview(mTextScreenView);

    mCodeScreenView = make<LedScreenView>(Rect(0, 0, 100, 60));
    mDrawerView->addSubview(mCodeScreenView);

    mMorseTextTextView = make<MorseTextView>(Rect(0, 0, 80, 40));
    mMorseTextTextView->setFont(Font::named("MyLed-Digital", std::max(1, dimenInt("FLASHLIGHT_MORSE_TEXT_FONT_SIZE"))));
    mMorseTextTextView->setTextColor(kLightBlue);
    mMorseTextTextView->setLitColor(kLightBlue);
    mMorseTextTextView->setBackgroundColor(Color::clear());
    mMorseTextTextView->setOpaque(false);
    mMorseTextTextView->setReturnKeyType(ReturnKeyType::Done);
    mMorseTextTextView->setAutoresizingMask(Autoresizing::FlexibleWidth);
    mMorseTextTextView->setDelegate(this);
    mTextScreenView->addSubview(mMorseTextTextView);

    // The placeholder sits on top of the message view but takes no touches, so a tap on it reaches
    // the editable view beneath.
    mMorseTextHolderTextView = make<UICustomTextView>(Rect(0, 0, 80, 40));
    mMorseTextHolderTextView->setText(LocalizedString("Tap here to edit"));
    mMorseTextHolderTextView->setFont(Font::named(gDigitFontName, std::max(1, dimenInt("FLASHLIGHT_MORSE_TEXT_FONT_SIZE"))));
    mMorseTextHolderTextView->setTextColor(kLightBlue);
    mMorseTextHolderTextView->setBackgroundColor(Color::clear());
    mMorseTextHolderTextView->setOpaque(false);
    mMorseTextHolderTextView->setAlpha(0.5);
    mMorseTextHolderTextView->setEditable(false);
    mMorseTextHolderTextView->setUserInteractionEnabled(false);
    mMorseTextHolderTextView->setAutoresizingMask(Autoresizing::FlexibleWidth);
    mTextScreenView->addSubview(mMorseTextHolderTextView);

    // The code view is set to draw dots and dashes, not letters; it has the same delegate, but
    // each text callback checks the view's identity and ignores this one.
    mMorseCodeTextView = make<MorseTextView>(Rect(0, 0, 80, 40));
    mMorseCodeTextView->setFont(Font::named("MyLed-Digital", std::max(1, dimenInt("FLASHLIGHT_MORSE_CODE_FONT_SIZE"))));
    mMorseCodeTextView->setTextColor(kLightBlue);
    mMorseCodeTextView->setLitColor(kLightBlue);
    mMorseCodeTextView->setBackgroundColor(Color::clear());
    mMorseCodeTextView->setOpaque(false);
    mMorseCodeTextView->setEditable(false);
    mMorseCodeTextView->setDrawsMorseSymbols(true);
    mMorseCodeTextView->setAutoresizingMask(Autoresizing::FlexibleWidth);
    mMorseCodeTextView->setDelegate(this);
    mCodeScreenView->addSubview(mMorseCodeTextView);

    mTransmitButton = Button::buttonWithType(ButtonType::Custom);
    const ImagePtr key = requireImage("flashlight_morse_button_transmit.png");
    ::setBackgroundImage(*mTransmitButton, key);
    mTransmitButton->setBackgroundColor(Color::clear());
    mTransmitButton->setShowsTouchWhenHighlighted(false);
    mTransmitButton->titleLabel()->setFont(
        Font::named("EurostileLT-Demi", std::max(1, dimenInt("FLASHLIGHT_TRANSMIT_BUTTON_FONT_SIZE"))));
    mTransmitButton->setTitleColor(Color::whiteColor());
    mTransmitButton->setTitleColor(Color::rgb255(170, 170, 170), ControlState::Disabled);
    mTransmitButton->setTitle(upper(LocalizedString("Transmit")));
    // Disabled until textViewDidChange sees a non-empty message.
    mTransmitButton->setEnabled(false);
    // The handler holds the view weakly, so the button stored inside the view does not keep the
    // view alive; a tap after the view is gone does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    mTransmitButton->addTarget(ControlEvent::TouchUpInside, [weak](Control*) {
        if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->onToggleTransmit();
    });
    layout.addSubview(mTransmitButton);

    // Shadows: under the head, over the body's top edge, down both sides.
    const ImagePtr shade = requireImage("flashlight_morse_shadow.png");
    mHeadShadowView = shadowStrip(shade);
    layout.addSubview(mHeadShadowView);
    // One shadow picture serves all four edges: flipped for the body's top edge, and turned ±90°
    // for the sides.
    mBodyShadowView = shadowStrip(shade ? imageByVFlipping(shade) : nullptr);
    layout.addSubview(mBodyShadowView);
    mLeftShadowView = shadowStrip(shade ? imageRotatedByDegrees(shade, -90) : nullptr);
    layout.addSubview(mLeftShadowView);
    mRightShadowView = shadowStrip(shade ? imageRotatedByDegrees(shade, 90) : nullptr);
    layout.addSubview(mRightShadowView);
    layoutDrawer();
}

void FlashlightView::layoutDrawer() {
    if (!mDrawerView) return;
    const double W = mLayoutView->bounds().width(), H = mLayoutView->bounds().height();
    const double headH = mHeadView ? mHeadView->bounds().height() : 0;
    const double m = dimenInt("FLASHLIGHT_TEXT_VIEW_VMARGIN"), sp = dimenInt("FLASHLIGHT_MORSE_VIEW_SPACE");
    mDrawerView->setFrame(Rect(3, 0, W - 6, H));
    const double dw = mDrawerView->bounds().width();
    // Text screen, then code screen, each sp below the one above and m in from the drawer's sides;
    // for example dw 300 and m 10 give screens 280 wide at x 10.
    mTextScreenView->setFrame(Rect(m, headH + sp, dw - 2 * m, heightKey("FLASHLIGHT_TEXT_VIEW_BKGR_HEIGHT", "FLASHLIGHT_TEXT_VIEW_BKGR_HEIGHT_IPHONE6X")));
    mCodeScreenView->setFrame(Rect(m, mTextScreenView->frame().maxY() + sp, dw - 2 * m, heightKey("FLASHLIGHT_MORSE_VIEW_BKGR_HEIGHT", "FLASHLIGHT_MORSE_VIEW_BKGR_HEIGHT_IPHONE6X")));
    // The code screen's nine-patch insets are applied to all three text views, and each size is
    // kept at 0 or more when the insets exceed the screen.
    const NinePatchSizes insets = mCodeScreenView->getContentSizes();
    const double ix = insets[kNinePatchLeft], iy = insets[kNinePatchTop];
    auto inset = [ix, iy](const View& parent) {
        const Size s = parent.bounds().size;
        return Rect(ix, iy, std::max(0.0, s.width - 2 * ix), std::max(0.0, s.height - 2 * iy));
    };
    mMorseTextTextView->setFrame(inset(*mTextScreenView));
    mMorseTextHolderTextView->setFrame(inset(*mTextScreenView));
    mMorseCodeTextView->setFrame(inset(*mCodeScreenView));

    const ImagePtr key = loadImageWithName("flashlight_morse_button_transmit.png");
    const Size keySize = key ? key->size() : Size(120, 80);
    const double titleW = mTransmitButton->titleLabel()->font().advance(mTransmitButton->currentTitle());
    // Width is at least the key image's, widened to fit the title plus 4·sp; for example a 120×80
    // key, a title 130 wide and sp 5 give bw = max(120, 150) = 150 and bh = 40.
    const double bw = std::max(keySize.width, std::ceil(titleW + 4 * sp));
    const double bh = std::round(keySize.height / 2);
    mTransmitButton->setFrame(Rect(std::trunc((W - bw) / 2), mCodeScreenView->frame().maxY() + sp, bw, bh));
    // The body's top when the drawer is fully open: sp below the transmit button. openMorseMode
    // and panningBody move the body to it.
    mMorseOffset = static_cast<int>(sp + mTransmitButton->frame().maxY());

    // The shadow's thickness is the picture's height; the side strips use it as their width
    // because their pictures are turned.
    const Size shade = mHeadShadowView->image() ? mHeadShadowView->image()->size() : Size(0, 0);
    mHeadShadowView->setFrame(Rect(0, headH, W, shade.height));
    mLeftShadowView->setFrame(Rect(0, 0, shade.height, H));
    mRightShadowView->setFrame(Rect(W - shade.height, 0, shade.height, H));
    mBodyShadowView->setFrame(Rect(0, 0, W, shade.height));
}

// ---- Opening and closing ----

bool FlashlightView::isMorseDrawerOpen() const {
    // Half-point tolerance, so a body top that differs from the head's height only in its last
    // bits still counts as closed.
    return mBodyView && mHeadView && mBodyView->frame().y() > mHeadView->bounds().height() + 0.5;
}

// Every body move also relays out the views that follow the body, including moves made inside an
// animation block.
void FlashlightView::setBodyTop(double y) {
    setY(*mBodyView, y);
    relayoutComponents();
}

void FlashlightView::openMorseMode(bool open, double duration) {
    if (!mBodyView || !mHeadView) return;
    const double top = mBodyView->frame().y(), headBottom = mHeadView->frame().maxY();
    std::weak_ptr<View> weak = weak_from_this();
    // (Open as isMorseDrawerOpen says: where the head is a fraction of a point high, the 5.5-inch
    // phone's, the closed body's top differs from the head's bottom in the last bits, and a
    // strict comparison closed a closed drawer, putting the light out.)
    auto moveTo = [this, weak, duration](double y) {
        // No animation without a window or with a zero or negative duration: the body is placed at
        // once.
        if (duration <= 0 || !window()) {
            setBodyTop(y);
            return;
        }
        View::animate(duration, [weak, y] {
            if (auto v = std::static_pointer_cast<FlashlightView>(weak.lock())) v->setBodyTop(y);
        });
    };
    if (open) {
        // Opening only moves a body that stands above the open position; one already lower is left
        // alone.
        if (top < mMorseOffset) moveTo(mMorseOffset);
    } else if (isMorseDrawerOpen()) {
        moveTo(headBottom);
        if (mMorseTextTextView && mMorseTextTextView->isFirstResponder()) mMorseTextTextView->resignFirstResponder();
        toggleSwitch(false);
    }
}

void FlashlightView::relayoutComponents() {
    if (!mBodyView) return;
    // Closed, the body covers the drawer whole: it is not shown (nor read, nor pointed at).
    const bool covered = !isMorseDrawerOpen();
    if (mDrawerView) mDrawerView->setHidden(covered);
    if (mTransmitButton) mTransmitButton->setHidden(covered);
    // The info and menu buttons ride on the body's bottom edge, and the body shadow sits just
    // above its top.
    const double bottom = mBodyView->frame().maxY() - dimenInt("GENERAL_BUTTON_VMARGIN");
    if (mInfoButton) setY(*mInfoButton, bottom - mInfoButton->bounds().height());
    if (mMenuButton) setY(*mMenuButton, bottom - mMenuButton->bounds().height());
    if (mBodyShadowView) setY(*mBodyShadowView, mBodyView->frame().y() - mBodyShadowView->bounds().height());
    relayoutHelp();
}

void FlashlightView::panningBody(PanGestureRecognizer& pan) {
    if (!mBodyView || !mHeadView) return;
    const double headBottom = mHeadView->frame().maxY();
    const Point t = pan.translationInView(this);
    switch (pan.state()) {
    case GestureState::Began:
        mStartPos = mBodyView->frame().y();
        // The start position is taken only when the drag begins; the Changed case then moves the
        // body at once.
        [[fallthrough]];
    case GestureState::Changed:
        // The upper bound is raised to headBottom when mMorseOffset is smaller, because std::clamp
        // requires its low bound to be no greater than its high bound.
        setBodyTop(std::clamp(mStartPos + t.y, headBottom, std::max(headBottom, static_cast<double>(mMorseOffset))));
        break;
    case GestureState::Ended:
    case GestureState::Cancelled: {
        const double v = pan.velocityInView(this).y;
        const int q = mMorseOffset / 3;
        // A flick faster than 300 pt/s opens if the drag ended at or below its start; a slower
        // drag opens unless lifted by more than a third of mMorseOffset. For example, with an
        // offset of 300, q is 100: a drag of −80 opens and −120 closes.
        const bool open = std::fabs(v) > 300 ? t.y >= 0 : t.y >= -q;
        openMorseMode(open, 0.25);
        // Opening switches to Morse mode with the torch off; closing returns to steady mode with
        // the switch showing the torch's state.
        mStrobe = open ? kModeMorse : kModeSteady;
        if (open) {
            mTorchOn = false;
            toggleSwitch(false);
        } else {
            toggleSwitch(mTorchOn);
        }
        setStrobeConfig(mStrobe, true);
        break;
    }
    default: break;
    }
}

// ---- Text entry ----

bool FlashlightView::shouldChangeTextInRange(TextView& textView, TextRange range, const std::string& replacement) {
    // The Done key ends editing instead of inserting a line break.
    if (replacement == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    // The keyboard's shortcut that turns a double blank into a full stop.
    if (replacement == ". " && range.length == 1) return false;
    return true;
}

// The whole message is encoded again on each edit, and Transmit is enabled only while the message
// is non-empty.
void FlashlightView::textViewDidChange(TextView& textView) {
    if (&textView != mMorseTextTextView.get()) return;
    const std::string& message = textView.text();
    if (mTransmitButton) mTransmitButton->setEnabled(!message.empty());
    if (mMorseCodeTextView) mMorseCodeTextView->setText(MorseCode::textToMorseCode(message));
}

void FlashlightView::textViewDidBeginEditing(TextView& textView) {
    if (&textView != mMorseTextTextView.get()) return;
    if (mMorseTextHolderTextView) mMorseTextHolderTextView->setHidden(true);
    mMorseTextTextView->setTextColor(kLightBlue);
    // Editing starts from an unlit message, with the placeholder gone.
    mMorseTextTextView->setLitLength(0);
}

void FlashlightView::textViewDidEndEditing(TextView& textView) {
    if (&textView != mMorseTextTextView.get()) return;
    // The placeholder comes back only over an empty message.
    if (mMorseTextHolderTextView) mMorseTextHolderTextView->setHidden(!textView.text().empty());
}

// ---- Transmission ----

void FlashlightView::onToggleTransmit() { onToggleTorch(); }

// Both texts restart unlit, dark while sending and light otherwise.
void FlashlightView::paintTexts(bool transmitting) {
    for (MorseTextView* v : {mMorseTextTextView.get(), mMorseCodeTextView.get()}) {
        if (!v) continue;
        v->setTextColor(transmitting ? kDarkBlue : kLightBlue);
        v->setLitLength(0);
    }
}

void FlashlightView::updateTextViewState() { paintTexts(mTorchOn); }

void FlashlightView::updateTransmitButtonState() {
    if (mTransmitButton) mTransmitButton->setTitle(upper(LocalizedString(mTorchOn ? "Stop" : "Transmit")));
    if (mMorseTextTextView) {
        // While sending, the keyboard is dismissed and editing is blocked, so the message stays
        // the same under the highlight.
        if (mTorchOn && mMorseTextTextView->isFirstResponder()) mMorseTextTextView->resignFirstResponder();
        mMorseTextTextView->setEditable(!mTorchOn);
    }
}

void FlashlightView::updateTransmittingMorseView() {
    if (!mMorseCodeTextView) return;
    const std::string& code = mMorseCodeTextView->text();
    const int n = static_cast<int>(code.size());
    // At or past the end, a new pass starts from 0. Each step skips blanks, lights one symbol and
    // then one trailing blank: for ".- ." from 0 the steps give 1, then 3, then 4.
    int lit = gMorseLitLength >= n ? 0 : gMorseLitLength;
    // Through the dot, dash or word gap being sent and the blank after it.
    while (lit < n && code[static_cast<size_t>(lit)] == ' ') ++lit;
    if (lit < n) ++lit;
    if (lit < n && code[static_cast<size_t>(lit)] == ' ') ++lit;
    gMorseLitLength = lit;
    mMorseCodeTextView->setLitLength(static_cast<size_t>(lit));
}

void FlashlightView::updateTransmittingTextView() {
    if (!mMorseTextTextView) return;
    // Counts code points, which is the unit setLitLength uses, so multibyte letters are lit whole.
    const std::vector<uint32_t> chars = MorseCode::codePoints(mMorseTextTextView->text());
    const int n = static_cast<int>(chars.size());
    // The next character sent as dots and dashes: blanks and characters without a code are
    // passed over, so the highlight stays on the letter being sent.
    auto sent = [&](int i) {
        const uint32_t c = chars[static_cast<size_t>(i)];
        return c != ' ' && c != MorseCode::kWordSeparator && !MorseCode::codeOf(c).empty();
    };
    // The search runs forward from the last highlight and then wraps to the start; if no character
    // has a code, the highlight stays as it is. For "A B" the steps light 1, then 3, then 1 again.
    int j = gTextHighlight >= n ? 0 : gTextHighlight;
    int k = j;
    while (k < n && !sent(k)) ++k;
    if (k >= n) {
        for (k = 0; k < j && !sent(k); ++k) {}
        if (k >= j) return;
    }
    mMorseTextTextView->setLitLength(static_cast<size_t>(k + 1));
    gTextHighlight = k + 1;
}

void FlashlightView::morseEventLightOn(bool lightOn, bool newMorseCode, bool newCharacter) {
    toggleTorch(lightOn);
    updateStatusLed(lightOn);
    // The torch and status LED follow every event; the highlights and the sound change only in
    // Morse mode.
    if (mStrobe != kModeMorse) return;
    if (newMorseCode) updateTransmittingMorseView();
    if (newCharacter) updateTransmittingTextView();
    // The tone plays while the light is on and the sound setting is on; otherwise it is stopped
    // with a duration of 0.
    if (lightOn && gSettings[kSettingFlashlightMorseTransmissionSound].boolValue())
        startMorseSound();
    else
        stopMorseSound(0);
}

// When the message has been sent, the switch is turned off.
void FlashlightView::morseTransmissionFinished() { toggleSwitch(false); }
