#pragma once
// The simulated device: values that the simulated backends report, set from the simulator
// window's keys and panel and from script commands (accel, magnet, heading, pressure,
// location, mic, volume, orientation). Main thread only.
//
// Whoever changes a field calls changed("what") afterwards (the setters below do it):
// the device orientation then reaches Device (and its notification), listeners run, and
// kSimulatorDidChangeNotification is posted with the name of what changed as its object.
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct Vector3 { double x = 0, y = 0, z = 0; };

// Posted on the default centre after a simulator value changed; object: "gravity", "orientation", ...
inline constexpr const char* kSimulatorDidChangeNotification = "SimulatorDidChange";

class Simulator {
public:
    static Simulator& shared();

    // Gravity in g, phone axes: x right, y up, z out of the screen. Flat on a table: (0, 0, -1).
    Vector3 gravity{0, 0, -1};
    Vector3 magneticField{20, 0, -40};   // microtesla
    double magneticHeading = 0, trueHeading = 0;  // degrees
    double pressureKPa = 101.325;
    double latitude = 0, longitude = 0, altitude = 0, horizontalAccuracy = -1, verticalAccuracy = -1;
    bool hasLocation = false;
    double micDecibels = 40;             // sound level the simulated microphone hears
    std::string micWavFile;              // when set, the microphone plays this file instead
    bool micAvailable = true;            // false: no microphone at all (mic-absent, the panel's "none")
    bool micSimulated = false;           // the level or the file stands in for a real input (window)
    double outputVolume = 1.0;           // audio session output volume
    int deviceOrientation = 1;           // 0 unknown .. 6 face down
    std::string camera = "testcard";     // the cameras show: a picture FILE, "testcard", "none", "denied"

    // Which simulated sensors exist, and the location probes.
    bool accelerometerAvailable = true;
    bool locationServicesEnabled = true;
    int locationAuthorizationStatus = 4; // 0 not determined, 1 restricted, 2 denied, 3 always, 4 when in use
    bool headingAvailable = true;
    bool pressureAvailable = true;       // the barometric sensor
    std::string placeName;               // what the reverse geocoder answers ("": no result)
    int locationErrorCode = 0;           // the last error `location-error` raised

    // The torch: present, busy (present but not available now) or absent; its lamp lit at
    // torchLevel (0 dark). The simulated torch reports "torch" when either changes.
    enum class TorchPresence { Present, Busy, Absent };
    TorchPresence torchPresence = TorchPresence::Present;
    double torchLevel = 0;

    // Setters that store and report the change.
    void setGravity(double x, double y, double z);
    void setOutputVolume(double v);      // clamped to 0..1
    void setDeviceOrientation(int o);    // values outside 0..6 are ignored

    // Device orientation a person would get holding the device with this gravity
    // (1 portrait, 2 upside down, 3 landscape left, 4 landscape right, 5 face up, 6 face down).
    static int orientationForGravity(const Vector3& g);

    // Called after any value changes, with the name of what changed ("gravity", "orientation", ...).
    void changed(const std::string& what);
    // The host's single handler (kept for the simulator window).
    void setChangeHandler(std::function<void(const std::string&)> fn) { mHandler = std::move(fn); }

    // Further listeners; the returned handle removes its listener when destroyed.
    using Listener = std::function<void(const std::string&)>;
    [[nodiscard]] std::shared_ptr<void> addListener(Listener fn);

    // Back to the values above (tests).
    void reset();

private:
    std::function<void(const std::string&)> mHandler;
    std::vector<std::weak_ptr<Listener>> mListeners;
};
