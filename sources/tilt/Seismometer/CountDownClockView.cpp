/*
 * Runs the seismometer's round countdown overlay. Construction builds two stacked LED labels and
 * leaves them hidden, so the view first shows a Stop face that drawRect paints and that answers
 * touches. startCountDown reveals the labels and starts a one-second repeating timer. Its ticks
 * step the digit down, and one tick after 0 is shown they stop the timer and tell the delegate.
 * Whether the Stop word is drawn and touches are reported depends only on whether the digit label
 * is hidden.
 */
#include "tilt/Seismometer/CountDownClockView.h"

#include <cmath>

#include "Common/ExtentionClasses/StringExtensions.h"
#include "Common/Globals.h"
#include "platform/foundation/LocalizedStrings.h"
#include "platform/graphics/Canvas.h"

namespace {
const Color kTraceBlue(84 / 255.0, 143 / 255.0, 239 / 255.0, 1.0);
constexpr const char* kLedFont = "DBLCDTempBlack";
}  // namespace

CountDownClockView::~CountDownClockView() {
    // The run loop must not tick a clock that is gone.
    stopTimer();
}

bool CountDownClockView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setUserInteractionEnabled(true);
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setTag(kTag);
    initInfo();
    initSubviews();
    return true;
}

void CountDownClockView::initInfo() {
    mCount = 3;
    stopTimer();
    mLedLabel = {};
    mDelegate = nullptr;
}

void CountDownClockView::initSubviews() {
    const Font font = Font::named(kLedFont, dimenInt("SEISMOMETER_COUNT_DOWN_FONT_SIZE"));
    const Size eight = sizeWithFont("8", font);
    const double w = eight.width + 10, h = eight.height + 10;
    const double W = bounds().width(), H = bounds().height();
    // The box is one "8" digit plus 10 points each way, centred on the view, then moved 3 points
    // left and 10 down.
    createLabelWithBackgroundInRect(Rect((W - w) * 0.5 - 3, (H - h) * 0.5 + 10, w, h), std::to_string(mCount));
}

void CountDownClockView::createLabelWithBackgroundInRect(const Rect& rect, const std::string& startText) {
    const Font font = Font::named(kLedFont, dimenInt("SEISMOMETER_COUNT_DOWN_FONT_SIZE"));
    // Index 0 is a dim "8" lying under index 1, the live digit. Both start hidden, which keeps
    // isStopFace true until a countdown starts.
    for (int i = 0; i < 2; ++i) {
        auto label = make<Label>(rect);
        label->setFont(font);
        label->setBackgroundColor(Color::clear());
        label->setOpaque(false);
        label->setTextColor(kTraceBlue);
        label->setTextAlignment(TextAlignment::Right);
        label->setUserInteractionEnabled(false);
        label->setText(i == 0 ? "8" : startText);
        if (i == 0) label->setAlpha(0.15);  // the unlit segments
        addSubview(label);
        label->setHidden(true);
        mLedLabel[i] = label;
    }
}

void CountDownClockView::startCountDown() {
    for (auto& label : mLedLabel)
        if (label) label->setHidden(false);
    // Redraw so the Stop word, which is drawn only while the digit label is hidden, goes away.
    setNeedsDisplay();
    // Any running timer is dropped first so a restart never leaves two timers ticking. The closure
    // holds the view weakly so the timer does not keep it alive.
    stopTimer();
    std::weak_ptr<View> weak = weak_from_this();
    mTimer = Timer::scheduled(1.0, true, [weak](Timer&) {
        if (auto self = std::static_pointer_cast<CountDownClockView>(weak.lock())) self->timerFired();
    });
}

void CountDownClockView::timerFired() {
    const int n = mCount;
    // Starting from 3, the ticks show 2, 1 and 0. The fourth tick finds 0, leaves the count at -1,
    // stops the timer and reports countDownFinished, so the finish comes four seconds after the
    // start.
    mCount = n - 1;
    if (n != 0) {
        if (mLedLabel[1]) mLedLabel[1]->setText(std::to_string(n - 1));
        return;
    }
    stopTimer();
    if (mDelegate) mDelegate->countDownFinished();
}

void CountDownClockView::stopTimer() {
    if (!mTimer) return;
    mTimer->invalidate();
    mTimer = nullptr;
}

Rect CountDownClockView::ringBox(Size size) {
    const double cx = std::trunc(size.width * 0.5), cy = std::trunc(size.height * 0.5);
    // The radius is two thirds of half the width, truncated. A 320 x 480 view gives centre (160,
    // 240), radius 106 and box (54, 134, 212, 212).
    const double r = std::trunc(cx * 2 / 3);
    return Rect(cx - r, cy - r, 2 * r, 2 * r);
}

void CountDownClockView::drawRect(Canvas& canvas, const Rect& rect) {
    const Rect box = ringBox(bounds().size);
    canvas.save();
    canvas.setFillColor(kTraceBlue.withAlpha(0.1));
    // The fill is inset by 4, half the 8-point stroke, so it ends under the middle of the ring.
    canvas.fillEllipse(Rect(box.x() + 4, box.y() + 4, box.width() - 8, box.height() - 8));
    canvas.setStrokeColor(kTraceBlue.withAlpha(0.8));
    canvas.setLineWidth(8);
    canvas.strokeEllipse(box);
    if (isStopFace()) {
        const Font font = Font::boldSystem(dimenInt("SEISMOMETER_ALARM_FONT_SIZE"));
        const std::string text = LocalizedString("Stop");
        const Size s = sizeWithFont(text, font);
        canvas.setFillColor(kTraceBlue);
        drawAtPoint(canvas, text,
                    Point(std::round((bounds().width() - s.width) / 2), std::round((bounds().height() - s.height) / 2)), font);
    }
    canvas.restore();
}

void CountDownClockView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (isStopFace() && mDelegate) mDelegate->countDownClicked();
}

std::string CountDownClockView::debugText() const { return isStopFace() ? LocalizedString("Stop") : ""; }
