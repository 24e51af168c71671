#include "platform/devices/Mixer.h"

#include <QCoreApplication>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include "platform/devices/MediaModule.h"
#include "platform/devices/Simulator.h"
#include "platform/devices/Sndfile.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace {

// The largest block the device asks for at once.
constexpr int kMaxDeviceBlock = 8192;
// Frames of output kept for a recording started while the device still holds them.
constexpr size_t kHistoryFrames = 16384;
// The clock output renders in steps of this length.
constexpr double kClockStep = 0.05;

struct Voice {
    Mixer::VoiceId id = 0;
    std::shared_ptr<const SoundData> sound;
    float gain = 1;
    int loopsLeft = 0;      // -1 forever
    size_t pos = 0;         // frame within the sound
    uint64_t startAt = 0;   // output frame of the first sample (when !started)
    bool started = true;
    Mixer::EndHandler onEnd;
};

int validRate(int rate) { return rate == 48000 ? 48000 : 44100; }

} // namespace

struct Mixer::Impl {
    mutable std::mutex mutex;
    std::vector<Voice> voices;
    VoiceId nextId = 1;
    std::atomic<float> master{1.0f};
    Output output = Output::Manual;
    std::string description = "memory";
    std::atomic<int> rate{kSampleRate};

    // The sample clock: output frames rendered since start().
    std::atomic<uint64_t> rendered{0};
    std::atomic<uint64_t> late{0};

    // Device output (from the media module).
    std::unique_ptr<AudioOutputDevice> device;

    // Clock output.
    std::shared_ptr<Timer> clockTimer;
    double clockStart = 0;
    std::vector<float> clockBuffer;

    // Capture.
    bool capture = false;
    size_t captureMax = 0;
    std::vector<float> captured;

    // Recording (under the mutex).
    SNDFILE* rec = nullptr;
    const Sndfile::Api* sndfile = nullptr;  // the library, once a recording has opened
    std::string recPath;
    Files::AtomicFile recFile;  // the new take, put in place of recPath only when whole
    uint64_t recStart = 0;   // first frame in the file
    uint64_t recNext = 0;    // next frame to write
    uint64_t recWritten = 0;  // frames in the file
    uint64_t recLimit = wavFrameLimit(kChannels);
    bool recEndedAtLimit = false;  // ended by itself, not stopped since
    std::string recFailure;        // why a failed write ended the last one, until told
    std::vector<short> recBuffer;
    // Recent output, for a recording that starts at a frame already rendered (device only).
    std::vector<float> history;
    uint64_t historyEnd = 0;

    std::shared_ptr<void> volumeListener;

    uint64_t clockFrame() const {
        double elapsed = RunLoop::main().now() - clockStart;
        if (!(elapsed > 0)) return 0;
        return uint64_t(std::llround(elapsed * rate));
    }

    bool anyVoice() const {
        std::lock_guard<std::mutex> lock(mutex);
        return !voices.empty();
    }

    // Renders on the clock up to the frame the clock says is heard.
    void pumpClock(Mixer* self) {
        uint64_t target = clockFrame();
        while (target > rendered) {
            int n = int(std::min<uint64_t>(target - rendered, 16384));
            clockBuffer.resize(size_t(n) * 2);
            self->render(clockBuffer.data(), n);
        }
    }

    // Brings the clock output up to now: rendered while something plays or records, else the
    // silence is skipped.
    void catchUpClock(Mixer* self) {
        if (output != Output::Clock) return;
        if (clockTimer) {
            pumpClock(self);
        } else {
            uint64_t target = clockFrame();
            if (target > rendered) rendered = target;
        }
    }

    bool openRecording(const std::string& path, uint64_t from, std::string* error);

