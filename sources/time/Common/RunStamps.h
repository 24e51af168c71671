#pragma once
// The wall-clock stamps of a stopwatch or timer run, checked against now. They are dates, and
// the wall clock may have been set back since they were taken (by the user, or by a clock that
// was wrong and got corrected), which would show and store spans that are negative or longer
// than the run can have lasted. settle() puts them back in order:
//   - a pause after now is taken as now, the start and lap stamps moving back with it, so a
//     paused stopwatch or timer keeps the value it shows;
//   - a start after now (or, while paused, after the pause) is taken as that moment: no time
//     has run;
//   - a lap stamp is kept between the start and now (or the pause).
// Each correction is logged, naming the owner ("Stopwatch", "Timer 4002").
//   RunStamps::settle("Stopwatch", now, isPaused(), mStartTime, mPauseTime, &mLastLap);
#include <optional>
#include <string>

namespace RunStamps {

// True when a stamp was moved. The pause stamp is looked at only when `paused`: a running
// engine keeps its last pause stamp only to be archived, never to count from.
bool settle(const std::string& owner, double now, bool paused, std::optional<double>& start, std::optional<double>& pause,
            std::optional<double>* lap = nullptr);

// to − from, never below 0: the span between two stamps.
inline double span(double from, double to) { return to > from ? to - from : 0; }

}  // namespace RunStamps
