#pragma once
// Sounds named by stored data (the settings file, a timer slot's file) are file names looked up
// in one bundle folder each. A stored name could be damaged or hand-edited to reach elsewhere
// ("../../../tmp/x.wav", "/dev/zero") or to name a FIFO that would hold the player: only a plain
// file name of a regular file directly inside its folder is played.
#include <string>
#include <vector>

inline constexpr char kNoSoundName[] = "No sound";

// A settings key that names a sound, the bundle folder of its files, and whether "No sound"
// is one of its choices.
struct StoredSoundKey {
    const char* key;
    const char* folder;
    bool noSoundAllowed;
};
// The metronome's three beats, the teslameter's alert and the seismometer's alarm.
const std::vector<StoredSoundKey>& storedSoundKeys();
// The entry of `key`, or nullptr when it names no sound.
const StoredSoundKey* storedSoundKey(const std::string& key);
// The bundle folder of a timer slot's alarm.
inline constexpr char kTimerAlarmFolder[] = "timer_alarm";

// `name` is a plain file name (no "/" or "\", not "." or "..", no control characters) of a
// regular file directly inside the bundle folder `folder`. Without a bundle only the name is
// checked.
bool isBundleSoundName(const std::string& name, const std::string& folder);

// `name` when it is such a name (or "No sound" where allowed), else `fallback`, with a log line
// naming `what` ("Metronome first beat", "Timer slot 2 alarm").
std::string safeSoundName(const std::string& name, const std::string& folder, const std::string& fallback,
                          const std::string& what, bool noSoundAllowed = false);
