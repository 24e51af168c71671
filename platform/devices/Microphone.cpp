/*
 * Implements the simulated microphone and the process-wide control of captures.
 * SimulatedMicrophone makes samples on a main-run-loop timer, either by looping a decoded, cached
 * mono file or by generating a tone, and pushes them through a MicrophoneBlockCutter. Microphone
 * takes its backend from chooseBackend(), which follows the process-wide choice, and records the
 * one capturing instance in gRunning. Three watchers all call inputsChanged(): the simulator
 * listener, the media module's input watch and a one-second poll of the default input id.
 * inputsChanged() switches the running capture to another backend, reports a loss, or ends the
 * interruption when a lost input returns. gLost links a loss to its recovery, and
 * updateInputPoll() runs after each change so that the poll exists only while it is needed.
 */
#include "platform/devices/Microphone.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "platform/devices/AudioSession.h"
#include "platform/devices/Device.h"
#include "platform/devices/EventLog.h"
#include "platform/devices/MediaModule.h"
#include "platform/devices/Simulator.h"
#include "platform/devices/SoundFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

using namespace MicrophoneFormat;

// ---- Simulated ----

struct SimulatedMicrophone::MonoSound {
    std::vector<float> samples;  // 44.1 kHz mono
};

namespace {

// Linear resampling: output frame i reads the input at i × ratio and blends the two neighbouring
// samples by the fraction. Example: a 48 kHz file of 48000 frames has ratio ≈ 1.0884 and gives
// floor(47999 / 1.0884) + 1 = 44100 frames.
std::shared_ptr<const SimulatedMicrophone::MonoSound> decodeMono(const std::string& path, std::string* error) {
    std::optional<SoundFiles::Frames> mono = SoundFiles::readFrames(path, SoundFiles::Mix::Mono, error);
    if (!mono) return nullptr;
    auto out = std::make_shared<SimulatedMicrophone::MonoSound>();
    if (mono->rate == kSampleRate) {
        out->samples = std::move(mono->samples);
    } else {
        const std::vector<float>& in = mono->samples;
        const double ratio = double(mono->rate) / kSampleRate;
        const size_t frames = in.size();
        // The last output position is at most frames − 1, so `a` stays inside the input.
        const size_t outFrames = size_t(std::floor(double(frames - 1) / ratio)) + 1;
        out->samples.resize(outFrames);
        for (size_t i = 0; i < outFrames; ++i) {
            const double pos = double(i) * ratio;
            const size_t a = size_t(pos);
            // Clamped so that the last position, which has no next sample, reads only itself.
            const size_t b = std::min(a + 1, frames - 1);
            const double t = pos - double(a);
            out->samples[i] = float(in[a] * (1 - t) + in[b] * t);
        }
    }
    return out;
}

// Decoded files, kept while the process runs (a script loops one or two); a file that failed
// is tried again when it is chosen again.
std::map<std::string, std::shared_ptr<const SimulatedMicrophone::MonoSound>>& monoCache() {
    // Holds null for files that failed as well, so that a failure can be returned without reading
    // the file again.
    static std::map<std::string, std::shared_ptr<const SimulatedMicrophone::MonoSound>> cache;
    return cache;
}

// A cached sound is always returned. A cached failure is returned as it is when `retry` is false:
// produce() passes false, so a bad file is not decoded again on every timer tick, while loadFile()
// passes true and tries again. `error` is written only when a decode was attempted.
std::shared_ptr<const SimulatedMicrophone::MonoSound> loadMono(const std::string& path, bool retry, std::string* error) {
    auto& cache = monoCache();
    auto it = cache.find(path);
    if (it != cache.end() && (it->second || !retry)) return it->second;
    std::string why;
    auto sound = decodeMono(path, &why);
    if (!sound) TR_LOG("Microphone: cannot read \"%s\" (%s): the input stays silent", path.c_str(), why.c_str());
    if (error) *error = why;
    cache[path] = sound;
    return sound;
}

}  // namespace

SimulatedMicrophone::~SimulatedMicrophone() { stop(); }

bool SimulatedMicrophone::loadFile(const std::string& path, std::string* error) {
    return loadMono(path, true, error) != nullptr;
}

bool SimulatedMicrophone::isAvailable() const { return Simulator::shared().micAvailable; }

// The position is taken modulo the block, so any place maps to 0..1023 and the block holds exactly
// 23 periods.
double SimulatedMicrophone::toneSample(int position) {
    return std::sin(2 * M_PI * kTonePeriodsPerBlock * double(position % kBlockFrames) / kBlockFrames);
}

// Computed once: the meter's smoothing, run over one block of the unit tone, gives the level that
// the amplitude is scaled against.
double SimulatedMicrophone::smoothedToneAtBlockEnd() {
    static const double end = [] {
        double s = 0;
        for (int i = 0; i < kBlockFrames; ++i) s = s * 0.999 + std::fabs(toneSample(i)) * 0.001;
        return s;
    }();
    return end;
}

