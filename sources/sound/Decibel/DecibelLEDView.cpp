/*
 * Shows a whole number on a row of LED-style digits cut from one image strip. Each position stacks
 * a digit view over an unlit 8, and each position is shifted left by the overlap so neighbours
 * overlap. setNumber swaps the digit views' images and records what each one shows, which
 * getFitSize and debugText then read.
 */
#include "sound/Decibel/DecibelLEDView.h"

#include <algorithm>
#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "platform/foundation/Log.h"

bool DecibelLEDView::initWithFrame(const Rect& frame, int digitCount, const std::string& imageName) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(false);
    // The count is held to 1..kMaxDigits, so the per-position arrays are never indexed past their
    // end.
    mNumberOfDigit = std::clamp(digitCount, 1, kMaxDigits);
    mFile = imageName;
    initImages();
    initSubviews();
    return true;
}

void DecibelLEDView::initImages() {
    const bool stopwatch = mFile == "stopwatch";
    const char* file = stopwatch ? "stopwatch_digits.png" : "timer_digits.png";
    // The strip is cut into equal cells: cells 0–9 hold the digits and cell 10 holds the unlit 8.
    const int cells = stopwatch ? 15 : 13;
    mOverlapWidth = dimenInt(stopwatch ? "STOPWATCH_LED_NUMBER_OVERLAP_SIZE" : "TIMER_LED_NUMBER_OVERLAP_SIZE");
    const ImagePtr strip = loadImageWithName(file);
    // If the strip is missing, the images stay empty, and initSubviews then lays out zero-sized
    // views.
    if (!strip) {
        TR_LOG("DecibelLEDView: the digit strip %s is missing", file);
        return;
    }
    const double w = strip->size().width / cells, h = strip->size().height;
    for (int d = 0; d < 10; ++d) mDigitImages[d] = imageInRect(strip, Rect(d * w, 0, w, h));
    mDigit8BacklitBitmap = imageInRect(strip, Rect(10 * w, 0, w, h));
}

void DecibelLEDView::initSubviews() {
    for (int i = 0; i < mNumberOfDigit; ++i) {
        const Size back = mDigit8BacklitBitmap ? mDigit8BacklitBitmap->size() : Size(0, 0);
        // Position i starts at i × (cell width − overlap). Example: 40-point cells with a 4-point
        // overlap put the positions at 0, 36 and 72.
        auto unlit = make<ImageView>(Rect(i * (back.width - mOverlapWidth), 0, back.width, back.height));
        unlit->setImage(mDigit8BacklitBitmap);
        unlit->setUserInteractionEnabled(false);
        addSubview(unlit);
        const Size cell = mDigitImages[0] ? mDigitImages[0]->size() : Size(0, 0);
        auto digit = make<ImageView>(Rect(i * (cell.width - mOverlapWidth), 0, cell.width, cell.height));
        digit->setImage(mDigitImages[0]);
        digit->setUserInteractionEnabled(false);
        addSubview(digit);
        mLEDDigitViews[i] = digit;
        mShown[i] = 0;
    }
}

void DecibelLEDView::setNumber(int n) {
    // A negative number leaves the display unchanged.
    if (n < 0) return;
    int divisor = 1;
    for (int i = 1; i < mNumberOfDigit; ++i) divisor *= 10;
    // More digits than positions: the readout stops at its largest number (999).
    n = std::min(n, divisor * 10 - 1);
    // Leading zeros show the unlit 8, except in the last position. Example: with three digits, 7
    // shows blank, blank, 7 and records -1, -1, 7; 0 shows a single 0.
    bool leading = true;
    for (int i = 0; i < mNumberOfDigit; ++i) {
        const int digit = n / divisor % 10;
        const bool last = i == mNumberOfDigit - 1;
        if (leading && digit == 0 && !last) {
            mShown[i] = -1;
            if (mLEDDigitViews[i]) mLEDDigitViews[i]->setImage(mDigit8BacklitBitmap);
        } else {
            leading = false;
            mShown[i] = digit;
            if (mLEDDigitViews[i]) mLEDDigitViews[i]->setImage(mDigitImages[digit]);
        }
        divisor /= 10;
    }
}

Size DecibelLEDView::getFitSize() const {
    if (!mLEDDigitViews[0]) return Size(0, 0);
    // The fit size runs from the first digit's left edge to the last digit's right edge, truncated
    // to whole points.
    const Rect first = mLEDDigitViews[0]->frame(), last = mLEDDigitViews[mNumberOfDigit - 1]->frame();
    return Size(std::trunc(last.maxX() - first.minX()), std::trunc(first.height()));
}

std::string DecibelLEDView::debugText() const {
    std::string text;
    for (int i = 0; i < mNumberOfDigit; ++i)
        if (mShown[i] >= 0) text += static_cast<char>('0' + mShown[i]);
    return text;
}
