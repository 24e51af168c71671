#pragma once
// Players over the mixer. AudioPlayer is a track: made for one sound file, preloaded, with
// a loop count, a gain that can change while it plays, play, stop and is-playing.
// SoundEffects is the shared effect player (fire and forget at the effects volume).
// Every play, stop and gain change is recorded in the EventLog:
//   "sound play soundfx/beep.mp3 0.50", "sound play timer_alarm/Bell.mp3 1.00 loops -1",
//   "sound stop timer_alarm/Bell.mp3", "sound gain metronome_beat/Click.mp3 0.80".
// A missing file logs once and plays nothing. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include "platform/devices/Mixer.h"

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    // Runs on the main run loop after the track played to its end (not after stop()).
    using FinishedHandler = std::function<void(AudioPlayer& player, bool successfully)>;

    // `path` is bundle-relative ("soundfx/beep.mp3") or absolute. Nothing is read yet.
    static std::shared_ptr<AudioPlayer> make(const std::string& path);
    ~AudioPlayer();

    // Decodes the file (cached per path); false when it is missing or unreadable.
    bool prepareToPlay();
    void setAutomaticPreloading(bool on) { mAutoPreload = on; if (on) prepareToPlay(); }
    bool isReady() const { return mSound != nullptr; }

    // -1 repeats until stopped, 0 plays once, n plays n + 1 times. Applies from the next play().
    void setNumberOfLoops(int loops) { mLoops = loops < -1 ? -1 : loops; }
    int numberOfLoops() const { return mLoops; }

    // Gain 0..1 (clamped); takes effect at once, also while playing.
    void setVolume(float gain);
    float volume() const { return mGain; }

    // Plays from the current position; does nothing (and answers true) when already playing.
    // False when the file could not be loaded.
    bool play();
    // Stops and keeps the position, so play() resumes; at the end of the sound the position
    // goes back to the start.
    void stop();
    bool isPlaying() const;

    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);

    const std::string& path() const { return mPath; }
    void setFinishedHandler(FinishedHandler fn) { mFinished = std::move(fn); }

    // A one-shot player: plays `path` once at `gain`, keeps itself alive until it ends, then
    // calls `done` (if any) and releases itself. A missing file ends at once (successfully
    // false), on the next run-loop pass.
    static void playOneShot(const std::string& path, float gain,
                            std::function<void(bool successfully)> done = {});
    // One-shot players still playing (tests).
    static size_t oneShotCount();

private:
    AudioPlayer() = default;
    void voiceEnded();
    std::string mPath;
    std::shared_ptr<const SoundData> mSound;
    bool mLoadTried = false;
    bool mAutoPreload = false;
    int mLoops = 0;
    float mGain = 1.0f;
    Mixer::VoiceId mVoice = 0;
    size_t mPosition = 0;   // frame to resume from
    FinishedHandler mFinished;
};

// The shared effect player.
class SoundEffects {
public:
    static SoundEffects& shared();
    // Mix with other programs' audio; honour a silent switch (the simulator has none).
    void setAllowsOtherAudio(bool on) { mAllowOther = on; }
    bool allowsOtherAudio() const { return mAllowOther; }
    void setHonorsSilentSwitch(bool on) { mHonorSilent = on; }
    bool honorsSilentSwitch() const { return mHonorSilent; }
    // 0..1, used by the next playEffect.
    void setEffectsVolume(float v);
    float effectsVolume() const { return mVolume; }
    // Plays the file once at the effects volume (fire and forget).
    void playEffect(const std::string& path);
    void preloadEffect(const std::string& path);
private:
    bool mAllowOther = false, mHonorSilent = false;
    float mVolume = 1.0f;
};
