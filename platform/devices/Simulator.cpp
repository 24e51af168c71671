/*
 * Holds the single simulated device whose fields the simulated backends read, and spreads each
 * change. The setters check and store a value; then changed() forwards the orientation to Device,
 * calls the host handler and every live listener, and posts the change notification. Listeners are
 * held weakly, and dropping the handle from addListener removes its listener at the next change.
 */
#include "platform/devices/Simulator.h"

#include <algorithm>
#include <cmath>
#include "platform/devices/Device.h"
#include "platform/foundation/NotificationCenter.h"

Simulator& Simulator::shared() {
    static Simulator s;
    return s;
}

void Simulator::setGravity(double x, double y, double z) {
    gravity = {x, y, z};
    changed("gravity");
}

void Simulator::setOutputVolume(double v) {
    // NaN is ignored because clamp would pass it through; 1.5 stores 1.0.
    if (std::isnan(v)) return;
    outputVolume = std::clamp(v, 0.0, 1.0);
    changed("volume");
}

void Simulator::setDeviceOrientation(int o) {
    // Values outside 0..6 are dropped with no change report.
    if (o < 0 || o > 6) return;
    deviceOrientation = o;
    changed("orientation");
}

// Picks the axis with the largest magnitude, with ties going to z, then y. For example, (0.3,
// -0.9, -0.2) has y largest and negative, so it gives 1 portrait; (0, 0, -1) gives 5 face up.
int Simulator::orientationForGravity(const Vector3& g) {
    double ax = std::fabs(g.x), ay = std::fabs(g.y), az = std::fabs(g.z);
    // A vector with every component under 1e-9 has no direction, so it gives 0 unknown.
    if (ax < 1e-9 && ay < 1e-9 && az < 1e-9) return 0;
    if (az >= ax && az >= ay) return g.z < 0 ? 5 : 6;
    if (ay >= ax) return g.y < 0 ? 1 : 2;
    // Landscape left (home button on the right): the device's left edge is down.
    return g.x < 0 ? 3 : 4;
}

void Simulator::changed(const std::string& what) {
    // Device is updated before any handler or listener runs, so they all see the new orientation
    // there.
    if (what == "orientation") Device::current().setOrientation(deviceOrientation);
    if (mHandler) mHandler(what);
    // Copy first: a listener may add or remove listeners.
    auto listeners = mListeners;
    for (auto& w : listeners)
        if (auto l = w.lock()) (*l)(what);
    // Expired entries are pruned after the calls, so a handle dropped during one of them is
    // removed in this same pass.
    mListeners.erase(std::remove_if(mListeners.begin(), mListeners.end(),
                                    [](const std::weak_ptr<Listener>& w) { return w.expired(); }),
                     mListeners.end());
    NotificationCenter::defaultCenter().post(kSimulatorDidChangeNotification, Value(what), this);
}

std::shared_ptr<void> Simulator::addListener(Listener fn) {
    // The list keeps only a weak pointer, so the returned handle decides how long the listener
    // lives.
    auto p = std::make_shared<Listener>(std::move(fn));
    mListeners.push_back(p);
    return p;
}

// Restores the member initializers' values without calling changed(), so Device, listeners and the
// notification hear nothing of it.
void Simulator::reset() {
    gravity = {0, 0, -1};
    magneticField = {20, 0, -40};
    magneticHeading = trueHeading = 0;
    pressureKPa = 101.325;
    latitude = longitude = altitude = 0;
    horizontalAccuracy = verticalAccuracy = -1;
    hasLocation = false;
    micDecibels = 40;
    micWavFile.clear();
    micAvailable = true;
    camera = "testcard";
    micSimulated = false;
    outputVolume = 1.0;
    deviceOrientation = 1;
    accelerometerAvailable = true;
    locationServicesEnabled = true;
    locationAuthorizationStatus = 4;
    headingAvailable = true;
    pressureAvailable = true;
    placeName.clear();
    locationErrorCode = 0;
    torchPresence = TorchPresence::Present;
    torchLevel = 0;
}
