#pragma once
// The one software mixer of the program: 44.1 kHz stereo float. Voices (a decoded sound, a
// gain, a loop count) are mixed, scaled by the audio session's output volume and clamped.
// The mixer renders into the audio device when one opens, else into memory on the clock;
// until the host starts an output it renders only when a test asks (renderForTest).
//
// Voices are started, stopped and re-gained on the main thread; rendering may run on the
// audio thread. A voice that ends reports it on the main run loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "platform/devices/SoundFile.h"

class Mixer {
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 2;
    using VoiceId = uint64_t;
    // Runs on the main run loop after a voice reached its end by itself (not when stopped).
    using EndHandler = std::function<void()>;

    enum class Output {
        Manual,  // nothing renders unless renderForTest is called (tests)
        Clock,   // rendered into memory as the clock advances (headless, no device)
        Device,  // the default audio output device
    };

    static Mixer& shared();

    // Opens the default audio device when `preferDevice` and one opens; otherwise renders
    // into memory on the clock. Returns the output in force.
    Output start(bool preferDevice);
    // Closes the device / stops the clock rendering; back to Manual.
    void stopOutput();
    Output output() const;
    // A description of the device in use, or why none is ("no audio output device").
    std::string outputDescription() const;

    // Starts a voice at frame `startFrame`. loops: 0 plays once, n plays n + 1 times, -1 forever.
    VoiceId play(std::shared_ptr<const SoundData> sound, float gain, int loops,
                 size_t startFrame = 0, EndHandler onEnd = {});
    // Stops a voice; returns the frame it had reached (0 when it had ended).
    size_t stop(VoiceId id);
    void setGain(VoiceId id, float gain);
    bool isPlaying(VoiceId id) const;
    size_t position(VoiceId id) const;   // frame within the sound
    size_t voiceCount() const;

    // Mixes `frames` frames into out (interleaved stereo), replacing its content. Any thread.
    void render(float* out, int frames);
    // Renders `frames` frames and returns them (tests; also works while another output runs).
    std::vector<float> renderForTest(int frames);

    // While capturing, clock-rendered output is kept (at most `maxSeconds`), for inspection.
    void setCapture(bool on, double maxSeconds = 30);
    std::vector<float> takeCaptured();

    // Stops every voice and drops captured output (tests).
    void reset();

    struct Impl;
    ~Mixer();
private:
    Mixer();
    std::unique_ptr<Impl> d;
};
