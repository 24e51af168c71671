#pragma once
// The teslameter's scale tape: two ruler tapes of 200 µT each sliding under a fixed pointer.
// While the magnitude stays within the range the visible tape covers, that tape slides to it;
// when it leaves the range, the spare tape is relabelled around the new value and both slide in
// one animation, the old one out and the new one in, and the two swap roles.
//
// Positions are in µT from the tape origin: with a tape's left edge at x = 0 the pointer marks
// its low label + kPointerOffset. The ticks are drawn once per tape; a frame of the slide only
// moves the two cached tapes.
#include <array>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

struct TapeGeometry {
    double pointsPerMicrotesla;  // k
    double tapeWidth;            // W: 200 µT
    double tapeHeight;
    double pointerOffset;        // off, µT
    static TapeGeometry current();  // phone or tablet

    // The tape's ends: its labels (whole tens of µT, x10 in mG) and positions stay exact up to
    // well past any magnetometer's range and the largest alarm threshold. A magnitude beyond
    // them is shown at the end it passed (the readout still shows it).
    static constexpr double kLowestMicrotesla = 0, kHighestMicrotesla = 100000;
    static double held(double microtesla);
};

class MeterView : public View {
public:
    static constexpr int kLabelCount = 21;

    // Labels (i + middle / 10 - 10) x 10 µT for i = 0..20; observes unit changes.
    bool initWithMiddleValue(int middleValue);
    // Label i becomes (m - 10 + i) x 10 µT; the middle value 10 m.
    void setNewIndexWithMiddle(int m);
    int middleValue() const { return mMiddleValue; }
    // The low label in µT.
    int lowLabel() const { return (mMiddleValue / 10 - 10) * 10; }
    void updateUnit();
    const Label* label(int i) const { return (i >= 0 && i < kLabelCount) ? mIndexNumberLabels[i].get() : nullptr; }

    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    void initIndexNumberLabels();
    std::array<std::shared_ptr<Label>, kLabelCount> mIndexNumberLabels;
    int mMiddleValue = 0;
    ObserverToken mUnitObserver;
};

class FakeScrollView : public View {
public:
    // The tapes' origin: the pointer stands k x off to its right.
    bool initWithFrame(const Rect& frame) override { return initWithFrame(frame, 0); }
    bool initWithFrame(const Rect& frame, double originX);
    void initSubviews();

    // Slides to gTeslameterCurrentValue (a jump starts from gTeslameterPreviousValue).
    void danceWithValue();

    MeterView* visibleTape() const { return viewsArray.empty() ? nullptr : viewsArray[0].get(); }
    MeterView* spareTape() const { return viewsArray.size() < 2 ? nullptr : viewsArray[1].get(); }
    int minLevel() const { return mMinLevel; }
    int maxLevel() const { return mMaxLevel; }
    // The x of a tape relative to the tape origin (its model value, not the animated one).
    double tapeX(const MeterView* tape) const;
    View* originView() const { return mOrigin.get(); }

private:
    void slide(MeterView* tape, double x);
    std::shared_ptr<MeterView> mFirstView, mSecondView;
    ViewPtr mOrigin;  // holds the tapes; its x is the origin of the tape positions
    double mOriginX = 0;
    int mMinLevel = 20, mMaxLevel = 180;
    std::vector<std::shared_ptr<MeterView>> viewsArray;
};
