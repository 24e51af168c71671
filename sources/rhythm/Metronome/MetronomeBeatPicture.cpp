#include "rhythm/Metronome/MetronomeBeatPicture.h"

// Maps an event's counters to lit or blinking nodes, and to a flash action with its duration.
MetronomeNodes metronomeNodesFor(int subdivCount, int beatCount, int subdivision, int meter) {
    MetronomeNodes n;
    n.litSubdivision = subdivision != 1 ? subdivCount : -1;
    n.blinkSubdivision = subdivision == 1;
    n.litBeat = meter != 1 ? beatCount : -1;
    n.blinkBeat = meter == 1 && subdivCount == 0;
    return n;
}

MetronomeFlash metronomeFlashFor(bool firstBeatOnly, int beatCount, int subdivCount, int subdivision,
                                 float subDuration) {
    using A = MetronomeFlash::Action;
    if (firstBeatOnly) {
        if (beatCount != 0) return {A::None, 0};
        if (subdivCount == 0) return {A::Flash, subDuration * 0.5f};
        return {A::Fade, subDuration * float(subdivision - 1)};
    }
    if (subdivCount == 0) return {A::Flash, subDuration * 0.5f};
    if (subdivision == 2) return {A::Fade, subDuration * 0.5f};
    // The fade covers three quarters of the beat, rounded down; with S = 4, q = 3, so events 1 and
    // 2 fade over three intervals and event 3 leaves the flash as it is.
    const int q = (subdivision * 3) / 4;
    if (subdivCount < q) return {A::Fade, subDuration * float(q)};
    return {A::None, 0};
}
