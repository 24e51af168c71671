/*
 * Models the current device as one shared object: its screen class from a small table, model name,
 * system version, orientation and screen density. configure maps a class name or identifier to a
 * screen size and scales. Each density setter recomputes the effective density and posts a change
 * notification only when the result differs. Orientation changes are announced only while the
 * begin/end generating count is above zero.
 */
#include "platform/devices/Device.h"

#include <cmath>
#include <cstdlib>
#include "platform/devices/Simulator.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberFormat.h"

namespace {
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
}

const std::vector<DeviceClass>& Device::classes() {
    static const std::vector<DeviceClass> k = {
        {"3.5", "iPhone4,1", 320, 480, 2, 2},
        {"4", "iPhone6,1", 320, 568, 2, 2},
        {"4.7", "iPhone7,2", 375, 667, 2, 2},
        {"5.5", "iPhone7,1", 414, 736, 3, 1080.0 / 414},
        {"tablet", "iPad4,1", 768, 1024, 2, 2},
    };
    return k;
}

DeviceClass Device::classFor(const std::string& key) {
    for (auto& c : classes())
        if (c.name == key || c.identifier == key) return c;
    // An unknown key defaults to the tablet class for an "iPad" prefix and to the 4.7 class
    // otherwise. The prefix lists below then override that, and a later match wins.
    DeviceClass c = startsWith(key, "iPad") ? classes()[4] : classes()[2];
    // Other identifiers of the same families keep their screen.
    static const char* small[] = {"iPhone1,", "iPhone2,", "iPhone3,", "iPhone4,", "iPod1,", "iPod2,", "iPod3,", "iPod4,"};
    for (auto p : small)
        if (startsWith(key, p)) c = classes()[0];
    static const char* four[] = {"iPhone5,", "iPhone6,", "iPhone8,4", "iPod5,", "iPod7,"};
    for (auto p : four)
        if (startsWith(key, p)) c = classes()[1];
    if (startsWith(key, "iPhone7,1") || startsWith(key, "iPhone8,2")) c = classes()[3];
    // The requested key replaces the table's identifier, so the platform reports exactly what was
    // asked for.
    c.identifier = key;
    return c;
}

Device::Device() { reset(); }

Device& Device::current() {
    static Device d;
    return d;
}

void Device::configure(const std::string& key) {
    DeviceClass c = classFor(key);
    mPlatform = c.identifier;
    mModel.clear();
    // A tablet-class screen reached from a key without the tablet prefix still reports the tablet
    // model name.
    if (c.name == "tablet" && !startsWith(mPlatform, "iPad")) mModel = "iPad";
    mScreenWidth = c.width;
    mScreenHeight = c.height;
    mScale = c.scale;
    mNativeScale = c.nativeScale;
}

std::string Device::model() const {
    if (!mModel.empty()) return mModel;
    if (startsWith(mPlatform, "iPad")) return "iPad";
    if (startsWith(mPlatform, "iPod")) return "iPod touch";
    return "iPhone";
}

// A version string with no leading number gives 0.
double Device::systemVersionNumber() const { return NumberFormat::parseLeading(mSystemVersion).value_or(0); }

void Device::beginGeneratingDeviceOrientationNotifications() {
    // Only the first begin copies the simulator's orientation; nested begins just raise the count.
    if (mGenerating++ == 0) mOrientation = Simulator::shared().deviceOrientation;
}

void Device::endGeneratingDeviceOrientationNotifications() {
    // Extra ends are ignored, so the count never goes negative.
    if (mGenerating > 0) --mGenerating;
}

void Device::setOrientation(int o) {
    // Values outside 0..6 and repeats of the current value are ignored. A valid change is stored
    // even when no notification is posted.
    if (o < 0 || o > 6 || o == mOrientation) return;
    mOrientation = o;
    if (mGenerating > 0)
        NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification, Value(o), this);
}

namespace {
bool usable(double v) { return std::isfinite(v) && v > 0; }
}  // namespace

// An override takes precedence over the display's value, and either is divided by the zoom: 326
// dpi at zoom 2 gives 163. A result of 0 means no density is known.
double Device::screenDensity() const {
    const double zoom = usable(mDensityZoom) ? mDensityZoom : 1.0;
    if (usable(mOverrideDpi)) return mOverrideDpi / zoom;
    if (usable(mDisplayDpi)) return mDisplayDpi / zoom;
    return 0;
}

ScreenDensitySource Device::screenDensitySource() const {
    if (usable(mOverrideDpi)) return ScreenDensitySource::Override;
    if (usable(mDisplayDpi)) return ScreenDensitySource::Display;
    return ScreenDensitySource::Table;
}

const char* Device::screenDensitySourceName(ScreenDensitySource source) {
    switch (source) {
    case ScreenDensitySource::Display: return "display";
    case ScreenDensitySource::Override: return "override";
    case ScreenDensitySource::Table: break;
    }
    return "table";
}

// Comparing with the value from before the change avoids a post when nothing visible changed, for
// example when the override hides a new display value.
void Device::densityChanged(double before) {
    const double now = screenDensity();
    if (now != before) NotificationCenter::defaultCenter().post(kDeviceScreenDensityDidChangeNotification, Value(now), this);
}

void Device::setDisplayDensity(double dpi) {
    const double before = screenDensity();
    // Non-positive or non-finite values clear the setting instead of being stored.
    mDisplayDpi = usable(dpi) ? dpi : 0;
    densityChanged(before);
}

void Device::setDensityOverride(double dpi) {
    const double before = screenDensity();
    mOverrideDpi = usable(dpi) ? dpi : 0;
    densityChanged(before);
}

void Device::setDensityZoom(double zoom) {
    const double before = screenDensity();
    mDensityZoom = usable(zoom) ? zoom : 1;
    densityChanged(before);
}

// Densities are cleared before configure, and unlike the setters, reset posts no notification.
void Device::reset() {
    mDisplayDpi = mOverrideDpi = 0;
    mDensityZoom = 1;
    configure("4.7");
    mName = "Tallyrig";
    mSystemVersion = "9.3";
    mLanguages = {"en"};
    mOrientation = 1;
    mGenerating = 0;
}
