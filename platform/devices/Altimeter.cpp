/*
 * Reads air pressure through one of three backends and turns it into altitude relative to the
 * first reading of a run of updates. choosePressureSensor maps the process-wide backend choice to
 * a backend, and makePressureSensorBackend also logs which feed it is. Once started, a repeating
 * timer calls tick. Each tick reads the sensor directly, or through a worker thread whose result
 * is posted back to the main loop. deliver fixes the reference pressure and calls the handler.
 * Posted callbacks hold a weak pointer to mAlive, so a callback that arrives after the altimeter
 * is destroyed does nothing.
 */
#include "platform/devices/Altimeter.h"

#include <cmath>
#include <filesystem>

#include "platform/devices/IioSysfs.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Simulator.h"

namespace {
// Altitude difference from a pressure ratio, international standard atmosphere.
double altitudeChange(double p0, double p) { return 44330.0 * (1.0 - std::pow(p / p0, 1.0 / 5.255)); }

// Rejects missing, NaN, infinite, zero and negative readings, so the reference pressure is always
// positive and pow always gets a positive ratio.
bool plausible(const std::optional<double>& kPa) { return kPa && std::isfinite(*kPa) && *kPa > 0; }
}  // namespace

// ---- Backends ----

bool SimulatedPressureSensor::isAvailable() const { return Simulator::shared().pressureAvailable; }

std::optional<double> SimulatedPressureSensor::read() {
    if (!isAvailable()) return std::nullopt;
    return Simulator::shared().pressureKPa;
}

// Devices with the processed channel win. Raw-only devices are searched only when none has it, and
// the first device found is taken.
std::unique_ptr<IioPressureSensor> IioPressureSensor::find(const std::string& sysfsRoot) {
    auto found = IioSysfs::devicesWith(sysfsRoot, "in_pressure_input");
    if (found.empty()) found = IioSysfs::devicesWith(sysfsRoot, "in_pressure_raw");
    if (found.empty()) return nullptr;
    return std::make_unique<IioPressureSensor>(found.front());
}

// Checks the files on every call, so a device that disappears later reports itself unavailable.
bool IioPressureSensor::isAvailable() const {
    std::error_code ec;
    return std::filesystem::exists(mDir + "/in_pressure_input", ec) || std::filesystem::exists(mDir + "/in_pressure_raw", ec);
}

// pressureFeedOf cuts this name after the ':' to show the device directory's name.
std::string IioPressureSensor::name() const { return "iio:" + std::filesystem::path(mDir).filename().string(); }

// Example: raw 2000, offset 10, scale 0.05 gives (2000 + 10) × 0.05 = 100.5 kPa.
std::optional<double> IioPressureSensor::read() {
    if (auto input = IioSysfs::readNumber(mDir + "/in_pressure_input")) return input;
    const auto raw = IioSysfs::readNumber(mDir + "/in_pressure_raw");
    if (!raw) return std::nullopt;
    const auto scale = IioSysfs::readNumber(mDir + "/in_pressure_scale");
    const auto offset = IioSysfs::readNumber(mDir + "/in_pressure_offset");
    return (*raw + (offset ? *offset : 0.0)) * (scale ? *scale : 1.0);
}

namespace {
// Iio falls back to absent, while Automatic falls back to simulated. The return after the switch
// covers values outside the enum.
std::shared_ptr<PressureSensorBackend> choosePressureSensor() {
    const std::string& root = MotionManager::sysfsRoot();
    switch (MotionManager::backendChoice()) {
    case MotionBackendChoice::Simulated: return std::make_shared<SimulatedPressureSensor>();
    case MotionBackendChoice::Absent: return std::make_shared<AbsentPressureSensor>();
    case MotionBackendChoice::Iio:
        if (auto iio = IioPressureSensor::find(root)) return std::shared_ptr<PressureSensorBackend>(std::move(iio));
        return std::make_shared<AbsentPressureSensor>();
    case MotionBackendChoice::Automatic:
        if (auto iio = IioPressureSensor::find(root)) return std::shared_ptr<PressureSensorBackend>(std::move(iio));
        return std::make_shared<SimulatedPressureSensor>();
    }
    return std::make_shared<AbsentPressureSensor>();
}

// The backend kind is told apart by its name() string. A reason is given only when the choice
// explains the fallback.
DeviceFeed pressureFeedOf(const PressureSensorBackend& b) {
    const MotionBackendChoice choice = MotionManager::backendChoice();
    if (b.name() == "simulated") {
        if (!b.isAvailable()) return DeviceFeed::none("switched off in the simulator");
        return DeviceFeed::simulator("pressure", choice == MotionBackendChoice::Automatic ? "no pressure sensor found" : "");
    }
    if (b.name() == "absent") return DeviceFeed::none(choice == MotionBackendChoice::Iio ? "no pressure sensor found" : "");
    return DeviceFeed::real("IIO pressure sensor " + b.name().substr(b.name().find(':') + 1));
}
}  // namespace