// 0 dB for a model starting with "iPad", 7 dB for any other model.
double SimulatedMicrophone::meterOffset() { return Device::current().model().rfind("iPad", 0) == 0 ? 0.0 : 7.0; }

// Inverts the meter reading 20 log10(A·s) − 40 + offset = decibels + margin. Example: −20 dB with
// offset 7 gives 10^(13.01 / 20) ≈ 4.47 before the division by s.
double SimulatedMicrophone::sineAmplitude(double decibels, double offset) {
    return std::pow(10.0, (decibels + kLevelMargin + 40 - offset) / 20) / smoothedToneAtBlockEnd();
}

// `lost` is ignored, because this backend never loses its input. stop() first makes a second start
// begin from a clean state. The timer fires once a block (1024 / 44100 ≈ 23.2 ms).
bool SimulatedMicrophone::start(MicrophoneBlockHandler handler, std::function<void()>) {
    if (!isAvailable()) return false;
    stop();
    mCutter.setHandler(std::move(handler));
    mCutter.reset();
    mStart = RunLoop::main().now();
    mProduced = 0;
    SimulatedMicrophone* self = this;  // the destructor invalidates the timer
    mTimer = Timer::scheduled(double(kBlockFrames) / kSampleRate, true, [self](Timer&) { self->produceDueFrames(); },
                              RunLoopMode::Common);
    return true;
}

// Dropping the partial block means a later start's tone begins at phase 0.
void SimulatedMicrophone::stop() {
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
    mCutter.reset();
}

// A tick arriving after stop() does nothing, because mTimer is null by then.
void SimulatedMicrophone::produceDueFrames() {
    if (!mTimer) return;
    const double elapsed = RunLoop::main().now() - mStart;
    // Written as a negation so that a NaN elapsed time also returns.
    if (!(elapsed > 0)) return;
    // Frames are counted from the start, so timer jitter does not accumulate; the 1e-6 keeps a
    // time that lands on a whole frame from rounding one below. Example: 0.1 s gives 4410 frames.
    const auto due = static_cast<unsigned long long>(std::floor(elapsed * kSampleRate + 1e-6));
    if (due <= mProduced) return;
    // A clock that jumped far ahead (a long wait in a script) makes at most ten seconds.
    const unsigned long long todo = std::min<unsigned long long>(due - mProduced, 10ull * kSampleRate);
    produce(static_cast<size_t>(todo));
    // The count is set to `due` even when capped, so the frames past ten seconds are skipped, not
    // made later.
    mProduced = due;
}

void SimulatedMicrophone::produce(size_t frames) {
    const Simulator& sim = Simulator::shared();
    // The file choice is checked on every call, and a change restarts playback from the file's
    // first sample.
    if (sim.micWavFile != mWavPath) {
        mWavPath = sim.micWavFile;
        mWav = mWavPath.empty() ? nullptr : loadMono(mWavPath, false, nullptr);
        mWavPosition = 0;
    }
    int32_t buffer[256];
    if (!mWavPath.empty()) {
        while (frames > 0) {
            const size_t n = std::min(frames, std::size(buffer));
            for (size_t i = 0; i < n; ++i) {
                // An unreadable or empty file produces zeros, so blocks still arrive on time,
                // silent.
                if (mWav && !mWav->samples.empty()) {
                    if (mWavPosition >= mWav->samples.size()) mWavPosition = 0;
                    buffer[i] = MicrophoneBlockCutter::toFixed(mWav->samples[mWavPosition++]);
                } else {
                    buffer[i] = 0;
                }
            }
            mCutter.pushFixed(buffer, n);
            frames -= n;
        }
        return;
    }
    // The tone's phase is the place in the block being cut, so every block starts at phase 0
    // (a whole number of periods a block keeps the tone continuous) and reads the same.
    const double amplitude = std::isfinite(sim.micDecibels) ? sineAmplitude(sim.micDecibels, meterOffset()) : 0.0;
    while (frames > 0) {
        const size_t n = std::min(frames, std::size(buffer));
        // The samples still pending in the cutter are the place in the current block, which sets
        // the tone's phase.
        const int at = static_cast<int>(mCutter.pending());
        for (size_t i = 0; i < n; ++i)
            buffer[i] = MicrophoneBlockCutter::toFixed(amplitude * toneSample(at + static_cast<int>(i)) / kFullScale);
        mCutter.pushFixed(buffer, n);
        frames -= n;
    }
}

// ---- The capture and its watchers ----

