// The machine's cameras through Qt Multimedia: QCamera in a QMediaCaptureSession, live frames
// from a QVideoSink, stills from a QImageCapture. V4L2 devices come through the GStreamer
// backend, whose device ids are the device nodes: a node the user may not open counts as
// access refused. A camera of unspecified position counts as front.
#ifdef TALLYRIG_MEDIA_MODULE
#include <unistd.h>

#include <QCamera>
#include <QCameraDevice>
#include <QCoreApplication>
#include <QImage>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <mutex>

#include "platform/devices/Camera.h"
#include "platform/devices/media/MediaQt.h"

namespace media {
namespace {

// Ids not under /dev count as usable; a device node must allow both reading and writing by this
// process.
bool nodeUsable(const QByteArray& id) {
    if (!id.startsWith("/dev/")) return true;
    return ::access(id.constData(), R_OK | W_OK) == 0;
}

class QtCamera : public CameraBackend {
public:
    ~QtCamera() override { close(); }
    std::string name() const override { return "qt"; }

    // Lists every video input; a position other than front or back is reported as Unspecified
    // here.
    std::vector<CameraDevice> devices() override {
        std::vector<CameraDevice> out;
        for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
            CameraDevice c;
            c.uniqueID = d.id().toStdString();
            c.localizedName = d.description().toStdString();
            c.position = d.position() == QCameraDevice::BackFace ? CameraPosition::Back
                         : d.position() == QCameraDevice::FrontFace ? CameraPosition::Front
                                                                    : CameraPosition::Unspecified;
            c.hasVideo = true;
            c.hasFlash = false;  // known once opened
            out.push_back(c);
        }
        return out;
    }

    // True when any listed camera may be opened; false when none is listed.
    bool accessGranted() override {
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            if (nodeUsable(d.id())) return true;
        return false;
    }

    // Closes any open camera first; returns false when no input has this id or its node may not be
    // opened.
    bool open(const std::string& uniqueID) override {
        close();
        for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
            if (d.id().toStdString() != uniqueID) continue;
            if (!nodeUsable(d.id())) {
                logf("Camera: %s may not be opened", uniqueID.c_str());
                return false;
            }
            mCamera = std::make_unique<QCamera>(d);
            mSession = std::make_unique<QMediaCaptureSession>();
            mCapture = std::make_unique<QImageCapture>();
            mSink = std::make_unique<QVideoSink>();
            // The session ties the camera to still capture and to the live-frame sink.
            mSession->setCamera(mCamera.get());
            mSession->setImageCapture(mCapture.get());
            mSession->setVideoSink(mSink.get());
            // The frame callback holds Shared through its own shared_ptr rather than this, so the
            // state it touches stays valid however late it runs.
            auto shared = mShared;
            // A direct connection runs on whichever thread delivers the frame, hence the mutex
            // around the stored image.
            QObject::connect(mSink.get(), &QVideoSink::videoFrameChanged, mSink.get(), [shared](const QVideoFrame& f) {
                QImage img = f.toImage();
                if (img.isNull()) return;
                {
                    std::lock_guard<std::mutex> lock(shared->mutex);
                    shared->frame = std::move(img);
                }
                // One refresh at a time reaches the main loop.
                if (!shared->posted.exchange(true))
                    host().post([shared] {
                        // Cleared before the refresh, so a frame arriving during frameChanged
                        // posts the next one.
                        shared->posted = false;
                        // owner is null after close, so a refresh posted before then does nothing.
                        if (shared->owner && shared->owner->frameChanged) shared->owner->frameChanged();
                    });
            }, Qt::DirectConnection);
            // A null image completes the request with nullptr.
            QObject::connect(mCapture.get(), &QImageCapture::imageCaptured, mCapture.get(), [this](int id, const QImage& img) {
                deliver(id, img.isNull() ? nullptr : host().imageFromQt(img, 1.0));
            });
            QObject::connect(mCapture.get(), &QImageCapture::errorOccurred, mCapture.get(),
                             [this](int id, QImageCapture::Error, const QString& why) {
                                 logf("Camera: the still failed: %s", why.toUtf8().constData());
                                 deliver(id, nullptr);
                             });
            // Camera errors are only logged.
            QObject::connect(mCamera.get(), &QCamera::errorOccurred, mCamera.get(), [](QCamera::Error, const QString& why) {
                logf("Camera: %s", why.toUtf8().constData());
            });
            // Set last, once every connection is made.
            mShared->owner = this;
            return true;
        }
        return false;
    }

