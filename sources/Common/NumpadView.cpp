/*
 * Builds and runs the slide-in keypad. keysForMode lists each layout's keys by cell. initWithMode
 * fixes the mode, the key area between the margins and the sound flag, then initSubviews sizes the
 * cells from the key nine-patch and places the buttons. Presses go through onButton to the
 * delegate by title, and a touch outside the key area reports Done. show and hide animate the
 * frame by one width or height; mAnimating blocks a new slide until animationStopped clears it,
 * and mHideOnceShown queues a hide for when a show ends.
 */
#include "Common/NumpadView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/ExtentionClasses/ViewExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/graphics/Canvas.h"

std::vector<NumpadView::Key> NumpadView::keysForMode(int mode) {
    // Row and column are cell indices, and a double key also covers the next cell down or right,
    // which is why none is listed there. In mode 0, "0" at row 4, column 1 also fills column 2,
    // and "C" at column 2 fills rows 0 and 1.
    if (mode == 0) {
        return {
            {0, 0, "1"}, {1, 0, "3"}, {2, 0, "5"}, {3, 0, "7"}, {4, 0, "9"},
            {0, 1, "2"}, {1, 1, "4"}, {2, 1, "6"}, {3, 1, "8"}, {4, 1, "0", false, true},
            {0, 2, "C", true, false}, {2, 2, "Done", true, false},
        };
    }
    return {
        {0, 0, "1"}, {1, 0, "4"}, {2, 0, "7"}, {3, 0, "0", false, true},
        {0, 1, "2"}, {1, 1, "5"}, {2, 1, "8"},
        {0, 2, "3"}, {1, 2, "6"}, {2, 2, "9"}, {3, 2, "."},
        {0, 3, "C", true, false}, {2, 3, "Done", true, false},
    };
}

bool NumpadView::initWithMode(int mode, int width, int height, int topMargin, int bottomMargin) {
    return initWithMode(mode, Rect(0, 0, width, height), topMargin, bottomMargin);
}

bool NumpadView::initWithMode(int mode, const Rect& frame, int topMargin, int bottomMargin) {
    if (!BaseView::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setHoldsTouches(true);
    // Starts hidden, so the first show is allowed; direction 0 means sliding from the bottom.
    setHidden(true);
    mNumpadMode = mode;
    const Size s = bounds().size;
    // For example, height 300 with margins 20 and 10 gives a key area at y 20 that is 270 high.
    mClientFrame = Rect(0, topMargin, s.width, s.height - topMargin - bottomMargin);
    mTransitionDirection = 0;
    // Taken once: switching the setting later does not change a keypad already made.
    mSoundEnable = gSettings[kGeneralSoundEnable].boolValue();
    mAnimating = false;
    initSubviews();
    return true;
}

void NumpadView::initSubviews() {
    const ImagePtr ninePatch = loadImageWithName(kKeyImage);
    const Size imageSize = ninePatch ? ninePatch->size() : Size();
    // Strips the nine-patch's one-pixel marker border on each side to get one cell; a missing
    // image gives 0 by 0 cells.
    const double w = std::max(0.0, imageSize.width - 2), h = std::max(0.0, imageSize.height - 2);
    const int fontSize = dimenInt("NUMPAD_VIEW_FONT_SIZE");
    const Font font("EurostileLT", fontSize > 0 ? fontSize : 24);

    const int rows = rowsForMode(mNumpadMode), columns = columnsForMode(mNumpadMode);
    const double areaW = mClientFrame.width(), areaH = mClientFrame.height();
    // Vertical gap, for example areaH 270, 5 rows, h 40: trunc(70 / 6) = 11. Modes other than 0
    // reuse it as the horizontal gap.
    const double gv = std::trunc((areaH - rows * h) / (rows + 1));
    const double gh = mNumpadMode == 0 ? std::trunc((areaW - columns * w) / (columns + 1)) : gv;
    // Centres the columns: width 320, 3 columns of 80 and gaps of 20 give (320 - 280) / 2 = 20.
    const double x0 = (areaW - (columns * w + (columns - 1) * gh)) / 2;
    const double y0 = mClientFrame.y() + gv;

    // One picture per key size, shared by the keys of that size.
    const Size normal(w, h), tall(w, 2 * h + gv), wide(2 * w + gh, h);
    const ImagePtr normalImage = createBitmapFrom9PatchBitmap(ninePatch, normal);
    const ImagePtr tallImage = createBitmapFrom9PatchBitmap(ninePatch, tall);
    const ImagePtr wideImage = createBitmapFrom9PatchBitmap(ninePatch, wide);

    std::weak_ptr<View> weak = weak_from_this();
    for (const Key& key : keysForMode(mNumpadMode)) {
        const Size size = key.doubleHeight ? tall : key.doubleWidth ? wide : normal;
        const ImagePtr image = key.doubleHeight ? tallImage : key.doubleWidth ? wideImage : normalImage;
        // Each key sits at the area origin plus its index times one cell and one gap; a tall key's
        // height includes the gap it spans.
        auto button = make<Button>(Rect(x0 + key.column * (w + gh), y0 + key.row * (h + gv), size.width, size.height));
        // Tag 10 × column + row, for example row 3, column 2 gives 23.
        button->setTag(tagFor(key.row, key.column));
        const std::string title = (key.title == "C" || key.title == "Done") ? LocalizedString(key.title) : key.title;
        if (image) {
            button->setBackgroundImage(image, ControlState::Normal);
            // The pressed look is the same picture at 40% opacity.
            button->setBackgroundImage(imageByApplyingAlpha(image, 0.4), ControlState::Highlighted);
        }
        button->setTitleColor(Color::white(1, 0.75), ControlState::Normal);
        button->setTitleColor(Color::white(1, 0.3), ControlState::Highlighted);
        // "Done" and translations of it must fit a key one cell wide.
        const double room = size.width - 6, textWidth = font.measure(title).width;
        // For example, font 24, title width 60, room 50 gives floor(24 × 50 / 60) = 20, never
        // below 8. The textWidth > 0 test keeps the division off zero.
        button->titleLabel()->setFont(textWidth > room && textWidth > 0
                                          ? Font("EurostileLT", std::max(8.0, std::floor(font.pointSize() * room / textWidth)))
                                          : font);
        button->setTitle(title, ControlState::Normal);
        button->setTitle(title, ControlState::Highlighted);
        // Fires on touch down, not on release; the weak capture keeps the buttons from keeping the
        // keypad alive.
        button->addTarget(ControlEvent::TouchDown, [weak](Control* sender) {
            if (auto self = std::static_pointer_cast<NumpadView>(weak.lock())) self->onButton(static_cast<Button*>(sender));
        });
        addSubview(button);
    }
}

void NumpadView::drawRect(Canvas& canvas, const Rect& rect) {
    // Only the key area; the margins stay transparent.
    canvas.fillRect(mClientFrame, Color::white(0, 0.78));
}

void NumpadView::onButton(Button* button) {
    if (!button) return;
    if (mSoundEnable) playBeepSound(1.0f);
    // The title sent is the shown one, so "C" and "Done" reach the delegate localised.
    if (mDelegate) mDelegate->numpad(this, button->titleForState(ControlState::Normal));
}

void NumpadView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    for (Touch* touch : touches) {
        // Only touches on the keypad view itself count, not those on its buttons; the first such
        // touch decides.
        if (touch->view() != this) continue;
        // A gap between keys is part of the key area: nothing.
        if (mClientFrame.contains(touch->locationInView(this))) return;
        if (mDelegate) mDelegate->numpad(this, LocalizedString("Done"));
        return;
    }
}

