/*
 * Builds the eight-digit LED readout. initImages slices the type's strip into equal columns.
 * initSubviews then places eight digit views in four overlapping pairs, with three separators
 * between the pairs; its layout reads the images cut by initImages, so it must run second. setTime
 * turns seconds into eight digits and replaces only the images that changed. drawRect paints the
 * unlit 8 into every digit view's frame, independent of turnOn and turnOff.
 */
#include "time/Common/LEDView.h"

#include <cmath>
#include <cstdio>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Canvas.h"

namespace {
// The most the eight digits hold: 99:59:59.99, in hundredths.
constexpr long long kMaxHundredths = 100LL * 3600 * 100 - 1;

// Where a type's glyphs sit in its strip: the file, how many equal columns it is cut into, the
// dimension key for the digit overlap, and the columns of the two colon images and two dot images.
struct StripLayout {
    const char* file;
    int columns;
    const char* overlapKey;
    int colon[2];  // columns of the first and second colon slot
    int dot[2];
};
const StripLayout kStopwatchStrip{"stopwatch_digits.png", 15, "STOPWATCH_LED_NUMBER_OVERLAP_SIZE", {11, 12}, {13, 14}};
// The timer strip has a single colon column and a single dot column, so both images of each pair
// are cut from the same column.
const StripLayout kTimerStrip{"timer_digits.png", 13, "TIMER_LED_NUMBER_OVERLAP_SIZE", {11, 11}, {12, 12}};

const StripLayout& stripFor(int type) { return type == 0 ? kStopwatchStrip : kTimerStrip; }
}  // namespace

bool LEDView::initWithFrame(const Rect& frame) { return initWithFrameAndType(frame, kStopwatchType); }

bool LEDView::initWithFrameAndType(const Rect& frame, int type) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    mLEDType = type;
    initImages();
    initSubviews();
    return true;
}

void LEDView::initImages() {
    const StripLayout& s = stripFor(mLEDType);
    mOverlapWidth = dimenInt(s.overlapKey);
    const ImagePtr strip = loadImageWithName(s.file);
    // Without the strip every glyph stays null. initSubviews then makes zero-size views, and
    // getFitSize returns zero.
    if (!strip) {
        TR_LOG("LEDView: the digit strip %s is missing", s.file);
        return;
    }
    // Columns are equal slices. Example: a 450-point stopwatch strip gives 30-point columns, with
    // digit d at x = 30·d and the unlit 8 at 300.
    const double w = strip->size().width / s.columns, h = strip->size().height;
    auto cut = [&](int column) { return imageInRect(strip, Rect(column * w, 0, w, h)); };
    for (int d = 0; d < 10; ++d) mDigitImages[d] = cut(d);
    mDigit8BacklitBitmap = cut(10);
    mColonBitmap = {cut(s.colon[0]), cut(s.colon[1])};
    mDotBitmap = {cut(s.dot[0]), cut(s.dot[1])};
}

void LEDView::initSubviews() {
    const Size cell = mDigitImages[0] ? mDigitImages[0]->size() : Size(0, 0);
    const double w = cell.width, h = cell.height, ov = mOverlapWidth;
    for (int p = 0; p < 4; ++p)
        for (int d = 0; d < 2; ++d) {
            // Each pair advances by two digit widths less 1.5 overlaps, and the units digit sits
            // one width less one overlap after the tens digit. Example: w = 30 and ov = 4 give
            // pair starts of 0, 54, 108 and 162, with each units digit 26 further right.
            const double x = std::trunc(p * (2 * w - 1.5 * ov) + d * (w - ov));
            auto view = make<ImageView>(Rect(x, 0, w, h));
            view->setBackgroundColor(Color::clear());
            view->setOpaque(false);
            view->setUserInteractionEnabled(false);
            addSubview(view);
            mLEDDigitViews[p][d] = view;
        }
    for (int k = 0; k < 3; ++k) {
        // Separators 0 and 1 show the first colon image and separator 2 the first dot image. Only
        // the first image of each pair is used here.
        const ImagePtr image = k < 2 ? mColonBitmap[0] : mDotBitmap[0];
        const Size sz = image ? image->size() : Size(0, 0);
        const Rect left = mLEDDigitViews[k][1]->frame(), right = mLEDDigitViews[k + 1][0]->frame();
        // Centred in the gap between the units digit of pair k and the tens digit of pair k+1, and
        // aligned to the bottom of the digits.
        const double x = std::round((left.maxX() + right.minX()) / 2 - sz.width / 2);
        auto view = make<ImageView>(Rect(x, mLEDDigitViews[k][0]->frame().maxY() - sz.height, sz.width, sz.height));
        view->setBackgroundColor(Color::clear());
        view->setOpaque(false);
        view->setUserInteractionEnabled(false);
        view->setImage(image);
        addSubview(view);
        mColonView[k] = view;
    }
}

