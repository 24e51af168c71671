/*
 * Implements the camera backends and the capture session that drives one of them. A session gets
 * its backend from makeBackend according to the file-wide choice and installs its own frameChanged
 * hook on it. It then forwards open, start, stop and still requests, gated on its running flag and
 * its single input. The simulated backend builds its picture from the simulator's camera value and
 * caches it until that value or the open device changes. Asynchronous answers are checked against
 * a weak pointer to the session's mAlive token, so those arriving after the session is destroyed
 * are dropped.
 */
#include "platform/devices/Camera.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "platform/devices/EventLog.h"
#include "platform/devices/MediaModule.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/BackgroundWork.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/QtBridge.h"

namespace {
// Process-wide backend choice read by chooseCamera and feedOf. Changing it affects only sessions
// and feeds made afterwards.
CameraBackendChoice gChoice = CameraBackendChoice::Simulated;

// A still that fails still arrives later, like a real one.
void failLater(std::function<void(ImagePtr)> done) {
    if (!done) return;
    // Posting the null result keeps the rule that a still callback never runs synchronously, even
    // when the request fails at once.
    RunLoop::main().performLater([done = std::move(done)] { done(nullptr); });
}
}  // namespace

std::shared_ptr<CameraBackend> makeQtCameraBackend() {
    MediaBackends* media = MediaModule::backends();
    // Null when the media module supplies no backends, which lets chooseCamera fall back.
    return media ? media->makeCamera() : nullptr;
}

// ---- Absent ----

void AbsentCamera::captureStill(std::function<void(ImagePtr)> done) { failLater(std::move(done)); }

// ---- Simulated ----

std::vector<CameraDevice> SimulatedCamera::devices() {
    // With "none" there are no devices, so open fails for every ID. With "denied" both devices are
    // still listed.
    if (Simulator::shared().camera == "none") return {};
    return {{kBackID, "Simulated back camera", CameraPosition::Back, true, true},
            {kFrontID, "Simulated front camera", CameraPosition::Front, true, false}};
}

bool SimulatedCamera::accessGranted() { return Simulator::shared().camera != "denied"; }

// Access is checked before the device lookup, so "denied" fails even for a valid ID. Clearing
// mSource forces picture to rebuild for the newly opened device.
bool SimulatedCamera::open(const std::string& uniqueID) {
    if (!accessGranted()) return false;
    for (const CameraDevice& d : devices())
        if (d.uniqueID == uniqueID) {
            mOpen = uniqueID;
            mSource.clear();
            return true;
        }
    return false;
}

void SimulatedCamera::close() {
    stop();
    mOpen.clear();
}

void SimulatedCamera::start() {
    if (mOpen.empty() || mRunning) return;
    mRunning = true;
    // A new picture in the simulator is a new frame.
    mListener = Simulator::shared().addListener([this](const std::string& what) {
        if (what == "camera" && frameChanged) frameChanged();
    });
    // A first frame is announced on the next run-loop pass, so a preview shows something without
    // waiting for a simulator change.
    if (frameChanged) RunLoop::main().performLater([fn = frameChanged] { fn(); });
}

void SimulatedCamera::stop() {
    mRunning = false;
    mListener.reset();
}

ImagePtr SimulatedCamera::picture() {
    const std::string& want = Simulator::shared().camera;
    // The cache key joins the simulator value and the open ID, for example "testcard|sim:front". A
    // change in either part rebuilds the picture.
    const std::string source = want + "|" + mOpen;
    if (mPicture && source == mSource) return mPicture;
    mSource = source;
    mPicture = nullptr;
    if (want == "none" || want == "denied" || mOpen.empty()) return nullptr;
    // A file that fails to load falls back to the test card, as do an empty value and "testcard".
    if (!want.empty() && want != "testcard") mPicture = Image::fromPictureFile(want);
    if (!mPicture) mPicture = testCard(mOpen == kFrontID);
    return mPicture;
}

ImagePtr SimulatedCamera::currentFrame() { return mRunning ? picture() : nullptr; }

void SimulatedCamera::captureStill(std::function<void(ImagePtr)> done) {
    ImagePtr still = mRunning ? picture() : nullptr;
    if (!still) {
        failLater(std::move(done));
        return;
    }
    // Handed over from a worker, as a camera's stills are.
    auto result = std::make_shared<ImagePtr>();
    BackgroundWork::run([still, result] { *result = still->scaledTo(still->size(), 1.0); },
                        [done = std::move(done), result] {
                            if (done) done(*result);
                        });
}

