#pragma once
// The magnetometer: the raw geomagnetic field in microtesla on the phone's axes (x right,
// y up, z out of the screen). One interface, three backends, chosen like the accelerometer's
// (MotionManager::backendChoice and its sysfs root): simulated (Simulator::shared().magneticField,
// present while Simulator::shared().headingAvailable), the Linux IIO magnetometer read from sysfs,
// and absent. LocationManager delivers its readings as headings.
#include <memory>
#include <optional>
#include <string>

#include "platform/devices/DeviceFeed.h"

struct MagneticField {
    double x = 0, y = 0, z = 0;  // microtesla
};

// Heading angles a sensor gives itself (degrees from north, 0..360; -1 where it gives none).
struct HeadingAngles {
    double magnetic = -1, trueNorth = -1;
};

class MagnetometerBackend {
public:
    virtual ~MagnetometerBackend() = default;
    virtual bool isAvailable() const = 0;
    // The field now, or nothing when it could not be read this time.
    virtual std::optional<MagneticField> read() = 0;
    virtual std::string name() const = 0;  // "simulated", "iio:device1", "absent"
    // A read may block for milliseconds (real drivers do): the manager then reads on a worker
    // thread and only read() is called there.
    virtual bool readsSlowly() const { return false; }
    // Angles the sensor computes itself (a sensor hub's compass, the simulator's heading);
    // nothing when the manager must derive them from the field and gravity.
    virtual std::optional<HeadingAngles> readAngles() { return std::nullopt; }
};

class SimulatedMagnetometer : public MagnetometerBackend {
public:
    bool isAvailable() const override;
    std::optional<MagneticField> read() override;
    std::string name() const override { return "simulated"; }
    // Simulator::shared().magneticHeading and trueHeading (a negative true heading: none).
    std::optional<HeadingAngles> readAngles() override;
};

class AbsentMagnetometer : public MagnetometerBackend {
public:
    bool isAvailable() const override { return false; }
    std::optional<MagneticField> read() override { return std::nullopt; }
    std::string name() const override { return "absent"; }
};

// An IIO magnetometer: <dir>/in_magn_{x,y,z}_raw, plus offset, times scale (per axis
// in_magn_<axis>_{scale,offset}, else in_magn_scale / in_magn_offset), turned by
// in_magn_mount_matrix (or mount_matrix). IIO reports gauss: x 100 gives microtesla.
// A sensor hub's compass adds in_rot_from_north_{magnetic,true}_tilt_comp_raw (plus offset,
// times scale: per channel, else in_rot_{scale,offset}), read as degrees; the manager uses them
// in place of its own tilt compensation.
class IioMagnetometer : public MagnetometerBackend {
public:
    // The first device under <sysfsRoot>/bus/iio/devices with in_magn_x_raw; nullptr when none.
    static std::unique_ptr<IioMagnetometer> find(const std::string& sysfsRoot = "/sys");
    explicit IioMagnetometer(std::string deviceDir);
    bool isAvailable() const override;
    std::optional<MagneticField> read() override;
    std::string name() const override;
    bool readsSlowly() const override { return true; }
    std::optional<HeadingAngles> readAngles() override;
    const std::string& deviceDir() const { return mDir; }
    // The device with the compass channels: this one, else another under the same root.
    void setCompassDir(std::string dir) { mCompassDir = std::move(dir); }
    const std::string& compassDir() const { return mCompassDir; }

private:
    std::string mDir;
    std::string mCompassDir;
    double mMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The backend the process-wide choice gives (see MotionManager::setBackendChoice); the log
// says once which feed that is and why.
std::shared_ptr<MagnetometerBackend> makeMagnetometerBackend();
// What a magnetometer made now is fed by (a real sensor, the simulator's field and heading, nothing).
DeviceFeed magnetometerFeed();