Size LEDView::getFitSize() const {
    if (!mDigitImages[0] || !mLEDDigitViews[0][0] || !mLEDDigitViews[3][1]) return Size(0, 0);
    const Rect first = mLEDDigitViews[0][0]->frame(), last = mLEDDigitViews[3][1]->frame();
    return Size(std::trunc(last.maxX() - first.minX()), std::trunc(first.height()));
}

std::array<int, 8> LEDView::digitsForTime(double t) {
    long long total = 0;
    // 360000 seconds is 100 hours, the first time the eight digits cannot hold.
    if (t >= 360000)
        total = kMaxHundredths;
    else if (t > 0)  // also false for NaN
        // Whole hundredths, with a microsecond of slack so 0.29 (0.28999...) reads .29.
        total = std::min(kMaxHundredths, static_cast<long long>(std::floor((t + 1e-6) * 100)));
    // Example: 3725.5 s is 372550 hundredths, giving H 1, M 2, S 5 and F 50, shown as 01:02:05.50.
    const long long H = total / 360000, M = total / 6000 % 60, S = total / 100 % 60, F = total % 100;
    return {static_cast<int>(H / 10), static_cast<int>(H % 10), static_cast<int>(M / 10), static_cast<int>(M % 10),
            static_cast<int>(S / 10), static_cast<int>(S % 10), static_cast<int>(F / 10), static_cast<int>(F % 10)};
}

std::string LEDView::textForTime(double t) {
    const std::array<int, 8> d = digitsForTime(t);
    char buf[16];
    // The digits are pinned to 0..9, so the text is 11 characters plus the terminator and fits the
    // 16-byte buffer.
    std::snprintf(buf, sizeof buf, "%d%d:%d%d:%d%d.%d%d", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    return buf;
}

void LEDView::setTime(double seconds) {
    mTime = seconds;
    const std::array<int, 8> d = digitsForTime(seconds);
    for (int i = 0; i < 8; ++i) {
        // Only the digits that changed get a new image: most reports change the hundredths only.
        if (mShown[i] == d[i]) continue;
        mShown[i] = d[i];
        // A missing digit view is skipped, but mShown still records the digit.
        if (ImageView* v = mLEDDigitViews[i / 2][i % 2].get()) v->setImage(mDigitImages[d[i]]);
    }
}

void LEDView::turnOn() {
    mTurnedOn = true;
    for (auto& pair : mLEDDigitViews)
        for (auto& v : pair)
            if (v) v->setHidden(false);
    for (auto& v : mColonView)
        if (v) v->setAlpha(1.0);
    setNeedsDisplay();
}

void LEDView::turnOff() {
    mTurnedOn = false;
    for (auto& pair : mLEDDigitViews)
        for (auto& v : pair)
            if (v) v->setHidden(true);
    for (auto& v : mColonView)
        if (v) v->setAlpha(0.25);
    setNeedsDisplay();
}

void LEDView::drawRect(Canvas& canvas, const Rect&) {
    if (!mDigit8BacklitBitmap || !mDigitImages[0]) return;
    for (const auto& pair : mLEDDigitViews)
        for (const auto& v : pair)
            if (v) canvas.drawImage(mDigit8BacklitBitmap, v->frame());
}

std::string LEDView::debugText() const {
    if (!mTurnedOn) return "";
    std::string text;
    for (int i = 0; i < 8; ++i) {
        // The text is built from mShown rather than mTime, so it matches the images actually set.
        if (mShown[i] < 0) return "";  // nothing set yet
        text += static_cast<char>('0' + mShown[i]);
        if (i == 1 || i == 3) text += ':';
        if (i == 5) text += '.';
    }
    return text;
}

ImageView* LEDView::digitView(int pair, int digit) const {
    if (pair < 0 || pair > 3 || digit < 0 || digit > 1) return nullptr;
    return mLEDDigitViews[pair][digit].get();
}

ImageView* LEDView::separatorView(int index) const {
    return index >= 0 && index < 3 ? mColonView[index].get() : nullptr;
}

int LEDView::digitShown(int pair, int digit) const {
    if (pair < 0 || pair > 3 || digit < 0 || digit > 1) return -1;
    // Digits are stored pair by pair: pair 2, digit 1 is index 5, the units of the seconds.
    return mShown[pair * 2 + digit];
}

ImagePtr LEDView::digitImage(int digit) const { return digit >= 0 && digit < 10 ? mDigitImages[digit] : nullptr; }
