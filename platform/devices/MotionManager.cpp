/*
 * Turns a process-wide backend choice into an accelerometer backend and polls it from a repeating
 * main-loop timer. chooseAccelerometer maps the choice, plus the sysfs root for IIO lookups, to a
 * simulated, IIO or absent backend; makeBackend also logs which feed that is, and the default
 * constructor uses it. Starting updates sets mActive and schedule() arms the timer. Each tick
 * calls sample(), which reads the backend, stores the latest sample and hands a copy to the
 * handler. Stopping, and destruction, invalidate the timer and drop the handler.
 */
#include "platform/devices/MotionManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "platform/devices/IioSysfs.h"
#include "platform/foundation/Log.h"

namespace {
// Divides IIO readings in m/s^2 to get g: a z reading of 9.80665 becomes 1 g before the sign flip.
constexpr double kStandardGravity = 9.80665;

// Read each time a backend is chosen, so changing it affects only managers and feeds made
// afterwards.
MotionBackendChoice gChoice = MotionBackendChoice::Simulated;
std::string gSysfsRoot = "/sys";

}

// ---- Backends ----

bool SimulatedAccelerometer::isAvailable() const { return Simulator::shared().accelerometerAvailable; }

// Returns the simulator's gravity unchanged, since it is already in g on the phone axes; gives
// nothing while the simulator has the accelerometer switched off.
std::optional<Acceleration> SimulatedAccelerometer::read() {
    if (!isAvailable()) return std::nullopt;
    const Vector3& g = Simulator::shared().gravity;
    return Acceleration{g.x, g.y, g.z};
}

std::unique_ptr<IioAccelerometer> IioAccelerometer::find(const std::string& sysfsRoot) {
    const std::vector<std::string> candidates = IioSysfs::devicesWith(sysfsRoot, "in_accel_x_raw");
    if (candidates.empty()) return nullptr;
    // A 2-in-1 has one in the base and one in the display: the display's is the device's.
    for (auto& c : candidates) {
        // A missing or unreadable label only skips this candidate for the display preference; it
        // does not fail the search.
        auto label = IioSysfs::readLine(c + "/label");
        if (label && *label == "accel-display") return std::make_unique<IioAccelerometer>(c);
    }
    // With no display-labelled device, the first candidate in the order devicesWith returned them
    // is used.
    return std::make_unique<IioAccelerometer>(candidates.front());
}

IioAccelerometer::IioAccelerometer(std::string deviceDir) : mDir(std::move(deviceDir)) {
    // mMatrix starts as the identity, and readAxes applies whatever it holds after this call.
    IioSysfs::readMountMatrix(mDir, "accel", mMatrix);
}

bool IioAccelerometer::isAvailable() const {
    std::error_code ec;
    // Checked on every call, so a device directory that disappears reads as unavailable; the
    // error_code overload turns filesystem errors into false instead of an exception.
    return std::filesystem::exists(mDir + "/in_accel_x_raw", ec);
}

std::string IioAccelerometer::name() const {
    // Prefixes the device directory's last component with "iio:"; feedOf strips everything up to
    // the first colon to get that component back.
    return "iio:" + std::filesystem::path(mDir).filename().string();
}

std::optional<Acceleration> IioAccelerometer::read() {
    double r[3];  // m/s^2
    // A failed readAxes gives no sample, which sample() passes to the handler as a null pointer.
    if (!IioSysfs::readAxes(mDir, "accel", mMatrix, r)) return std::nullopt;
    // IIO: lying on its back the sensor reads +1 g on z; the phone's axes give gravity, -1 g.
    return Acceleration{-r[0] / kStandardGravity, -r[1] / kStandardGravity, -r[2] / kStandardGravity};
}

// ---- Manager ----

void MotionManager::setBackendChoice(MotionBackendChoice c) { gChoice = c; }
MotionBackendChoice MotionManager::backendChoice() { return gChoice; }
void MotionManager::setSysfsRoot(const std::string& root) { gSysfsRoot = root; }
const std::string& MotionManager::sysfsRoot() { return gSysfsRoot; }

