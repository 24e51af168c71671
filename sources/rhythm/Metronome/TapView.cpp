/*
 * Turns taps on the tap pad into a tempo. Each tap's timestamp is kept in a series, and a series
 * restarts when taps come more than `kSeriesGap` apart. From the fourth tap in a series, every tap
 * recomputes the tempo from the intervals, stores it and posts both wheel notifications. That way
 * the metronome shows the tempo and the wheel turns to it.
 */
#include "rhythm/Metronome/TapView.h"

#include <cmath>

#include "Common/ExtentionClasses/ImageExtensions.h"
#include "Common/Globals.h"
#include "Common/InterfaceSounds.h"
#include "Common/SettingsKeys.h"
#include "platform/devices/AudioSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "rhythm/Metronome/MetronomeSettings.h"
#include "rhythm/Metronome/MetronomeWheelView.h"

bool TapView::initWithFrame(const Rect& frame) {
    if (!View::initWithFrame(frame)) return false;
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setMultipleTouchEnabled(false);
    const ImagePtr img = loadImageWithName("metronome_button_tap.png");
    // The picture holds two states stacked: the top half is normal and the bottom half
    // highlighted. Without it, a doubled height makes the half used equal the frame.
    const Size s = img ? img->size() : Size(frame.width(), frame.height() * 2);
    mFakeButton = make<ImageView>(Rect(0, 0, s.width, s.height / 2));
    if (img) {
        mFakeButton->setImage(imageInRect(img, Rect(0, 0, s.width, s.height / 2)));
        mFakeButton->setHighlightedImage(imageInRect(img, Rect(0, s.height / 2, s.width, s.height / 2)));
    }
    mFakeButton->setUserInteractionEnabled(false);
    addSubview(mFakeButton);
    return true;
}

void TapView::touchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (touches.empty() || touches.front()->view() != this) return;
    tapAt(touches.front()->timestamp());
}

void TapView::touchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (mFakeButton) mFakeButton->setHighlighted(false);
}

void TapView::tapAt(double timestamp) {
    // The click is heard only when sounds are enabled and the output volume is above zero.
    if (gSettings[kGeneralSoundEnable].boolValue() && AudioSession::shared().outputVolume() > 0) playOkButtonSound(1.0f);
    if (mFakeButton) mFakeButton->setHighlighted(true);
    // An established series (three taps or more) ends at a long pause, and the new tap starts a
    // fresh one.
    if (mTimeArray.size() >= 3 && timestamp - mTimeArray.back() > kSeriesGap) mTimeArray.clear();
    mTimeArray.push_back(timestamp);
    // With two or three taps, any long gap throws away all but the latest tap, so the first tempo
    // always comes from four closely spaced taps.
    if (mTimeArray.size() == 2 || mTimeArray.size() == 3) {
        for (size_t i = 1; i < mTimeArray.size(); ++i) {
            if (mTimeArray[i] - mTimeArray[i - 1] > kSeriesGap) {
                mTimeArray.erase(mTimeArray.begin(), mTimeArray.end() - 1);
                break;
            }
        }
    } else if (mTimeArray.size() >= 4) {
        processTap();
    }
}

int TapView::tempoForIntervals(const std::vector<double>& intervals) {
    if (intervals.empty()) return 0;
    double mean;
    // Up to five intervals are averaged whole; after that only the last four count, so the tempo
    // follows changes in tapping.
    if (intervals.size() <= 5) {
        double sum = 0;
        for (double d : intervals) sum += d;
        mean = sum / double(intervals.size());
    } else {
        const size_t n = intervals.size();
        mean = (intervals[n - 1] + intervals[n - 2] + intervals[n - 3] + intervals[n - 4]) * 0.25;
    }
    // A zero, negative or NaN mean gives the highest tempo.
    if (!(mean > 0)) return MetronomeSettings::kMaxBPM;
    // Truncating 49.999998 (taps 1.2 s apart stamped with rounding) must still give 50.
    const double tempo = 60.0 / mean + 0.001;
    // Tempos of a million or more are pinned before the conversion to `int`. For example,
    // intervals of 0.5 s give 60 / 0.5 + 0.001 = 120.001, which becomes 120.
    return tempo >= 1e6 ? 1000000 : static_cast<int>(tempo);
}

void TapView::processTap() {
    mTimeLength.clear();
    for (size_t i = 1; i < mTimeArray.size(); ++i) mTimeLength.push_back(mTimeArray[i] - mTimeArray[i - 1]);
    int tempo = tempoForIntervals(mTimeLength);
    // Only the upper bound is applied here; slow tapping passes through as computed.
    if (tempo > MetronomeSettings::kMaxBPM) tempo = MetronomeSettings::kMaxBPM;
    MetronomeSettings::setAndSave(kSettingMetronomeBPM, tempo);
    NotificationCenter::defaultCenter().post(MetronomeWheelView::kNotifyTempoChanged);
    NotificationCenter::defaultCenter().post(MetronomeWheelView::kNotifyTapFinished);
}