void NumpadView::animate(const std::string& animationId, double duration, double dx, double dy) {
    auto self = std::static_pointer_cast<NumpadView>(shared_from_this());
    std::weak_ptr<NumpadView> weak = self;
    View::beginAnimations(animationId);
    View::setAnimationDelegate(self);
    // The stop handler holds the keypad weakly, so a keypad released during a slide gets no
    // callback.
    View::setAnimationDidStopHandler([weak](const std::string& id, bool finished, void*) {
        if (auto numpad = weak.lock()) numpad->animationStopped(id, finished);
    });
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDuration(duration);
    Rect f = frame();
    f.origin.x += dx;
    f.origin.y += dy;
    // The frame set between begin and commit is the target the animation moves to.
    setFrame(f);
    View::commitAnimations();
}

bool NumpadView::show() {
    if (mAnimating || !isHidden()) return false;
    mAnimating = true;
    if (mSoundEnable) playSlideSound();
    const Size s = bounds().size;
    // Direction 1 starts one width off the left edge and slides right; direction 0 starts below
    // the superview and slides up; any other value animates a zero move, so animationStopped still
    // runs.
    if (mTransitionDirection == 1) setX(*this, -s.width);
    else if (mTransitionDirection == 0 && superview()) setY(*this, superview()->bounds().height());
    bringToFront(*this);
    setHidden(false);
    if (mTransitionDirection == 1) animate("show", kShowDuration, s.width, 0);
    else if (mTransitionDirection == 0) animate("show", kShowDuration, 0, -s.height);
    else animate("show", kShowDuration, 0, 0);
    return true;
}

bool NumpadView::hide() {
    if (mAnimating || isHidden()) return false;
    mAnimating = true;
    if (mSoundEnable) playSlideSound();
    const Size s = bounds().size;
    // Mirrors show: it slides back out the way it came.
    if (mTransitionDirection == 1) animate("hide", kHideDuration, -s.width, 0);
    else if (mTransitionDirection == 0) animate("hide", kHideDuration, 0, s.height);
    else animate("hide", kHideDuration, 0, 0);
    return true;
}

bool NumpadView::hideOnceShown() {
    if (hide()) return true;
    // A hide in progress also leaves the view unhidden, so the flag is set then too;
    // animationStopped clears it when that hide ends.
    if (mAnimating && !isHidden()) mHideOnceShown = true;
    return false;
}

void NumpadView::animationStopped(const std::string& animationId, bool finished) {
    // The finished flag is not used, so a cut-off slide ends the same way as a completed one.
    mAnimating = false;
    if (animationId == "show" && mHideOnceShown) {
        mHideOnceShown = false;
        // The queued hide starts only after the show has arrived.
        hide();
        return;
    }
    mHideOnceShown = false;
    if (animationId != "hide") return;
    // Hidden and reported only after a hide, never after a show.
    setHidden(true);
    if (mDelegate) mDelegate->numpadDidClosed();
}