ImagePtr SimulatedCamera::testCard(bool front, int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Seven colour bars over the upper two thirds, a grey ramp, then a dark band with the name.
    const QColor bars[] = {QColor(192, 192, 192), QColor(192, 192, 0), QColor(0, 192, 192), QColor(0, 192, 0),
                           QColor(192, 0, 192),   QColor(192, 0, 0),   QColor(0, 0, 192)};
    // For the default 720x960, the bars take rows 0 to 639, the ramp 106 rows from 640, and the
    // dark band the remaining 214.
    const int barH = height * 2 / 3;
    for (int i = 0; i < 7; ++i) {
        // Edges come from integer division of the full width, so the bars tile it without gaps. At
        // 720 wide, bar 0 spans 0..102 and bar 1 spans 102..205.
        const int x0 = width * i / 7, x1 = width * (i + 1) / 7;
        p.fillRect(x0, 0, x1 - x0, barH, bars[i]);
    }
    const int rampH = height / 9;
    for (int i = 0; i < 16; ++i) {
        const int x0 = width * i / 16, x1 = width * (i + 1) / 16;
        // Grey runs from 0 to 255 over 16 steps: i=1 gives 17 and i=15 gives 255.
        const int v = i * 255 / 15;
        p.fillRect(x0, barH, x1 - x0, rampH, QColor(v, v, v));
    }
    p.fillRect(0, barH + rampH, width, height - barH - rampH, QColor(24, 26, 32));
    // A circle and a cross to judge the square cut and the aspect.
    const double r = std::min(width, height) * 0.36;
    p.setPen(QPen(Qt::white, std::max(2, width / 240)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(width / 2.0, height / 2.0), r, r);
    p.drawLine(QPointF(width / 2.0, 0), QPointF(width / 2.0, height));
    p.drawLine(QPointF(0, height / 2.0), QPointF(width, height / 2.0));
    QFont font("DejaVu Sans");
    font.setPixelSize(std::max(8, width / 14));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, barH + rampH, width, height - barH - rampH), Qt::AlignCenter,
               front ? "FRONT CAMERA" : "BACK CAMERA");
    p.end();
    return qtbridge::imageFromQt(std::move(img), 1.0);
}

// ---- Session ----

CaptureSession::CaptureSession() : CaptureSession(makeBackend()) {}

// A null backend becomes AbsentCamera, so mBackend is never null afterwards. The hook captures raw
// this but checks the weak token first, and it also drops frames while the session is stopped.
CaptureSession::CaptureSession(std::shared_ptr<CameraBackend> backend) : mBackend(std::move(backend)) {
    if (!mBackend) mBackend = std::make_shared<AbsentCamera>();
    std::weak_ptr<int> alive = mAlive;
    mBackend->frameChanged = [this, alive] {
        if (alive.expired() || !mRunning) return;
        if (mFrameHandler) mFrameHandler();
    };
}

CaptureSession::~CaptureSession() {
    // The hook is cleared before stopping and closing, so the backend cannot call back into a
    // session that is being destroyed.
    mBackend->frameChanged = nullptr;
    stopRunning();
    mBackend->close();
}

void CaptureSession::requestAccess(std::function<void(bool)> answer) {
    // Access is read now, but the answer is posted to the next run-loop pass and skipped if the
    // session is gone by then.
    const bool granted = mBackend->accessGranted();
    std::weak_ptr<int> alive = mAlive;
    RunLoop::main().performLater([alive, answer = std::move(answer), granted] {
        if (!alive.expired() && answer) answer(granted);
    });
}

bool CaptureSession::addInput(const CameraDevice& device) {
    // Only one input is allowed, so a second addInput fails even for the same device.
    if (!mInputs.empty()) return false;
    if (!mBackend->open(device.uniqueID)) {
        Log::printf("Camera: %s cannot be opened", device.localizedName.c_str());
        return false;
    }
    mInputs.push_back(device);
    // A running session starts the newly opened device at once; otherwise startRunning starts it
    // later.
    if (mRunning) mBackend->start();
    return true;
}

void CaptureSession::removeAllInputs() {
    if (mInputs.empty()) return;
    // The backend is closed before the input is forgotten. For the simulated camera, closing also
    // stops it.
    mBackend->close();
    mInputs.clear();
}