namespace {
MicrophoneBackendChoice gChoice = MicrophoneBackendChoice::Simulated;
Microphone* gRunning = nullptr;  // the capturing microphone, if any
// True from a loss until inputsChanged() or reset() clears it.
bool gLost = false;

// The audio server does not always say when an input goes away or comes back (a device
// unplugged, a source unloaded): while a real capture runs, or a lost one waits, the default
// input is looked at once a second.
std::shared_ptr<Timer> gInputPoll;
std::string gInputSeen;

// "" when the module did not load or has no default input; this call may load the module.
std::string defaultInputSignature() {
    MediaBackends* media = MediaModule::backends();
    return media ? media->defaultInputId() : "";
}

std::function<std::shared_ptr<MicrophoneBackend>()> gMachineInputProbe;

// The machine's default input when it has one (loads the media module).
std::shared_ptr<MicrophoneBackend> machineInput() {
    // When set, the probe replaces the media module entirely; a probed backend that is unavailable
    // counts as none.
    if (gMachineInputProbe) {
        std::shared_ptr<MicrophoneBackend> probed = gMachineInputProbe();
        return probed && probed->isAvailable() ? probed : nullptr;
    }
    MediaBackends* media = MediaModule::backends();
    std::shared_ptr<MicrophoneBackend> real = media ? media->makeMicrophone() : nullptr;
    return real && real->isAvailable() ? real : nullptr;
}

// The poll runs only under the Automatic or Real choice, and only while a machine-input capture
// runs or a loss waits. An existing valid timer is kept. gInputSeen is taken at the start, so the
// first tick compares against the present input.
void updateInputPoll() {
    const bool real = gChoice == MicrophoneBackendChoice::Automatic || gChoice == MicrophoneBackendChoice::Real;
    const bool wanted = real && ((gRunning && gRunning->backend().isMachineInput()) || gLost);
    if (!wanted) {
        if (gInputPoll) gInputPoll->invalidate();
        gInputPoll.reset();
        return;
    }
    if (gInputPoll && gInputPoll->isValid()) return;
    gInputSeen = defaultInputSignature();
    gInputPoll = Timer::scheduled(1.0, true, [](Timer&) {
        const std::string now = defaultInputSignature();
        if (now == gInputSeen) return;
        gInputSeen = now;
        Microphone::inputsChanged();
    }, RunLoopMode::Common);
}

// The listener is held in a static, so it is registered once and stays for the process.
void installWatchers() {
    static std::shared_ptr<void> simulatorListener;
    if (!simulatorListener)
        simulatorListener = Simulator::shared().addListener([](const std::string& what) {
            if (what == "mic") Microphone::inputsChanged();
        });
    // The machine's inputs are watched once a microphone of the machine may be used.
    static bool watching = false;
    const bool real = gChoice == MicrophoneBackendChoice::Automatic || gChoice == MicrophoneBackendChoice::Real;
    // `watching` is set only after the module gave backends, so a null result is tried again on a
    // later call.
    if (real && !watching) {
        if (MediaBackends* media = MediaModule::backends()) {
            media->watchInputs([] { Microphone::inputsChanged(); });
            watching = true;
        }
    }
}
}  // namespace

void Microphone::setBackendChoice(MicrophoneBackendChoice c) { gChoice = c; }
MicrophoneBackendChoice Microphone::backendChoice() { return gChoice; }
void Microphone::setMachineInputProbe(std::function<std::shared_ptr<MicrophoneBackend>()> probe) {
    gMachineInputProbe = std::move(probe);
}

namespace {

// A simulator without a microphone overrides every choice. Automatic falls back to the simulated
// microphone, Real to an absent one. The final return covers a value outside the four enumerators.
std::shared_ptr<MicrophoneBackend> chooseBackend() {
    if (!Simulator::shared().micAvailable) return std::make_shared<AbsentMicrophone>();
    switch (gChoice) {
    case MicrophoneBackendChoice::Simulated: return std::make_shared<SimulatedMicrophone>();
    case MicrophoneBackendChoice::Absent: return std::make_shared<AbsentMicrophone>();
    case MicrophoneBackendChoice::Real: {
        if (auto real = machineInput()) return real;
        return std::make_shared<AbsentMicrophone>();
    }
    case MicrophoneBackendChoice::Automatic: {
        if (Simulator::shared().micSimulated) return std::make_shared<SimulatedMicrophone>();
        if (auto real = machineInput()) return real;
        return std::make_shared<SimulatedMicrophone>();
    }
    }
    return std::make_shared<AbsentMicrophone>();
}

DeviceFeed feedOf(const MicrophoneBackend& backend) {
    const Simulator& sim = Simulator::shared();
    if (backend.isMachineInput() || backend.name().rfind("input:", 0) == 0)
        return DeviceFeed::real("audio input " + backend.name().substr(backend.name().find(':') + 1));
    if (backend.name() == "simulated") {
        // The machine's input was wanted (the window) but there is none: the slider stands in.
        const std::string why =
            gChoice == MicrophoneBackendChoice::Automatic && !sim.micSimulated ? "no audio input found" : "";
        if (!sim.micWavFile.empty()) return DeviceFeed::simulator("sound file " + sim.micWavFile, why);
        return DeviceFeed::simulator("level slider", why);
    }
    if (!sim.micAvailable) return DeviceFeed::none("no microphone in the simulator");
    return DeviceFeed::none(gChoice == MicrophoneBackendChoice::Real ? "no audio input found" : "");
}

}  // namespace