    // Every pending still completes with nullptr, each ending its work count; then the session is
    // dropped before the three objects it was given, and the last frame is cleared under the lock.
    void close() override {
        stop();
        for (auto& p : mPending) finishPending(p.second, nullptr);
        mPending.clear();
        mShared->owner = nullptr;
        mSession.reset();
        mCapture.reset();
        mSink.reset();
        mCamera.reset();
        std::lock_guard<std::mutex> lock(mShared->mutex);
        mShared->frame = QImage();
    }

    void start() override {
        if (mCamera) mCamera->start();
    }
    void stop() override {
        if (mCamera) mCamera->stop();
    }

    // Copies the frame under the lock and converts it only when its cacheKey changes, so repeated
    // calls between frames return the same image; nullptr until a first frame arrives.
    ImagePtr currentFrame() override {
        QImage copy;
        {
            std::lock_guard<std::mutex> lock(mShared->mutex);
            copy = mShared->frame;
        }
        if (copy.isNull()) return nullptr;
        if (copy.cacheKey() != mFrameKey || !mFrame) {
            mFrameKey = copy.cacheKey();
            mFrame = host().imageFromQt(copy, 1.0);
        }
        return mFrame;
    }

    // done always runs later, never inside this call, and gets nullptr when capture is not ready
    // or is refused.
    void captureStill(std::function<void(ImagePtr)> done) override {
        if (!mCapture || !mCapture->isReadyForCapture()) {
            host().performLater([done = std::move(done)] {
                if (done) done(nullptr);
            });
            return;
        }
        // Each beginWork is matched by one finishWork: here when capture gives a negative id,
        // otherwise in finishPending once the still arrives, fails, or close ends it.
        host().beginWork();
        const int id = mCapture->capture();
        if (id < 0) {
            host().finishWork();
            host().performLater([done = std::move(done)] {
                if (done) done(nullptr);
            });
            return;
        }
        // Keyed by the capture id that imageCaptured and errorOccurred report.
        mPending[id] = std::move(done);
    }

    void setFlashMode(CameraFlashMode mode) override {
        if (!mCamera) return;
        // Anything but On or Auto means off; a mode the camera does not support is ignored.
        const QCamera::FlashMode m = mode == CameraFlashMode::On   ? QCamera::FlashOn
                                     : mode == CameraFlashMode::Auto ? QCamera::FlashAuto
                                                                     : QCamera::FlashOff;
        if (mCamera->isFlashModeSupported(m)) mCamera->setFlashMode(m);
    }

private:
    // Shared between the camera and its frame callbacks: the latest frame under mutex, whether a
    // refresh is already posted, and the camera to refresh, null once closed.
    struct Shared {
        std::mutex mutex;
        QImage frame;
        std::atomic<bool> posted{false};
        QtCamera* owner = nullptr;
    };

    // An id no longer pending, such as one already ended by close, is ignored.
    void deliver(int id, ImagePtr img) {
        auto it = mPending.find(id);
        if (it == mPending.end()) return;
        auto done = std::move(it->second);
        mPending.erase(it);
        finishPending(done, std::move(img));
    }
    // Moves done out of the caller's slot and runs it on the main loop with the image.
    static void finishPending(std::function<void(ImagePtr)>& done, ImagePtr img) {
        host().post([done = std::move(done), img = std::move(img)] {
            if (done) done(img);
        });
        host().finishWork();
    }

    std::unique_ptr<QCamera> mCamera;
    std::unique_ptr<QMediaCaptureSession> mSession;
    std::unique_ptr<QImageCapture> mCapture;
    std::unique_ptr<QVideoSink> mSink;
    std::shared_ptr<Shared> mShared = std::make_shared<Shared>();
    std::map<int, std::function<void(ImagePtr)>> mPending;
    // cacheKey of the frame mFrame was converted from.
    qint64 mFrameKey = 0;
    ImagePtr mFrame;
};

}  // namespace

// nullptr when the machine lists no video input at all.
std::shared_ptr<CameraBackend> makeCamera() {
    if (QMediaDevices::videoInputs().isEmpty()) return nullptr;
    return std::make_shared<QtCamera>();
}

}  // namespace media
#endif  // TALLYRIG_MEDIA_MODULE
