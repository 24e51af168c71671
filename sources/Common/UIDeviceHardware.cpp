/*
 * Answers device questions from a Facts record that each query fetches anew, either from an
 * installed FactsSource or from the platform's current Device. Model checks match prefixes, either
 * of the hardware identifier or of its readable name from a fixed table. getDeviceDPI prefers the
 * platform's measured density and otherwise falls back to per-class figures divided by the native
 * scale.
 */
#include "Common/UIDeviceHardware.h"

#include <cmath>
#include <map>

#include "platform/devices/Device.h"

namespace {

// A function-local static, empty until setFactsSource installs a source.
UIDeviceHardware::FactsSource& factsSource() {
    static UIDeviceHardware::FactsSource source;
    return source;
}

UIDeviceHardware::Facts platformFacts() {
    const Device& d = Device::current();
    UIDeviceHardware::Facts f;
    f.identifier = d.platform();
    f.model = d.model();
    f.nativeScale = d.nativeScale();
    f.measuredDPI = d.screenDensity();
    f.densitySource = Device::screenDensitySourceName(d.screenDensitySource());
    return f;
}

// rfind from position 0 can only match at the start: startsWith("iPad4,1", "iPad") is true.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Maps identifiers to readable names; platformStringFor returns identifiers not listed here
// unchanged.
const std::map<std::string, std::string>& modelNames() {
    static const std::map<std::string, std::string> names = {
        {"iPhone1,1", "iPhone 1G"},
        {"iPhone1,2", "iPhone 3G"},
        {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},
        {"iPhone3,2", "iPhone 4"},
        {"iPhone3,3", "iPhone 4 (Verizon)"},
        {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,1", "iPhone 5"},
        {"iPhone5,2", "iPhone 5"},
        {"iPhone5,3", "iPhone 5c"},
        {"iPhone5,4", "iPhone 5c"},
        {"iPhone6,1", "iPhone 5s"},
        {"iPhone6,2", "iPhone 5s"},
        {"iPhone7,1", "iPhone 6 Plus"},
        {"iPhone7,2", "iPhone 6"},
        {"iPhone8,1", "iPhone 6s"},
        {"iPhone8,2", "iPhone 6s Plus"},
        {"iPhone8,4", "iPhone SE"},
        {"iPod1,1", "iPod Touch 1G"},
        {"iPod2,1", "iPod Touch 2G"},
        {"iPod3,1", "iPod Touch 3G"},
        {"iPod4,1", "iPod Touch 4G"},
        {"iPod5,1", "iPod Touch 5G"},
        {"iPod7,1", "iPod Touch 6G"},
        {"iPad1,1", "iPad 1"},
        {"iPad2,1", "iPad 2 (WiFi)"},
        {"iPad2,2", "iPad 2 (GSM)"},
        {"iPad2,3", "iPad 2 (CDMAV)"},
        {"iPad2,4", "iPad 2 (CDMAS)"},
        {"iPad2,5", "iPad Mini (WiFi)"},
        {"iPad2,6", "iPad Mini (GSM)"},
        {"iPad2,7", "iPad Mini (CDMA)"},
        {"iPad3,1", "iPad 3 (WiFi)"},
        {"iPad3,2", "iPad 3 (GSM)"},
        {"iPad3,3", "iPad 3 (CDMA)"},
        {"iPad3,4", "iPad 4 (WiFi)"},
        {"iPad3,5", "iPad 4 (GSM)"},
        {"iPad3,6", "iPad 4 (CDMA)"},
        {"iPad4,1", "iPad Air"},
        {"iPad4,2", "iPad Air"},
        {"iPad4,3", "iPad Air"},
        {"iPad4,4", "iPad Mini 2"},
        {"iPad4,5", "iPad Mini 2"},
        {"iPad4,6", "iPad Mini 2"},
        {"iPad4,7", "iPad Mini 3"},
        {"iPad4,8", "iPad Mini 3"},
        {"iPad4,9", "iPad Mini 3"},
        {"iPad5,1", "iPad Mini 4"},
        {"iPad5,2", "iPad Mini 4"},
        {"iPad5,3", "iPad Air 2"},
        {"iPad5,4", "iPad Air 2"},
        {"iPad6,3", "iPad Pro 9.7 (WiFi)"},
        {"iPad6,4", "iPad Pro 9.7 (WiFi+Cellular)"},
        {"iPad6,7", "iPad Pro 12.9 (WiFi)"},
        {"iPad6,8", "iPad Pro 12.9 (WiFi+Cellular)"},
        {"i386", "Simulator"},
        {"x86_64", "Simulator"},
    };
    return names;
}

}  // namespace

void UIDeviceHardware::setFactsSource(FactsSource source) { factsSource() = std::move(source); }

UIDeviceHardware::Facts UIDeviceHardware::facts() {
    // An empty function, which is the state after nullptr is installed, falls back to the
    // platform.
    if (factsSource()) return factsSource()();
    return platformFacts();
}

std::string UIDeviceHardware::platform() { return facts().identifier; }

std::string UIDeviceHardware::platformStringFor(const std::string& identifier) {
    auto it = modelNames().find(identifier);
    return it == modelNames().end() ? identifier : it->second;
}

std::string UIDeviceHardware::platformString() { return platformStringFor(platform()); }

bool UIDeviceHardware::isIpad() { return startsWith(facts().model, "iPad"); }

bool UIDeviceHardware::isIphone6x() {
    const std::string p = platform();
    return startsWith(p, "iPhone7,2") || startsWith(p, "iPhone8,1");
}

bool UIDeviceHardware::isIphone6xPlus() {
    const std::string p = platform();
    return startsWith(p, "iPhone7,1") || startsWith(p, "iPhone8,2");
}

bool UIDeviceHardware::isIphone3GS() { return startsWith(platform(), "iPhone2,1"); }
// This is a prefix match on the readable name, so "iPhone 4 (Verizon)" and "iPhone 4S" count too.
bool UIDeviceHardware::isIphone4() { return startsWith(platformString(), "iPhone 4"); }
bool UIDeviceHardware::isIpod4() { return startsWith(platformString(), "iPod Touch 4"); }
bool UIDeviceHardware::isIpod3() { return startsWith(platformString(), "iPod Touch 3"); }
bool UIDeviceHardware::isIpadMini() { return startsWith(platformString(), "iPad Mini"); }
bool UIDeviceHardware::isIpadPro() { return startsWith(platformString(), "iPad Pro"); }

// True if any of the four checks is; each one asks for the facts again.
bool UIDeviceHardware::isSmallScreen() { return isIphone4() || isIpod4() || isIphone3GS() || isIpod3(); }

bool UIDeviceHardware::isDeviceDPIMeasured() {
    const double m = facts().measuredDPI;
    // Zero, negative, NaN and infinite densities count as not measured.
    return std::isfinite(m) && m > 0;
}

// Reports the source's own word only when the density is measured.
std::string UIDeviceHardware::deviceDPISource() { return isDeviceDPIMeasured() ? facts().densitySource : "table"; }

// Each facts() call here asks the source again, so every branch reads a fresh record.
float UIDeviceHardware::getDeviceDPI() {
    if (isDeviceDPIMeasured()) return static_cast<float>(facts().measuredDPI);
    // A non-positive scale is treated as 1 so the divisions below stay finite.
    const double nativeScale = facts().nativeScale > 0 ? facts().nativeScale : 1.0;
    if (isIpad()) {
        // An iPad Pro at scale 2 gets 264 / 2 = 132.
        if (isIpadPro()) return static_cast<float>(264.0 / nativeScale);
        if (isIpadMini()) return 163.0f;
        return 132.0f;
    }
    // At scale 3, isIphone6xPlus gives 401 / 3 ≈ 133.7; at scale 2, isIphone6x gives 326 / 2 =
    // 163.
    if (isIphone6xPlus()) return static_cast<float>(401.0 / nativeScale);
    if (isIphone6x()) return static_cast<float>(326.0 / nativeScale);
    // Any other device, including an unrecognised phone or iPod, gets 163.
    return 163.0f;
}
