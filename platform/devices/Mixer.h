#pragma once
// The one software mixer of the program: stereo float at 44.1 or 48 kHz. Voices (a decoded
// sound, a gain, a loop count) are mixed, scaled by the audio session's output volume and
// clamped. The mixer renders into the audio device when one opens, else into memory on the
// clock; until the host starts an output it renders only when a test asks (renderForTest).
//
// A sample clock counts the output frames from start(), in every output and through silence.
// A voice can start at an exact output frame, inside whichever block holds it; such a voice can
// be cancelled while it has not started. The frame heard now (rendered frames less what the
// device still holds; clock time x rate on the clock) lets pictures follow the sound.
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
    // The rate until an output asks for another; sampleRate() is the one in force.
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

    // Opens the default audio device when `preferDevice` and one opens (at 48 kHz when the
    // device prefers it); otherwise renders into memory on the clock. Returns the output in
    // force. The sample clock starts again at frame 0.
    Output start(bool preferDevice);
    // Closes the device / stops the clock rendering; back to Manual.
    void stopOutput();
    Output output() const;
    // A description of the device in use, or why none is ("no audio output device").
    std::string outputDescription() const;

    // 44100 or 48000: every frame count of the mixer is at this rate, and sounds are decoded to it.
    int sampleRate() const;
    // Changes the rate (any other value means 44100). Voices keep playing, converted; the sample
    // clock starts again at 0. Tests and benchmarks; an output picks its own rate at start().
    void setSampleRate(int rate);

    // Starts a voice at frame `startFrame` of the sound, with the next rendered block.
    // loops: 0 plays once, n plays n + 1 times, -1 forever.
    VoiceId play(std::shared_ptr<const SoundData> sound, float gain, int loops,
                 size_t startFrame = 0, EndHandler onEnd = {});
    // Starts a voice (played once) exactly at output frame `outputFrame` of the sample clock.
    // A frame already rendered starts it with the next block and counts it late.
    VoiceId playAtFrame(std::shared_ptr<const SoundData> sound, float gain, uint64_t outputFrame,
                        EndHandler onEnd = {});
    // Removes a voice that has not started yet; false when it has started, ended or never was.
    bool cancel(VoiceId id);
    // Stops a voice; returns the frame it had reached (0 when it had ended).
    size_t stop(VoiceId id);
    void setGain(VoiceId id, float gain);
    // True while the voice exists (waiting for its frame or sounding).
    bool isPlaying(VoiceId id) const;
    // True once the voice has begun to render.
    bool hasStarted(VoiceId id) const;
    size_t position(VoiceId id) const;   // frame within the sound
    size_t voiceCount() const;

    // ---- Sample clock ----
    // Output frames rendered since start(): the next block begins here.
    uint64_t framesRendered() const;
    // The output frame reaching the listener now: rendered frames less those the device still
    // holds; on the clock, the clock time since start() x the rate; in Manual, framesRendered().
    uint64_t frameHeardNow() const;
    // The earliest frame a new voice can still start exactly at: not before the frame heard now.
    uint64_t earliestStartFrame() const;
    // Frames rendered ahead of the listener at most (the device's buffer and block; on the
    // clock one step): how early voices must be handed over to start on time.
    uint64_t latencyFrames() const;
    // Voices that started after their frame (it was already rendered when they arrived).
    uint64_t lateVoiceCount() const;

    // Mixes `frames` frames into out (interleaved stereo), replacing its content. Any thread.
    void render(float* out, int frames);
    // Renders `frames` frames and returns them (tests; also works while another output runs).
    std::vector<float> renderForTest(int frames);

    // While capturing, clock-rendered output is kept (at most `maxSeconds`), for inspection.
    void setCapture(bool on, double maxSeconds = 30);
    std::vector<float> takeCaptured();

    // Writes the output to a WAV file (16-bit PCM, the mixer's rate and channels) from the frame
    // heard now until stopRecording(), which ends it at the frame heard then. False (and why)
    // when the file cannot be written. A second start ends the first recording.
    // The take goes into a temporary that replaces the file only when whole: a write that fails
    // (a full disk) ends the recording there, with a log line, the temporary removed and the
    // file as it was; the failure is told once, by stopRecording or takeRecordingFailure.
    // A recording ends by itself, kept and with a log line, at the most frames a WAV file can
    // count (its sizes are 32-bit: some 6 hours at 44.1 kHz).
    bool startRecording(const std::string& path, std::string* error = nullptr);
    // Ends the recording; false when none was running (true when the last one ended at the
    // limit and was not stopped since) and when it could not be written whole (why in *error).
    // The file is complete on return.
    bool stopRecording(std::string* error = nullptr);
    bool isRecording() const;
    // Why a failed write ended the last recording, once; "" when none did or it was told.
    std::string takeRecordingFailure();
    // The frames of 16-bit PCM a WAV file of `channels` channels holds at most: its RIFF chunk
    // (the 36 bytes of header after the size field, then the data) counts at most 2^32 - 1 bytes.
    static constexpr uint64_t wavFrameLimit(int channels) {
        return (uint64_t(0xFFFFFFFF) - 36) / (uint64_t(channels) * 2);
    }
    // Tests: recordings end after `frames` frames in place of the WAV limit (0 restores it).
    void setRecordingFrameLimit(uint64_t frames);

    // Stops every voice, drops captured output and restarts the sample clock (tests).
    void reset();

    struct Impl;
    ~Mixer();
private:
    Mixer();
    std::unique_ptr<Impl> d;
};