    // The clock renders only while something plays or records, so a silent program costs nothing.
    void armClock(Mixer* self) {
        if (output != Output::Clock || clockTimer) return;
        // What passed while nothing played was silence: the sample clock moves on without it.
        bool recording;
        {
            std::lock_guard<std::mutex> lock(mutex);
            recording = rec != nullptr;
        }
        if (!recording) {
            uint64_t target = clockFrame();
            if (target > rendered) rendered = target;
        }
        clockTimer = Timer::scheduled(kClockStep, true, [this, self](Timer&) {
            pumpClock(self);
            bool idle;
            {
                std::lock_guard<std::mutex> lock(mutex);
                idle = voices.empty() && rec == nullptr;
            }
            if (idle && clockTimer) {
                clockTimer->invalidate();
                clockTimer.reset();
            }
        }, RunLoopMode::Common);
    }

    // Appends frames to the file, up to the format's limit, where the recording ends (kept).
    // Holds the mutex.
    void writeFrames(const short* data, uint64_t frames) {
        if (!rec) return;
        const uint64_t n = std::min(frames, recLimit > recWritten ? recLimit - recWritten : 0);
        if (n > 0) {
            errno = 0;
            if (sndfile->writefShort(rec, data, sf_count_t(n)) != sf_count_t(n)) {
                // A full disk: the take ends here and the file keeps what it had.
                const int err = errno != 0 ? errno : EIO;
                recFile.fail(err);
                failRecording(std::strerror(err), true);
                return;
            }
        }
        recWritten += n;
        if (recWritten < recLimit) return;
        const double seconds = double(recWritten) / rate;
        const std::string line = stringWithFormat(
            "Audio: the recording %s reached the most a WAV file holds (%llu frames, %d h %02d min %02d s); it ends there",
            recPath.c_str(), (unsigned long long)recWritten, int(seconds / 3600), int(seconds / 60) % 60, int(seconds) % 60);
        if (!closeRecording(true, nullptr, true)) return;
        recEndedAtLimit = true;
        // Said on the main thread: a device renders on its own.
        RunLoop::main().post([line] { Log::write(line); });
    }

    // Silence in the file for frames it never saw. Holds the mutex.
    void writeSilence(uint64_t frames) {
        static const std::vector<short> zeros(size_t(4096) * kChannels, 0);
        while (frames > 0 && rec) {
            const uint64_t n = std::min<uint64_t>(frames, 4096);
            writeFrames(zeros.data(), n);
            frames -= n;
        }
    }

    void writeRecording(const float* out, uint64_t first, int frames) {
        // Holds the mutex.
        if (!rec) return;
        const uint64_t end = first + uint64_t(frames);
        if (recNext >= end) return;
        if (recNext < first) {
            // Frames the file never saw (cannot happen while the clock renders for it): silence.
            writeSilence(first - recNext);
            recNext = first;
        }
        const size_t from = size_t(recNext - first);
        const size_t n = size_t(end - recNext);
        recBuffer.resize(n * 2);
        for (size_t i = 0; i < n * 2; ++i)
            recBuffer[i] = short(std::lround(std::clamp(out[from * 2 + i], -1.0f, 1.0f) * 32767.0f));
        writeFrames(recBuffer.data(), n);
        recNext = end;
    }

    void keepHistory(const float* out, uint64_t first, int frames) {
        // Holds the mutex. A ring of the last kHistoryFrames frames.
        if (history.size() != kHistoryFrames * 2) history.assign(kHistoryFrames * 2, 0.0f);
        for (int i = 0; i < frames; ++i) {
            size_t slot = size_t((first + uint64_t(i)) % kHistoryFrames);
            history[slot * 2] = out[size_t(i) * 2];
            history[slot * 2 + 1] = out[size_t(i) * 2 + 1];
        }
        historyEnd = first + uint64_t(frames);
    }

