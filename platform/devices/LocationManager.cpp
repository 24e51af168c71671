/*
 * Delivers compass headings and location fixes to a delegate. A repeating timer reads the
 * magnetometer, inline or through a SensorWorker for slow backends, fills missing angles from
 * gravity and filters small moves; fixes come from the LocationSource, filtered by distance, and
 * their magnetic variation feeds true-north headings. Callbacks hold a raw this, so the destructor
 * stops the timer, clears the source's events and resets the worker, and posted tasks check the
 * weak mAlive token first.
 */
#include "platform/devices/LocationManager.h"

#include <algorithm>
#include <cmath>

#include "platform/devices/HeadingMath.h"
#include "platform/devices/Simulator.h"
#include "platform/devices/SensorWorker.h"

namespace {
// Only an IIO accelerometer is read together with the magnetometer in readSample; others are read
// on the main thread in completeAngles.
bool isIio(const AccelerometerBackend* a) { return dynamic_cast<const IioAccelerometer*>(a) != nullptr; }
}  // namespace

LocationManager::LocationManager()
    : LocationManager(makeMagnetometerBackend(), MotionManager::makeBackend(), LocationSources::make()) {}

LocationManager::LocationManager(std::shared_ptr<MagnetometerBackend> magnetometer,
                                 std::shared_ptr<AccelerometerBackend> accelerometer,
                                 std::unique_ptr<LocationSource> source)
    : mMagnetometer(magnetometer ? std::move(magnetometer) : std::make_shared<AbsentMagnetometer>()),
      mAccelerometer(std::move(accelerometer)),
      mSource(source ? std::move(source) : LocationSources::make()) {
    LocationManager* self = this;
    mSource->setEvents({
        [self](const Location& l) { self->sourceFix(l); },
        [self](int code) { self->sourceError(code); },
        [self](int status) {
            if (self->mDelegate) self->mDelegate->locationManagerDidChangeAuthorizationStatus(*self, status);
        },
    });
    // A heading failure reported by the simulator reaches a manager that only reads headings.
    mSimulatorListener = Simulator::shared().addListener([self](const std::string& what) {
        // Acts only while headings but not locations are being updated, and only with the
        // simulated magnetometer.
        if (what != "location-error" || self->mUpdatingLocation || !self->mUpdating) return;
        if (self->mMagnetometer->name() != "simulated") return;
        const int code = Simulator::shared().locationErrorCode;
        std::weak_ptr<int> alive = self->mAlive;
        RunLoop::main().performLater([alive, self, code] {
            if (alive.lock() && self->mUpdating && self->mDelegate) self->mDelegate->locationManagerDidFailWithError(*self, code);
        });
    });
}

LocationManager::~LocationManager() {
    stopUpdatingHeading();
    stopUpdatingLocation();
    mSource->setEvents({});
    mWorker.reset();  // joins a read in flight; its post then finds the manager gone
}

bool LocationManager::headingAvailable() { return makeMagnetometerBackend()->isAvailable(); }
bool LocationManager::locationServicesEnabled() { return LocationSources::servicesEnabled(); }
int LocationManager::authorizationStatus() { return LocationSources::authorizationStatus(); }

// ---- Headings ----

void LocationManager::setHeadingInterval(double seconds) {
    // NaN is ignored; others are clamped, e.g. 5 becomes 1.0 and 0 becomes 0.01, and an unchanged
    // value leaves the timer alone.
    if (std::isnan(seconds)) return;
    const double v = std::clamp(seconds, 0.01, 1.0);
    if (v == mInterval) return;
    mInterval = v;
    if (mUpdating) schedule();
}

void LocationManager::startUpdatingHeading() {
    if (mUpdating || !mMagnetometer->isAvailable()) return;
    mUpdating = true;
    // Cleared so the first valid reading after a start skips the heading filter.
    mDeliveredHeading = false;
    if (mMagnetometer->readsSlowly() && !mWorker) {
        LocationManager* self = this;
        mWorker = std::make_unique<SensorWorker<Sample>>([self] { return self->readSample(); });
    }
    schedule();
}

void LocationManager::stopUpdatingHeading() {
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
    mUpdating = false;
}

void LocationManager::waitForPendingReads() {
    if (mWorker) mWorker->waitIdle();
}

void LocationManager::schedule() {
    if (mTimer) mTimer->invalidate();
    // The timer must not keep the manager alive: the destructor invalidates it.
    LocationManager* self = this;
    mTimer = Timer::scheduled(mInterval, true, [self](Timer&) { self->tick(); }, RunLoopMode::Common);
}

LocationManager::Sample LocationManager::readSample() {
    Sample s;
    s.field = mMagnetometer->read();
    s.angles = mMagnetometer->readAngles();
    if (!s.angles && s.field && mAccelerometer && isIio(mAccelerometer.get())) s.gravity = mAccelerometer->read();
    return s;
}

