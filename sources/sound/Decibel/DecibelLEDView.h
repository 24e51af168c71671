#pragma once
// A whole number on LED digit images cut from a digit strip: "stopwatch" picks the stopwatch's
// large strip, any other name the timer's. Leading zeros show the unlit 8 (blank), the last
// position always its digit. Not interactive; dump and expect read the number it shows.
#include <array>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class DecibelLEDView : public View {
public:
    static constexpr int kMaxDigits = 3;

    // Made with a zero frame; size it with getFitSize().
    bool initWithFrame(const Rect& frame, int digitCount, const std::string& imageName);
    using View::initWithFrame;
    void initImages();
    void initSubviews();

    // Shows n (999 and beyond show 999 on three digits); a negative n changes nothing.
    void setNumber(int n);
    Size getFitSize() const;

    int digitCount() const { return mNumberOfDigit; }
    // What each position shows: 0..9, or -1 for a blank (the unlit 8).
    const std::array<int, kMaxDigits>& shownDigits() const { return mShown; }
    // The digits shown, blanks left out ("7" for blank, blank, 7).
    std::string debugText() const override;

private:
    std::string mFile;
    int mNumberOfDigit = 1;
    std::array<std::shared_ptr<ImageView>, kMaxDigits> mLEDDigitViews;
    std::array<ImagePtr, 10> mDigitImages;
    ImagePtr mDigit8BacklitBitmap;
    int mOverlapWidth = 0;
    std::array<int, kMaxDigits> mShown{0, 0, 0};
};
