#pragma once
// The photo mode's thin layer over the capture session: one camera input, a still output and
// a live preview filling its view aspect-fill; stills are announced with kImageCaptureResult
// (object: true when `stillImage` holds the new still, false when the capture failed).
#include <memory>

#include "platform/devices/Camera.h"
#include "platform/ui/ImageView.h"

inline constexpr char kImageCaptureResult[] = "kImageCaptureResult";

// The live picture: black until frames arrive, each frame filling the view, cropped.
class CameraPreviewView : public ImageView {
public:
    bool initWithFrame(const Rect& frame) override;
};

class CaptureSessionManager {
public:
    CaptureSessionManager();
    explicit CaptureSessionManager(std::shared_ptr<CameraBackend> backend);
    ~CaptureSessionManager();

    // Stored flash values: 0 automatic, 1 on, 2 off.
    static CameraFlashMode flashModeForValue(int value);

    void addVideoInputFrontCamera(bool front);
    void addStillImageOutput() { mHasStillOutput = true; }
    void addVideoPreviewLayer();
    void setFlashMode(int value);
    void switchCameraType(bool front);
    void captureStillImage();

    CaptureSession& captureSession() { return *mSession; }
    const std::shared_ptr<CameraPreviewView>& previewLayer() const { return mPreview; }
    ImagePtr stillImage() const { return mStillImage; }
    // The input's device (null without one).
    const CameraDevice* currentDevice() const;

private:
    void refreshPreview();
    std::unique_ptr<CaptureSession> mSession;
    std::shared_ptr<CameraPreviewView> mPreview;
    ImagePtr mStillImage;
    bool mHasStillOutput = false;
};
