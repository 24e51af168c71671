#pragma once
// The sound-level history as a white line over a black field (the level history of the
// engine's header, newest at the right), under a grid of 10 dB lines labelled 0 to 100.
// 110 dB is the top edge; the graph's width holds 15 seconds at every update frequency.
// A tap opens the meter's action popup.
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"

class DecibelGridView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    // The scale's numbers as drawn on a grid of that size: dB and where.
    static std::vector<std::pair<int, Rect>> scaleLabels(Size size);
    bool hasCustomDrawing() const override { return true; }

    // The lines (d for 10 x d dB) that get their number at the present size: every one while
    // the numbers' digits stand apart, else every other one (and none above the top).
    std::vector<int> labelledLines() const;
    // The number of line d: the box it is drawn in, and the box its digits cover.
    Rect labelRect(int d) const;
    Rect digitsRect(int d) const;
};

class DecibelGraphView : public View {
public:
    bool initWithFrame(const Rect& frame) override;
    void layoutSubviews() override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void drawRect(Canvas& canvas, const Rect& rect) override;
    bool hasCustomDrawing() const override { return true; }

    // The history's step for the stored update frequency: interval x 2 x width / 30.
    void changeSumPoint();
    // Width of the label column at the right edge (the text "1200" in the label font).
    int getGraphOffsetX() const { return mGraphOffsetX; }
    DecibelGridView* gridView() const { return mGridView.get(); }

private:
    std::shared_ptr<DecibelGridView> mGridView;
    int mGraphOffsetX = 0;
    ObserverBag mObservers;
};
