#pragma once
// What the simulator's keys and panel do to the simulated device: tilting the gravity vector
// from a resting pose, orientation, going to the background and back. Shared by the window's
// keys and the panel; no Qt here so it can be tested.
#include <array>
#include <string>
#include <vector>

#include "platform/devices/DeviceFeed.h"
#include "platform/devices/Simulator.h"

enum class DevicePose { Flat, Upright, UpsideDown };

// What the microphone hears: the machine's audio input (the simulated level when it has
// none), the level slider, a sound file looped, or no microphone at all.
enum class MicInput { Microphone, Level, File, None };

class SimulatorControls {
public:
    static SimulatorControls& shared();

    DevicePose pose() const { return mPose; }
    void setPose(DevicePose p);
    // Tilt from the pose in degrees, each kept within -90..90: roll lowers the right edge
    // (about the long axis lying flat, about the screen's normal standing), pitch brings the
    // top edge towards the user (about the short axis).
    void tilt(double rollDegrees, double pitchDegrees);
    void setTilt(double rollDegrees, double pitchDegrees);
    double roll() const { return mRoll; }
    double pitch() const { return mPitch; }
    // The gravity the pose and tilt give (in g, phone axes).
    Vector3 gravity() const;

    // The microphone's source as chosen; File needs a file set first (else it stays as it is).
    void setMicInput(MicInput input);
    MicInput micInput() const;
    // What really feeds the microphone: the choice, but the level slider where the machine's
    // input was chosen and there is none (Microphone::feed says why).
    MicInput micSource() const;
    // The level slider (dB): the microphone hears it from now on.
    void setMicLevel(double decibels);
    // A sound file, looped: false (nothing changes, and why in *why) when it cannot be read
    // and decoded as a sound (missing, not a regular file, too large, not a sound).
    bool setMicFile(const std::string& path, std::string* why = nullptr);
    // What the simulated cameras show: "testcard", "none", "denied" or a picture file, which
    // must read as a picture (else false, nothing changes, and why in *why).
    bool setCamera(const std::string& source, std::string* why = nullptr);

    // Named actions of the window's keys ("tilt-left", "flat", "orientation-3", "background", ...);
    // false for an unknown action.
    bool perform(const std::string& action);

    // The position fields: latitude, longitude and altitude as the simulator's fix has them
    // (C locale), all "" while there is no fix, the altitude "" when the fix has none.
    std::array<std::string, 3> locationFields() const;
    // A fix from the fields: latitude and longitude are needed, the altitude is optional (none:
    // the fix has no altitude, vertical accuracy -1). All three empty take the fix away. False,
    // and nothing changes, for text that is no number or a value out of range.
    bool setLocationFields(const std::string& latitude, const std::string& longitude, const std::string& altitude);

    // What feeds each device the instruments read, in the panel's order.
    struct Feed {
        std::string device;  // "Accelerometer", "Magnetometer", "Pressure sensor", "Location", ...
        DeviceFeed feed;
    };
    std::vector<Feed> feeds() const;
    // One device's (by the names above); nothing for another name.
    static DeviceFeed feed(const std::string& device);
    // The devices whose feed a simulator change ("mic", "sensor", "torch", ...) may alter.
    static std::vector<std::string> devicesChangedBy(const std::string& what);

    // A simulated sensor present or absent: "accel" (accelerometer), "magnet" (magnetometer and
    // heading), "pressure" (barometer). False for an unknown name. Instruments opened afterwards see the change.
    bool setSensorPresent(const std::string& name, bool present);

    // The simulated torch: "present", "busy" (present but not available now) or "absent";
    // false for another word. A torch that stops being free goes dark.
    bool setTorchPresence(const std::string& presence);

    void reset();

private:
    void apply();
    DevicePose mPose = DevicePose::Flat;
    double mRoll = 0, mPitch = 0;
    std::string mMicFile;
};
