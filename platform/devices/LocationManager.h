#pragma once
// The location manager: headings (the raw field and the angles from magnetic and true north)
// and locations (fixes from the chosen LocationSource), delivered on the main run loop to one
// delegate, with the authorisation status, the when-in-use request and errors by code.
//
// Headings: the magnetometer is read every headingInterval() while heading updates run. The
// angles come from the sensor when it gives them (a sensor hub's compass channels, the
// simulator's `heading`), else from the field and the accelerometer (tilt compensated). True
// north is the sensor's own, or magnetic plus the magnetic variation of this manager's latest
// fix (NMEA sources report it); -1 otherwise. A reading is delivered when an angle moved by at
// least the heading filter (1 degree unless set; kHeadingFilterNone: every reading). A backend
// whose reads block (IIO) is read on a worker thread and the reading posted to the main loop.
//
// Locations: fixes closer than the distance filter to the last delivered one are dropped.
// Starting while location services are off or the user refused gives error 1
// (kLocationErrorDenied); an unreachable position service gives error 2.
#include <memory>
#include <optional>
#include <vector>

#include "platform/devices/LocationSource.h"
#include "platform/devices/Magnetometer.h"
#include "platform/devices/MotionManager.h"
#include "platform/foundation/RunLoop.h"

template <class Sample>
class SensorWorker;

struct Heading {
    // The raw geomagnetic field, microtesla, phone axes.
    double x = 0, y = 0, z = 0;
    double timestamp = 0;  // clock time of the reading
    // Degrees from magnetic and true north (0..360), -1 where unknown; the accuracy is 0 when
    // the angles are known (the sensors report none) and -1 otherwise.
    double magneticHeading = -1, trueHeading = -1, headingAccuracy = -1;
};

class LocationManager;

// Every message is optional.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateHeading(LocationManager&, const Heading&) {}
    // Fixes, oldest first; the last is the newest.
    virtual void locationManagerDidUpdateLocations(LocationManager&, const std::vector<Location>&) {}
    virtual void locationManagerDidChangeAuthorizationStatus(LocationManager&, int status) {}
    virtual bool locationManagerShouldDisplayHeadingCalibration(LocationManager&) { return false; }
    // code: LocationError.
    virtual void locationManagerDidFailWithError(LocationManager&, int code) {}
};

inline constexpr double kHeadingFilterNone = -1;
inline constexpr double kDistanceFilterNone = -1;
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyHundredMeters = 100;

class LocationManager {
public:
    // The magnetometer, accelerometer and location source the process-wide choices give.
    LocationManager();
    explicit LocationManager(std::shared_ptr<MagnetometerBackend> magnetometer,
                             std::shared_ptr<AccelerometerBackend> accelerometer = nullptr,
                             std::unique_ptr<LocationSource> source = nullptr);
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Whether the chosen magnetometer delivers (LocationServices::headingAvailable asks this).
    static bool headingAvailable();
    // The chosen location source's answers.
    static bool locationServicesEnabled();
    static int authorizationStatus();

    void setDelegate(LocationManagerDelegate* delegate) { mDelegate = delegate; }  // not retained
    LocationManagerDelegate* delegate() const { return mDelegate; }
    void setHeadingFilter(double degrees) { mHeadingFilter = degrees; }
    double headingFilter() const { return mHeadingFilter; }
    void setDesiredAccuracy(double metres) { mDesiredAccuracy = metres; }
    double desiredAccuracy() const { return mDesiredAccuracy; }
    void setDistanceFilter(double metres) { mDistanceFilter = metres; }
    double distanceFilter() const { return mDistanceFilter; }

    // ---- Headings ----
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

    // ---- Locations ----
    void requestWhenInUseAuthorization();
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return mUpdatingLocation; }
    // The latest delivered fix (null before the first).
    const Location* location() const { return mHasLocation ? &mLocation : nullptr; }
    const LocationSource& source() const { return *mSource; }

private:
    struct Sample {
        std::optional<MagneticField> field;
        std::optional<HeadingAngles> angles;
        std::optional<Acceleration> gravity;  // read with the field when its sensor is slow too
    };
    // What the sensors give (on the worker for slow ones); the angles are completed on the
    // main thread, where a simulated accelerometer's values live.
    Sample readSample();
    void completeAngles(Sample& sample);
    void schedule();
    void tick();
    void deliver(const Sample& sample, double timestamp);
    void sourceFix(const Location& fix);
    void sourceError(int code);

    std::shared_ptr<MagnetometerBackend> mMagnetometer;
    std::shared_ptr<AccelerometerBackend> mAccelerometer;
    std::unique_ptr<LocationSource> mSource;
    std::unique_ptr<SensorWorker<Sample>> mWorker;
    std::shared_ptr<Timer> mTimer;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    LocationManagerDelegate* mDelegate = nullptr;
    double mHeadingFilter = 1;
    double mDesiredAccuracy = kLocationAccuracyBest;
    double mDistanceFilter = kDistanceFilterNone;
    double mInterval = 0.05;
    bool mUpdating = false;
    bool mHasHeading = false;
    bool mDeliveredHeading = false;
    Heading mHeading;
    double mDeliveredMagnetic = -1, mDeliveredTrue = -1;
    bool mUpdatingLocation = false;
    bool mHasLocation = false;
    Location mLocation;
    double mMagneticVariation = NAN;
    std::shared_ptr<void> mSimulatorListener;
};

// Metres between two fixes along the surface (haversine on a sphere of the mean radius).
double locationDistance(const Location& a, const Location& b);
