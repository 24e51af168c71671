#pragma once
// Cameras: the devices with their positions, one capture session with one camera input, live
// frames for a preview, stills decoded upright, flash where the device has one.
//
// One interface, three backends: Qt Multimedia (V4L2 cameras through its GStreamer backend; in
// the media module, see MediaModule.h), simulated (a back and a front camera showing a picture
// file or a generated test card, set by the simulator's `camera` value: FILE, "testcard",
// "none" or "denied") and absent (no device: a black preview, and a still request fails at
// once).
//
// Everything here is used on the main thread; stills and frames made on other threads are
// posted to the main run loop (stills are counted by BackgroundWork, so the headless driver
// waits for them).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/DeviceFeed.h"

#include "platform/graphics/Image.h"

enum class CameraPosition { Unspecified = 0, Back = 1, Front = 2 };
enum class CameraFlashMode { Off = 0, On = 1, Auto = 2 };

struct CameraDevice {
    std::string uniqueID;
    std::string localizedName;
    CameraPosition position = CameraPosition::Unspecified;
    bool hasVideo = true;
    bool hasFlash = false;
};

class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual std::string name() const = 0;  // "simulated", "qt", "absent"
    virtual std::vector<CameraDevice> devices() = 0;
    // Whether the user may use the cameras at all (a simulated "denied" answers no).
    virtual bool accessGranted() { return true; }
    // Opens a device for the session; false when it cannot be opened (access refused, gone).
    virtual bool open(const std::string& uniqueID) = 0;
    virtual void close() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // The latest live frame, upright; null before the first (and always when absent).
    virtual ImagePtr currentFrame() = 0;
    // One still: `done` runs later on the main run loop with the upright picture, or null
    // when it failed. Never runs synchronously.
    virtual void captureStill(std::function<void(ImagePtr)> done) = 0;
    virtual void setFlashMode(CameraFlashMode mode) {}
    // Runs on the main loop when a new live frame came in.
    std::function<void()> frameChanged;
};

class AbsentCamera : public CameraBackend {
public:
    std::string name() const override { return "absent"; }
    std::vector<CameraDevice> devices() override { return {}; }
    bool open(const std::string&) override { return false; }
    void close() override {}
    void start() override {}
    void stop() override {}
    ImagePtr currentFrame() override { return nullptr; }
    void captureStill(std::function<void(ImagePtr)> done) override;
};

// The simulator's cameras. "testcard" (or "") shows a generated card; a file path shows that
// picture (read upright); "none" has no device; "denied" has both devices but refuses access.
class SimulatedCamera : public CameraBackend {
public:
    std::string name() const override { return "simulated"; }
    std::vector<CameraDevice> devices() override;
    bool accessGranted() override;
    bool open(const std::string& uniqueID) override;
    void close() override;
    void start() override;
    void stop() override;
    ImagePtr currentFrame() override;
    void captureStill(std::function<void(ImagePtr)> done) override;

    static constexpr const char* kBackID = "sim:back";
    static constexpr const char* kFrontID = "sim:front";
    // The test card for a device: portrait 3:4, labelled with its position.
    static ImagePtr testCard(bool front, int width = 720, int height = 960);

private:
    ImagePtr picture();
    std::string mOpen;
    std::string mSource;  // what `picture` was made from
    ImagePtr mPicture;
    bool mRunning = false;
    std::shared_ptr<void> mListener;
};

enum class CameraBackendChoice {
    Simulated,  // tests and headless runs
    Automatic,  // the machine's cameras when there are any, else simulated (the window)
    Qt,         // the machine's cameras only
    Absent,
};

// One capture session: inputs (at most one camera in practice), the flash mode each device
// was given, running or not, and the still request.
class CaptureSession {
public:
    CaptureSession();
    explicit CaptureSession(std::shared_ptr<CameraBackend> backend);
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    std::vector<CameraDevice> devices() { return mBackend->devices(); }
    bool accessGranted() { return mBackend->accessGranted(); }
    // Asks for access; the answer comes later on the main run loop.
    void requestAccess(std::function<void(bool granted)> answer);

    // Adds the device as the input; false (nothing added) when it cannot be opened or an
    // input is already there.
    bool addInput(const CameraDevice& device);
    void removeAllInputs();
    const std::vector<CameraDevice>& inputs() const { return mInputs; }

    void beginConfiguration() {}
    void commitConfiguration();

    void startRunning();
    void stopRunning();
    bool isRunning() const { return mRunning; }

    // The device's flash mode (Off for devices never set); whether it supports a mode (a
    // device without flash supports Off only).
    CameraFlashMode flashMode(const CameraDevice& d) const;
    static bool supportsFlashMode(const CameraDevice& d, CameraFlashMode m);
    void setFlashMode(const CameraDevice& d, CameraFlashMode m);

    ImagePtr currentFrame() { return mRunning ? mBackend->currentFrame() : nullptr; }
    // A still from the input; without an input or while stopped it fails (null) on the next
    // turn of the main loop.
    void captureStill(std::function<void(ImagePtr)> done);
    // Runs on the main loop for every new live frame.
    void setFrameHandler(std::function<void()> fn);

    CameraBackend& backend() { return *mBackend; }

    static void setBackendChoice(CameraBackendChoice c);
    static CameraBackendChoice backendChoice();
    // The backend the choice gives now; the log says once which feed that is and why.
    static std::shared_ptr<CameraBackend> makeBackend();
    // What a session made now shows: the machine's cameras, the simulator's test card or
    // picture, or nothing (asks the machine for its cameras; opens none).
    static DeviceFeed feed();

private:
    std::shared_ptr<CameraBackend> mBackend;
    std::vector<CameraDevice> mInputs;
    std::map<std::string, CameraFlashMode> mFlash;
    std::function<void()> mFrameHandler;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    bool mRunning = false;
};

// The Qt Multimedia backend (media/CameraQt.cpp, in the media module: loaded by the first
// call); null when the machine has no camera or the module cannot be loaded.
std::shared_ptr<CameraBackend> makeQtCameraBackend();
