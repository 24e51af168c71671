#pragma once
// Accelerometer updates delivered on the main run loop at a requested interval.
// One interface, three backends: simulated (Simulator::shared().gravity), the Linux IIO
// accelerometer read from sysfs, and absent. Samples are x, y, z in g on the phone's axes
// (x right, y up, z out of the screen; lying flat on its back the device reads (0, 0, -1)).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/devices/DeviceFeed.h"
#include "platform/devices/Simulator.h"
#include "platform/foundation/RunLoop.h"

struct Acceleration { double x = 0, y = 0, z = 0; };

struct AccelerometerData {
    Acceleration acceleration;
    double timestamp = 0;  // clock time of the sample
};

// Where samples come from. read() gives the current acceleration in g (phone axes),
// or nothing when the sensor could not be read this time.
class AccelerometerBackend {
public:
    virtual ~AccelerometerBackend() = default;
    virtual bool isAvailable() const = 0;
    virtual std::optional<Acceleration> read() = 0;
    virtual std::string name() const = 0;   // "simulated", "iio:device0", "absent"
};

class SimulatedAccelerometer : public AccelerometerBackend {
public:
    bool isAvailable() const override;
    std::optional<Acceleration> read() override;
    std::string name() const override { return "simulated"; }
};

class AbsentAccelerometer : public AccelerometerBackend {
public:
    bool isAvailable() const override { return false; }
    std::optional<Acceleration> read() override { return std::nullopt; }
    std::string name() const override { return "absent"; }
};

// An IIO accelerometer: <root>/bus/iio/devices/<dev>/in_accel_{x,y,z}_raw, scaled by
// in_accel_scale (or in_accel_<axis>_scale), offset by in_accel[_<axis>]_offset, rotated by
// in_accel_mount_matrix (or mount_matrix) when present. IIO reports m/s^2 with +g pointing
// away from the ground; the phone's axes report the gravity vector, hence the sign.
class IioAccelerometer : public AccelerometerBackend {
public:
    // The first device under <sysfsRoot>/bus/iio/devices that has in_accel_x_raw;
    // nullptr when there is none.
    static std::unique_ptr<IioAccelerometer> find(const std::string& sysfsRoot = "/sys");
    explicit IioAccelerometer(std::string deviceDir);
    bool isAvailable() const override;
    std::optional<Acceleration> read() override;
    std::string name() const override;
    const std::string& deviceDir() const { return mDir; }
private:
    std::string mDir;
    double mMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

enum class MotionBackendChoice {
    Simulated,  // tests and the simulator (the default)
    Automatic,  // a real sensor where one is present, else simulated (the program)
    Iio,        // the IIO sensor, absent when there is none
    Absent,     // no accelerometer
};

class MotionManager {
public:
    using Handler = std::function<void(const AccelerometerData* data)>;  // data null when unreadable

    // Picks its backend from the process-wide choice below.
    MotionManager();
    explicit MotionManager(std::shared_ptr<AccelerometerBackend> backend);
    ~MotionManager();
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isAccelerometerActive() const { return mActive; }

    // Seconds between samples; clamped to 0.01..1. A change while running takes effect at once.
    double accelerometerUpdateInterval() const { return mInterval; }
    void setAccelerometerUpdateInterval(double seconds);

    // Starts sampling on the main run loop: the handler gets a sample every interval, the
    // first one interval after the start. Does nothing when unavailable. Starting again
    // replaces the handler.
    void startAccelerometerUpdates(Handler handler);
    // Starts sampling without a handler; accelerometerData() holds the latest sample.
    void startAccelerometerUpdates();
    void stopAccelerometerUpdates();
    // The latest sample (null before the first).
    const AccelerometerData* accelerometerData() const { return mHasData ? &mData : nullptr; }

    const AccelerometerBackend& backend() const { return *mBackend; }

    // Process-wide backend choice for managers made afterwards; the IIO sysfs root is
    // "/sys" unless set (tests point it at a fake tree).
    static void setBackendChoice(MotionBackendChoice c);
    static MotionBackendChoice backendChoice();
    static void setSysfsRoot(const std::string& root);
    static const std::string& sysfsRoot();
    // The backend the choice gives now; the log says once which feed that is and why.
    static std::shared_ptr<AccelerometerBackend> makeBackend();
    // What an accelerometer made now is fed by (a real sensor, the simulator's tilt, nothing).
    static DeviceFeed feed();

private:
    void schedule();
    void sample();
    std::shared_ptr<AccelerometerBackend> mBackend;
    std::shared_ptr<Timer> mTimer;
    Handler mHandler;
    double mInterval = 0.1;
    bool mActive = false;
    bool mHasData = false;
    AccelerometerData mData;
};
