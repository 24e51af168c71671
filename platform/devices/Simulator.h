#pragma once
// The simulated device: values that the simulated backends report, set from the simulator
// window's keys and panel and from script commands (accel, magnet, heading, pressure,
// location, mic, volume, orientation). Main thread only.
#include <functional>
#include <string>

struct Vector3 { double x = 0, y = 0, z = 0; };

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
    double outputVolume = 1.0;           // audio session output volume
    int deviceOrientation = 1;           // 0 unknown .. 6 face down

    // Called after any value changes, with the name of what changed ("gravity", "orientation", ...).
    void changed(const std::string& what);
    void setChangeHandler(std::function<void(const std::string&)> fn) { mHandler = std::move(fn); }
private:
    std::function<void(const std::string&)> mHandler;
};
