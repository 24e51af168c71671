#pragma once
// The teslameter's history graph: the last 300 magnitudes as a white line over drifting graph
// paper (one cell, two paper tiles high, stands for 20 µT), the scale column at its right edge
// and the alarm threshold line. The history itself lives in TeslameterData.h.
#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The graph paper's tile.
inline constexpr const char* kTeslameterCaroImage = "teslameter_tile_caro.png";

class TeslameterGraphView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    // The step between two samples: period x width / 30, so the width holds 30 seconds.
    void changeSumPoint();
    int getGridHeight() const { return mGridHeight; }
    // Points per µT.
    double pointsPerMicrotesla() const { return mGridHeight / 20.0; }
    // The y of a magnitude: 0 µT on the bottom edge; beyond the top edge it is held there (a
    // value that is not a number: on the bottom), so one huge sample never breaks the line.
    double pointY(double microtesla) const;
    // A tap asks the teslameter for its action popup (only with a magnetometer).
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

private:
    int mGridHeight = 20;
    ObserverToken mSensitivityObserver;
};

// The scale numbers at the graph's right edge: every cell, in the unit shown.
class TeslameterIndexView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    // How many numbers the column shows, the box number d is drawn in, and the box its digits
    // cover (held inside the column: the lowest and highest numbers are never cut).
    int labelCount() const;
    Rect labelRect(int d) const;
    Rect digitsRect(int d) const;
};

// The alarm threshold: a thin orange line with its caption.
class ThresholdLineView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }
    Label* caption() const { return mCaption.get(); }

private:
    std::shared_ptr<Label> mCaption;
};