    // Ends the recording: kept, it replaces its file whole; false (and why, logged) when it
    // cannot, and the file keeps what it had. Holds the mutex.
    bool closeRecording(bool keep, std::string* why = nullptr, bool fromRender = false) {
        if (!rec) return true;
        const int closed = sndfile->close(rec);  // writes the header's sizes
        rec = nullptr;
        if (!keep) {
            recFile.abandon();
            return true;
        }
        // Only a new or regular file is replaced, never a FIFO, a device or a link.
        struct stat st;
        std::string reason;
        if (::lstat(recPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            recFile.abandon();
            reason = recPath + " is no longer a regular file";
        } else if (closed != 0) {
            recFile.fail(EIO);
            reason = sndfile->errorNumber(closed);
        } else if (!recFile.commit()) {
            reason = recFile.errorText();
        }
        if (reason.empty()) return true;
        failRecording(reason, fromRender);
        if (why) *why = std::exchange(recFailure, std::string());
        return false;
    }

    // A recording that could not be written whole: gone, its file as it was, and why kept until
    // told. Holds the mutex; `fromRender`: said on the main thread, as a device renders on its own.
    void failRecording(const std::string& reason, bool fromRender) {
        if (rec) {
            sndfile->close(rec);
            rec = nullptr;
        }
        recFile.abandon();
        const double seconds = double(recWritten) / rate;
        recFailure = stringWithFormat("the recording to %s failed after %.1f s (%s); the file was left as it was",
                                      recPath.c_str(), seconds, reason.c_str());
        const std::string line = "Audio: " + recFailure;
        if (fromRender)
            RunLoop::main().post([line] { Log::write(line); });
        else
            Log::write(line);
    }
};

Mixer::Mixer() : d(std::make_unique<Impl>()) {
    d->master = float(std::clamp(Simulator::shared().outputVolume, 0.0, 1.0));
    Impl* impl = d.get();
    d->volumeListener = Simulator::shared().addListener([impl](const std::string& what) {
        if (what == "volume") impl->master = float(std::clamp(Simulator::shared().outputVolume, 0.0, 1.0));
    });
}

Mixer::~Mixer() {
    // At exit the audio objects may outlive Qt; drop them without calling into Qt.
    if (d->device && QCoreApplication::instance()) d->device->stop();
    (void)d->device.release();
    std::lock_guard<std::mutex> lock(d->mutex);
    d->closeRecording(true);
}

Mixer& Mixer::shared() {
    static Mixer* m = new Mixer();   // lives to the end; audio callbacks may still arrive
    return *m;
}

Mixer::Output Mixer::output() const { return d->output; }
std::string Mixer::outputDescription() const { return d->description; }
int Mixer::sampleRate() const { return d->rate; }

void Mixer::setSampleRate(int rate) {
    rate = validRate(rate);
    std::lock_guard<std::mutex> lock(d->mutex);
    SoundFiles::setTargetRate(rate);
    if (rate == d->rate) return;
    d->rate = rate;
    for (auto& v : d->voices) v.sound = SoundFiles::convert(v.sound, rate);
    d->rendered = 0;
    d->clockStart = RunLoop::main().now();
    d->history.clear();
}

Mixer::Output Mixer::start(bool preferDevice) {
    stopOutput();
    d->rendered = 0;
    d->late = 0;
    MediaBackends* media = preferDevice && QCoreApplication::instance() ? MediaModule::backends() : nullptr;
    if (media) {
        const int deviceRate = media->defaultOutputRate();
        if (deviceRate == 0) {
            d->description = "no audio output device";
            Log::info("Audio: no output device; sounds are rendered into memory");
        } else {
            // The device's own rate when it is one of ours, so nothing resamples behind us.
            setSampleRate(deviceRate == 48000 ? 48000 : kSampleRate);
            d->rendered = 0;
            std::string description;
            d->device = media->openOutput(d->rate, [this](float* out, int frames) { render(out, frames); }, &description);
            if (!d->device) {
                Log::write("Audio: the output device did not open; sounds are rendered into memory");
                d->description = "audio output device failed to open";
            } else {
                d->output = Output::Device;
                d->description = description;
                return d->output;
            }
        }
    } else if (preferDevice && !QCoreApplication::instance()) {
        d->description = "no application object for audio output";
    } else if (preferDevice) {
        d->description = "no audio backends";
    } else {
        d->description = "memory";
    }
    d->output = Output::Clock;
    d->clockStart = RunLoop::main().now();
    d->rendered = 0;
    bool recording;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        recording = d->rec != nullptr;
    }
    if (d->anyVoice() || recording) d->armClock(this);
    return d->output;
}