std::shared_ptr<PressureSensorBackend> makePressureSensorBackend() {
    std::shared_ptr<PressureSensorBackend> b = choosePressureSensor();
    DeviceFeeds::note("Pressure sensor", pressureFeedOf(*b));
    return b;
}

// Builds a backend only to describe it, without noting the feed.
DeviceFeed pressureSensorFeed() { return pressureFeedOf(*choosePressureSensor()); }

// ---- Altimeter ----

Altimeter::Altimeter() : Altimeter(makePressureSensorBackend()) {}

// A null sensor becomes the absent one, so mSensor is never null.
Altimeter::Altimeter(std::shared_ptr<PressureSensorBackend> sensor)
    : mSensor(sensor ? std::move(sensor) : std::make_shared<AbsentPressureSensor>()) {}

// Stopping first means no new tick can start while the worker is torn down.
Altimeter::~Altimeter() {
    stopRelativeAltitudeUpdates();
    mWorker.reset();  // joins a read in flight; its post then finds the altimeter gone
}

// Builds a fresh backend on each call rather than asking an existing altimeter, so the answer
// follows the current choice. Each call also notes the feed.
bool Altimeter::isRelativeAltitudeAvailable() { return makePressureSensorBackend()->isAvailable(); }

// When updates are already running, only the handler is replaced: the reference and the timer
// stay. Zeroing the reference makes the next plausible reading the new zero of altitude.
void Altimeter::startRelativeAltitudeUpdates(Handler handler) {
    if (!mSensor->isAvailable()) return;
    mHandler = std::move(handler);
    if (mUpdating) return;
    mUpdating = true;
    mReferencePressure = 0;
    if (mSensor->readsSlowly() && !mWorker) {
        auto sensor = mSensor;
        mWorker = std::make_unique<SensorWorker<std::optional<double>>>([sensor] { return sensor->read(); });
    }
    // The timer must not keep the altimeter alive: the destructor invalidates it.
    Altimeter* self = this;
    mTimer = Timer::scheduled(kUpdateInterval, true, [self](Timer&) { self->tick(); }, RunLoopMode::Common);
    std::weak_ptr<int> alive = mAlive;
    RunLoop::main().performLater([alive, self] {
        if (alive.lock() && self->mUpdating) self->tick();
    });
}

void Altimeter::stopRelativeAltitudeUpdates() {
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
    mUpdating = false;
    mHandler = nullptr;
}

void Altimeter::waitForPendingReads() {
    if (mWorker) mWorker->waitIdle();
}

// The timestamp is the time the read was requested, not the time it arrives.
void Altimeter::tick() {
    const double now = RunLoop::main().now();
    if (!mWorker) {
        deliver(mSensor->read(), now);
        return;
    }
    std::weak_ptr<int> alive = mAlive;
    Altimeter* self = this;
    // This callback runs on the worker thread. The post hands the reading to the main loop, where
    // deliver must run.
    mWorker->request([alive, self, now](std::optional<double> kPa) {
        RunLoop::main().post([alive, self, now, kPa] {
            // The altimeter lives and dies on the main thread, as this does.
            if (alive.lock() && self->mUpdating) self->deliver(kPa, now);
        });
    });
}

void Altimeter::deliver(std::optional<double> kPa, double timestamp) {
    // Keep the handler alive while it runs: it may stop or restart updates.
    Handler h = mHandler;
    // A failed reading leaves the reference untouched, so altitudes continue from the same zero.
    if (!plausible(kPa)) {
        if (h) h(nullptr);
        return;
    }
    if (mReferencePressure <= 0) mReferencePressure = *kPa;
    AltitudeData data;
    data.pressure = *kPa;
    // Example: a reference of 101.325 kPa and a reading of 100.0 kPa give 44330 × (1 −
    // 0.98692^(1/5.255)) ≈ 111 m.
    data.relativeAltitude = altitudeChange(mReferencePressure, *kPa);
    data.timestamp = timestamp;
    if (h) h(&data);
}
