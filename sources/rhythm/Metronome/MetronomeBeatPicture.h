#pragma once
// What an event shows: which node of each row lights (or blinks) and what the full-screen
// flash does. Pure functions of the event's counters, so the screen and the tests agree.

struct MetronomeNodes {
    int litSubdivision = -1;       // node of the subdivision row lit, -1 for none
    bool blinkSubdivision = false; // a one-event beat blinks its single node instead
    int litBeat = -1;              // node of the beat row lit, -1 for none
    bool blinkBeat = false;        // a one-beat bar blinks its node on the beat
};

// S the subdivision and M the meter as read now.
MetronomeNodes metronomeNodesFor(int subdivCount, int beatCount, int subdivision, int meter);

struct MetronomeFlash {
    enum class Action { None, Flash, Fade };
    Action action = Action::None;
    float duration = 0;   // seconds of the fade to transparent
};

// The flash of an event: "flash" raises it and fades over half an interval; "fade" lets a
// flash already shown fade out over the given time; "none" leaves it.
MetronomeFlash metronomeFlashFor(bool firstBeatOnly, int beatCount, int subdivCount, int subdivision,
                                 float subDuration);
