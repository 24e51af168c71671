#pragma once
// The microphone: mono 44.1 kHz sound handed out in blocks of exactly 1024 frames of signed
// fixed-point samples with 24 fraction bits (full scale 2^24: a float sample f counts as
// f x 2^24), whatever the source delivers. Level meters smooth each block from scratch, so the
// block length is part of what they measure: every backend re-cuts its deliveries, and no
// empty block is ever handed out.
//
// One interface, three backends: simulated (a tone at the simulator's level, or a sound
// file looped, made on the main run loop's clock), the default audio input through Qt
// Multimedia (on a capture thread of its own; in the media module), and absent. Desktops have
// no record permission prompt: the request answers granted at once when an input exists.
//
// When a capturing microphone loses its input (the device went away, the simulator's input
// was switched off), the audio session posts its interruption (began); once an input is back,
// it posts the end with should-resume. The event log records "mic start SOURCE" and "mic stop".
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/devices/DeviceFeed.h"

namespace MicrophoneFormat {
inline constexpr int kSampleRate = 44100;
inline constexpr int kBlockFrames = 1024;
inline constexpr double kFullScale = 16777216.0;  // 2^24
}  // namespace MicrophoneFormat

// Receives one block: `frames` is always MicrophoneFormat::kBlockFrames. Runs on the capture
// thread of a real input and on the main thread of the simulated one; it must not block.
using MicrophoneBlockHandler = std::function<void(const int32_t* samples, int frames)>;

// Collects samples of any delivery size and hands out whole blocks. Allocates nothing after
// construction. (Inline: the media module's capture thread cuts with it too.)
class MicrophoneBlockCutter {
public:
    explicit MicrophoneBlockCutter(MicrophoneBlockHandler handler = {}) : mHandler(std::move(handler)) {}
    void setHandler(MicrophoneBlockHandler handler) { mHandler = std::move(handler); }
    // Float samples (full scale 1.0), converted and clamped to the 32-bit range.
    void pushFloat(const float* samples, size_t count) {
        while (count > 0) {
            const size_t n = std::min(count, mBlock.size() - mFill);
            for (size_t i = 0; i < n; ++i) mBlock[mFill + i] = toFixed(samples[i]);
            mFill += n;
            samples += n;
            count -= n;
            emitIfFull();
        }
    }
    void pushFixed(const int32_t* samples, size_t count) {
        while (count > 0) {
            const size_t n = std::min(count, mBlock.size() - mFill);
            std::copy(samples, samples + n, mBlock.begin() + static_cast<long>(mFill));
            mFill += n;
            samples += n;
            count -= n;
            emitIfFull();
        }
    }
    // Drops a partial block.
    void reset() { mFill = 0; }
    size_t pending() const { return mFill; }

    static int32_t toFixed(double sample) {
        if (!(sample == sample)) return 0;  // NaN
        const double v = std::nearbyint(sample * MicrophoneFormat::kFullScale);
        if (v >= 2147483647.0) return INT32_MAX;
        if (v <= -2147483648.0) return INT32_MIN;
        return static_cast<int32_t>(v);
    }

private:
    void emitIfFull() {
        if (mFill < mBlock.size()) return;
        mFill = 0;
        if (mHandler) mHandler(mBlock.data(), MicrophoneFormat::kBlockFrames);
    }
    MicrophoneBlockHandler mHandler;
    std::array<int32_t, MicrophoneFormat::kBlockFrames> mBlock{};
    size_t mFill = 0;
};

// Where the sound comes from.
class MicrophoneBackend {
public:
    virtual ~MicrophoneBackend() = default;
    virtual bool isAvailable() const = 0;
    // "simulated", "input:<device description>", "absent".
    virtual std::string name() const = 0;
    // Starts delivering blocks. `lost` runs on the main thread when the input goes away while
    // capturing (the backend has stopped itself by then). False when it cannot start.
    virtual bool start(MicrophoneBlockHandler handler, std::function<void()> lost) = 0;
    // Stops; once it returns the handler is never called again.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // True for the machine's own input (watched for going away while it captures).
    virtual bool isMachineInput() const { return false; }
};

class AbsentMicrophone : public MicrophoneBackend {
public:
    bool isAvailable() const override { return false; }
    std::string name() const override { return "absent"; }
    bool start(MicrophoneBlockHandler, std::function<void()>) override { return false; }
    void stop() override {}
    bool isRunning() const override { return false; }
};

