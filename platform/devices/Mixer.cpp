#include "platform/devices/Mixer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include "platform/devices/Simulator.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace {

struct Voice {
    Mixer::VoiceId id = 0;
    std::shared_ptr<const SoundData> sound;
    float gain = 1;
    int loopsLeft = 0;      // -1 forever
    size_t pos = 0;         // frame
    Mixer::EndHandler onEnd;
};

// Pulls mixed audio for the device, converting to the format the device took.
class MixerSource : public QIODevice {
public:
    MixerSource(Mixer* mixer, QAudioFormat::SampleFormat fmt, int channels)
        : mMixer(mixer), mFormat(fmt), mChannels(channels) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }
protected:
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 readData(char* data, qint64 maxlen) override {
        int bytesPerSample = mFormat == QAudioFormat::Int16 ? 2 : mFormat == QAudioFormat::UInt8 ? 1 : 4;
        qint64 frameBytes = qint64(bytesPerSample) * mChannels;
        int frames = int(std::min<qint64>(maxlen / frameBytes, 8192));
        if (frames <= 0) return 0;
        mBuffer.resize(size_t(frames) * 2);
        mMixer->render(mBuffer.data(), frames);
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < mChannels; ++c) {
                float s = c < 2 ? mBuffer[2 * size_t(i) + size_t(c)] : 0.0f;
                if (mChannels == 1) s = 0.5f * (mBuffer[2 * size_t(i)] + mBuffer[2 * size_t(i) + 1]);
                char* out = data + i * frameBytes + c * bytesPerSample;
                switch (mFormat) {
                case QAudioFormat::Int16: {
                    auto v = qint16(std::lround(s * 32767.0f));
                    std::memcpy(out, &v, 2);
                    break;
                }
                case QAudioFormat::Int32: {
                    auto v = qint32(std::lround(double(s) * 2147483647.0));
                    std::memcpy(out, &v, 4);
                    break;
                }
                case QAudioFormat::UInt8: *out = char(quint8(std::lround((s + 1.0f) * 127.5f))); break;
                default: std::memcpy(out, &s, 4);
                }
            }
        }
        return frames * frameBytes;
    }
private:
    Mixer* mMixer;
    QAudioFormat::SampleFormat mFormat;
    int mChannels;
    std::vector<float> mBuffer;
};

} // namespace

struct Mixer::Impl {
    mutable std::mutex mutex;
    std::vector<Voice> voices;
    VoiceId nextId = 1;
    std::atomic<float> master{1.0f};
    Output output = Output::Manual;
    std::string description = "memory";

    // Device output.
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<MixerSource> source;

    // Clock output.
    std::shared_ptr<Timer> clockTimer;
    double clockStart = 0;
    unsigned long long clockFrames = 0;

    // Capture.
    bool capture = false;
    size_t captureMax = 0;
    std::vector<float> captured;

    std::shared_ptr<void> volumeListener;

