/*
 * Builds and animates the bubble that announces a finished timer slot. initWithTimerIDAndTimerCell
 * sizes it from the row's frame, widened by the frame image's top and bottom content insets and
 * stretched across the row's container. It then builds the message label over the padded area,
 * above a band two dismiss-font sizes high. show starts at half size and chains three scale steps
 * (1.2, 0.9, 1.0) through animationStopped. A tap stops the slot's alarm and runs the shrink; when
 * the shrink ends, the row is told and the bubble leaves its container, while mHiding blocks
 * further show phases and taps.
 */
#include "time/Timer/TimerAlertView.h"

#include <utility>

#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/graphics/Canvas.h"
#include "time/Timer/TimerCell.h"

bool TimerAlertView::initWithTimerIDAndTimerCell(int slot, TimerCell* cell) {
    mActiveIndex = slot;
    const ImagePtr image = loadImageWithName(kFrameImage);
    mContentSizes = image ? getNinePatchContentSizes(image) : NinePatchSizes{};
    Rect frame;
    if (cell) {
        const Rect f = cell->frame();
        const double width = cell->superview() ? cell->superview()->bounds().width() : f.width();
        // Example: a row at y 100 and 60 high, with insets top 10 and bottom 12, gives a bubble at
        // y 90 and 82 high, so the frame's padding sits around the row.
        frame = Rect(0, f.y() - mContentSizes[kNinePatchTop], width, f.height() + mContentSizes[kNinePatchTop] + mContentSizes[kNinePatchBottom]);
        // With no cell the frame stays an empty rect and no row is told on dismiss.
        mCell = cell->weak_from_this();
    }
    if (!BaseView::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setHoldsTouches(true);
    // Stays hidden until show sets the starting scale, so adding it to the container shows nothing
    // first.
    setHidden(true);
    initInfo();
    initSubviews();
    updateContents();
    return true;
}

void TimerAlertView::initInfo() { mMessageFont = Font::system(dimenInt("TIMER_ALERT_MESSAGE_FONT_SIZE")); }

void TimerAlertView::initSubviews() {
    mMessageLabel = make<Label>(Rect());
    mMessageLabel->setBackgroundColor(Color::clear());
    mMessageLabel->setOpaque(false);
    mMessageLabel->setTextColor(Color(1.0, 0.8, 0.4, 1.0));
    mMessageLabel->setFont(mMessageFont);
    mMessageLabel->setTextAlignment(TextAlignment::Center);
    mMessageLabel->setLineBreakMode(LineBreak::TruncateTail);
    mMessageLabel->setNumberOfLines(5);
    mMessageLabel->setUserInteractionEnabled(false);
    addSubview(mMessageLabel);
    layoutSubviews();
}

void TimerAlertView::updateContents() {
    const std::string message =
        mActiveIndex >= 0 && mActiveIndex < kMaxTimerSlots ? gTimerSettings[static_cast<size_t>(mActiveIndex)][kSettingTimerMessage].stringValue() : "";
    if (mMessageLabel) mMessageLabel->setText(message.empty() ? LocalizedString("Timer done!") : message);
}

void TimerAlertView::layoutSubviews() {
    if (!mMessageLabel) return;
    const double W = bounds().width(), H = bounds().height(), d = dimenInt("TIMER_ALERT_DISMISS_FONT_SIZE");
    const double l = mContentSizes[kNinePatchLeft], t = mContentSizes[kNinePatchTop], r = mContentSizes[kNinePatchRight],
                 b = mContentSizes[kNinePatchBottom];
    // The label stops 2 * d above the bottom edge, leaving the band where drawRect writes the
    // dismiss hint.
    mMessageLabel->setFrame(Rect(l, t, W - l - r, H - t - b - 2 * d));
}

// ---- Pop-up and hide ----

void TimerAlertView::animateScale(const char* name, double duration, double scale) {
    // The stop handler holds only a weak pointer: a bubble removed mid-animation is not kept
    // alive, and its next phase is skipped.
    std::weak_ptr<View> weak = weak_from_this();
    View::beginAnimations(name);
    View::setAnimationDuration(duration);
    // Starting from the current state lets hide, called during a show phase, shrink from the scale
    // reached so far rather than jumping.
    View::setAnimationBeginsFromCurrentState(true);
    View::setAnimationDidStopHandler([weak](const std::string& id, bool, void*) {
        if (auto self = std::static_pointer_cast<TimerAlertView>(weak.lock())) self->animationStopped(id);
    });
    setTransform(AffineTransform::scale(scale, scale));
    View::commitAnimations();
}

void TimerAlertView::show() {
    setTransform(AffineTransform::scale(0.5, 0.5));
    setHidden(false);
    showPhase1();
}

void TimerAlertView::showPhase1() { animateScale("showPhase1", 0.1, 1.2); }
void TimerAlertView::showPhase2() { animateScale("showPhase2", 0.1, 0.9); }
void TimerAlertView::showPhase3() { animateScale("showPhase3", 0.05, 1.0); }

void TimerAlertView::hide() {
    mHiding = true;
    animateScale("hide", 0.3, 0.001);
}

void TimerAlertView::animationStopped(const std::string& id) {
    // Each show phase starts the next one when it ends, unless hide has begun meanwhile.
    if (id == "showPhase1") {
        if (!mHiding) showPhase2();
    } else if (id == "showPhase2") {
        if (!mHiding) showPhase3();
    } else if (id == "hide") {
        // The strong reference keeps this bubble alive until the method returns, because removal
        // from the container may drop its last owner.
        auto keep = shared_from_this();
        // The row removes only its current bubble, so this bubble removes itself as well.
        if (auto cell = std::static_pointer_cast<TimerCell>(mCell.lock())) cell->alertDidDismiss(this);
        // An older bubble of the same row is gone from sight too: it leaves the screen as well.
        removeFromSuperview();
    }
}

void TimerAlertView::onDismiss() {
    stopTimerAlarmSound(mActiveIndex);
    hide();
}

void TimerAlertView::touchesBegan(const std::vector<Touch*>&, Event*) {
    // Once hiding, taps are ignored, so the alarm stop and the shrink run once.
    if (!mHiding) onDismiss();
}

void TimerAlertView::drawRect(Canvas& canvas, const Rect&) {
    const double W = bounds().width(), H = bounds().height();
    if (const ImagePtr framed = loadImageWithName(kFrameImage)) {
        NinePatchSizes caps = getNinePatchCapSizes(framed);
        ImagePtr picture = imageByTrim1PixelBorder(framed);
        // Even slots draw the frame flipped; swapping the left and right caps keeps the stretch
        // areas matched to the flipped picture.
        if (picture && isMirrored()) {
            picture = imageByHFlipping(picture);
            std::swap(caps[kNinePatchLeft], caps[kNinePatchRight]);
        }
        if (picture) drawWith9PatchBitmap(canvas, picture, caps, bounds());
    }
    const double d = dimenInt("TIMER_ALERT_DISMISS_FONT_SIZE");
    // The hint fills the bottom band that layoutSubviews leaves free of the label.
    canvas.drawText(LocalizedString("[Tap to dismiss]"), Rect(0, H - 2 * d, W, 2 * d), Font::system(d), Color::whiteColor(), LineBreak::WordWrap,
                    TextAlignment::Center);
}

std::string TimerAlertView::debugText() const { return mMessageLabel ? mMessageLabel->text() : ""; }
