#pragma once
// The program's audio session: category and activation, and the output volume the
// simulator holds (1.0 by default; `volume V` in scripts). Main thread only.
#include <string>

inline constexpr const char* kAudioSessionCategoryAmbient = "Ambient";
inline constexpr const char* kAudioSessionCategorySoloAmbient = "SoloAmbient";
inline constexpr const char* kAudioSessionCategoryPlayback = "Playback";
inline constexpr const char* kAudioSessionCategoryRecord = "Record";
inline constexpr const char* kAudioSessionCategoryPlayAndRecord = "PlayAndRecord";

class AudioSession {
public:
    static AudioSession& shared();

    // False, with a readable error, for an unknown category (or an injected failure).
    bool setCategory(const std::string& category, std::string* error = nullptr);
    const std::string& category() const { return mCategory; }
    bool setActive(bool active, std::string* error = nullptr);
    bool isActive() const { return mActive; }

    // Simulator::shared().outputVolume.
    float outputVolume() const;

    // The next setCategory or setActive fails with this message (tests, scripts).
    void failNextCall(const std::string& message) { mFailure = message; }
    void reset();

private:
    std::string mCategory = kAudioSessionCategorySoloAmbient;
    bool mActive = false;
    std::string mFailure;
};