std::shared_ptr<MicrophoneBackend> Microphone::makeBackend() {
    std::shared_ptr<MicrophoneBackend> backend = chooseBackend();
    DeviceFeeds::note("Microphone", feedOf(*backend));
    return backend;
}

// Builds a backend only to describe it, so under Automatic or Real this may load the media module.
DeviceFeed Microphone::feed() { return feedOf(*chooseBackend()); }

Microphone::Microphone() : Microphone(makeBackend()) {}

Microphone::Microphone(std::shared_ptr<MicrophoneBackend> backend)
    : mBackend(backend ? std::move(backend) : std::make_shared<AbsentMicrophone>()) {
    installWatchers();
}

Microphone::~Microphone() { stop(); }

void Microphone::requestRecordPermission(const std::function<void(bool granted)>& answer) {
    installWatchers();
    // The answer is whether a freshly chosen backend is available.
    const bool granted = makeBackend()->isAvailable();
    if (answer) answer(granted);
}

std::function<void()> Microphone::lossReporter(const std::shared_ptr<MicrophoneBackend>& backend) {
    // Runs on the main thread (the capture thread posts it); the capture may be gone by then.
    std::weak_ptr<MicrophoneBackend> weak = backend;
    // The weak pointer does not keep the backend alive, and the loss counts only if that backend
    // is still the running one, so a report from a replaced backend is ignored.
    return [weak] {
        auto b = weak.lock();
        if (b && gRunning && gRunning->mBackend == b) gRunning->lose();
    };
}

bool Microphone::start(MicrophoneBlockHandler handler) {
    // Already running: returns false and keeps the stored handler.
    if (mRunning) return false;
    installWatchers();
    // Stored so that switchTo() can start a replacement backend with the same handler.
    mHandler = std::move(handler);
    if (!mBackend->start(mHandler, lossReporter(mBackend))) return false;
    mRunning = true;
    gRunning = this;
    EventLog::shared().record("mic start " + eventWord(mBackend->name()));
    updateInputPoll();
    return true;
}

void Microphone::stop() {
    // Cleared before the poll update below, so that it sees no running capture.
    if (gRunning == this) gRunning = nullptr;
    if (mRunning) {
        mBackend->stop();
        mRunning = false;
        EventLog::shared().record("mic stop");
    }
    updateInputPoll();
}

void Microphone::lose() {
    stop();
    // Set after stop(), so the poll that stop() cancelled is scheduled again to wait for the
    // input's return.
    gLost = true;
    updateInputPoll();
    AudioSession::shared().postInterruption(true);
}

bool Microphone::switchTo(std::shared_ptr<MicrophoneBackend> backend) {
    stop();
    mBackend = std::move(backend);
    // A replacement that fails to start is treated as a loss: this instance is no longer running,
    // and the interruption begins.
    if (!mBackend->start(mHandler, lossReporter(mBackend))) {
        gLost = true;
        updateInputPoll();
        AudioSession::shared().postInterruption(true);
        return false;
    }
    mRunning = true;
    gRunning = this;
    EventLog::shared().record("mic start " + eventWord(mBackend->name()));
    updateInputPoll();
    return true;
}

void Microphone::inputsChanged() {
    DeviceFeeds::changed("Microphone");
    if (gRunning) {
        Microphone* running = gRunning;
        // A capture whose wanted backend has the same name keeps running untouched.
        std::shared_ptr<MicrophoneBackend> wanted = makeBackend();
        if (!wanted->isAvailable())
            running->lose();
        else if (wanted->name() != running->mBackend->name())
            running->switchTo(std::move(wanted));
        return;
    }
    // Only a loss that waits can end here; with neither a capture nor a loss, only the feed notice
    // above happens.
    if (gLost && makeBackend()->isAvailable()) {
        gLost = false;
        updateInputPoll();
        AudioSession::shared().postInterruption(false, true);
    }
}

bool Microphone::inputLost() { return gLost; }

// Leaves the backend choice and any running capture as they are.
void Microphone::reset() {
    gLost = false;
    gMachineInputProbe = nullptr;
    if (gInputPoll) gInputPoll->invalidate();
    gInputPoll.reset();
}
