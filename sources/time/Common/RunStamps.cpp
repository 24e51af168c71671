/*
 * Implements settle in three steps. First, a pause stamp later than now is pulled back to now, and
 * the start and lap stamps shift back by the same amount. Next, the start is clamped to the end of
 * the run, which is the pause while paused and now otherwise. Finally, the lap is kept between the
 * start and that end.
 */
#include "time/Common/RunStamps.h"

#include "platform/foundation/Log.h"

bool RunStamps::settle(const std::string& owner, double now, bool paused, std::optional<double>& start, std::optional<double>& pause,
                       std::optional<double>* lap) {
    bool moved = false;
    const char* who = owner.c_str();
    double end = now;
    if (paused && pause) {
        if (*pause > now) {
            // The paused span was measured on one clock: it moves back whole.
            const double d = *pause - now;
            TR_LOG("%s: the pause stamp lies %.2f s after now (the clock was set back); taken as now, the run moved back with it", who, d);
            pause = now;
            if (start) *start -= d;
            if (lap && *lap) **lap -= d;
            moved = true;
        }
        // From here on, the run ends at the pause stamp rather than at now.
        end = *pause;
    }
    if (start && *start > end) {
        if (*start > now)
            TR_LOG("%s: the start stamp lies %.2f s after now (the clock was set back); taken as %s", who, *start - now,
                   end < now ? "the pause" : "now");
        else
            TR_LOG("%s: the pause stamp lies %.2f s before the start; no time has run", who, *start - end);
        start = end;
        moved = true;
    }
    if (lap && *lap) {
        // Without a start stamp, the lap's lower bound is the lap itself, so only the upper bound
        // can move it.
        const double low = start ? *start : **lap;
        if (**lap > end || **lap < low) {
            // Said once: a lap stamp moved along with the start needs no line of its own.
            if (!moved) TR_LOG("%s: the lap stamp lies outside its run (the clock was set back); kept within it", who);
            **lap = **lap > end ? end : low;
            moved = true;
        }
    }
    return moved;
}
