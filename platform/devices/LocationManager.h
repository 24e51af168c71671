#pragma once
// The location manager: heading updates now (raw magnetometer readings delivered on the main
// run loop); location updates and heading angles belong here too and are added beside them.
// A manager reads its magnetometer every headingInterval() while heading updates run, keeps
// the latest reading as heading() (none before the first) and tells its delegate. A backend
// whose reads block (IIO) is read on a worker thread; the reading is posted to the main loop.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/devices/Magnetometer.h"
#include "platform/foundation/RunLoop.h"

struct Heading {
    // The raw geomagnetic field, microtesla, phone axes.
    double x = 0, y = 0, z = 0;
    double timestamp = 0;  // clock time of the reading
    // Degrees from magnetic and true north and their accuracy; -1 where not computed (the
    // heading angles are not derived yet).
    double magneticHeading = -1, trueHeading = -1, headingAccuracy = -1;
};

class LocationManager;

// Every message is optional.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateHeading(LocationManager&, const Heading&) {}
    virtual bool locationManagerShouldDisplayHeadingCalibration(LocationManager&) { return false; }
    virtual void locationManagerDidFailWithError(LocationManager&, int code) {}
};

inline constexpr double kHeadingFilterNone = -1;
inline constexpr double kLocationAccuracyBest = -1;

class LocationManager {
public:
    // The magnetometer the process-wide choice gives.
    LocationManager();
    explicit LocationManager(std::shared_ptr<MagnetometerBackend> magnetometer);
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Whether the chosen magnetometer delivers (LocationServices::headingAvailable asks this).
    static bool headingAvailable();

    void setDelegate(LocationManagerDelegate* delegate) { mDelegate = delegate; }  // not retained
    LocationManagerDelegate* delegate() const { return mDelegate; }
    void setHeadingFilter(double degrees) { mHeadingFilter = degrees; }
    double headingFilter() const { return mHeadingFilter; }
    void setDesiredAccuracy(double metres) { mDesiredAccuracy = metres; }
    double desiredAccuracy() const { return mDesiredAccuracy; }

    // Readings every interval, the first one interval after the start; nothing when no
    // magnetometer is available. Starting twice changes nothing.
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingHeading() const { return mUpdating; }
    // The latest reading (null before the first).
    const Heading* heading() const { return mHasHeading ? &mHeading : nullptr; }

    // Seconds between readings (20 per second unless set; 0.01..1).
    double headingInterval() const { return mInterval; }
    void setHeadingInterval(double seconds);

    const MagnetometerBackend& magnetometer() const { return *mMagnetometer; }
    // Blocks until a worker read in flight has been posted (tests then run the main loop).
    void waitForPendingReads();

private:
    struct Worker;
    void schedule();
    void tick();
    void deliver(const std::optional<MagneticField>& field, double timestamp);

    std::shared_ptr<MagnetometerBackend> mMagnetometer;
    std::unique_ptr<Worker> mWorker;
    std::shared_ptr<Timer> mTimer;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    LocationManagerDelegate* mDelegate = nullptr;
    double mHeadingFilter = 1;
    double mDesiredAccuracy = kLocationAccuracyBest;
    double mInterval = 0.05;
    bool mUpdating = false;
    bool mHasHeading = false;
    Heading mHeading;
};
