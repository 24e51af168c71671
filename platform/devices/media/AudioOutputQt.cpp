// The default audio output through Qt Multimedia: a QAudioSink pulling the mixer's blocks,
// converted to the sample format and channel count the device took.
#ifdef TALLYRIG_MEDIA_MODULE
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/devices/media/MediaQt.h"

namespace media {
namespace {

// The largest block the device asks for at once.
constexpr int kMaxDeviceBlock = 8192;

// Pulls mixed audio for the device, converting to the format the device took.
class MixerSource : public QIODevice {
public:
    // render is called with a buffer and a frame count and fills two interleaved floats per frame;
    // fmt and channels are what the device accepted and fix the layout readData writes.
    MixerSource(std::function<void(float*, int)> render, QAudioFormat::SampleFormat fmt, int channels)
        : mRender(std::move(render)), mFormat(fmt), mChannels(channels) {}
    bool isSequential() const override { return true; }
    // A large constant, so the sink always sees data ready; audio is rendered only when readData
    // is called.
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    // The source is only read from, so writes are refused.
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 readData(char* data, qint64 maxlen) override {
        // Int16 takes 2 bytes, UInt8 one, and every other format, Float and Int32 alike, 4.
        int bytesPerSample = mFormat == QAudioFormat::Int16 ? 2 : mFormat == QAudioFormat::UInt8 ? 1 : 4;
        qint64 frameBytes = qint64(bytesPerSample) * mChannels;
        // Whole frames only, at most kMaxDeviceBlock: with Int16 stereo frameBytes is 4, so a
        // 16384-byte request gives 4096 frames and a 65536-byte one gives 16384, cut to 8192. A
        // request smaller than one frame returns 0 bytes.
        int frames = int(std::min<qint64>(maxlen / frameBytes, kMaxDeviceBlock));
        if (frames <= 0) return 0;
        // The mixer always renders stereo, so the scratch buffer holds two floats per frame
        // whatever the device's channel count.
        mBuffer.resize(size_t(frames) * 2);
        mRender(mBuffer.data(), frames);
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < mChannels; ++c) {
                // Channels past the second get silence.
                float s = c < 2 ? mBuffer[2 * size_t(i) + size_t(c)] : 0.0f;
                // A mono device gets the mean of left and right: 0.2 and 0.6 give 0.4.
                if (mChannels == 1) s = 0.5f * (mBuffer[2 * size_t(i)] + mBuffer[2 * size_t(i) + 1]);
                char* out = data + i * frameBytes + c * bytesPerSample;
                switch (mFormat) {
                case QAudioFormat::Int16: {
                    // Full scale maps to ±32767: 0.5 gives 16383.5, which rounds away from zero to
                    // 16384.
                    auto v = qint16(std::lround(s * 32767.0f));
                    std::memcpy(out, &v, 2);
                    break;
                }
                case QAudioFormat::Int32: {
                    // Done in double, since a float cannot hold 2147483647 exactly.
                    auto v = qint32(std::lround(double(s) * 2147483647.0));
                    std::memcpy(out, &v, 4);
                    break;
                }
                // Unsigned 8-bit centres on 127.5: -1 gives 0, 0 rounds to 128, and 1 gives 255.
                case QAudioFormat::UInt8: *out = char(quint8(std::lround((s + 1.0f) * 127.5f))); break;
                // Float, and any format not matched above, is copied as the raw 32-bit float.
                default: std::memcpy(out, &s, 4);
                }
            }
        }
        // Always whole frames, which can be fewer bytes than maxlen.
        return frames * frameBytes;
    }

private:
    std::function<void(float*, int)> mRender;
    QAudioFormat::SampleFormat mFormat;
    int mChannels;
    std::vector<float> mBuffer;
};

class QtAudioOutput final : public AudioOutputDevice {
public:
    QtAudioOutput(std::unique_ptr<QAudioSink> sink, std::unique_ptr<MixerSource> source, int frameBytes)
        : mSink(std::move(sink)), mSource(std::move(source)), mFrameBytes(frameBytes) {}
    // At exit the audio objects may outlive Qt's; the program stops the output before then.
    ~QtAudioOutput() override { stop(); }
    // Zero after stop; frameBytes comes from the format, e.g. 8 for stereo float.
    int64_t bufferFrames() const override { return mSink ? mSink->bufferSize() / mFrameBytes : 0; }
    int64_t heldFrames() const override {
        if (!mSink) return 0;
        // Bytes queued but not yet played, in frames: a 23040-byte buffer (60 ms at 48000 Hz
        // stereo float) with 7680 bytes free holds 15360 bytes, which is 1920 frames.
        return std::max<qint64>(0, mSink->bufferSize() - mSink->bytesFree()) / mFrameBytes;
    }
    // The sink is stopped and destroyed before the source it pulls from; a second call finds both
    // null.
    void stop() override {
        if (mSink) mSink->stop();
        mSink.reset();
        mSource.reset();
    }

private:
    std::unique_ptr<QAudioSink> mSink;
    std::unique_ptr<MixerSource> mSource;
    int mFrameBytes;
};

}  // namespace

// 0 when there is no default output; a preferred format without a rate falls back to 44100.
int defaultOutputRate() {
    const QAudioDevice dev = QMediaDevices::defaultAudioOutput();
    if (dev.isNull()) return 0;
    const int rate = dev.preferredFormat().sampleRate();
    return rate > 0 ? rate : 44100;
}

// Returns nullptr when there is no default output or the sink does not start; description, when
// given, receives the device's name.
std::unique_ptr<AudioOutputDevice> openOutput(int rate, std::function<void(float*, int)> render,
                                              std::string* description) {
    const QAudioDevice dev = QMediaDevices::defaultAudioOutput();
    if (dev.isNull()) return nullptr;
    QAudioFormat fmt;
    fmt.setSampleRate(rate);
    fmt.setChannelCount(2);
    fmt.setSampleFormat(QAudioFormat::Float);
    // Tried in order: stereo float, then stereo Int16, then the device's preferred channel count
    // held to 1 or 2 with its preferred sample format, or Int16 if that is unknown. The requested
    // rate is kept throughout.
    if (!dev.isFormatSupported(fmt)) {
        fmt.setSampleFormat(QAudioFormat::Int16);
        if (!dev.isFormatSupported(fmt)) {
            QAudioFormat pref = dev.preferredFormat();
            fmt.setChannelCount(std::clamp(pref.channelCount(), 1, 2));
            fmt.setSampleFormat(pref.sampleFormat() == QAudioFormat::Unknown ? QAudioFormat::Int16 : pref.sampleFormat());
        }
    }
    auto source = std::make_unique<MixerSource>(std::move(render), fmt.sampleFormat(), fmt.channelCount());
    // Opened before start, since the sink reads from it once started.
    source->open(QIODevice::ReadOnly);
    auto sink = std::make_unique<QAudioSink>(dev, fmt);
    sink->setBufferSize(fmt.bytesForDuration(60000));  // 60 ms
    sink->start(source.get());
    // On this early return sink, declared after source, is destroyed first.
    if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) return nullptr;
    if (description) *description = dev.description().toStdString();
    // At least 1, so the frame counts never divide by zero.
    return std::make_unique<QtAudioOutput>(std::move(sink), std::move(source), std::max(1, fmt.bytesPerFrame()));
}

}  // namespace media
#endif  // TALLYRIG_MEDIA_MODULE