// The simulator's microphone: Simulator::micWavFile looped when set (read with libsndfile,
// channels averaged, resampled to 44.1 kHz), else a tone of 23 periods a block (990.5 Hz)
// whose phase restarts with every block cut, so that each block is the same. A level meter
// smooths a block from scratch (s = 0.999 s + 0.001 |x|) and reads 20 log10(s) - 40 plus its
// device offset (7 dB on a phone, none on a tablet) at the block's end; the amplitude makes
// that reading micDecibels and a hundredth, so a meter that cuts it to a whole number shows
// the whole part of micDecibels on every block (a whole level reads as itself, not one below).
// Samples are made as the clock advances: a repeating timer (common modes) adds the frames
// that became due since the start.
class SimulatedMicrophone : public MicrophoneBackend {
public:
    ~SimulatedMicrophone() override;
    bool isAvailable() const override;
    std::string name() const override { return "simulated"; }
    bool start(MicrophoneBlockHandler handler, std::function<void()> lost) override;
    void stop() override;
    bool isRunning() const override { return mTimer != nullptr; }

    static constexpr int kTonePeriodsPerBlock = 23;
    // How far above the level the tone reads (dB): rounding the samples never takes it below.
    static constexpr double kLevelMargin = 0.01;
    // The tone of amplitude 1 at a place in the block (0 .. 1023).
    static double toneSample(int position);
    // The meters' smoothing at the end of a block of that tone.
    static double smoothedToneAtBlockEnd();
    // The device offset the meter adds: 7 dB on a phone, 0 on a tablet (Device's model).
    static double meterOffset();
    // The tone's amplitude in engine units that a meter with that offset and no calibration
    // reads as `decibels` (and kLevelMargin).
    static double sineAmplitude(double decibels, double offset = 7.0);
    // Adds the frames due at the clock's present time (the timer calls it).
    void produceDueFrames();
    // Frames made since the start.
    unsigned long long framesProduced() const { return mProduced; }
    // Reads and decodes a sound file for the simulator's input (SoundFiles::readFrames, so a
    // FIFO, a device or an oversized file is refused at once); kept for when it is heard.
    // False, and why, when it cannot be heard.
    static bool loadFile(const std::string& path, std::string* error);

    struct MonoSound;
private:
    void produce(size_t frames);
    std::shared_ptr<class Timer> mTimer;
    MicrophoneBlockCutter mCutter;
    double mStart = 0;
    unsigned long long mProduced = 0;
    size_t mWavPosition = 0;
    std::string mWavPath;
    std::shared_ptr<const MonoSound> mWav;
};

// The default audio input (Qt Multimedia, on a capture thread of its own: 44100 Hz mono float,
// which the audio server converts to from whatever the device records) comes from the media
// module (MediaModule.h), loaded when a microphone of the machine is first asked for.

enum class MicrophoneBackendChoice {
    Simulated,  // tests and headless runs (the default)
    Automatic,  // the window: the real input, unless the simulator stands in or there is none
    Real,       // the real input, absent when there is none
    Absent,     // no microphone
};

// One capture: the backend chosen at construction, started and stopped by its owner.
// Main thread only (the block handler aside).
class Microphone {
public:
    Microphone();
    explicit Microphone(std::shared_ptr<MicrophoneBackend> backend);
    ~Microphone();
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    bool isAvailable() const { return mBackend->isAvailable(); }
    // Starts the backend ("mic start NAME"); false when it cannot start or is already running.
    bool start(MicrophoneBlockHandler handler);
    // "mic stop" when it was running.
    void stop();
    bool isRunning() const { return mRunning; }
    std::string sourceName() const { return mBackend->name(); }
    const MicrophoneBackend& backend() const { return *mBackend; }

    // The answer, given before this returns: granted when an input exists.
    static void requestRecordPermission(const std::function<void(bool granted)>& answer);

    // Process-wide backend choice for microphones made afterwards.
    static void setBackendChoice(MicrophoneBackendChoice c);
    static MicrophoneBackendChoice backendChoice();
    // The backend the choice gives now; the log says once which feed that is and why.
    static std::shared_ptr<MicrophoneBackend> makeBackend();
    // What a microphone made now is fed by: the machine's input, the simulator's level slider
    // or sound file (with why, when the machine's input was wanted), or nothing. Starts nothing.
    static DeviceFeed feed();
    // Stands in for the machine's default input (tests; null: none); empty gives the media
    // module's back.
    static void setMachineInputProbe(std::function<std::shared_ptr<MicrophoneBackend>()> probe);

    // The inputs changed (the simulator's, or the machine's): a running capture switches to
    // what the choice now gives, or stops and reports the loss; a lost input that is back
    // ends the interruption. Called by the watchers; public for the host.
    static void inputsChanged();
    // True between a loss and the input coming back.
    static bool inputLost();
    // Forgets a loss (tests, the host between sessions).
    static void reset();

private:
    static std::function<void()> lossReporter(const std::shared_ptr<MicrophoneBackend>& backend);
    void lose();
    bool switchTo(std::shared_ptr<MicrophoneBackend> backend);
    std::shared_ptr<MicrophoneBackend> mBackend;
    MicrophoneBlockHandler mHandler;
    bool mRunning = false;
};