void Mixer::stopOutput() {
    d->catchUpClock(this);
    if (d->device) {
        d->device->stop();
        d->device.reset();
    }
    if (d->clockTimer) {
        d->clockTimer->invalidate();
        d->clockTimer.reset();
    }
    d->output = Output::Manual;
}

Mixer::VoiceId Mixer::play(std::shared_ptr<const SoundData> sound, float gain, int loops, size_t startFrame,
                           EndHandler onEnd) {
    if (!sound || sound->frames() == 0) return 0;
    if (!std::isfinite(gain)) gain = 0;
    sound = SoundFiles::convert(sound, d->rate);
    Voice v;
    v.sound = std::move(sound);
    v.gain = std::clamp(gain, 0.0f, 1.0f);
    v.loopsLeft = loops < -1 ? -1 : loops;
    v.pos = startFrame < v.sound->frames() ? startFrame : 0;
    v.onEnd = std::move(onEnd);
    VoiceId id;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        id = v.id = d->nextId++;
        d->voices.push_back(std::move(v));
    }
    d->armClock(this);
    return id;
}

Mixer::VoiceId Mixer::playAtFrame(std::shared_ptr<const SoundData> sound, float gain, uint64_t outputFrame,
                                  EndHandler onEnd) {
    if (!sound || sound->frames() == 0) return 0;
    if (!std::isfinite(gain)) gain = 0;
    sound = SoundFiles::convert(sound, d->rate);
    // Arm first: on the clock, the silence before now is skipped, so the frame is placed against
    // the clock as it stands.
    d->armClock(this);
    Voice v;
    v.sound = std::move(sound);
    v.gain = std::clamp(gain, 0.0f, 1.0f);
    v.loopsLeft = 0;
    v.startAt = outputFrame;
    v.started = false;
    v.onEnd = std::move(onEnd);
    std::lock_guard<std::mutex> lock(d->mutex);
    VoiceId id = v.id = d->nextId++;
    d->voices.push_back(std::move(v));
    return id;
}

bool Mixer::cancel(VoiceId id) {
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto it = d->voices.begin(); it != d->voices.end(); ++it) {
        if (it->id != id) continue;
        if (it->started) return false;
        d->voices.erase(it);
        return true;
    }
    return false;
}

size_t Mixer::stop(VoiceId id) {
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto it = d->voices.begin(); it != d->voices.end(); ++it) {
        if (it->id == id) {
            size_t pos = it->pos;
            d->voices.erase(it);
            return pos;
        }
    }
    return 0;
}

void Mixer::setGain(VoiceId id, float gain) {
    if (!std::isfinite(gain)) return;
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto& v : d->voices)
        if (v.id == id) v.gain = std::clamp(gain, 0.0f, 1.0f);
}

bool Mixer::isPlaying(VoiceId id) const {
    if (id == 0) return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto& v : d->voices)
        if (v.id == id) return true;
    return false;
}

bool Mixer::hasStarted(VoiceId id) const {
    if (id == 0) return false;
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto& v : d->voices)
        if (v.id == id) return v.started;
    return false;
}

size_t Mixer::position(VoiceId id) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    for (auto& v : d->voices)
        if (v.id == id) return v.pos;
    return 0;
}

size_t Mixer::voiceCount() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->voices.size();
}

uint64_t Mixer::framesRendered() const { return d->rendered; }

uint64_t Mixer::frameHeardNow() const {
    const uint64_t rendered = d->rendered;
    switch (d->output) {
    case Output::Clock: return d->clockFrame();
    case Output::Device: {
        if (!d->device) return rendered;
        const uint64_t frames = uint64_t(std::max<int64_t>(0, d->device->heldFrames()));
        return rendered > frames ? rendered - frames : 0;
    }
    case Output::Manual: break;
    }
    return rendered;
}

