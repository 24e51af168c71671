#include "platform/devices/MotionManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "platform/foundation/Log.h"

namespace {
constexpr double kStandardGravity = 9.80665;

MotionBackendChoice gChoice = MotionBackendChoice::Simulated;
std::string gSysfsRoot = "/sys";

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::string s;
    std::getline(in, s);
    if (in.bad()) return std::nullopt;
    return s;
}

std::optional<double> readNumber(const std::string& path) {
    auto s = readText(path);
    if (!s) return std::nullopt;
    const char* b = s->c_str();
    char* e = nullptr;
    double v = std::strtod(b, &e);
    if (e == b || !std::isfinite(v)) return std::nullopt;
    return v;
}

// "1, 0, 0; 0, 1, 0; 0, 0, 1"
bool parseMatrix(const std::string& s, double m[9]) {
    std::string t = s;
    std::replace(t.begin(), t.end(), ';', ',');
    std::stringstream ss(t);
    std::string item;
    double v[9];
    int n = 0;
    while (std::getline(ss, item, ',')) {
        if (n >= 9) return false;
        const char* b = item.c_str();
        char* e = nullptr;
        v[n] = std::strtod(b, &e);
        if (e == b || !std::isfinite(v[n])) return false;
        ++n;
    }
    if (n != 9) return false;
    std::copy(v, v + 9, m);
    return true;
}
}

// ---- Backends ----

bool SimulatedAccelerometer::isAvailable() const { return Simulator::shared().accelerometerAvailable; }

std::optional<Acceleration> SimulatedAccelerometer::read() {
    if (!isAvailable()) return std::nullopt;
    const Vector3& g = Simulator::shared().gravity;
    return Acceleration{g.x, g.y, g.z};
}

std::unique_ptr<IioAccelerometer> IioAccelerometer::find(const std::string& sysfsRoot) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::path(sysfsRoot) / "bus" / "iio" / "devices";
    std::vector<std::string> candidates;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (fs::exists(it->path() / "in_accel_x_raw", ec2)) candidates.push_back(it->path().string());
    }
    if (candidates.empty()) return nullptr;
    std::sort(candidates.begin(), candidates.end());
    // A 2-in-1 has one in the base and one in the display: the display's is the device's.
    for (auto& c : candidates) {
        auto label = readText(c + "/label");
        if (label && *label == "accel-display") return std::make_unique<IioAccelerometer>(c);
    }
    return std::make_unique<IioAccelerometer>(candidates.front());
}

IioAccelerometer::IioAccelerometer(std::string deviceDir) : mDir(std::move(deviceDir)) {
    for (const char* name : {"/in_accel_mount_matrix", "/mount_matrix"}) {
        if (auto s = readText(mDir + name)) {
            if (parseMatrix(*s, mMatrix)) break;
            Log::write("Accelerometer: ignoring a malformed mount matrix in " + mDir);
        }
    }
}

bool IioAccelerometer::isAvailable() const {
    std::error_code ec;
    return std::filesystem::exists(mDir + "/in_accel_x_raw", ec);
}

std::string IioAccelerometer::name() const {
    return "iio:" + std::filesystem::path(mDir).filename().string();
}

std::optional<Acceleration> IioAccelerometer::read() {
    const char* axes[3] = {"x", "y", "z"};
    double v[3];
    auto common = readNumber(mDir + "/in_accel_scale");
    auto commonOffset = readNumber(mDir + "/in_accel_offset");
    for (int i = 0; i < 3; ++i) {
        std::string a = axes[i];
        auto raw = readNumber(mDir + "/in_accel_" + a + "_raw");
        if (!raw) return std::nullopt;
        auto scale = readNumber(mDir + "/in_accel_" + a + "_scale");
        auto offset = readNumber(mDir + "/in_accel_" + a + "_offset");
        double s = scale ? *scale : (common ? *common : 1.0);
        double o = offset ? *offset : (commonOffset ? *commonOffset : 0.0);
        v[i] = (*raw + o) * s;   // m/s^2
    }
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = mMatrix[3 * i] * v[0] + mMatrix[3 * i + 1] * v[1] + mMatrix[3 * i + 2] * v[2];
    // IIO: lying on its back the sensor reads +1 g on z; the phone's axes give gravity, -1 g.
    return Acceleration{-r[0] / kStandardGravity, -r[1] / kStandardGravity, -r[2] / kStandardGravity};
}

// ---- Manager ----

void MotionManager::setBackendChoice(MotionBackendChoice c) { gChoice = c; }
MotionBackendChoice MotionManager::backendChoice() { return gChoice; }
void MotionManager::setSysfsRoot(const std::string& root) { gSysfsRoot = root; }

std::shared_ptr<AccelerometerBackend> MotionManager::makeBackend() {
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

MotionManager::MotionManager() : mBackend(makeBackend()) {}

MotionManager::MotionManager(std::shared_ptr<AccelerometerBackend> backend)
    : mBackend(backend ? std::move(backend) : std::make_shared<AbsentAccelerometer>()) {}

MotionManager::~MotionManager() { stopAccelerometerUpdates(); }

bool MotionManager::isAccelerometerAvailable() const { return mBackend->isAvailable(); }

void MotionManager::setAccelerometerUpdateInterval(double seconds) {
    if (std::isnan(seconds)) return;
    double v = std::clamp(seconds, 0.01, 1.0);
    if (v == mInterval) return;
    mInterval = v;
    if (mActive) schedule();
}

void MotionManager::startAccelerometerUpdates(Handler handler) {
    if (!isAccelerometerAvailable()) return;
    mHandler = std::move(handler);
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
        if (h) h(nullptr);
        return;
    }
    mData.acceleration = *a;
    mData.timestamp = RunLoop::main().now();
    mHasData = true;
    if (h) {
        AccelerometerData copy = mData;
        h(&copy);
    }
}
