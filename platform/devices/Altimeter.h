#pragma once
// The barometric altimeter: air pressure in kilopascals and the altitude change since updates
// began, one reading a second, delivered on the main run loop. One interface, three backends,
// chosen like the accelerometer's (MotionManager::backendChoice and its sysfs root): simulated
// (Simulator::shared().pressureKPa, present while Simulator::shared().pressureAvailable), the
// Linux IIO pressure sensor read from sysfs on a worker thread, and absent.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/devices/DeviceFeed.h"

#include "platform/devices/SensorWorker.h"
#include "platform/foundation/RunLoop.h"

struct AltitudeData {
    double relativeAltitude = 0;  // metres since the first reading of this run of updates
    double pressure = 0;          // kilopascals
    double timestamp = 0;         // clock time of the reading
};

class PressureSensorBackend {
public:
    virtual ~PressureSensorBackend() = default;
    virtual bool isAvailable() const = 0;
    // The pressure now in kPa, or nothing when it could not be read this time.
    virtual std::optional<double> read() = 0;
    virtual std::string name() const = 0;  // "simulated", "iio:device2", "absent"
    // Real drivers start a conversion and wait for it: those are read on a worker thread.
    virtual bool readsSlowly() const { return false; }
};

class SimulatedPressureSensor : public PressureSensorBackend {
public:
    bool isAvailable() const override;
    std::optional<double> read() override;
    std::string name() const override { return "simulated"; }
};

class AbsentPressureSensor : public PressureSensorBackend {
public:
    bool isAvailable() const override { return false; }
    std::optional<double> read() override { return std::nullopt; }
    std::string name() const override { return "absent"; }
};

// An IIO pressure sensor: <dir>/in_pressure_input (kPa), else (in_pressure_raw +
// in_pressure_offset) x in_pressure_scale (scale 1 and offset 0 when missing).
class IioPressureSensor : public PressureSensorBackend {
public:
    // The first device under <sysfsRoot>/bus/iio/devices with either channel; nullptr when none.
    static std::unique_ptr<IioPressureSensor> find(const std::string& sysfsRoot = "/sys");
    explicit IioPressureSensor(std::string deviceDir) : mDir(std::move(deviceDir)) {}
    bool isAvailable() const override;
    std::optional<double> read() override;
    std::string name() const override;
    bool readsSlowly() const override { return true; }
    const std::string& deviceDir() const { return mDir; }

private:
    std::string mDir;
};

// The backend the process-wide choice gives (see MotionManager::setBackendChoice); the log
// says once which feed that is and why.
std::shared_ptr<PressureSensorBackend> makePressureSensorBackend();
// What a pressure sensor made now is fed by (a real sensor, the simulator's pressure, nothing).
DeviceFeed pressureSensorFeed();

class Altimeter {
public:
    // data is null when the reading failed (the sensor went away or could not be read).
    using Handler = std::function<void(const AltitudeData* data)>;
    static constexpr double kUpdateInterval = 1.0;

    // The sensor the process-wide choice gives.
    Altimeter();
    explicit Altimeter(std::shared_ptr<PressureSensorBackend> sensor);
    ~Altimeter();
    Altimeter(const Altimeter&) = delete;
    Altimeter& operator=(const Altimeter&) = delete;

    // Whether the chosen sensor delivers.
    static bool isRelativeAltitudeAvailable();

    // A reading right after the start (after the current event) and then every second.
    // Does nothing when the sensor is unavailable; starting again replaces the handler.
    void startRelativeAltitudeUpdates(Handler handler);
    void stopRelativeAltitudeUpdates();
    bool isUpdating() const { return mUpdating; }

    const PressureSensorBackend& sensor() const { return *mSensor; }
    // Blocks until a worker read in flight has been posted (tests then run the main loop).
    void waitForPendingReads();

private:
    void tick();
    void deliver(std::optional<double> kPa, double timestamp);

    std::shared_ptr<PressureSensorBackend> mSensor;
    std::unique_ptr<SensorWorker<std::optional<double>>> mWorker;
    std::shared_ptr<Timer> mTimer;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    Handler mHandler;
    bool mUpdating = false;
    double mReferencePressure = 0;  // the first reading of this run; 0 before it
};
