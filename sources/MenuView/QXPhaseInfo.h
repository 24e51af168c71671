#pragma once
// One step of an animated turn of the menu wheel.
#include <string>

enum PhaseType : int {
    kPhaseNormal = 0,
    kPhasePreload = 1,
    kPhaseChangeItem = 2,
};

struct QXPhaseInfo {
    int type = kPhaseNormal;
    float angle = 0;     // wheel angle at the end of the phase
    int piece = 0;
    int item = 0;
    float duration = 0;  // seconds
    int direction = 1;   // +1 wheel angle increasing, -1 decreasing

    // "kPhaseNormal", "kPhasePreload", "kPhaseChangeItem" ("" for another value).
    static std::string typeName(int type);
    // For logging.
    std::string description() const;
};
