#pragma once
// The LED clock readout of the timekeeping instruments: eight digits in four pairs, HH:MM:SS.cc,
// every glyph an image cut once from a digit strip of the bundle, with an unlit 8 drawn behind
// each digit so the dark segments of a real LED show through.
//
//   type 0: "stopwatch_digits.png", 15 columns (0-9, unlit 8, colon, -, dot, -)
//   type 1: "timer_digits.png", 13 columns (0-9, unlit 8, colon, dot)
//
// Create with a zero frame and size it with getFitSize():
//   auto led = makeWith<LEDView>(&LEDView::initWithFrameAndType, Rect(), 0);
//   led->setFrame(Rect(Point(x, y), led->getFitSize()));
//   led->setTime(65.25);            // 00:01:05.25
// Times outside what eight digits hold are pinned: below 0 (or not a number) shows 00:00:00.00,
// 100 hours or more 99:59:59.99. The hundredths are cut, never rounded up.
//
// The view takes no touches (they pass to the view behind). In dumps and for the script's
// `expect` its text is the time it shows, "HH:MM:SS.cc", or "" while turned off.
#include <array>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class LEDView : public View {
public:
    static constexpr int kStopwatchType = 0;
    static constexpr int kTimerType = 1;

    // Type 0.
    bool initWithFrame(const Rect& frame) override;
    // Any type but 0 gives the timer look. Sends initImages and initSubviews, whose overrides run.
    virtual bool initWithFrameAndType(const Rect& frame, int type);

    // Reads the type's overlap constant, loads its strip and cuts it.
    virtual void initImages();
    // Creates and places the digit and separator views.
    virtual void initSubviews();

    // From the left edge of the first digit to the right edge of the last, by the digit height,
    // in whole points (zero when the strip is missing).
    Size getFitSize() const;
    int getOverlapWidth() const { return mOverlapWidth; }
    int type() const { return mLEDType; }

    void setTime(double seconds);
    double time() const { return mTime; }
    // Digits shown; separators at full strength.
    void turnOn();
    // Digits hidden; separators dimmed to 0.25. setTime still updates the hidden digits.
    void turnOff();
    bool isTurnedOn() const { return mTurnedOn; }

    // The eight digits a time shows (pinned to 0 .. 99:59:59.99) and its text "HH:MM:SS.cc".
    static std::array<int, 8> digitsForTime(double seconds);
    static std::string textForTime(double seconds);

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    std::string debugText() const override;

    // For tests and neighbours: pair 0..3 (hours .. hundredths), digit 0 tens, 1 units.
    ImageView* digitView(int pair, int digit) const;
    ImageView* separatorView(int index) const;  // 0, 1 the colons, 2 the dot
    int digitShown(int pair, int digit) const;  // the digit whose image is set, -1 when none
    ImagePtr digitImage(int digit) const;
    ImagePtr backlitImage() const { return mDigit8BacklitBitmap; }

protected:
    int mOverlapWidth = 0;
    std::array<std::array<std::shared_ptr<ImageView>, 2>, 4> mLEDDigitViews{};
    std::array<std::shared_ptr<ImageView>, 3> mColonView{};
    std::array<ImagePtr, 10> mDigitImages{};
    std::array<ImagePtr, 2> mColonBitmap{};
    std::array<ImagePtr, 2> mDotBitmap{};
    ImagePtr mDigit8BacklitBitmap;
    int mLEDType = 0;

private:
    double mTime = 0;
    std::array<int, 8> mShown{{-1, -1, -1, -1, -1, -1, -1, -1}};
    bool mTurnedOn = true;
};
