#pragma once
// The tap-tempo pad: tapped in rhythm, it sets the tempo from the fourth tap of a series on.
// A pause of more than 1.5 s starts a new series. The tempo is 60 / the mean interval (of all
// intervals up to five, else of the last four), held to 208.
#include <memory>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class TapView : public View {
public:
    static constexpr double kSeriesGap = 1.5;

    bool initWithFrame(const Rect& frame) override;
    void touchesBegan(const std::vector<Touch*>& touches, Event* event) override;
    void touchesEnded(const std::vector<Touch*>& touches, Event* event) override;
    void touchesMoved(const std::vector<Touch*>&, Event*) override {}
    void touchesCancelled(const std::vector<Touch*>&, Event*) override {}

    // One tap at `timestamp` (seconds): the series rules, then the evaluation from four taps on.
    void tapAt(double timestamp);
    void processTap();
    // The tempo of a series of intervals (seconds), before the 208 limit: whole beats a minute
    // from 60 / mean. A mean a hair off a whole tempo (time stamps carry rounding) keeps it.
    static int tempoForIntervals(const std::vector<double>& intervals);

    ImageView* fakeButton() const { return mFakeButton.get(); }
    const std::vector<double>& times() const { return mTimeArray; }

private:
    std::shared_ptr<ImageView> mFakeButton;
    std::vector<double> mTimeArray;
    std::vector<double> mTimeLength;
};
