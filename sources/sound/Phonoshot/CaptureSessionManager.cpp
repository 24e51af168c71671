/*
 * Wraps a capture session for the photo mode. The constructor builds the session, optionally over
 * a given camera backend. addVideoInputFrontCamera picks one video device by side, and
 * addVideoPreviewLayer makes a preview view that the session's frame handler refreshes.
 * captureStillImage answers by posting kImageCaptureResult with true or false. Camera switches
 * rebuild the inputs inside one configuration block and then refresh the preview at once, while a
 * flash change goes to each input that supports the mode.
 */
#include "sound/Phonoshot/CaptureSessionManager.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

bool CameraPreviewView::initWithFrame(const Rect& frame) {
    if (!ImageView::initWithFrame(frame)) return false;
    setBackgroundColor(Color::black());
    setContentMode(ContentMode::ScaleAspectFill);
    setClipsToBounds(true);
    setUserInteractionEnabled(false);
    return true;
}

CaptureSessionManager::CaptureSessionManager() : mSession(std::make_unique<CaptureSession>()) {}

CaptureSessionManager::CaptureSessionManager(std::shared_ptr<CameraBackend> backend)
    : mSession(std::make_unique<CaptureSession>(std::move(backend))) {}

// The frame handler captures a raw this, so it is cleared before the manager goes and the session
// can no longer call refreshPreview on it.
CaptureSessionManager::~CaptureSessionManager() { mSession->setFrameHandler(nullptr); }

// Any value other than 1 or 2, including a stored value out of range, maps to automatic.
CameraFlashMode CaptureSessionManager::flashModeForValue(int value) {
    switch (value) {
    case 1: return CameraFlashMode::On;
    case 2: return CameraFlashMode::Off;
    default: return CameraFlashMode::Auto;
    }
}

void CaptureSessionManager::addVideoInputFrontCamera(bool front) {
    // The last device of each side wins; a camera of unspecified position counts as front.
    const CameraDevice* back = nullptr;
    const CameraDevice* frontCandidate = nullptr;
    const std::vector<CameraDevice> devices = mSession->devices();
    for (const CameraDevice& d : devices) {
        if (!d.hasVideo) continue;
        // These pointers point into the local copy of the device list, so they stay valid only
        // until return; addInput is called before then.
        if (d.position == CameraPosition::Back) back = &d;
        else frontCandidate = &d;
    }
    const CameraDevice* chosen = front ? frontCandidate : back;
    if (!chosen) {
        // A machine with one camera lacks the other side: routine, the preview shows it.
        Log::infof("Phonoshot: no %s camera", front ? "front" : "back");
        return;
    }
    mSession->addInput(*chosen);
}

void CaptureSessionManager::addVideoPreviewLayer() {
    mPreview = make<CameraPreviewView>(Rect());
    mSession->setFrameHandler([this] { refreshPreview(); });
}

void CaptureSessionManager::refreshPreview() {
    if (mPreview) mPreview->setImage(mSession->currentFrame());
}

const CameraDevice* CaptureSessionManager::currentDevice() const {
    // The first input counts as the current one; switchCameraType clears all inputs before adding
    // its one device.
    return mSession->inputs().empty() ? nullptr : &mSession->inputs().front();
}

void CaptureSessionManager::setFlashMode(int value) {
    const CameraFlashMode mode = flashModeForValue(value);
    mSession->beginConfiguration();
    // Devices that can't take the mode keep their own, and the whole batch is committed once.
    for (const CameraDevice& d : mSession->inputs())
        if (CaptureSession::supportsFlashMode(d, mode)) mSession->setFlashMode(d, mode);
    mSession->commitConfiguration();
}

void CaptureSessionManager::switchCameraType(bool front) {
    mSession->beginConfiguration();
    mSession->removeAllInputs();
    addVideoInputFrontCamera(front);
    mSession->commitConfiguration();
    // The preview is redrawn from the session's current frame right after the switch, without
    // waiting for the next frame callback.
    refreshPreview();
}

void CaptureSessionManager::captureStillImage() {
    auto post = [](bool ok) { NotificationCenter::defaultCenter().post(kImageCaptureResult, Value(ok)); };
    if (!mHasStillOutput) {
        // Reported like any failed still: the screen never waits for nothing.
        RunLoop::main().performLater([post] { post(false); });
        return;
    }
    // The callback captures this, so the manager must outlive a capture in flight. A null still
    // counts as a failure and leaves the previous mStillImage as it was.
    mSession->captureStill([this, post](ImagePtr still) {
        if (!still) {
            post(false);
            return;
        }
        mStillImage = std::move(still);
        post(true);
    });
}