void LocationManager::completeAngles(Sample& s) {
    if (s.angles || !s.field) return;
    if (!s.gravity && mAccelerometer && !isIio(mAccelerometer.get()) && mAccelerometer->isAvailable())
        s.gravity = mAccelerometer->read();
    // Without an accelerometer the device is taken to lie flat.
    const Acceleration g = s.gravity.value_or(Acceleration{0, 0, -1});
    // Only the magnetic angle is computed; true north is -1 here and may be derived in deliver
    // from the magnetic variation.
    s.angles = HeadingAngles{HeadingMath::tiltCompensated(*s.field, g), -1};
}

void LocationManager::tick() {
    // The time is taken when the tick fires, so a slow worker read still carries its tick's
    // timestamp.
    const double now = RunLoop::main().now();
    if (!mWorker) {
        Sample s = readSample();
        deliver(s, now);
        return;
    }
    std::weak_ptr<int> alive = mAlive;
    LocationManager* self = this;
    mWorker->request([alive, self, now](Sample sample) {
        RunLoop::main().post([alive, self, now, sample] {
            // The manager lives and dies on the main thread, as this does.
            if (alive.lock() && self->mUpdating) self->deliver(sample, now);
        });
    });
}

void LocationManager::deliver(const Sample& sample, double timestamp) {
    const std::optional<MagneticField>& field = sample.field;
    if (!field || !std::isfinite(field->x) || !std::isfinite(field->y) || !std::isfinite(field->z)) return;
    Sample s = sample;
    completeAngles(s);
    const double magnetic = s.angles ? HeadingMath::normalize(s.angles->magnetic) : -1;
    double trueNorth = s.angles && s.angles->trueNorth >= 0 ? HeadingMath::normalize(s.angles->trueNorth) : -1;
    // True north falls back to magnetic plus the last fix's variation, only while locations
    // update: magnetic 350 with variation 15 gives normalize(365) = 5.
    if (trueNorth < 0 && magnetic >= 0 && std::isfinite(mMagneticVariation) && mUpdatingLocation)
        trueNorth = HeadingMath::normalize(magnetic + mMagneticVariation);
    mHeading.x = field->x;
    mHeading.y = field->y;
    mHeading.z = field->z;
    mHeading.timestamp = timestamp;
    mHeading.magneticHeading = magnetic;
    mHeading.trueHeading = trueNorth;
    mHeading.headingAccuracy = magnetic >= 0 ? 0 : -1;
    mHasHeading = true;

    // The filter: a reading whose angles moved less than it is kept but not told.
    if (mDeliveredHeading && mHeadingFilter > 0) {
        auto moved = [this](double now, double before) {
            // Gaining or losing an angle counts as a move; otherwise with filter 5, 10 to 14 is
            // withheld, 10 to 15 told, and 358 to 3 (5 apart) told.
            if ((now < 0) != (before < 0)) return true;
            return now >= 0 && HeadingMath::difference(now, before) >= mHeadingFilter;
        };
        // mHeading already holds this reading; only the delegate call is withheld.
        if (!moved(magnetic, mDeliveredMagnetic) && !moved(trueNorth, mDeliveredTrue)) return;
    }
    mDeliveredHeading = true;
    mDeliveredMagnetic = magnetic;
    mDeliveredTrue = trueNorth;
    if (mDelegate) {
        const Heading copy = mHeading;
        mDelegate->locationManagerDidUpdateHeading(*this, copy);
    }
}

// ---- Locations ----

void LocationManager::requestWhenInUseAuthorization() { mSource->requestWhenInUseAuthorization(); }

void LocationManager::startUpdatingLocation() {
    // Repeated starts or stops are ignored, so the source sees each start matched by one stop.
    if (mUpdatingLocation) return;
    mUpdatingLocation = true;
    mSource->start();
}

void LocationManager::stopUpdatingLocation() {
    if (!mUpdatingLocation) return;
    mUpdatingLocation = false;
    mSource->stop();
}

void LocationManager::sourceFix(const Location& fix) {
    if (!mUpdatingLocation) return;
    if (!std::isfinite(fix.latitude) || !std::isfinite(fix.longitude)) return;
    // Variation is kept even from a fix the distance filter then drops.
    if (std::isfinite(fix.magneticVariation)) mMagneticVariation = fix.magneticVariation;
    // Distance is measured from the last reported fix, so drift adds up: with a 10 m filter, steps
    // of 4 m are reported every third step.
    if (mHasLocation && mDistanceFilter > 0 && locationDistance(mLocation, fix) < mDistanceFilter) return;
    mLocation = fix;
    mHasLocation = true;
    if (mDelegate) {
        const std::vector<Location> fixes{fix};
        mDelegate->locationManagerDidUpdateLocations(*this, fixes);
    }
}

void LocationManager::sourceError(int code) {
    if (!mUpdatingLocation) return;
    if (mDelegate) mDelegate->locationManagerDidFailWithError(*this, code);
}

double locationDistance(const Location& a, const Location& b) {
    constexpr double kEarthRadius = 6371008.8;
    const double rad = M_PI / 180;
    const double dLat = (b.latitude - a.latitude) * rad, dLon = (b.longitude - a.longitude) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * rad) * std::cos(b.latitude * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Haversine on a sphere of mean Earth radius; clamping keeps asin defined when rounding pushes
    // the root past 1. One degree of latitude gives about 111195 m.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}
