#pragma once
// The backends on Qt Multimedia and Qt Positioning (the audio output, the microphone input,
// the cameras, GeoClue2 and NMEA locations) live in a module library of their own,
// libtallyrig-media.so, which the program does not link: it is loaded with dlopen the first
// time one of them is asked for. Until then neither the module nor those libraries (nor the
// audio server's client, the media framework behind the cameras, ...) are in the process, and
// no device or bus has been opened for them.
//
// The module is looked for next to the program (a build tree), then in lib/tallyrig of the
// program's install prefix, then in the folders added by addSearchDirectory, then in the
// folder it was built in (the tests and benchmarks of a build tree).
// It depends on Qt only: what it needs of the program (the main run loop, the log, the
// background-work count, images) comes through MediaHost, so it loads into any program of
// the project. A module that cannot be found or loaded is one log line, and the machine's
// devices then count as absent (the simulated ones stand in where the choice allows).
//
// Main thread only, like the devices themselves.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

class CameraBackend;
class LocationSource;
class MicrophoneBackend;
class QImage;

// The default audio output, opened; rendering runs on the audio framework's thread.
class AudioOutputDevice {
public:
    virtual ~AudioOutputDevice() = default;
    // Frames the device's buffer holds when full, and those it holds now (rendered, not heard).
    virtual int64_t bufferFrames() const = 0;
    virtual int64_t heldFrames() const = 0;
    // Stops pulling; once it returns, `render` is not called again.
    virtual void stop() = 0;
};

// What the module offers. Made once; lives until the process ends.
class MediaBackends {
public:
    // ---- audio output
    // The default output's preferred sample rate; 0 when there is no output device.
    virtual int defaultOutputRate() = 0;
    // Opens the default output for interleaved stereo float at `rate` (converted to what the
    // device takes); `render(out, frames)` fills each block. Null when it did not open.
    // `description` names the device.
    virtual std::unique_ptr<AudioOutputDevice> openOutput(int rate, std::function<void(float* out, int frames)> render,
                                                          std::string* description) = 0;
    // ---- microphone
    // The default input as a microphone backend (not available when there is none).
    virtual std::shared_ptr<MicrophoneBackend> makeMicrophone() = 0;
    // The default input's id; "" when there is none.
    virtual std::string defaultInputId() = 0;
    // `changed` runs on the main thread whenever the machine's inputs change.
    virtual void watchInputs(std::function<void()> changed) = 0;
    // ---- cameras
    // The machine's cameras; null when it has none.
    virtual std::shared_ptr<CameraBackend> makeCamera() = 0;
    // ---- locations
    // GeoClue2 (desktop id "tallyrig") when `geoclue`, else the NMEA log replayed.
    virtual std::unique_ptr<LocationSource> makeLocationSource(bool geoclue, const std::string& nmeaLog) = 0;

protected:
    ~MediaBackends() = default;
};

// What the module uses of the program.
struct MediaHost {
    void (*log)(const std::string& line);
    // Runs `fn` on the main run loop: post from any thread, performLater on the main thread.
    void (*post)(std::function<void()> fn);
    void (*performLater)(std::function<void()> fn);
    double (*now)();  // the clock's time
    // The background-work count (stills in flight).
    void (*beginWork)();
    void (*finishWork)();
    ImagePtr (*imageFromQt)(const QImage& image, double scale);
    bool (*geoClueAvailable)();
    // The location authorisation the real sources learnt (process-wide).
    int (*locationAuthorization)();
    void (*setLocationAuthorization)(int status);
    // A routine line: to the log file only, never the terminal.
    void (*info)(const std::string& line);
};

// The module's entry point: the backends, or null when it was built for another interface.
extern "C" {
typedef MediaBackends* (*TallyrigMediaEntry)(int interfaceVersion, const MediaHost* host);
}

namespace MediaModule {
// Raised whenever MediaBackends or MediaHost change.
inline constexpr int kInterfaceVersion = 2;
inline constexpr const char* kFileName = "libtallyrig-media.so";
inline constexpr const char* kEntryName = "tallyrigMediaBackends";

// The backends, loading the module at the first call; null (one log line) when it cannot be
// found or loaded, or when there is no Qt application object yet.
MediaBackends* backends();
// Whether the module has been loaded.
bool loaded();
// The file loaded ("" before, or when none could be).
std::string loadedPath();
// Where the module is looked for, in order.
std::vector<std::string> searchDirectories();
// A further folder to look in (before the first load).
void addSearchDirectory(const std::string& dir);
}  // namespace MediaModule
