/*
 * Implements the three magnetometer backends and the process-wide pick between them. The simulated
 * backend reads the field and angles from Simulator::shared() while its heading is switched on.
 * The IIO backend reads raw axes through IioSysfs, turns them by the mount matrix read at
 * construction, and converts gauss to microtesla. It reads compass angles from its own device, or
 * from another hub found under the same root. chooseMagnetometer maps MotionManager's backend
 * choice to a backend. makeMagnetometerBackend also logs the feed, while magnetometerFeed builds a
 * new backend only to describe it.
 */
#include "platform/devices/Magnetometer.h"

#include <cmath>
#include <filesystem>

#include "platform/devices/IioSysfs.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Simulator.h"

namespace {
// For example, 0.45 gauss gives 45 microtesla.
constexpr double kMicroteslaPerGauss = 100.0;
}

bool SimulatedMagnetometer::isAvailable() const { return Simulator::shared().headingAvailable; }

std::optional<MagneticField> SimulatedMagnetometer::read() {
    if (!isAvailable()) return std::nullopt;
    const Vector3& f = Simulator::shared().magneticField;
    return MagneticField{f.x, f.y, f.z};
}

std::optional<HeadingAngles> SimulatedMagnetometer::readAngles() {
    if (!isAvailable()) return std::nullopt;
    const Simulator& sim = Simulator::shared();
    // The magnetic heading passes through unchanged, and any negative true heading becomes -1.
    return HeadingAngles{sim.magneticHeading, sim.trueHeading >= 0 ? sim.trueHeading : -1};
}

namespace {
constexpr const char* kCompassMagnetic = "in_rot_from_north_magnetic_tilt_comp";
constexpr const char* kCompassTrue = "in_rot_from_north_true_tilt_comp";

// (raw + offset) x scale of one rotation channel, in degrees within [0, 360).
std::optional<double> readRotation(const std::string& dir, const std::string& channel) {
    const auto raw = IioSysfs::readNumber(dir + "/" + channel + "_raw");
    if (!raw) return std::nullopt;
    auto scale = IioSysfs::readNumber(dir + "/" + channel + "_scale");
    if (!scale) scale = IioSysfs::readNumber(dir + "/in_rot_scale");
    auto offset = IioSysfs::readNumber(dir + "/" + channel + "_offset");
    if (!offset) offset = IioSysfs::readNumber(dir + "/in_rot_offset");
    // The scale falls back from the channel's own file to in_rot_scale, then to 1; the offset does
    // the same, ending at 0. For example, raw 900 with scale 0.1 gives 90 degrees.
    const double v = (*raw + offset.value_or(0)) * scale.value_or(1);
    if (!std::isfinite(v)) return std::nullopt;
    // fmod keeps the sign, so -30 becomes 330.
    double d = std::fmod(v, 360.0);
    if (d < 0) d += 360.0;
    // Adding 360 to a tiny negative value can round to exactly 360.0, which is folded to 0.
    return d >= 360.0 ? 0.0 : d;
}
}  // namespace

std::unique_ptr<IioMagnetometer> IioMagnetometer::find(const std::string& sysfsRoot) {
    // Takes the first matching device in the order IioSysfs returns. The error_code form of
    // exists() treats a filesystem error as a missing file instead of throwing.
    const std::vector<std::string> found = IioSysfs::devicesWith(sysfsRoot, "in_magn_x_raw");
    if (found.empty()) return nullptr;
    auto m = std::make_unique<IioMagnetometer>(found.front());
    std::error_code ec;
    if (std::filesystem::exists(found.front() + "/" + kCompassMagnetic + "_raw", ec)) {
        m->setCompassDir(found.front());
    } else {
        const auto hubs = IioSysfs::devicesWith(sysfsRoot, std::string(kCompassMagnetic) + "_raw");
        // With no compass channels anywhere, mCompassDir stays empty and readAngles() gives
        // nothing, so the manager derives the angles itself.
        if (!hubs.empty()) m->setCompassDir(hubs.front());
    }
    return m;
}

