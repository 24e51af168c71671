// The default audio input through Qt Multimedia: 44100 Hz, mono, float, read on a capture
// thread of its own; the audio server converts from whatever the device records.
#ifdef TALLYRIG_MEDIA_MODULE
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <future>

#include "platform/devices/Microphone.h"
#include "platform/devices/media/MediaQt.h"

namespace media {
namespace {

using namespace MicrophoneFormat;

// Takes what the audio source writes (float mono) and cuts it into blocks.
class CaptureSink : public QIODevice {
public:
    // The cutter turns the float samples into blocks for handler.
    explicit CaptureSink(MicrophoneBlockHandler handler) : mCutter(std::move(handler)) {}
    bool isSequential() const override { return true; }

protected:
    // Write only, so reads are refused.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        if (len <= 0) return 0;
        // A delivery may end inside a sample: keep the odd bytes for the next one.
        qint64 used = 0;
        // The staging buffer holds 2048 floats (8192 bytes), so a larger delivery is taken in
        // pieces. With nothing staged, a 10-byte write passes 2 whole floats on and keeps 2 bytes
        // for the next write.
        while (used < len) {
            const qint64 room = qint64(sizeof mStaging) - mStaged;
            const qint64 n = std::min(room, len - used);
            std::memcpy(reinterpret_cast<char*>(mStaging) + mStaged, data + used, size_t(n));
            mStaged += n;
            used += n;
            const qint64 whole = mStaged / qint64(sizeof(float));
            mCutter.pushFloat(mStaging, size_t(whole));
            const qint64 rest = mStaged - whole * qint64(sizeof(float));
            if (rest > 0) std::memmove(mStaging, reinterpret_cast<char*>(mStaging) + whole * qint64(sizeof(float)), size_t(rest));
            mStaged = rest;
        }
        // Always takes every byte offered.
        return len;
    }

private:
    MicrophoneBlockCutter mCutter;
    // Only its first mStaged bytes are valid; between writes that is less than one float.
    float mStaging[2048];
    qint64 mStaged = 0;
};

// Opens the input on its own thread: the source and sink are made in run, so they belong to this
// thread and its event loop serves them until quit.
class CaptureThread : public QThread {
public:
    CaptureThread(QAudioDevice device, MicrophoneBlockHandler handler, std::function<void()> lost)
        : mDevice(std::move(device)), mHandler(std::move(handler)), mLost(std::move(lost)) {}

    // Set once by run, true when the input started; the thread that called start waits on it.
    std::promise<bool> started;

protected:
    void run() override {
        QAudioFormat format;
        format.setSampleRate(kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        QAudioSource source(mDevice, format);
        CaptureSink sink(mHandler);
        sink.open(QIODevice::WriteOnly);
        bool reportedLoss = false;
        // A stop with an error counts as losing the input: reported to the main loop once, then
        // the event loop ends.
        QObject::connect(&source, &QAudioSource::stateChanged, [&](QAudio::State state) {
            if (state != QAudio::StoppedState || source.error() == QAudio::NoError || reportedLoss) return;
            reportedLoss = true;
            if (mLost) host().post(mLost);
            quit();
        });
        // Small fragments keep the meter close to what it hears (about 46 ms).
        source.setBufferSize(2 * kBlockFrames * qsizetype(sizeof(float)));
        source.start(&sink);
        // On failure exec is skipped and run goes straight to cleanup.
        const bool ok = source.error() == QAudio::NoError && source.state() != QAudio::StoppedState;
        started.set_value(ok);
        if (ok) exec();
        // Disconnected before stop, so the stop of a normal shutdown is not taken as a loss.
        QObject::disconnect(&source, nullptr, nullptr, nullptr);
        source.stop();
        sink.close();
    }

private:
    QAudioDevice mDevice;
    MicrophoneBlockHandler mHandler;
    std::function<void()> mLost;
};

class QtMicrophone final : public MicrophoneBackend {
public:
    // The device is the default input when this object is made; it is not chosen again later.
    QtMicrophone() : mDevice(QMediaDevices::defaultAudioInput()) {}
    ~QtMicrophone() override { stop(); }
    bool isAvailable() const override { return !mDevice.isNull(); }
    std::string name() const override {
        if (mDevice.isNull()) return "absent";
        return "input:" + mDevice.description().toStdString();
    }
    // Replaces any running capture and blocks until the new thread reports whether the input
    // opened; on failure the thread is joined and false returned.
    bool start(MicrophoneBlockHandler handler, std::function<void()> lost) override {
        if (!isAvailable()) return false;
        stop();
        mThread = std::make_unique<CaptureThread>(mDevice, std::move(handler), std::move(lost));
        std::future<bool> ok = mThread->started.get_future();
        mThread->start();
        if (!ok.get()) {
            mThread->wait();
            mThread.reset();
            logf("Microphone: the audio input %s could not be opened", name().c_str());
            return false;
        }
        return true;
    }
    // Ends the thread's event loop and waits for run to finish its cleanup.
    void stop() override {
        if (!mThread) return;
        mThread->quit();
        mThread->wait();
        mThread.reset();
    }
    bool isRunning() const override { return mThread && mThread->isRunning(); }
    bool isMachineInput() const override { return true; }

private:
    QAudioDevice mDevice;
    std::unique_ptr<CaptureThread> mThread;
};

}  // namespace

std::shared_ptr<MicrophoneBackend> makeMicrophone() { return std::make_shared<QtMicrophone>(); }

std::string defaultInputId() {
    const QAudioDevice d = QMediaDevices::defaultAudioInput();
    // Empty when there is no default input.
    return d.isNull() ? "" : d.id().toStdString();
}

void watchInputs(std::function<void()> changed) {
    // Parented to the application, so it lives until the application goes; each call adds another
    // watcher, and changed runs on every change of the input list.
    auto* devices = new QMediaDevices(QCoreApplication::instance());
    QObject::connect(devices, &QMediaDevices::audioInputsChanged, devices, [changed = std::move(changed)] { changed(); });
}

}  // namespace media
#endif  // TALLYRIG_MEDIA_MODULE