uint64_t Mixer::earliestStartFrame() const { return std::max<uint64_t>(d->rendered, frameHeardNow()); }

uint64_t Mixer::latencyFrames() const {
    switch (d->output) {
    case Output::Clock: return uint64_t(std::ceil(kClockStep * d->rate));
    case Output::Device:
        return uint64_t(kMaxDeviceBlock) + (d->device ? uint64_t(std::max<int64_t>(0, d->device->bufferFrames())) : 0);
    case Output::Manual: break;
    }
    // Tests render blocks of up to a device's largest.
    return uint64_t(kMaxDeviceBlock);
}

uint64_t Mixer::lateVoiceCount() const { return d->late; }

void Mixer::render(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    std::vector<EndHandler> ended;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        const uint64_t first = d->rendered;
        const uint64_t end = first + uint64_t(frames);
        for (auto& v : d->voices) {
            int done = 0;
            if (!v.started) {
                if (v.startAt >= end) continue;
                if (v.startAt >= first) {
                    done = int(v.startAt - first);
                } else {
                    ++d->late;   // its frame had gone by when it arrived
                }
                v.started = true;
            }
            const float* src = v.sound->samples.data();
            size_t len = v.sound->frames();
            while (done < frames) {
                size_t n = std::min<size_t>(size_t(frames - done), len - v.pos);
                float g = v.gain;
                float* o = out + size_t(done) * 2;
                const float* s = src + v.pos * 2;
                for (size_t i = 0; i < n * 2; ++i) o[i] += s[i] * g;
                v.pos += n;
                done += int(n);
                if (v.pos >= len) {
                    if (v.loopsLeft == 0) {
                        v.pos = len;   // marks the end
                        break;
                    }
                    if (v.loopsLeft > 0) --v.loopsLeft;
                    v.pos = 0;
                }
            }
        }
        for (auto it = d->voices.begin(); it != d->voices.end();) {
            if (it->started && it->pos >= it->sound->frames()) {
                if (it->onEnd) ended.push_back(std::move(it->onEnd));
                it = d->voices.erase(it);
            } else {
                ++it;
            }
        }
        float m = d->master;
        for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i] * m, -1.0f, 1.0f);
        if (d->capture && d->output == Output::Clock) {
            d->captured.insert(d->captured.end(), out, out + size_t(frames) * 2);
            if (d->captured.size() > d->captureMax + size_t(d->rate) * 2)
                d->captured.erase(d->captured.begin(), d->captured.end() - std::ptrdiff_t(d->captureMax));
        }
        if (d->output == Output::Device) d->keepHistory(out, first, frames);
        d->writeRecording(out, first, frames);
        d->rendered = end;
    }
    for (auto& h : ended) RunLoop::main().post(std::move(h));
}

std::vector<float> Mixer::renderForTest(int frames) {
    std::vector<float> out(size_t(std::max(frames, 0)) * 2);
    render(out.data(), frames);
    return out;
}

void Mixer::setCapture(bool on, double maxSeconds) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->capture = on;
    d->captureMax = size_t(std::max(0.0, maxSeconds) * d->rate) * 2;
    if (!on) d->captured.clear();
}

std::vector<float> Mixer::takeCaptured() {
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<float> out;
    out.swap(d->captured);
    if (out.size() > d->captureMax) out.erase(out.begin(), out.end() - std::ptrdiff_t(d->captureMax));
    return out;
}

bool Mixer::startRecording(const std::string& path, std::string* error) {
    if (path.empty()) {
        if (error) *error = "no file name";
        return false;
    }
    // Everything up to now is rendered first, so the file starts at the frame heard now.
    d->catchUpClock(this);
    const uint64_t from = frameHeardNow();
    if (!d->openRecording(path, from, error)) return false;
    // The clock renders for the file from now on, silence included.
    d->armClock(this);
    return true;
}