std::optional<HeadingAngles> IioMagnetometer::readAngles() {
    if (mCompassDir.empty()) return std::nullopt;
    const auto magnetic = readRotation(mCompassDir, kCompassMagnetic);
    if (!magnetic) return std::nullopt;
    // The true-north channel is optional, and -1 stands in when it is missing. Without the
    // magnetic channel there are no angles at all.
    const auto trueNorth = readRotation(mCompassDir, kCompassTrue);
    return HeadingAngles{*magnetic, trueNorth.value_or(-1)};
}

IioMagnetometer::IioMagnetometer(std::string deviceDir) : mDir(std::move(deviceDir)) {
    IioSysfs::readMountMatrix(mDir, "magn", mMatrix);
}

bool IioMagnetometer::isAvailable() const {
    std::error_code ec;
    // Checked on every call, so a device that disappears later reports as unavailable.
    return std::filesystem::exists(mDir + "/in_magn_x_raw", ec);
}

std::string IioMagnetometer::name() const { return "iio:" + std::filesystem::path(mDir).filename().string(); }

std::optional<MagneticField> IioMagnetometer::read() {
    double g[3];
    if (!IioSysfs::readAxes(mDir, "magn", mMatrix, g)) return std::nullopt;
    return MagneticField{g[0] * kMicroteslaPerGauss, g[1] * kMicroteslaPerGauss, g[2] * kMicroteslaPerGauss};
}

namespace {
std::shared_ptr<MagnetometerBackend> chooseMagnetometer() {
    const std::string& root = MotionManager::sysfsRoot();
    // When no IIO device is found, Iio gives the absent backend, while Automatic gives the
    // simulated one.
    switch (MotionManager::backendChoice()) {
    case MotionBackendChoice::Simulated: return std::make_shared<SimulatedMagnetometer>();
    case MotionBackendChoice::Absent: return std::make_shared<AbsentMagnetometer>();
    case MotionBackendChoice::Iio:
        if (auto iio = IioMagnetometer::find(root)) return std::shared_ptr<MagnetometerBackend>(std::move(iio));
        return std::make_shared<AbsentMagnetometer>();
    case MotionBackendChoice::Automatic:
        if (auto iio = IioMagnetometer::find(root)) return std::shared_ptr<MagnetometerBackend>(std::move(iio));
        return std::make_shared<SimulatedMagnetometer>();
    }
    return std::make_shared<AbsentMagnetometer>();
}

DeviceFeed magnetometerFeedOf(const MagnetometerBackend& b) {
    const MotionBackendChoice choice = MotionManager::backendChoice();
    // Classified by name. Any other name is IIO, shown without its prefix: "iio:device1" gives
    // "device1".
    if (b.name() == "simulated") {
        if (!b.isAvailable()) return DeviceFeed::none("switched off in the simulator");
        return DeviceFeed::simulator("field and heading",
                                     choice == MotionBackendChoice::Automatic ? "no magnetometer found" : "");
    }
    // A reason is given only when IIO was asked for explicitly.
    if (b.name() == "absent") return DeviceFeed::none(choice == MotionBackendChoice::Iio ? "no magnetometer found" : "");
    return DeviceFeed::real("IIO magnetometer " + b.name().substr(b.name().find(':') + 1));
}
}  // namespace

std::shared_ptr<MagnetometerBackend> makeMagnetometerBackend() {
    std::shared_ptr<MagnetometerBackend> b = chooseMagnetometer();
    DeviceFeeds::note("Magnetometer", magnetometerFeedOf(*b));
    return b;
}

// Makes a new backend on each call, so the Iio and Automatic choices rescan sysfs each time, and
// nothing is logged.
DeviceFeed magnetometerFeed() { return magnetometerFeedOf(*chooseMagnetometer()); }