    // Renders what the clock says has played since the clock started, in 50 ms steps.
    void armClock(Mixer* self) {
        if (clockTimer) clockTimer->invalidate();
        clockStart = RunLoop::main().now();
        clockFrames = 0;
        clockTimer = Timer::scheduled(0.05, true, [this, self](Timer&) {
            double elapsed = RunLoop::main().now() - clockStart;
            auto target = (unsigned long long)std::max(0.0, std::floor(elapsed * kSampleRate + 0.5));
            if (target > clockFrames) {
                std::vector<float> buf(size_t(target - clockFrames) * 2);
                self->render(buf.data(), int(target - clockFrames));
                clockFrames = target;
            }
            bool empty;
            {
                std::lock_guard<std::mutex> lock(mutex);
                empty = voices.empty();
            }
            if (empty && clockTimer) {
                clockTimer->invalidate();
                clockTimer.reset();
            }
        }, RunLoopMode::Common);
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
    if (d->sink && QCoreApplication::instance()) d->sink->stop();
    (void)d->sink.release();
    (void)d->source.release();
}

Mixer& Mixer::shared() {
    static Mixer* m = new Mixer();   // lives to the end; audio callbacks may still arrive
    return *m;
}

Mixer::Output Mixer::output() const { return d->output; }
std::string Mixer::outputDescription() const { return d->description; }

Mixer::Output Mixer::start(bool preferDevice) {
    stopOutput();
    if (preferDevice && QCoreApplication::instance()) {
        QAudioDevice dev = QMediaDevices::defaultAudioOutput();
        if (dev.isNull()) {
            d->description = "no audio output device";
            Log::write("Audio: no output device; sounds are rendered into memory");
        } else {
            QAudioFormat fmt;
            fmt.setSampleRate(kSampleRate);
            fmt.setChannelCount(2);
            fmt.setSampleFormat(QAudioFormat::Float);
            if (!dev.isFormatSupported(fmt)) {
                fmt.setSampleFormat(QAudioFormat::Int16);
                if (!dev.isFormatSupported(fmt)) {
                    QAudioFormat pref = dev.preferredFormat();
                    fmt.setChannelCount(std::clamp(pref.channelCount(), 1, 2));
                    fmt.setSampleFormat(pref.sampleFormat() == QAudioFormat::Unknown ? QAudioFormat::Int16
                                                                                     : pref.sampleFormat());
                }
            }
            d->source = std::make_unique<MixerSource>(this, fmt.sampleFormat(), fmt.channelCount());
            d->source->open(QIODevice::ReadOnly);
            d->sink = std::make_unique<QAudioSink>(dev, fmt);
            d->sink->setBufferSize(fmt.bytesForDuration(60000));   // 60 ms
            d->sink->start(d->source.get());
            if (d->sink->error() != QAudio::NoError || d->sink->state() == QAudio::StoppedState) {
                Log::write("Audio: the output device did not open; sounds are rendered into memory");
                d->description = "audio output device failed to open";
                d->sink.reset();
                d->source.reset();
            } else {
                d->output = Output::Device;
                d->description = dev.description().toStdString();
                return d->output;
            }
        }
    } else if (preferDevice) {
        d->description = "no application object for audio output";
    } else {
        d->description = "memory";
    }
    d->output = Output::Clock;
    d->clockStart = RunLoop::main().now();
    d->clockFrames = 0;
    bool any;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        any = !d->voices.empty();
    }
    if (any) d->armClock(this);
    return d->output;
}

void Mixer::stopOutput() {
    if (d->sink) {
        d->sink->stop();
        d->sink.reset();
    }
    d->source.reset();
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
    Voice v;
    v.sound = std::move(sound);
    v.gain = std::clamp(gain, 0.0f, 1.0f);
    v.loopsLeft = loops < -1 ? -1 : loops;
    v.pos = startFrame < v.sound->frames() ? startFrame : 0;
    v.onEnd = std::move(onEnd);
    VoiceId id;
    bool wasEmpty;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        id = v.id = d->nextId++;
        wasEmpty = d->voices.empty();
        d->voices.push_back(std::move(v));
    }
    // Rendering on the clock runs only while something plays, so a silent program costs nothing.
    if (d->output == Output::Clock && (wasEmpty || !d->clockTimer)) d->armClock(this);
    return id;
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

void Mixer::render(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    std::vector<EndHandler> ended;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        for (auto& v : d->voices) {
            const float* src = v.sound->samples.data();
            size_t len = v.sound->frames();
            int done = 0;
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
            if (it->pos >= it->sound->frames()) {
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
            if (d->captured.size() > d->captureMax + 44100 * 2)
                d->captured.erase(d->captured.begin(), d->captured.end() - std::ptrdiff_t(d->captureMax));
        }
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
    d->captureMax = size_t(std::max(0.0, maxSeconds) * kSampleRate) * 2;
    if (!on) d->captured.clear();
}

std::vector<float> Mixer::takeCaptured() {
    std::lock_guard<std::mutex> lock(d->mutex);
    std::vector<float> out;
    out.swap(d->captured);
    if (out.size() > d->captureMax) out.erase(out.begin(), out.end() - std::ptrdiff_t(d->captureMax));
    return out;
}

void Mixer::reset() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->voices.clear();
    d->captured.clear();
    d->master = float(std::clamp(Simulator::shared().outputVolume, 0.0, 1.0));
}