void CaptureSession::commitConfiguration() {
    // Restarts the backend of a running session that has an input, then calls the frame handler so
    // a preview redraws after reconfiguration.
    if (mRunning && !mInputs.empty()) mBackend->start();
    if (mFrameHandler) mFrameHandler();
}

void CaptureSession::startRunning() {
    if (mRunning) return;
    mRunning = true;
    // Without an input the session only records that it is running, and addInput starts the
    // backend later. The log names only the first input.
    if (!mInputs.empty()) {
        mBackend->start();
        EventLog::shared().record("camera start %s", mInputs.front().localizedName.c_str());
    }
}

void CaptureSession::stopRunning() {
    if (!mRunning) return;
    mRunning = false;
    mBackend->stop();
    EventLog::shared().record("camera stop");
}

CameraFlashMode CaptureSession::flashMode(const CameraDevice& d) const {
    auto it = mFlash.find(d.uniqueID);
    return it == mFlash.end() ? CameraFlashMode::Off : it->second;
}

bool CaptureSession::supportsFlashMode(const CameraDevice& d, CameraFlashMode m) {
    return d.hasFlash || m == CameraFlashMode::Off;
}

void CaptureSession::setFlashMode(const CameraDevice& d, CameraFlashMode m) {
    // Unsupported modes are ignored, for example On for a device without flash. Only the current
    // input's device passes the mode to the backend; other devices just have it remembered.
    if (!supportsFlashMode(d, m)) return;
    mFlash[d.uniqueID] = m;
    if (!mInputs.empty() && mInputs.front().uniqueID == d.uniqueID) mBackend->setFlashMode(m);
}

void CaptureSession::captureStill(std::function<void(ImagePtr)> done) {
    // Failure goes through the posted null rather than a direct call, which keeps callbacks
    // asynchronous.
    if (mInputs.empty() || !mRunning) {
        failLater(std::move(done));
        return;
    }
    std::weak_ptr<int> alive = mAlive;
    mBackend->captureStill([alive, done = std::move(done)](ImagePtr still) {
        if (!alive.expired() && done) done(std::move(still));
    });
}

void CaptureSession::setFrameHandler(std::function<void()> fn) { mFrameHandler = std::move(fn); }

void CaptureSession::setBackendChoice(CameraBackendChoice c) { gChoice = c; }
CameraBackendChoice CaptureSession::backendChoice() { return gChoice; }

namespace {
// Qt falls back to AbsentCamera when no machine camera is available, and Automatic falls back to
// SimulatedCamera.
std::shared_ptr<CameraBackend> chooseCamera() {
    switch (gChoice) {
    case CameraBackendChoice::Simulated: return std::make_shared<SimulatedCamera>();
    case CameraBackendChoice::Absent: return std::make_shared<AbsentCamera>();
    case CameraBackendChoice::Qt:
        if (auto qt = makeQtCameraBackend()) return qt;
        return std::make_shared<AbsentCamera>();
    case CameraBackendChoice::Automatic:
        if (auto qt = makeQtCameraBackend()) return qt;
        return std::make_shared<SimulatedCamera>();
    }
    return std::make_shared<AbsentCamera>();
}

// Describes a backend by its name for the device-feed log. The reason "no camera found" appears
// only where the choice explains a fallback: Automatic for the simulated backend, and Qt for the
// absent one.
DeviceFeed feedOf(const CameraBackend& b) {
    if (b.name() == "simulated") {
        const std::string& shows = Simulator::shared().camera;
        const std::string why = gChoice == CameraBackendChoice::Automatic ? "no camera found" : "";
        if (shows == "none") return DeviceFeed::none("no camera in the simulator");
        if (shows == "denied") return DeviceFeed::simulator("cameras, access refused", why);
        if (shows == "testcard") return DeviceFeed::simulator("test card", why);
        return DeviceFeed::simulator("picture " + shows, why);
    }
    if (b.name() == "absent") return DeviceFeed::none(gChoice == CameraBackendChoice::Qt ? "no camera found" : "");
    return DeviceFeed::real("cameras");
}
}  // namespace

// Every backend made here is noted under "Camera". feed() instead builds a fresh backend only to
// describe it, and notes nothing.
std::shared_ptr<CameraBackend> CaptureSession::makeBackend() {
    std::shared_ptr<CameraBackend> b = chooseCamera();
    DeviceFeeds::note("Camera", feedOf(*b));
    return b;
}

DeviceFeed CaptureSession::feed() { return feedOf(*chooseCamera()); }