bool Mixer::Impl::openRecording(const std::string& path, uint64_t from, std::string* error) {
    Impl* d = this;
    std::lock_guard<std::mutex> lock(d->mutex);
    d->closeRecording(true);
    d->recEndedAtLimit = false;
    d->recFailure.clear();
    SF_INFO info{};
    info.samplerate = d->rate;
    info.channels = kChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    d->sndfile = Sndfile::api();
    if (!d->sndfile) {
        if (error) *error = "cannot write " + path + ": no sound encoder";
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (error) *error = path + " is not a regular file; not replaced";
        return false;
    }
    // A new file of our own beside the target (the name a killed atomic write leaves, which the
    // next start removes), renamed over it when the recording ends whole.
    if (!d->recFile.open(path)) {
        if (error) *error = "cannot write " + path + ": " + d->recFile.errorText();
        return false;
    }
    d->recPath = path;
    d->rec = d->sndfile->openFd(d->recFile.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!d->rec) {
        d->recFile.abandon();
        if (error) *error = std::string("cannot write ") + path + ": " + d->sndfile->strerror(nullptr);
        return false;
    }
    d->recStart = from;
    d->recNext = from;
    d->recWritten = 0;
    // The device already holds frames from `from` on: they come from the history.
    const uint64_t rendered = d->rendered;
    if (from < rendered && d->historyEnd == rendered && !d->history.empty()) {
        const uint64_t first = std::max<uint64_t>(from, rendered > kHistoryFrames ? rendered - kHistoryFrames : 0);
        std::vector<float> back(size_t(rendered - first) * 2);
        for (uint64_t f = first; f < rendered; ++f) {
            size_t slot = size_t(f % kHistoryFrames);
            back[size_t(f - first) * 2] = d->history[slot * 2];
            back[size_t(f - first) * 2 + 1] = d->history[slot * 2 + 1];
        }
        d->recNext = first;
        d->writeRecording(back.data(), first, int(rendered - first));
    } else if (from < rendered) {
        d->recNext = rendered;
    }
    return true;
}

bool Mixer::stopRecording(std::string* error) {
    d->catchUpClock(this);
    const uint64_t until = frameHeardNow();
    std::lock_guard<std::mutex> lock(d->mutex);
    // One that a failed write ended says so once.
    auto endedBefore = [&] {
        if (!d->recFailure.empty()) {
            if (error) *error = std::exchange(d->recFailure, std::string());
            return false;
        }
        // One that ended at the format's limit was ended all the same.
        const bool ended = std::exchange(d->recEndedAtLimit, false);
        if (!ended && error) *error = "no recording is running";
        return ended;
    };
    if (!d->rec) return endedBefore();
    if (d->recNext < until) {
        // Heard but not rendered (the manual output before a render): silence.
        d->writeSilence(until - d->recNext);
        d->recNext = until;
        if (!d->rec) return endedBefore();
    } else if (d->recNext > until && until >= d->recStart) {
        // Rendered ahead of the listener: the file ends where the listening ended.
        sf_count_t frames = sf_count_t(until - d->recStart);
        d->sndfile->command(d->rec, SFC_FILE_TRUNCATE, &frames, sizeof frames);
    }
    return d->closeRecording(true, error);
}

std::string Mixer::takeRecordingFailure() {
    std::lock_guard<std::mutex> lock(d->mutex);
    return std::exchange(d->recFailure, std::string());
}

void Mixer::setRecordingFrameLimit(uint64_t frames) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->recLimit = frames > 0 ? frames : wavFrameLimit(kChannels);
}

bool Mixer::isRecording() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->rec != nullptr;
}

void Mixer::reset() {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->voices.clear();
        d->captured.clear();
        d->closeRecording(true);
        d->recEndedAtLimit = false;
        d->recFailure.clear();
        d->recLimit = wavFrameLimit(kChannels);
        d->master = float(std::clamp(Simulator::shared().outputVolume, 0.0, 1.0));
    }
    setSampleRate(kSampleRate);
    d->rendered = 0;
    d->late = 0;
    d->clockStart = RunLoop::main().now();
    d->history.clear();
    d->historyEnd = 0;
}
