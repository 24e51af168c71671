#include "platform/devices/Magnetometer.h"

#include <filesystem>

#include "platform/devices/IioSysfs.h"
#include "platform/devices/MotionManager.h"
#include "platform/devices/Simulator.h"

namespace {
constexpr double kMicroteslaPerGauss = 100.0;
}

bool SimulatedMagnetometer::isAvailable() const { return Simulator::shared().headingAvailable; }

std::optional<MagneticField> SimulatedMagnetometer::read() {
    if (!isAvailable()) return std::nullopt;
    const Vector3& f = Simulator::shared().magneticField;
    return MagneticField{f.x, f.y, f.z};
}

std::unique_ptr<IioMagnetometer> IioMagnetometer::find(const std::string& sysfsRoot) {
    const std::vector<std::string> found = IioSysfs::devicesWith(sysfsRoot, "in_magn_x_raw");
    if (found.empty()) return nullptr;
    return std::make_unique<IioMagnetometer>(found.front());
}

IioMagnetometer::IioMagnetometer(std::string deviceDir) : mDir(std::move(deviceDir)) {
    IioSysfs::readMountMatrix(mDir, "magn", mMatrix);
}

bool IioMagnetometer::isAvailable() const {
    std::error_code ec;
    return std::filesystem::exists(mDir + "/in_magn_x_raw", ec);
}

std::string IioMagnetometer::name() const { return "iio:" + std::filesystem::path(mDir).filename().string(); }

std::optional<MagneticField> IioMagnetometer::read() {
    double g[3];
    if (!IioSysfs::readAxes(mDir, "magn", mMatrix, g)) return std::nullopt;
    return MagneticField{g[0] * kMicroteslaPerGauss, g[1] * kMicroteslaPerGauss, g[2] * kMicroteslaPerGauss};
}

std::shared_ptr<MagnetometerBackend> makeMagnetometerBackend() {
    const std::string& root = MotionManager::sysfsRoot();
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
