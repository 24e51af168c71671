#pragma once
// The program's audio session: category and activation, and the output volume the
// simulator holds (1.0 by default; `volume V` in scripts). Main thread only.
#include <string>

inline constexpr const char* kAudioSessionCategoryAmbient = "Ambient";
inline constexpr const char* kAudioSessionCategorySoloAmbient = "SoloAmbient";
inline constexpr const char* kAudioSessionCategoryPlayback = "Playback";
inline constexpr const char* kAudioSessionCategoryRecord = "Record";
inline constexpr const char* kAudioSessionCategoryPlayAndRecord = "PlayAndRecord";
// Category option: other programs' sound keeps playing beside ours.
inline constexpr unsigned kAudioSessionCategoryOptionMixWithOthers = 1;

// Posted on the default centre (main thread) when something else takes the audio input or
// hands it back; the object is a dictionary: kAudioSessionInterruptionTypeKey (integer:
// kAudioSessionInterruptionBegan or kAudioSessionInterruptionEnded) and, when it ended,
// kAudioSessionInterruptionOptionKey (kAudioSessionInterruptionShouldResume, or 0).
inline constexpr const char* kAudioSessionInterruptionNotification = "AudioSessionInterruptionNotification";
inline constexpr const char* kAudioSessionInterruptionTypeKey = "type";
inline constexpr const char* kAudioSessionInterruptionOptionKey = "option";
inline constexpr int kAudioSessionInterruptionEnded = 0;
inline constexpr int kAudioSessionInterruptionBegan = 1;
inline constexpr int kAudioSessionInterruptionShouldResume = 1;

class AudioSession {
public:
    static AudioSession& shared();

    // False, with a readable error, for an unknown category (or an injected failure).
    bool setCategory(const std::string& category, std::string* error = nullptr);
    // With options (kAudioSessionCategoryOption...).
    bool setCategory(const std::string& category, unsigned options, std::string* error = nullptr);
    const std::string& category() const { return mCategory; }
    unsigned categoryOptions() const { return mOptions; }
    bool setActive(bool active, std::string* error = nullptr);
    bool isActive() const { return mActive; }

    // Simulator::shared().outputVolume.
    float outputVolume() const;

    // Posts the interruption notification ("audio-session interruption began" or "... ended
    // should-resume" in the event log). Main thread.
    void postInterruption(bool began, bool shouldResume = true);

    // The next setCategory or setActive fails with this message (tests, scripts).
    void failNextCall(const std::string& message) { mFailure = message; }
    void reset();

private:
    std::string mCategory = kAudioSessionCategorySoloAmbient;
    unsigned mOptions = 0;
    bool mActive = false;
    std::string mFailure;
};