namespace {
// Automatic falls back to the simulator when no IIO device is found, while Iio falls back to
// absent; the final return covers values outside the enum.
std::shared_ptr<AccelerometerBackend> chooseAccelerometer() {
    switch (gChoice) {
    case MotionBackendChoice::Simulated: return std::make_shared<SimulatedAccelerometer>();
    case MotionBackendChoice::Absent: return std::make_shared<AbsentAccelerometer>();
    case MotionBackendChoice::Iio:
        if (auto iio = IioAccelerometer::find(gSysfsRoot)) return std::shared_ptr<AccelerometerBackend>(std::move(iio));
        return std::make_shared<AbsentAccelerometer>();
    case MotionBackendChoice::Automatic:
        if (auto iio = IioAccelerometer::find(gSysfsRoot)) return std::shared_ptr<AccelerometerBackend>(std::move(iio));
        return std::make_shared<SimulatedAccelerometer>();
    }
    return std::make_shared<AbsentAccelerometer>();
}

// Identifies the backend by its name(). The reason text depends on the current gChoice: Automatic
// with no sensor gives the simulator's "tilt" feed with "no accelerometer found".
DeviceFeed feedOf(const AccelerometerBackend& b) {
    if (b.name() == "simulated") {
        if (!b.isAvailable()) return DeviceFeed::none("switched off in the simulator");
        return DeviceFeed::simulator("tilt", gChoice == MotionBackendChoice::Automatic ? "no accelerometer found" : "");
    }
    if (b.name() == "absent") return DeviceFeed::none(gChoice == MotionBackendChoice::Iio ? "no accelerometer found" : "");
    return DeviceFeed::real("IIO accelerometer " + b.name().substr(b.name().find(':') + 1));
}
}  // namespace

std::shared_ptr<AccelerometerBackend> MotionManager::makeBackend() {
    std::shared_ptr<AccelerometerBackend> b = chooseAccelerometer();
    DeviceFeeds::note("Accelerometer", feedOf(*b));
    return b;
}

// Builds a throwaway backend only to describe it, so with an IIO choice sysfs is searched again on
// each call, and nothing is logged.
DeviceFeed MotionManager::feed() { return feedOf(*chooseAccelerometer()); }

MotionManager::MotionManager() : mBackend(makeBackend()) {}

MotionManager::MotionManager(std::shared_ptr<AccelerometerBackend> backend)
    : mBackend(backend ? std::move(backend) : std::make_shared<AbsentAccelerometer>()) {}

MotionManager::~MotionManager() { stopAccelerometerUpdates(); }

bool MotionManager::isAccelerometerAvailable() const { return mBackend->isAvailable(); }

void MotionManager::setAccelerometerUpdateInterval(double seconds) {
    // NaN is rejected because clamp would pass it through. Other values are clamped: 0.001 becomes
    // 0.01 and 5 becomes 1.
    if (std::isnan(seconds)) return;
    double v = std::clamp(seconds, 0.01, 1.0);
    // An unchanged interval leaves a running timer alone, so its phase is not reset.
    if (v == mInterval) return;
    mInterval = v;
    if (mActive) schedule();
}

void MotionManager::startAccelerometerUpdates(Handler handler) {
    // When unavailable, the given handler is dropped and no state changes.
    if (!isAccelerometerAvailable()) return;
    mHandler = std::move(handler);
    // Already running: only the handler is replaced, and the timer keeps its schedule.
    if (mActive) return;
    mActive = true;
    schedule();
}

void MotionManager::startAccelerometerUpdates() { startAccelerometerUpdates(Handler()); }

void MotionManager::stopAccelerometerUpdates() {
    if (mTimer) mTimer->invalidate();
    mTimer.reset();
    mActive = false;
    mHandler = nullptr;
}

void MotionManager::schedule() {
    // Any earlier timer is invalidated first, so a changed interval never leaves two timers
    // firing.
    if (mTimer) mTimer->invalidate();
    // The timer must not keep the manager alive: the manager's destructor invalidates it.
    MotionManager* self = this;
    mTimer = Timer::scheduled(mInterval, true, [self](Timer&) { self->sample(); }, RunLoopMode::Common);
}

void MotionManager::sample() {
    auto a = mBackend->read();
    // Keep the handler alive while it runs: it may stop or restart updates.
    Handler h = mHandler;
    if (!a) {
        // A failed read leaves mData and mHasData as they were; only the handler learns of the
        // failure.
        if (h) h(nullptr);
        return;
    }
    mData.acceleration = *a;
    mData.timestamp = RunLoop::main().now();
    mHasData = true;
    if (h) {
        // The handler gets its own copy, so it keeps a stable value even if it calls back into the
        // manager.
        AccelerometerData copy = mData;
        h(&copy);
    }
}
